// The game's sound gate over the real audio engine (loopback device, mix pulled into memory)
// and the real user-default store in a private home, with the game's built sounds.

#include "sfx/GameSound.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "audio/AudioTestSupport.h"
#include "platform/ScratchDirectory.h"
#include "tovik/audio/SimpleAudioEngine.h"
#include "tovik/audio/linux/AOAudioManager.h"
#include "tovik/audio/linux/AOBufferManager.h"
#include "tovik/audio/linux/AOSoundEngine.h"
#include "tovik/audio/linux/AOUtilities.h"
#include "tovik/audio/linux/SimpleAudioEngine_linux.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/UserDefault.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/StandardUserDefaults.h"

namespace {

using tovik::PlatformPaths;

// Sounds load from the built Resources directory, and every name the tests play is a path relative
// to it.
const std::string kResources = std::string(TOVIK_BUILD_DIR) + "/Resources";
// These are the user-default keys for the effects switch and the music switch.
const char* const kEffectsKey = "soundsystem_key_effects";
const char* const kMusicKey = "soundsystem_key_background";

// A new start of the application: a gate that reads the switches afresh.
class StartedGameSound : public GameSound {};

// Each test points home at a fresh scratch directory and resources at the build tree. It drops the
// cached file-utility and store instances, and switches audio output to an in-memory loopback
// device before taking the engine. TearDown ends the engine, runs posted main-loop work and
// restores each of those globals, so no state carries over into the next test.
class GameSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformPaths::setHomeDirectory(_home.path());
        PlatformPaths::setResourceDirectory(kResources);
        tovik::FileUtils::destroyInstance();
        forgetStores();
        tovik::AOAudioSession::sharedInstance().reset();
        tovik::AOOutputDevice::useLoopback(audiotest::kRate);
        _audio = Aurelo::SimpleAudioEngine::getInstance();
    }
    void TearDown() override {
        tovik::SimpleAudioEngine::end();
        tovik::AOAudioSession::sharedInstance().reset();
        tovik::RunLoop::getMain()->runPostedWork();
        tovik::AOOutputDevice::useDefaultDevice();
        forgetStores();
        tovik::FileUtils::destroyInstance();
        PlatformPaths::setResourceDirectory("");
        PlatformPaths::setHomeDirectory("");
    }

    // Drops the in-memory stores, as a new process would, so the next read goes to disk.
    static void forgetStores() {
        tovik::UserDefault::destroyInstance();
        tovik::StandardUserDefaults::destroyInstance();
    }
    // The switch as saved on disk, read fresh.
    std::optional<bool> saved(const char* key) const {
        // Reads the property-list file that the standard defaults write in the config directory. A
        // missing file or key gives nullopt, which separates "never written" from "written as
        // false".
        const std::string path = PlatformPaths::configDirectory() + "/" + tovik::StandardUserDefaults::kFileName;
        tovik::PropertyListObject root;
        if (!tovik::PropertyList::readFile(path, root) || root.find(key) == nullptr) return std::nullopt;
        return *root.find(key) == tovik::PropertyListObject::boolean(true);
    }
    tovik::SimpleAudioEngine* platform() const { return tovik::SimpleAudioEngine::sharedEngine(); }
    audiotest::Mix render(int frames) const {
        return audiotest::render(platform()->soundEngine()->openALDevice(), frames);
    }
    int loadedBuffer(const std::string& name) const {
        // -1 here is what the tests take as "never decoded", meaning the sound never reached the
        // engine.
        return platform()->bufferManager()->bufferForFile(kResources + "/" + name, false);
    }
    ALint sourceState(unsigned int id) const {
        ALint state = 0;
        alGetSourcei(id, AL_SOURCE_STATE, &state);
        return state;
    }

    tovik::testing::ScratchDirectory _home;
    Aurelo::SimpleAudioEngine* _audio = nullptr;
};

TEST_F(GameSoundTest, OneInstance) {
    EXPECT_NE(GameSound::getInstance(), nullptr);
    EXPECT_EQ(GameSound::getInstance(), GameSound::getInstance());
}

TEST_F(GameSoundTest, FreshInstallationPlaysEffectsAndMusicWithoutWritingAnything) {
    StartedGameSound sound;
    EXPECT_TRUE(sound.isSoundEffectEnabled());

    const unsigned int id = sound.playEffect("sfx/button.mp3", false);
    ASSERT_TRUE(alIsSource(id));
    ALint looping = AL_TRUE;
    alGetSourcei(id, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_FALSE);
    // 2048 rendered loopback frames with nonzero RMS on channel 0 show the effect is actually
    // audible.
    EXPECT_GT(render(2048).rms(0), 0.0);

    sound.playBackgroundMusic("ios/sfx/water.mp3", true);
    EXPECT_TRUE(_audio->isBackgroundMusicPlaying());
    EXPECT_EQ(platform()->audioManager()->backgroundMusic()->numberOfLoops(), -1);

    // An optional converts to false only when it is empty, so these checks require that no key was
    // written at all.
    EXPECT_FALSE(saved(kEffectsKey));
    EXPECT_FALSE(saved(kMusicKey));
}

TEST_F(GameSoundTest, EffectsSwitchSurvivesARestartAndTheMusicSwitchStaysOn) {
    StartedGameSound first;
    first.setSoundEffectEnabled(false);
    EXPECT_FALSE(first.isSoundEffectEnabled());
    EXPECT_EQ(saved(kEffectsKey), false);  // flushed at once, before any restart
    // Saving the effects switch writes the music switch too, with its current on value.
    EXPECT_EQ(saved(kMusicKey), true);

    // Dropping the stores makes the next gate read its switches from disk, as after a restart.
    forgetStores();
    StartedGameSound second;
    EXPECT_FALSE(second.isSoundEffectEnabled());
    EXPECT_EQ(second.playEffect("sfx/jump.mp3", false), GameSound::kEffectNotPlayed);
    second.playBackgroundMusic("ios/sfx/water.mp3", true);
    EXPECT_TRUE(_audio->isBackgroundMusicPlaying());  // only the music switch matters

    second.setSoundEffectEnabled(true);
    EXPECT_EQ(saved(kEffectsKey), true);
    forgetStores();
    StartedGameSound third;
    EXPECT_TRUE(third.isSoundEffectEnabled());
    EXPECT_TRUE(alIsSource(third.playEffect("sfx/jump.mp3", false)));
}

TEST_F(GameSoundTest, EffectsOffPlayNothingAndNeverReachTheEngine) {
    StartedGameSound sound;
    sound.setSoundEffectEnabled(false);
    const char* const effects[] = {"sfx/button.mp3", "sfx/compressing.mp3", "sfx/jump.mp3",
                                   "sfx/land.mp3",   "sfx/fall.mp3",        "sfx/bonus.mp3"};
    for (const char* name : effects) {
        SCOPED_TRACE(name);
        // Looping and non-looping plays return the same value and leave the file undecoded. The
        // loops go through every plain effect and every bird call.
        EXPECT_EQ(sound.playEffect(name, false), 0xFEEDBABu);
        EXPECT_EQ(sound.playEffect(name, true), 0xFEEDBABu);
        EXPECT_EQ(loadedBuffer(name), -1);  // not even decoded
    }
    for (const std::string& bird : GameSound::BirdSounds) {
        EXPECT_EQ(sound.playEffect(bird, false), 0xFEEDBABu) << bird;
        EXPECT_EQ(loadedBuffer(bird), -1) << bird;
    }
    // A peak of 0 on the loopback mix means nothing was heard.
    EXPECT_EQ(render(2048).peak(0), 0.0);
    // Stopping or pausing the id it gave goes to the engine unchanged, which ignores it.
    sound.stopEffect(GameSound::kEffectNotPlayed);
    sound.pauseEffect(GameSound::kEffectNotPlayed);

    // The same sound with effects on is decoded and heard: the checks above can fail.
    sound.setSoundEffectEnabled(true);
    EXPECT_TRUE(alIsSource(sound.playEffect("sfx/bonus.mp3", false)));
    EXPECT_GE(loadedBuffer("sfx/bonus.mp3"), 0);
    EXPECT_GT(render(2048).rms(0), 0.0);
}

// Turning effects off only gates new plays. A looping source started earlier keeps playing through
// a rendered block, and pause and stop still reach it.
TEST_F(GameSoundTest, SwitchingEffectsOffLeavesPlayingSoundsAndStopAndPauseStillWork) {
    StartedGameSound sound;
    const unsigned int id = sound.playEffect("sfx/compressing.mp3", true);
    ASSERT_TRUE(alIsSource(id));
    ALint looping = AL_FALSE;
    alGetSourcei(id, AL_LOOPING, &looping);
    EXPECT_EQ(looping, AL_TRUE);

    sound.setSoundEffectEnabled(false);
    render(1024);
    EXPECT_EQ(sourceState(id), AL_PLAYING);
    sound.pauseEffect(id);
    EXPECT_EQ(sourceState(id), AL_PAUSED);
    sound.stopEffect(id);
    EXPECT_EQ(sourceState(id), AL_STOPPED);
}

TEST_F(GameSoundTest, MusicSwitchOffKeepsMusicSilentAndIsWrittenBackAsRead) {
    // The music switch is saved as off before the gate is built, so the new gate starts with it
    // off.
    tovik::UserDefault::getInstance()->setBoolForKey(kMusicKey, false);
    tovik::UserDefault::getInstance()->flush();
    forgetStores();

    StartedGameSound sound;
    sound.playBackgroundMusic("ios/sfx/water.mp3", true);
    EXPECT_FALSE(_audio->isBackgroundMusicPlaying());
    EXPECT_TRUE(alIsSource(sound.playEffect("sfx/land.mp3", false)));  // effects are apart

    // Stopping always reaches the engine, whatever the switch.
    _audio->playBackgroundMusic("ios/sfx/water.mp3", true);
    ASSERT_TRUE(_audio->isBackgroundMusicPlaying());
    sound.stopBackgroundMusic(false);
    EXPECT_FALSE(_audio->isBackgroundMusicPlaying());

    // Setting the effects switch writes both keys, and the music switch is saved as false, just as
    // it was read.
    sound.setSoundEffectEnabled(false);
    EXPECT_EQ(saved(kMusicKey), false);
    EXPECT_EQ(saved(kEffectsKey), false);
}

// A sound the launch couldn't load is left out: played as an effect or as music it never reaches
// the engine, which would try the file again at every play; the sounds beside it still play.
TEST_F(GameSoundTest, ALeftOutSoundNeverReachesTheEngine) {
    StartedGameSound sound;
    // Leaving a sound out affects only this gate, and holds for both the effect and the music
    // path.
    sound.leaveOut("sfx/jump.mp3");
    sound.leaveOut("ios/sfx/water.mp3");
    EXPECT_EQ(sound.playEffect("sfx/jump.mp3", false), GameSound::kEffectNotPlayed);
    EXPECT_EQ(loadedBuffer("sfx/jump.mp3"), -1);  // not even decoded
    sound.playBackgroundMusic("ios/sfx/water.mp3", true);
    EXPECT_FALSE(_audio->isBackgroundMusicPlaying());
    // Music that was left out never reached the engine, so the engine built no player for it.
    EXPECT_EQ(platform()->audioManager()->backgroundMusic()->audioSourcePlayer(), nullptr);

    EXPECT_TRUE(alIsSource(sound.playEffect("sfx/land.mp3", false)));
    EXPECT_TRUE(alIsSource(StartedGameSound().playEffect("sfx/jump.mp3", false)))
        << "left out only by the gate that was told";
}

TEST_F(GameSoundTest, BirdCallsAreTheNineBuiltSoundsInNumberOrder) {
    ASSERT_EQ(GameSound::BirdSounds.size(), 9u);
    // The bird calls are ios/sfx/bird1.mp3 to bird9.mp3, in number order, and each file must exist
    // in the built resources.
    for (size_t i = 0; i < GameSound::BirdSounds.size(); ++i) {
        const std::string expected = "ios/sfx/bird" + std::to_string(i + 1) + ".mp3";
        EXPECT_EQ(GameSound::BirdSounds[i], expected);
        EXPECT_TRUE(std::filesystem::is_regular_file(kResources + "/" + expected)) << expected;
    }
    StartedGameSound sound;
    EXPECT_TRUE(alIsSource(sound.playEffect(GameSound::BirdSounds.back(), false)));
}

}  // namespace
