// The sounds of a round, over the real audio engine on its loopback device: each moment plays
// its effect, and only it. An effect is decoded when first played, so a sound counts as played
// when its buffer exists after the moment, having been let go before it.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "RoundTestSupport.h"
#include "scene/Home.h"
#include "scene/Objects/Player.h"
#include "scene/Objects/Terrain.h"
#include "tovik/audio/SimpleAudioEngine.h"
#include "tovik/audio/linux/AOBufferManager.h"
#include "tovik/audio/linux/SimpleAudioEngine_linux.h"

namespace {

const char* const kEffects[] = {"sfx/button.mp3", "sfx/compressing.mp3", "sfx/bonus.mp3", "sfx/fall.mp3",
                                "sfx/jump.mp3",   "sfx/land.mp3"};

class SoundTest : public round_testing::RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        if (HasFatalFailure()) return;
        GameSound::getInstance()->setSoundEffectEnabled(true);
        forget();
    }
    void TearDown() override {
        if (_shared != nullptr) {
            GameSound::getInstance()->stopBackgroundMusic(false);
            GameSound::getInstance()->setSoundEffectEnabled(false);
        }
        RoundTest::TearDown();
    }

    static std::string fullPath(const std::string& name) {
        return tovik::FileUtils::getInstance()->fullPathForFilename(name);
    }
    // Lets every effect go, so that the next moment's sounds are the only ones loaded.
    static void forget() {
        Aurelo::SimpleAudioEngine* audio = Aurelo::SimpleAudioEngine::getInstance();
        audio->stopAllEffects();
        for (const char* effect : kEffects) audio->unloadEffect(effect);
        for (const std::string& bird : GameSound::BirdSounds) audio->unloadEffect(bird.c_str());
    }
    static bool played(const std::string& name) {
        return tovik::SimpleAudioEngine::sharedEngine()->bufferManager()->bufferForFile(fullPath(name), false) >= 0;
    }
    // The game's own effects (not the birds) played since the last forget().
    static std::set<std::string> effectsPlayed() {
        std::set<std::string> names;
        for (const char* effect : kEffects) {
            if (played(effect)) names.insert(effect);
        }
        return names;
    }
    static bool birdPlayed() {
        for (const std::string& bird : GameSound::BirdSounds) {
            if (played(bird)) return true;
        }
        return false;
    }
};

TEST_F(SoundTest, EachMomentPlaysItsEffect) {
    using Names = std::set<std::string>;
    MainScene* scene = start(MainScene::create());
    forget();
    round_testing::playButton(scene->getTitleLayer())->activate();
    EXPECT_EQ(effectsPlayed(), Names({"sfx/button.mp3"}));

    for (int i = 0; i < 60 && scene->getState() != MainScene::Playing; ++i) frames(1);
    frames(20);
    ASSERT_EQ(scene->getPlayer()->getState(), Player::Ready);
    forget();
    scene->onTouchBegan(nullptr, nullptr);
    frames(3);
    EXPECT_EQ(effectsPlayed(), Names({"sfx/compressing.mp3"}));

    forget();
    scene->onTouchEnded(nullptr, nullptr);
    frames(1);
    EXPECT_EQ(effectsPlayed(), Names({"sfx/jump.mp3"}));

    // The shortest jump either lands on a column or drops out of the picture: each ending has
    // its sound.
    forget();
    Player* player = scene->getPlayer();
    for (int i = 0; i < 300 && player->getState() != Player::Landing && scene->getState() == MainScene::Playing; ++i) {
        frames(1);
    }
    if (player->getState() == Player::Landing) {
        EXPECT_EQ(effectsPlayed(), Names({"sfx/land.mp3"}));
    } else {
        EXPECT_EQ(scene->getState(), MainScene::Over);
        EXPECT_EQ(effectsPlayed(), Names({"sfx/fall.mp3"}));
    }

    forget();
    scene->getTerrain()->bonusScore(4);
    EXPECT_EQ(effectsPlayed(), Names({"sfx/bonus.mp3"}));
}

TEST_F(SoundTest, BirdsCallEveryFewSecondsAndTheWaterLoops) {
    start(MainScene::create());
    EXPECT_TRUE(Aurelo::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    forget();
    frames(360);  // at most 5 s between calls
    EXPECT_TRUE(birdPlayed());
    EXPECT_TRUE(effectsPlayed().empty());
}

TEST_F(SoundTest, NothingSoundsWithSoundSwitchedOff) {
    GameSound::getInstance()->setSoundEffectEnabled(false);
    MainScene* scene = start(MainScene::create());
    EXPECT_FALSE(Aurelo::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    round_testing::playButton(scene->getTitleLayer())->activate();
    frames(360);
    EXPECT_TRUE(effectsPlayed().empty());
    EXPECT_FALSE(birdPlayed());
}

}  // namespace
