// The music player's streaming thread against real OpenAL output (the loopback device). The
// suite's name holds "Thread", so it also runs under ThreadSanitizer.
#include "tovik/audio/linux/AOMusicPlayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "AudioTestSupport.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/audio/linux/AOSoundEngine.h"
#include "tovik/platform/FileUtils.h"

using namespace tovik;
using namespace audiotest;

namespace {

// Counts only reports of a successful finish. The looping test expects exactly one, and only after
// posted main-thread work runs. The dropped-report test expects none.
struct FinishRecorder : AOMusicPlayerDelegate {
    int finished = 0;
    void audioPlayerDidFinishPlaying(AOMusicPlayer*, bool successfully) override {
        if (successfully) ++finished;
    }
};

}  // namespace

class MusicPlayerThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drains work that earlier tests posted to the main run loop, so each later count of run
        // items sees only this test's posts.
        RunLoop::getMain()->runPostedWork();
        // The loopback device is chosen before the engine is built, and the default is restored
        // only after the engine is destroyed. This way the engine's whole life uses the device
        // that render() pulls samples from.
        AOOutputDevice::useLoopback(kRate);
        engine = std::make_unique<AOSoundEngine>();
        ASSERT_TRUE(engine->functioning());
    }
    void TearDown() override {
        engine.reset();
        AOOutputDevice::useDefaultDevice();
    }
    // A stereo file with a constant level per channel: left `left`, right `right`.
    std::string stereoLevels(const std::string& name, int frames, float left, float right) {
        const std::string path = dir.file(name);
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        // Frames are interleaved: frame i has its left sample at index 2i and its right sample at
        // 2i + 1. They are written as 16-bit PCM, so the levels read back are compared with 1e-3
        // tolerances.
        std::vector<float> samples(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            samples[size_t(i) * 2] = left;
            samples[size_t(i) * 2 + 1] = right;
        }
        sf_writef_float(f, samples.data(), frames);
        sf_close(f);
        return path;
    }
    std::unique_ptr<AOMusicPlayer> player(const std::string& path) {
        auto p = AOMusicPlayer::create(path, engine->openALDevice());
        // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Pulls the given number of frames from the engine's loopback device, which advances playback
    // by exactly that much.
    Mix render(int frames) { return audiotest::render(engine->openALDevice(), frames); }

    TempDir dir;
    std::unique_ptr<AOSoundEngine> engine;
};

TEST_F(MusicPlayerThreadTest, PlaysTheFileChannelsAsTheyAreAtItsVolume) {
    auto music = player(stereoLevels("music.wav", kRate, 0.5f, -0.25f));
    ASSERT_TRUE(music->play());
    EXPECT_TRUE(music->isPlaying());
    Mix mix = render(4096);
    EXPECT_NEAR(mix.at(100, 0), 0.5, 1e-3);
    EXPECT_NEAR(mix.at(100, 1), -0.25, 1e-3);
    music->setVolume(0.5f);
    mix = render(4096);
    // OpenAL glides to a new gain over the first samples of a mix.
    EXPECT_NEAR(mix.at(4000, 0), 0.25, 1e-3);
    EXPECT_FLOAT_EQ(music->volume(), 0.5f);
}

TEST_F(MusicPlayerThreadTest, MusicKeepsPlayingWhileEffectsAreMuted) {
    const std::string effect = dir.file("effect.wav");
    ASSERT_TRUE(writeLevel(effect, 1, kRate, kRate, 0.3f));
    ASSERT_TRUE(engine->loadBuffer(0, effect));
    auto music = player(stereoLevels("music.wav", kRate, 0.5f, 0.5f));
    engine->setMute(true);
    // Sound 0 holds a steady 0.3 level. Even while the engine is muted, playSound hands back a
    // real OpenAL source.
    EXPECT_TRUE(alIsSource(engine->playSound(0, 0, 1, 0, 1, true)));
    ASSERT_TRUE(music->play());
    Mix mix = render(2048);
    // Only the music is heard: the muted effect adds nothing.
    EXPECT_NEAR(mix.at(1000, 0), 0.5, 1e-3);
    EXPECT_NEAR(mix.at(1000, 1), 0.5, 1e-3);
    // With a master gain of 0.1 the effect adds 0.3 × 0.1 = 0.03 to the music's 0.5. A level above
    // 0.51 therefore shows that the effect joins in while the music is not scaled by the master
    // gain; 0.05 + 0.03 would fall far below.
    engine->setMasterGain(0.1f);
    engine->setMute(false);
    mix = render(4096);
    EXPECT_GT(mix.at(4000, 0), 0.51);  // now the effect joins in, at its own gain
}

TEST_F(MusicPlayerThreadTest, StreamsPastTheQueueWithoutGaps) {
    // Three seconds: about sixteen buffers, far more than the queue holds.
    const int frames = 3 * kRate;
    auto music = player(stereoLevels("long.wav", frames, 0.4f, 0.4f));
    ASSERT_TRUE(music->play());
    int rendered = 0;
    // Every chunk ends inside the file. The 40 ms sleep after each 4096 frames gives the streaming
    // thread time to refill its queue. Because every sample is checked against 0.4, a missed
    // buffer shows up as a sample near 0.
    while (rendered + 4096 < frames) {
        Mix mix = render(4096);
        ASSERT_GT(mix.peak(0) , 0.0) << "at frame " << rendered;
        for (int i = 0; i < mix.frames(); ++i) ASSERT_NEAR(mix.at(i, 0), 0.4, 1e-3) << "at frame " << rendered + i;
        rendered += 4096;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    // currentTime follows the frames actually mixed: rendered / kRate, to within 10 ms.
    EXPECT_NEAR(music->currentTime(), double(rendered) / kRate, 0.01);
}

TEST_F(MusicPlayerThreadTest, LoopsTheGivenNumberOfTimesThenReportsFinishedOnTheMainQueue) {
    auto music = player(stereoLevels("short.wav", 4410, 0.5f, 0.5f));
    FinishRecorder recorder;
    music->setDelegate(&recorder);
    // Two loops means three passes of 4410 frames, which is 13230 frames. Frame 13229 is the last
    // one with sound, and the rest of the 15000 rendered frames are silent.
    music->setNumberOfLoops(2);
    ASSERT_TRUE(music->play());
    Mix mix = render(15000);
    EXPECT_NEAR(mix.at(13229, 0), 0.5, 1e-3);  // three passes...
    EXPECT_EQ(mix.peak(0, 13230), 0.0);        // ...then silence
    // Polls until the streaming thread has stopped the player. The finish report is only posted at
    // that point, not delivered.
    ASSERT_TRUE(waitFor([&] { return !music->isPlaying(); }));
    // The report waits for the main thread.
    EXPECT_EQ(recorder.finished, 0);
    EXPECT_EQ(static_cast<int>(RunLoop::getMain()->runPostedWork()), 1);
    EXPECT_EQ(recorder.finished, 1);
    // After finishing on its own, the player's position is back at the start.
    EXPECT_DOUBLE_EQ(music->currentTime(), 0.0);
}

TEST_F(MusicPlayerThreadTest, LoopsForeverWithMinusOne) {
    auto music = player(stereoLevels("short.wav", 4410, 0.5f, 0.5f));
    music->setNumberOfLoops(-1);
    ASSERT_TRUE(music->play());
    // Each render of 4410 frames is one full pass of the file, so ten renders are ten passes.
    // Frame 4000 of every pass must still hold the level.
    for (int chunk = 0; chunk < 10; ++chunk) {
        Mix mix = render(4410);
        ASSERT_NEAR(mix.at(4000, 0), 0.5, 1e-3) << "pass " << chunk;
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(MusicPlayerThreadTest, PauseKeepsThePositionStopKeepsItAndRewindGoesBack) {
    auto music = player(stereoLevels("music.wav", kRate, 0.5f, 0.5f));
    ASSERT_TRUE(music->play());
    // 8820 frames at kRate is the 0.2 s checked next. Pausing silences the output but keeps that
    // position.
    render(8820);
    EXPECT_NEAR(music->currentTime(), 0.2, 1e-3);
    music->pause();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_EQ(render(2048).peak(0), 0.0);
    EXPECT_NEAR(music->currentTime(), 0.2, 1e-3);
    ASSERT_TRUE(music->play());
    render(4410);
    EXPECT_NEAR(music->currentTime(), 0.3, 1e-3);
    // Stopping also keeps the position, unlike finishing, which resets it. Only setCurrentTime
    // moves it back. The duration is kRate frames, so 1.0 s.
    music->stop();
    EXPECT_EQ(render(2048).peak(0), 0.0);
    EXPECT_NEAR(music->currentTime(), 0.3, 1e-3);
    music->setCurrentTime(0.0);
    EXPECT_DOUBLE_EQ(music->currentTime(), 0.0);
    ASSERT_TRUE(music->play());
    render(4410);
    EXPECT_NEAR(music->currentTime(), 0.1, 1e-3);
    EXPECT_NEAR(music->duration(), 1.0, 1e-9);
}

TEST_F(MusicPlayerThreadTest, AReportStillQueuedWhenThePlayerGoesIsDropped) {
    auto music = player(stereoLevels("short.wav", 441, 0.5f, 0.5f));
    FinishRecorder recorder;
    music->setDelegate(&recorder);
    ASSERT_TRUE(music->play());
    // The 441-frame file ends well inside the 1000 rendered frames, and its finish report is
    // posted.
    render(1000);
    ASSERT_TRUE(waitFor([&] { return !music->isPlaying(); }));
    // The player is destroyed before the posted work runs. The posted item still runs, giving the
    // count of 1, but it no longer reaches the delegate.
    music.reset();
    EXPECT_EQ(static_cast<int>(RunLoop::getMain()->runPostedWork()), 1);
    EXPECT_EQ(recorder.finished, 0);
}

TEST_F(MusicPlayerThreadTest, RefusesWhatItCannotPlay) {
    // Three refusals: a file that does not exist, a three-channel FLAC file, and a null OpenAL
    // device.
    EXPECT_EQ(AOMusicPlayer::create(dir.file("missing.ogg"), engine->openALDevice()), nullptr);
    const std::string three = dir.file("three.flac");
    ASSERT_TRUE(writeTone(three, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 3, kRate, 1000, 440));
    EXPECT_EQ(AOMusicPlayer::create(three, engine->openALDevice()), nullptr);
    const std::string fine = stereoLevels("fine.wav", 100, 0.1f, 0.1f);
    EXPECT_EQ(AOMusicPlayer::create(fine, nullptr), nullptr);

    // Longer than the resource cap (sparse, so it costs no disk): refused by name, as every other
    // resource is, though music is streamed rather than read whole.
    const std::string oversized = stereoLevels("long.wav", 100, 0.1f, 0.1f);
    // Extends the file to 200 × 1024 × 1024 = 209715200 bytes as a hole rather than written data.
    // The test expects FileUtils::kMaxFileSize to be below that, since it expects a refusal.
    ASSERT_EQ(truncate(oversized.c_str(), 200LL * 1024 * 1024), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AOMusicPlayer::create(oversized, engine->openALDevice()), nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(oversized + " is larger than " + std::to_string(FileUtils::kMaxFileSize) + " bytes"),
              std::string::npos)
        << log;
}
