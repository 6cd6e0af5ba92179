#include "tovik/audio/linux/AOAudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace tovik {

namespace {

// Sample rates outside this range are taken for a damaged header, not for real audio.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
// Decoding grows its block in steps of this many frames, so that a header's frame count never
// decides an allocation on its own.
constexpr sf_count_t kDecodeChunkFrames = 16384;

class SoundFile {
public:
    explicit SoundFile(const char* path) { _file = sf_open(path, SFM_READ, &_info); }
    ~SoundFile() {
        if (_file) sf_close(_file);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    SNDFILE* get() const { return _file; }
    const SF_INFO& info() const { return _info; }

private:
    SF_INFO _info{};
    SNDFILE* _file = nullptr;
};

bool plausibleSampleRate(int rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

uint32_t read32(const unsigned char* p, bool bigEndian) {
    if (bigEndian) return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Walks the RIFF chunks up to "data" and checks that its declared length fits in the file: the
// decoder would silently cut such a chunk short, but a header that lies about its data is
// refused.
bool riffDataChunkFitsFile(const char* path, long long fileSize) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    bool fits = false;
    unsigned char header[12];
    if (std::fread(header, 1, 12, file) == 12 &&
        (std::memcmp(header, "RIFF", 4) == 0 || std::memcmp(header, "RIFX", 4) == 0) &&
        std::memcmp(header + 8, "WAVE", 4) == 0) {
        const bool bigEndian = header[3] == 'X';
        long long offset = 12;
        unsigned char chunk[8];
        while (offset + 8 <= fileSize && std::fseek(file, long(offset), SEEK_SET) == 0 &&
               std::fread(chunk, 1, 8, file) == 8) {
            const long long length = read32(chunk + 4, bigEndian);
            if (std::memcmp(chunk, "data", 4) == 0) {
                fits = length <= fileSize - (offset + 8);
                break;
            }
            offset += 8 + length + (length & 1);
        }
    }
    std::fclose(file);
    return fits;
}

long long regularFileSize(const char* path) {
    struct stat status;
    if (!path || stat(path, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
    return status.st_size;
}

bool isRiffWave(const SF_INFO& info) {
    const int container = info.format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

ALenum openALFormat(int channels, int bits) {
    if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

}  // namespace

void* AOGetOpenALAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                           ALsizei* outSampleRate) {
    if (!path) return nullptr;
    // The extension belongs to the last path component only.
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (dot && dot[1] != '\0' && strcasecmp(dot + 1, "wav") != 0) {
        return AOloadCafAudioData(path, outDataSize, outDataFormat, outSampleRate);
    }
    return AOloadWaveAudioData(path, outDataSize, outDataFormat, outSampleRate);
}

void* AOloadWaveAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate) {
    const long long fileSize = regularFileSize(path);
    if (fileSize < 0) return nullptr;
    SoundFile file(path);
    if (!file.get()) return nullptr;
    const SF_INFO& info = file.info();

    const int encoding = info.format & SF_FORMAT_SUBMASK;
    const int endian = info.format & SF_FORMAT_ENDMASK;
    if (!isRiffWave(info) || endian == SF_ENDIAN_BIG) return nullptr;
    // A WAV's 8-bit samples are unsigned, as OpenAL's 8-bit formats are.
    int bits = 0;
    if (encoding == SF_FORMAT_PCM_16) bits = 16;
    else if (encoding == SF_FORMAT_PCM_U8) bits = 8;
    if (bits == 0 || info.channels < 1 || info.channels > 2) return nullptr;
    if (!plausibleSampleRate(info.samplerate) || info.frames <= 0) return nullptr;
    if (!riffDataChunkFitsFile(path, fileSize)) return nullptr;

    const long long byteCount = (long long)info.frames * info.channels * (bits / 8);
    if (byteCount > fileSize || byteCount > AO_MAX_PCM_BYTES) return nullptr;
    void* data = std::calloc(size_t(byteCount), 1);
    if (!data) return nullptr;
    if (sf_read_raw(file.get(), data, byteCount) != byteCount) {
        std::free(data);
        return nullptr;
    }
    *outDataSize = ALsizei(byteCount);
    *outDataFormat = openALFormat(info.channels, bits);
    *outSampleRate = info.samplerate;
    return data;
}

void* AOloadCafAudioData(const char* path, ALsizei* outDataSize, ALenum* outDataFormat,
                         ALsizei* outSampleRate) {
    const long long fileSize = regularFileSize(path);
    if (fileSize < 0) return nullptr;
    SoundFile file(path);
    if (!file.get()) return nullptr;
    const SF_INFO& info = file.info();
    if (info.channels < 1 || info.channels > 2) return nullptr;
    if (!plausibleSampleRate(info.samplerate) || info.frames <= 0) return nullptr;
    if (isRiffWave(info) && !riffDataChunkFitsFile(path, fileSize)) return nullptr;

    const long long bytesPerFrame = 2LL * info.channels;
    if ((long long)info.frames > AO_MAX_PCM_BYTES / bytesPerFrame) return nullptr;
    const sf_count_t wantedFrames = info.frames;

    // Grow as frames really arrive; a short file behind a large frame count costs only what it holds.
    short* data = nullptr;
    sf_count_t capacity = 0;
    sf_count_t decoded = 0;
    while (decoded < wantedFrames) {
        if (decoded == capacity) {
            sf_count_t grown = capacity ? capacity * 2 : kDecodeChunkFrames;
            if (grown > wantedFrames) grown = wantedFrames;
            void* bigger = std::realloc(data, size_t(grown * bytesPerFrame));
            if (!bigger) break;
            data = static_cast<short*>(bigger);
            capacity = grown;
        }
        sf_count_t want = capacity - decoded;
        if (want > kDecodeChunkFrames) want = kDecodeChunkFrames;
        const sf_count_t got = sf_readf_short(file.get(), data + decoded * info.channels, want);
        if (got <= 0) break;
        decoded += got;
    }
    // A file that ends before the frame count its header gives is damaged.
    if (decoded < wantedFrames || sf_error(file.get()) != SF_ERR_NO_ERROR) {
        std::free(data);
        return nullptr;
    }
    *outDataSize = ALsizei(decoded * bytesPerFrame);
    *outDataFormat = info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outSampleRate = info.samplerate;
    return data;
}

}  // namespace tovik
