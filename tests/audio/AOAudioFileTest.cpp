#include "tovik/audio/linux/AOAudioFile.h"

#include <gtest/gtest.h>

#include "tovik/platform/linux/PlatformPaths.h"
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "AudioTestSupport.h"
#include "tovik/audio/linux/AOUtilities.h"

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

TEST(AOAudioFile, DamagedHeadersAreRefusedByBothReaders) {
    TempDir dir;
    struct Damage {
        const char* what;
        std::function<void(const std::string&)> apply;
    };
    // Offsets in the 44-byte header libsndfile writes for plain PCM: rate at 24, data length at 40.
    const Damage damages[] = {
        {"data longer than the file", [](const std::string& p) { patch32(p, 40, 2000000); }},
        {"data length near 4 GiB", [](const std::string& p) { patch32(p, 40, 0xFFFFFFF0u); }},
        {"zero sample rate", [](const std::string& p) { patch32(p, 24, 0); }},
        {"absurd sample rate", [](const std::string& p) { patch32(p, 24, 0x7FFFFFFF); }},
        {"cut inside the data", [](const std::string& p) { truncateTo(p, 44 + 300); }},
        {"cut inside the header", [](const std::string& p) { truncateTo(p, 30); }},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        const std::string path = dir.file("damaged.wav");
        ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 1000, 440));
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        ASSERT_EQ(st.st_size, 44 + 2000) << "unexpected header layout";
        damage.apply(path);
        EXPECT_EQ(decode(AOloadWaveAudioData, path).data, nullptr);
        EXPECT_EQ(decode(AOloadCafAudioData, path).data, nullptr);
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

TEST(AOAudioFile, ConvertingReaderRefusesMoreThanTwoChannelsAndCutFiles) {
    TempDir dir;
    const std::string three = dir.file("three.flac");
    ASSERT_TRUE(writeTone(three, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3, 8000, 1000, 440));
    EXPECT_EQ(decode(AOloadCafAudioData, three).data, nullptr);

    const std::string cut = dir.file("cut.flac");
    ASSERT_TRUE(writeTone(cut, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, 40000, 440));
    struct stat st;
    ASSERT_EQ(stat(cut.c_str(), &st), 0);
    truncateTo(cut, st.st_size / 2);
    EXPECT_EQ(decode(AOloadCafAudioData, cut).data, nullptr);

    EXPECT_EQ(decode(AOloadCafAudioData, dir.file("missing.ogg")).data, nullptr);
    EXPECT_EQ(decode(AOloadCafAudioData, dir.path()).data, nullptr);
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
