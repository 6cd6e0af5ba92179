#include "tovik/audio/linux/AOAudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <memory>
#include <vector>

#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/RegularFile.h"

namespace tovik {

namespace {

// Sample rates outside this range are taken for a damaged header, not for real audio.
constexpr int kMinSampleRate = 1000;
constexpr int kMaxSampleRate = 384000;
// Decoding grows its block in steps of this many frames, so that a header's frame count never
// decides an allocation on its own.
constexpr sf_count_t kDecodeChunkFrames = 16384;
// Lossy decoders are asked for about one coded frame at a time: a read that meets the cut end of
// a file fails whole, and only what it would have added is lost.
constexpr sf_count_t kLossyChunkFrames = 1152;

// How the decoder is shown a file it would refuse or misread as it is: only its first `length`
// bytes; optionally no seeking from the end; optionally 8 bytes replaced at `patchAt`.
struct FileView {
    long long length = 0;
    bool seekFromEnd = true;
    long long patchAt = -1;
    unsigned char patch[8] = {};
};

// A file opened for decoding, directly or through a view.
class SoundFile {
public:
    explicit SoundFile(const char* path) { _file = sf_open(path, SFM_READ, &_info); }
    SoundFile(const char* path, const FileView& view) : _view(view) {
        _stream = std::fopen(path, "rb");
        if (!_stream) return;
        SF_VIRTUAL_IO io{&SoundFile::viewLength, &SoundFile::viewSeek, &SoundFile::viewRead, &SoundFile::viewWrite,
                         &SoundFile::viewTell};
        _file = sf_open_virtual(&io, SFM_READ, &_info, this);
    }
    ~SoundFile() {
        if (_file) sf_close(_file);
        if (_stream) std::fclose(_stream);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    SNDFILE* get() const { return _file; }
    const SF_INFO& info() const { return _info; }

private:
    static SoundFile* self(void* user) { return static_cast<SoundFile*>(user); }
    static sf_count_t viewLength(void* user) { return self(user)->_view.length; }
    static sf_count_t viewSeek(sf_count_t offset, int whence, void* user) {
        SoundFile* file = self(user);
        long long target = 0;
        if (whence == SEEK_SET) {
            target = offset;
        } else if (whence == SEEK_CUR) {
            target = ftello(file->_stream) + offset;
        } else if (whence == SEEK_END && file->_view.seekFromEnd) {
            target = file->_view.length + offset;
        } else {
            return -1;
        }
        if (target < 0 || fseeko(file->_stream, off_t(target), SEEK_SET) != 0) return -1;
        return target;
    }
    static sf_count_t viewRead(void* buffer, sf_count_t count, void* user) {
        SoundFile* file = self(user);
        const long long position = ftello(file->_stream);
        if (position < 0 || position >= file->_view.length || count <= 0) return 0;
        if (count > file->_view.length - position) count = file->_view.length - position;
        const sf_count_t got = sf_count_t(std::fread(buffer, 1, size_t(count), file->_stream));
        const FileView& view = file->_view;
        for (long long i = 0; view.patchAt >= 0 && i < 8; ++i) {
            const long long at = view.patchAt + i - position;
            if (at >= 0 && at < got) static_cast<unsigned char*>(buffer)[at] = view.patch[i];
        }
        return got;
    }
    static sf_count_t viewWrite(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t viewTell(void* user) { return ftello(self(user)->_stream); }

    SF_INFO _info{};
    SNDFILE* _file = nullptr;
    FILE* _stream = nullptr;
    FileView _view;
};

uint64_t readBE64(const unsigned char* p) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | p[i];
    return value;
}

// A cut CAF file keeps a data chunk length larger than what is left, and the library refuses
// it whole; shown with the length of what is there, its frames decode. False for any other file.
bool viewOfCutCaf(FILE* file, long long fileSize, FileView* view) {
    unsigned char header[12];
    if (std::fread(header, 1, 8, file) != 8 || std::memcmp(header, "caff", 4) != 0) return false;
    long long offset = 8;
    while (offset + 12 <= fileSize && fseeko(file, off_t(offset), SEEK_SET) == 0 &&
           std::fread(header, 1, 12, file) == 12) {
        const uint64_t length = readBE64(header + 4);
        const long long left = fileSize - (offset + 12);
        if (std::memcmp(header, "data", 4) == 0) {
            if (length <= uint64_t(left)) return false;
            view->length = fileSize;
            view->patchAt = offset + 4;
            for (int i = 0; i < 8; ++i) view->patch[i] = static_cast<unsigned char>(uint64_t(left) >> (56 - 8 * i));
            return true;
        }
        if (length > uint64_t(left)) return false;
        offset += 12 + (long long)length;
    }
    return false;
}

// A cut Ogg file ends inside a page, which the library takes for a damaged stream; shown up to
// the end of its last whole page, the pages before it decode. False for any other file.
bool viewOfCutOgg(FILE* file, long long fileSize, FileView* view) {
    long long offset = 0;
    unsigned char header[27 + 255];
    while (offset + 27 <= fileSize && fseeko(file, off_t(offset), SEEK_SET) == 0 &&
           std::fread(header, 1, 27, file) == 27 && std::memcmp(header, "OggS", 4) == 0) {
        const int segments = header[26];
        if (std::fread(header + 27, 1, size_t(segments), file) != size_t(segments)) break;
        long long pageLength = 27 + segments;
        for (int i = 0; i < segments; ++i) pageLength += header[27 + i];
        if (offset + pageLength > fileSize) break;
        offset += pageLength;
    }
    if (offset == 0 || offset >= fileSize) return false;
    view->length = offset;
    return true;
}

// The view a damaged file of these containers is decoded through, when it needs one.
bool viewOfCutFile(const char* path, long long fileSize, FileView* view) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    bool found = viewOfCutCaf(file, fileSize, view);
    if (!found && fseeko(file, 0, SEEK_SET) == 0) found = viewOfCutOgg(file, fileSize, view);
    std::fclose(file);
    return found;
}

// MPEG audio gives its length exactly only with a length tag; otherwise the library's figure is
// an estimate from the bit rate, and its reads stop there.
bool lengthIsAnEstimate(const SF_INFO& info) {
    const int encoding = info.format & SF_FORMAT_SUBMASK;
    return encoding == SF_FORMAT_MPEG_LAYER_I || encoding == SF_FORMAT_MPEG_LAYER_II ||
           encoding == SF_FORMAT_MPEG_LAYER_III;
}

bool plausibleSampleRate(int rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

uint32_t read32(const unsigned char* p, bool bigEndian) {
    if (bigEndian) return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr long long kDataToEndOfFile = 0xFFFFFFFFLL;

// Walks the RIFF chunks up to "data" and checks that its declared length fits in the file: the
// decoder would silently cut such a chunk short, but the WAV reader refuses a header that lies
// about its data.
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
                // All ones is what a writer that cannot seek back leaves: the data runs to the
                // end of the file.
                fits = length == kDataToEndOfFile || length <= fileSize - (offset + 8);
                break;
            }
            offset += 8 + length + (length & 1);
        }
    }
    std::fclose(file);
    return fits;
}

// The decoder opens the file by name, and would wait on a FIFO: anything but a regular file is
// refused (and logged) first, and so is one longer than any resource may be.
long long regularFileSize(const char* path) {
    struct stat status;
    if (!path || RegularFile::check(path, FileUtils::kMaxFileSize) != RegularFile::Outcome::Read ||
        stat(path, &status) != 0) {
        return -1;
    }
    return status.st_size;
}

bool isRiffWave(const SF_INFO& info) {
    const int container = info.format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
}

// Floating-point files and the lossy codecs (which decode to floats) are read as floats and
// converted here: the library's own float-to-short read neither scales a float file to full
// scale nor clips what a lossy decoder returns beyond it. Integer encodings go through its
// short read, which is exact.
bool decodesToFloatSamples(const SF_INFO& info) {
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
            return true;
        default:
            return false;
    }
}

// Full scale (1.0) maps to full scale; anything beyond clips to the 16-bit range instead of
// wrapping round.
void floatToPcm16(const float* in, size_t count, short* out) {
    for (size_t i = 0; i < count; ++i) {
        const float scaled = in[i] * 32768.0f;
        if (scaled >= 32767.0f) {
            out[i] = 32767;
        } else if (scaled <= -32768.0f) {
            out[i] = -32768;
        } else if (scaled == scaled) {
            out[i] = static_cast<short>(std::lrint(scaled));
        } else {
            out[i] = 0;  // NaN in a damaged float file
        }
    }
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
    // A cut CAF or Ogg file is shown as far as it is whole; an MPEG file without seeking from the
    // end, so that the decoder cannot guess its length from its size.
    std::unique_ptr<SoundFile> opened;
    FileView view;
    view.length = fileSize;
    if (viewOfCutFile(path, fileSize, &view)) {
        opened.reset(new SoundFile(path, view));
    } else {
        opened.reset(new SoundFile(path));
        if (opened->get() && lengthIsAnEstimate(opened->info())) {
            view.seekFromEnd = false;
            opened.reset(new SoundFile(path, view));
        }
    }
    if (!opened->get()) return nullptr;
    const SoundFile& file = *opened;
    const SF_INFO& info = file.info();
    if (info.channels < 1 || info.channels > 2) return nullptr;
    if (!plausibleSampleRate(info.samplerate)) return nullptr;

    const int channels = info.channels;
    const long long bytesPerFrame = 2LL * channels;
    const sf_count_t maxFrames = AO_MAX_PCM_BYTES / bytesPerFrame;
    const bool decodesToFloat = decodesToFloatSamples(info);
    std::vector<float> floatChunk;
    const sf_count_t chunkFrames = decodesToFloat ? kLossyChunkFrames : kDecodeChunkFrames;
    if (decodesToFloat) floatChunk.resize(size_t(chunkFrames) * channels);

    // The header's frame count is only an estimate for some formats (an MP3 without a length tag)
    // and too large for a cut file, so decoding runs until the decoder has nothing more, growing
    // the block as frames really arrive; what was decoded is kept.
    short* data = nullptr;
    sf_count_t capacity = 0;
    sf_count_t decoded = 0;
    bool tooLong = false;
    for (;;) {
        if (decoded == capacity) {
            if (capacity == maxFrames) {
                tooLong = true;
                break;
            }
            sf_count_t grown = capacity ? capacity * 2 : kDecodeChunkFrames;
            if (grown > maxFrames) grown = maxFrames;
            void* bigger = std::realloc(data, size_t(grown * bytesPerFrame));
            if (!bigger) break;
            data = static_cast<short*>(bigger);
            capacity = grown;
        }
        sf_count_t want = capacity - decoded;
        if (want > chunkFrames) want = chunkFrames;
        short* out = data + decoded * channels;
        sf_count_t got = 0;
        if (decodesToFloat) {
            got = sf_readf_float(file.get(), floatChunk.data(), want);
            if (got > 0) floatToPcm16(floatChunk.data(), size_t(got) * channels, out);
        } else {
            got = sf_readf_short(file.get(), out, want);
        }
        if (got <= 0) break;
        decoded += got;
    }
    if (tooLong || decoded == 0) {
        std::free(data);
        return nullptr;
    }
    if (decoded < capacity) {
        // Hand out only what was read; keeping the larger block is harmless if shrinking fails.
        if (void* fitted = std::realloc(data, size_t(decoded * bytesPerFrame))) data = static_cast<short*>(fitted);
    }
    *outDataSize = ALsizei(decoded * bytesPerFrame);
    *outDataFormat = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outSampleRate = info.samplerate;
    return data;
}

}  // namespace tovik
