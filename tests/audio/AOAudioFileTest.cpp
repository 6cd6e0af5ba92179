#include "tovik/audio/linux/AOAudioFile.h"

#include <gtest/gtest.h>

#include "tovik/platform/linux/PlatformPaths.h"
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "AudioTestSupport.h"
#include "tovik/audio/linux/AOUtilities.h"
#include "tovik/platform/FileUtils.h"

using namespace tovik;
using audiotest::TempDir;
using audiotest::writeTone;

namespace {

struct Decoded {
    std::unique_ptr<void, decltype(&std::free)> data{nullptr, &std::free};
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei frequency = 0;
};

using Reader = void* (*)(const char*, ALsizei*, ALenum*, ALsizei*);

Decoded decode(Reader reader, const std::string& path) {
    Decoded d;
    d.data.reset(reader(path.c_str(), &d.size, &d.format, &d.frequency));
    return d;
}

void patch32(const std::string& path, long offset, uint32_t value) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    const unsigned char bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                    uint8_t(value >> 24)};
    f.write(reinterpret_cast<const char*>(bytes), 4);
}

void truncateTo(const std::string& path, off_t size) { ASSERT_EQ(truncate(path.c_str(), size), 0); }

// The decoded samples, empty when the reader gave nothing.
std::vector<short> pcm(const Decoded& d) {
    if (!d.data) return {};
    const short* samples = static_cast<const short*>(d.data.get());
    return std::vector<short>(samples, samples + d.size / 2);
}

bool writeSamples(const std::string& path, int format, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    // Written as they are: no normalisation, no clipping on the way in.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    const bool ok = sf_writef_float(file, samples.data(), sf_count_t(samples.size())) == sf_count_t(samples.size());
    sf_close(file);
    return ok;
}

// Removes the first MPEG audio frame, where an encoder keeps its length tag, so that the file's
// length can only be estimated from its bit rate: everything before the next frame header of the
// same kind goes. False when the file does not start with a frame header or has no second one.
bool dropFirstMp3Frame(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
    size_t next = 4;
    while (next + 2 < bytes.size() &&
           !(bytes[next] == 0xFF && bytes[next + 1] == bytes[1] && (bytes[next + 2] >> 4) != 0 && (bytes[next + 2] >> 4) != 15)) {
        ++next;
    }
    if (next + 2 >= bytes.size()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data() + next), std::streamsize(bytes.size() - next));
    return bool(out);
}

}  // namespace

struct WaveCase {
    const char* name;
    int format;
    int channels;
    ALenum expectedFormat;  // 0: refused
    int bytesPerFrame;
};

class WaveReaderTable : public ::testing::TestWithParam<WaveCase> {};

TEST_P(WaveReaderTable, AcceptsOnlyLittleEndianPcm8Or16InOneOrTwoChannels) {
    const WaveCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file(std::string(c.name) + ".wav");
    ASSERT_TRUE(writeTone(path, c.format, c.channels, 22050, 1000, 440));
    Decoded d = decode(AOloadWaveAudioData, path);
    if (c.expectedFormat == 0) {
        EXPECT_EQ(d.data, nullptr);
        return;
    }
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.format, c.expectedFormat);
    EXPECT_EQ(d.size, 1000 * c.bytesPerFrame);
    EXPECT_EQ(d.frequency, 22050);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WaveReaderTable,
    ::testing::Values(
        WaveCase{"mono8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, AL_FORMAT_MONO8, 1},
        WaveCase{"mono16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, AL_FORMAT_MONO16, 2},
        WaveCase{"stereo8", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, AL_FORMAT_STEREO8, 2},
        WaveCase{"stereo16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, AL_FORMAT_STEREO16, 4},
        WaveCase{"mono24", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 0, 0},
        WaveCase{"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 0, 0},
        WaveCase{"bigEndian", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, 0, 0},
        WaveCase{"threeChannels", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 0, 0},
        WaveCase{"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 0, 0}),
    [](const ::testing::TestParamInfo<WaveCase>& info) { return std::string(info.param.name); });

TEST(AOAudioFile, WaveReaderKeepsTheSamplesExactly) {
    TempDir dir;
    const std::string path = dir.file("ramp.wav");
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    short ramp[200];
    for (int i = 0; i < 200; ++i) ramp[i] = short(i * 150 - 15000);
    sf_writef_short(f, ramp, 100);
    sf_close(f);
    Decoded d = decode(AOloadWaveAudioData, path);
    ASSERT_NE(d.data, nullptr);
    ASSERT_EQ(d.size, 400);
    EXPECT_EQ(0, std::memcmp(d.data.get(), ramp, 400));
}

// The WAV reader refuses a header that lies about its data; the converting reader decodes what
// the file really holds. Both read a streamed file's all-ones data length as "to the end".
TEST(AOAudioFile, DamagedAndStreamedWaveHeaders) {
    TempDir dir;
    struct Damage {
        const char* what;
        std::function<void(const std::string&)> apply;
        int waveFrames;        // 0: refused
        int convertedFrames;   // 0: refused
    };
    // Offsets in the 44-byte header libsndfile writes for plain PCM: RIFF length at 4, rate at 24,
    // data length at 40.
    const Damage damages[] = {
        {"data longer than the file", [](const std::string& p) { patch32(p, 40, 2000000); }, 0, 1000},
        {"data length near 4 GiB", [](const std::string& p) { patch32(p, 40, 0xFFFFFFF0u); }, 0, 1000},
        {"streamed: lengths left all ones",
         [](const std::string& p) {
             patch32(p, 4, 0xFFFFFFFFu);
             patch32(p, 40, 0xFFFFFFFFu);
         },
         1000, 1000},
        {"zero sample rate", [](const std::string& p) { patch32(p, 24, 0); }, 0, 0},
        {"absurd sample rate", [](const std::string& p) { patch32(p, 24, 0x7FFFFFFF); }, 0, 0},
        {"cut inside the data", [](const std::string& p) { truncateTo(p, 44 + 300); }, 0, 150},
        {"cut inside the header", [](const std::string& p) { truncateTo(p, 30); }, 0, 0},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const std::string path = dir.file("damaged.wav");
        ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 1000, 440));
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        ASSERT_EQ(st.st_size, 44 + 2000) << "unexpected header layout";
        const std::vector<short> written = pcm(decode(AOloadWaveAudioData, path));
        ASSERT_EQ(written.size(), 1000u);
        damage.apply(path);
        const Decoded wave = decode(AOloadWaveAudioData, path);
        const Decoded converted = decode(AOloadCafAudioData, path);
        EXPECT_EQ(pcm(wave), std::vector<short>(written.begin(), written.begin() + damage.waveFrames));
        EXPECT_EQ(pcm(converted), std::vector<short>(written.begin(), written.begin() + damage.convertedFrames));
    }
}

TEST(AOAudioFile, ConvertingReaderGivesSixteenBitPcmForEveryContainer) {
    TempDir dir;
    struct Case {
        const char* name;
        int format;
        int channels;
    } cases[] = {
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2},
        {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1},
        {"tone8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2},
        {"rifx.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(writeTone(path, c.format, c.channels, 44100, 22050, 440));
        Decoded d = decode(AOloadCafAudioData, path);
        ASSERT_NE(d.data, nullptr);
        EXPECT_EQ(d.format, c.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16);
        EXPECT_EQ(d.frequency, 44100);
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        sf_close(f);
        EXPECT_EQ(d.size, info.frames * 2 * c.channels);
        // The tone survives: its peak stays near the written 0.5 of full scale.
        const short* pcm = static_cast<const short*>(d.data.get());
        int peak = 0;
        for (ALsizei i = 0; i < d.size / 2; ++i) peak = std::max(peak, std::abs(int(pcm[i])));
        EXPECT_NEAR(peak / 32768.0, 0.5, 0.06);
    }
}

TEST(AOAudioFile, ConvertingReaderRefusesMoreThanTwoChannelsAndMissingFiles) {
    TempDir dir;
    const std::string three = dir.file("three.flac");
    ASSERT_TRUE(writeTone(three, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3, 8000, 1000, 440));
    EXPECT_EQ(decode(AOloadCafAudioData, three).data, nullptr);

    EXPECT_EQ(decode(AOloadCafAudioData, dir.file("missing.ogg")).data, nullptr);
    EXPECT_EQ(decode(AOloadCafAudioData, dir.path()).data, nullptr);
}

// A float file at -3 dBFS peaks near 0.708 x 32768 whatever its container; beyond full scale it
// clips.
TEST(AOAudioFile, FloatSourcesScaleToFullRangeAndClip) {
    TempDir dir;
    const int formats[] = {SF_FORMAT_CAF | SF_FORMAT_FLOAT, SF_FORMAT_AIFF | SF_FORMAT_FLOAT,
                           SF_FORMAT_WAV | SF_FORMAT_FLOAT, SF_FORMAT_WAV | SF_FORMAT_DOUBLE};
    const double minus3dB = std::pow(10.0, -3.0 / 20.0);
    for (const int format : formats) {
        SCOPED_TRACE(format);
        const std::string path = dir.file("sine.snd");
        ASSERT_TRUE(writeTone(path, format, 1, 44100, 4410, 441, minus3dB));
        const std::vector<short> samples = pcm(decode(AOloadCafAudioData, path));
        ASSERT_EQ(samples.size(), 4410u);
        EXPECT_NEAR(*std::max_element(samples.begin(), samples.end()), minus3dB * 32768, 2);
        EXPECT_NEAR(*std::min_element(samples.begin(), samples.end()), -minus3dB * 32768, 2);
    }

    const std::string loud = dir.file("loud.wav");
    const std::vector<float> levels = {1.5f, -1.5f, 1.0f, -1.0f, 0.5f, -0.25f, 1.0085f, -40.0f};
    ASSERT_TRUE(writeSamples(loud, SF_FORMAT_WAV | SF_FORMAT_FLOAT, levels));
    EXPECT_EQ(pcm(decode(AOloadCafAudioData, loud)),
              (std::vector<short>{32767, -32768, 32767, -32768, 16384, -8192, 32767, -32768}));
}

// A sine written 1.3 times over full scale through the lossy codecs: the decoded samples clip at
// the ends of the range and never wrap round to the other sign (a wrap is a jump of most of the
// range between neighbouring samples of a 50 Hz tone).
TEST(AOAudioFile, LossyDecodersClipInsteadOfWrapping) {
    TempDir dir;
    const struct {
        const char* name;
        int format;
    } codecs[] = {{"loud.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                  {"loud.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS},
                  {"loud.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}};
    for (const auto& codec : codecs) {
        SCOPED_TRACE(codec.name);
        const std::string path = dir.file(codec.name);
        ASSERT_TRUE(writeTone(path, codec.format, 1, 48000, 48000, 50, 1.3));
        const std::vector<short> samples = pcm(decode(AOloadCafAudioData, path));
        ASSERT_GT(samples.size(), 40000u);
        EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), 32767);
        EXPECT_EQ(*std::min_element(samples.begin(), samples.end()), -32768);
        int largestStep = 0;
        for (size_t i = 1; i < samples.size(); ++i) largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
        EXPECT_LT(largestStep, 8000);
    }
}

// Lengths come from decoding to the end, not from the header: an MP3 without a length tag (the
// CBR file as written, and a VBR file whose tag frame is cut off) keeps its whole tone, and a
// file of each container cut at 60% of its bytes keeps the frames before the cut that decode
// (the coded blocks or pages the cut runs through are lost with it).
TEST(AOAudioFile, ConvertingReaderReadsToTheEndOfWhatDecodes) {
    TempDir dir;
    constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    struct Case {
        const char* name;
        int format;
        int rate;
        int frames;
        int bitrateMode;     // MP3 only
        bool dropTagFrame;
        double minKept;      // the least fraction of the frames a cut file keeps; 0: not cut
    } cases[] = {
        {"cbr.mp3", kMp3, 22050, 11025, SF_BITRATE_MODE_CONSTANT, false, 0},
        {"vbr.mp3", kMp3, 22050, 11025, SF_BITRATE_MODE_VARIABLE, true, 0},
        {"cut.mp3", kMp3, 22050, 11025, SF_BITRATE_MODE_CONSTANT, false, 0.5},
        {"cut.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 11025, -1, false, 0.55},
        {"cut.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 22050, 11025, -1, false, 0.55},
        {"cut.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, 22050, 11025, -1, false, 0.2},
        {"cut.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, 11025, -1, false, 0.2},
        // Long enough for the audio pages to outweigh the codec's header pages (a Vorbis page of
        // this tone holds over two seconds).
        {"cut.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000, 960000, -1, false, 0.2},
        {"cut.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 240000, -1, false, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(writeTone(path, c.format, 1, c.rate, c.frames, 441, 0.5, c.bitrateMode));
        if (c.dropTagFrame) {
            const bool dropped = dropFirstMp3Frame(path);
            ASSERT_TRUE(dropped);
        }
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        if (c.minKept > 0) truncateTo(path, off_t(st.st_size * 6 / 10));

        const std::vector<short> samples = pcm(decode(AOloadCafAudioData, path));
        if (c.minKept > 0) {
            EXPECT_GT(samples.size(), size_t(c.frames * c.minKept));
            EXPECT_LT(samples.size(), size_t(c.frames * 0.7));
        } else {
            // The whole tone, up to the codec's delay and padding, and loud to its last frame.
            EXPECT_GE(samples.size(), size_t(c.frames));
            EXPECT_LT(samples.size(), size_t(c.frames + 3000));
            if (samples.size() < size_t(c.frames)) continue;
            const auto lastTenth = samples.begin() + c.frames * 9 / 10;
            EXPECT_GT(*std::max_element(lastTenth, samples.begin() + c.frames), 14000);
        }
    }
}

// A sound longer than the resource cap (a real tone, then sparse zeros that cost no disk) is
// refused by name before it is decoded, by either reader, as every other resource is.
TEST(AOAudioFile, FilesLongerThanTheResourceCapAreRefusedByName) {
    TempDir dir;
    const struct {
        const char* name;
        int format;
        Reader reader;
    } cases[] = {{"long.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, AOGetOpenALAudioData},
                 {"long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, AOloadWaveAudioData}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(writeTone(path, c.format, 1, 44100, 44100, 440));
        ASSERT_EQ(truncate(path.c_str(), 200LL * 1024 * 1024), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(decode(c.reader, path).data, nullptr);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(path + " is larger than " + std::to_string(FileUtils::kMaxFileSize) + " bytes"),
                  std::string::npos)
            << log;
    }
}

TEST(AOAudioFile, DispatcherChoosesTheReaderByExtension) {
    TempDir dir;
    // A 24-bit WAV is refused by the WAV reader but converted by the other one, so the result
    // shows which reader ran.
    struct Case {
        const char* name;
        bool converted;
    } cases[] = {{"a.wav", false}, {"b.WAV", false}, {"noextension", false}, {"d.Wav", false},
                 {"e.caf", true},  {"f.mp3", true},  {"g.aiff", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 8000, 100, 440));
        Decoded d = decode(AOGetOpenALAudioData, path);
        EXPECT_EQ(d.data != nullptr, c.converted);
    }
    // A dot in a directory name is no extension.
    ASSERT_EQ(mkdir(dir.file("dir.mp3").c_str(), 0700), 0);
    const std::string inDottedDir = dir.file("dir.mp3/plain");
    ASSERT_TRUE(writeTone(inDottedDir, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 8000, 100, 440));
    EXPECT_EQ(decode(AOGetOpenALAudioData, inDottedDir).data, nullptr);
    EXPECT_EQ(AOGetOpenALAudioData(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(AOUtilities, ResolvesRelativePathsInTheResourceDirectory) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sfx").c_str(), 0700), 0);
    ASSERT_TRUE(writeTone(dir.file("sfx/jump.mp3"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 10, 440));
        PlatformPaths::setResourceDirectory(dir.path());
    EXPECT_EQ(AOUtilities::fullPathFromRelativePath("sfx/jump.mp3"), dir.file("sfx/jump.mp3"));
    EXPECT_EQ(AOUtilities::fullPathFromRelativePath("sfx/missing.mp3"), "sfx/missing.mp3");
    EXPECT_EQ(AOUtilities::fullPathFromRelativePath("/abs/jump.mp3"), "/abs/jump.mp3");
    PlatformPaths::setResourceDirectory("");
}
