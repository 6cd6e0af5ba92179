/*
 * Tests the simple audio engine front end, reached through Aurelo::SimpleAudioEngine::getInstance,
 * by checking what reaches the tovik engine beneath it. That covers shared buffers, OpenAL sources
 * and their states, clamped volumes, mute and enable, and the background music player. Each test
 * starts from a reset audio session on a loopback device, with a half-second constant-level effect
 * and a one-second stereo Vorbis tone written to disk. Rendered samples show what is actually
 * heard. Teardown ends the engine, resets the session, runs posted main-loop work and restores the
 * default device, in that order.
 */
#include "tovik/audio/SimpleAudioEngine.h"

#include <gtest/gtest.h>

#include <limits>

#include "tovik/platform/linux/PlatformPaths.h"

#include "AudioTestSupport.h"
#include "tovik/audio/linux/AOAudioManager.h"
#include "tovik/audio/linux/AOBufferManager.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/audio/linux/AOSoundEngine.h"
#include "tovik/audio/linux/AOUtilities.h"
#include "tovik/audio/linux/SimpleAudioEngine_linux.h"

using namespace audiotest;
using Aurelo::SimpleAudioEngine;

class SimpleAudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        tovik::AOAudioSession::sharedInstance().reset();
        tovik::AOOutputDevice::useLoopback(kRate);
        jump = dir.file("jump.wav");
        ASSERT_TRUE(writeLevel(jump, 1, kRate, kRate / 2, 0.5f));
        music = dir.file("music.ogg");
        ASSERT_TRUE(writeTone(music, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, kRate, kRate, 330));
        // The instance is fetched only after the session reset and the loopback choice, so the
        // engine beneath it opens the loopback device.
        audio = SimpleAudioEngine::getInstance();
    }
    void TearDown() override {
        tovik::SimpleAudioEngine::end();
        tovik::AOAudioSession::sharedInstance().reset();
        tovik::RunLoop::getMain()->runPostedWork();
        tovik::AOOutputDevice::useDefaultDevice();
    }
    tovik::SimpleAudioEngine* platform() { return tovik::SimpleAudioEngine::sharedEngine(); }
    Mix render(int frames) { return audiotest::render(platform()->soundEngine()->openALDevice(), frames); }

    TempDir dir;
    std::string jump, music;
    SimpleAudioEngine* audio = nullptr;
};

TEST_F(SimpleAudioEngineTest, OneInstance) {
    EXPECT_EQ(SimpleAudioEngine::getInstance(), audio);
    EXPECT_EQ(platform(), tovik::SimpleAudioEngine::sharedEngine());
    EXPECT_EQ(platform()->audioManager(), tovik::AOAudioManager::sharedManager());
}

TEST_F(SimpleAudioEngineTest, VolumesAreClampedToZeroToOne) {
    struct Case {
        float given, kept;
    } cases[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {0.4f, 0.4f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        audio->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.kept);
        // The effects volume is the engine's master gain, so the clamped value appears in both
        // places.
        EXPECT_FLOAT_EQ(platform()->soundEngine()->masterGain(), c.kept);
        audio->setBackgroundMusicVolume(c.given);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.kept);
    }
}

TEST_F(SimpleAudioEngineTest, ANaNVolumeIsRefusedAndTheVolumeKept) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "sounding");
        audio->setEffectsVolume(0.4f);
        audio->setBackgroundMusicVolume(0.3f);
        // Both NaN volumes are tried while sounding and while muted, and in each case the values
        // set before are kept.
        platform()->setMute(muted);
        audio->setEffectsVolume(nan);
        audio->setBackgroundMusicVolume(nan);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.4f);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.3f);
        platform()->setMute(false);
        // Unmuting must give the listener back 0.4, the effects volume set before the NaN.
        EXPECT_FLOAT_EQ(platform()->soundEngine()->masterGain(), 0.4f) << "the gain the listener gets back";
    }
}

TEST_F(SimpleAudioEngineTest, EffectsPlayByPathAndShareOneBufferPerFile) {
    const unsigned int id = audio->playEffect(jump.c_str());
    ASSERT_TRUE(alIsSource(id));
    EXPECT_GT(render(1024).rms(0), 0.1);
    tovik::AOBufferManager* buffers = platform()->bufferManager();
    // With false, bufferForFile only looks the file up; after an unload it gives -1 for a file
    // that still exists on disk.
    const int soundId = buffers->bufferForFile(jump, false);
    EXPECT_GE(soundId, 0);
    audio->playEffect(jump.c_str(), false, 1.0f, 0.0f, 0.5f);
    // A second play of the same path reuses the buffer id rather than loading again.
    EXPECT_EQ(buffers->bufferForFile(jump, false), soundId);

    audio->pauseEffect(id);
    ALint state = 0;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    audio->resumeEffect(id);
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    audio->stopAllEffects();
    // After stopAllEffects, channel 0 is silent from frame 100 to the end of the block.
    EXPECT_EQ(render(1024).peak(0, 100), 0.0);
}

TEST_F(SimpleAudioEngineTest, MissingEffectGivesTheMutedSentinelAndLoadsNothing) {
    const std::string missing = dir.file("missing.wav");
    EXPECT_EQ(audio->playEffect(missing.c_str()), tovik::AO_SOUND_ID_MUTED);
    EXPECT_EQ(platform()->bufferManager()->bufferForFile(missing, false), -1);
    EXPECT_EQ(audio->playEffect(nullptr), tovik::AO_SOUND_ID_MUTED);
    // The failed id is handed out again to the next file.
    audio->preloadEffect(jump.c_str());
    // The file gets sound id 0, the id the missing file failed to take.
    EXPECT_EQ(platform()->bufferManager()->bufferForFile(jump, false), 0);
}

TEST_F(SimpleAudioEngineTest, RelativeNamesAreFoundInTheResources) {
        // A relative name is resolved against this directory; resetting it to "" afterwards keeps
        // later tests unaffected.
        tovik::PlatformPaths::setResourceDirectory(dir.path());
    EXPECT_TRUE(alIsSource(audio->playEffect("jump.wav")));
    audio->playBackgroundMusic("music.ogg", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    tovik::PlatformPaths::setResourceDirectory("");
}

TEST_F(SimpleAudioEngineTest, MusicPlaysPausesRewindsAndStopsWithoutTouchingEffects) {
    audio->playBackgroundMusic(music.c_str(), false);
    EXPECT_TRUE(audio->willPlayBackgroundMusic());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // Playing with loop false gives a loop count of 0.
    EXPECT_EQ(platform()->audioManager()->backgroundMusic()->numberOfLoops(), 0);
    const unsigned int effect = audio->playEffect(jump.c_str(), true);
    ASSERT_TRUE(alIsSource(effect));
    render(4410);

    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->rewindBackgroundMusic();
    tovik::AOMusicPlayer* player = platform()->audioManager()->backgroundMusic()->audioSourcePlayer();
    // Rewinding puts the player back at 0 s, to within a millisecond.
    EXPECT_NEAR(player->currentTime(), 0.0, 1e-3);

    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    ALint state = 0;
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    // Stopping the music leaves the looping effect playing.
    EXPECT_EQ(state, AL_PLAYING);
    // With music stopped the effect alone is heard: its constant level, no tone on top.
    const Mix effectOnly = render(2048);
    EXPECT_GT(effectOnly.at(1000, 0), 0.1f);
    // Two frames of the effect alone are equal; the 330 Hz tone would make them differ.
    EXPECT_NEAR(effectOnly.at(2000, 0), effectOnly.at(1000, 0), 1e-6);
}

TEST_F(SimpleAudioEngineTest, PlatformPlayWithoutLoopArgumentLoopsForever) {
    platform()->playBackgroundMusic(music);
    // A loop count of -1 is what playing without a loop argument leaves, where loop false gave 0.
    EXPECT_EQ(platform()->audioManager()->backgroundMusic()->numberOfLoops(), -1);
}

TEST_F(SimpleAudioEngineTest, UnloadingAPlayingEffectIsSafe) {
    const unsigned int id = audio->playEffect(jump.c_str(), true);
    ASSERT_TRUE(alIsSource(id));
    render(512);
    audio->unloadEffect(jump.c_str());
    // Unloading a buffer that is still playing removes it from the manager and silences the
    // output.
    EXPECT_EQ(platform()->bufferManager()->bufferForFile(jump, false), -1);
    EXPECT_EQ(render(1024).peak(0), 0.0);
    audio->stopEffect(id);
    audio->unloadEffect(jump.c_str());  // already gone: nothing to do
    EXPECT_TRUE(alIsSource(audio->playEffect(jump.c_str())));  // loads again
}

TEST_F(SimpleAudioEngineTest, MuteAndEnableReachTheManager) {
    platform()->setMute(true);
    EXPECT_TRUE(platform()->audioManager()->mute());
    const unsigned int id = audio->playEffect(jump.c_str());
    // A muted engine still returns a real source id; only the rendered samples show the mute.
    EXPECT_TRUE(alIsSource(id));  // a muted engine still plays, and says where
    EXPECT_EQ(render(1024).peak(0), 0.0);
    platform()->setMute(false);
    platform()->setEnabled(false);
    EXPECT_FALSE(platform()->audioManager()->enabled());
    // A disabled engine returns the AO_SOUND_ID_MUTED sentinel instead of a source.
    EXPECT_EQ(audio->playEffect(jump.c_str()), tovik::AO_SOUND_ID_MUTED);
}
