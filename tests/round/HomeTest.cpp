// The title screen: its buttons, the sound switch and its water loop, and the advertising it
// asks for.

#include <gtest/gtest.h>

#include "RoundTestSupport.h"
#include "ads/Ads.h"
#include "scene/Home.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/audio/SimpleAudioEngine.h"
#include "tovik/MenuItemSpriteFrame.h"

namespace {

using round_testing::RoundTest;

// True only when the item's normal and selected images are both sprites and each displays the
// frame of that name from the shared cache; a missing image or one that is not a sprite gives
// false.
bool shows(MenuItemSpriteFrame* item, const char* frame) {
    tovik::SpriteFrame* wanted = tovik::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    auto* normal = dynamic_cast<tovik::Sprite*>(item->getNormalImage());
    auto* selected = dynamic_cast<tovik::Sprite*>(item->getSelectedImage());
    return normal != nullptr && selected != nullptr && normal->isFrameDisplayed(wanted) &&
           selected->isFrameDisplayed(wanted);
}

using HomeTest = RoundTest;

// The switch starts off with no music playing; each activation flips the sound-effect flag, swaps
// both images and starts or stops the background music.
TEST_F(HomeTest, SoundSwitchShowsTheStateAndDrivesTheWaterLoop) {
    GameSound* sound = GameSound::getInstance();
    Aurelo::SimpleAudioEngine* audio = Aurelo::SimpleAudioEngine::getInstance();
    MainScene* scene = start(MainScene::create());
    MenuItemSpriteFrame* item = scene->getTitleLayer()->getSoundItem();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(shows(item, "btn_sound_off.png"));
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Mirrors the rate button on the left edge.
    EXPECT_FLOAT_EQ(item->getPositionX(), item->getContentSize().width / 2 + 34);
    // The y position is 474 minus half the item's height, so its top edge sits at 474 whatever the
    // image size.
    EXPECT_FLOAT_EQ(item->getPositionY(), 474 - item->getContentSize().height / 2);

    item->activate();
    EXPECT_TRUE(sound->isSoundEffectEnabled());
    EXPECT_TRUE(shows(item, "btn_sound_on.png"));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(scene->getTitleLayer()->getSoundItem(), item);  // the same switch, new images

    item->activate();
    EXPECT_FALSE(sound->isSoundEffectEnabled());
    EXPECT_TRUE(shows(item, "btn_sound_off.png"));
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    // A new title screen shows the state that was left.
    sound->setSoundEffectEnabled(true);
    // The flag is set directly here, not through the switch, so a freshly created title must read
    // the stored state when it builds its switch.
    MainScene* next = start(MainScene::create());
    EXPECT_TRUE(shows(next->getTitleLayer()->getSoundItem(), "btn_sound_on.png"));
    // Music and flag go back to off, the state the test asserted at its start.
    sound->stopBackgroundMusic(false);
    sound->setSoundEffectEnabled(false);
}

// Two activations land in the same frame; the scene acts on them at the next frame, and one frame
// later it is still scrolling in, not started twice.
TEST_F(HomeTest, PlayingTwiceBeforeTheSceneReactsStartsOneRound) {
    MainScene* scene = start(MainScene::create());
    round_testing::playButton(scene->getTitleLayer())->activate();
    round_testing::playButton(scene->getTitleLayer())->activate();
    const int count = Settings::getInstance()->getReadyShowCount();
    frames(1);
    EXPECT_EQ(scene->getState(), MainScene::ScrollIn);
    frames(1);
    // The ready count grows by one only when the scene has a ready hint, and by no more than one
    // for both presses.
    EXPECT_EQ(Settings::getInstance()->getReadyShowCount(), count + (scene->getReadyHint() != nullptr ? 1 : 0));
    EXPECT_EQ(scene->getState(), MainScene::ScrollIn);
}

// The first title creates the banner and makes any interstitial request; three more titles reuse
// that banner object and leave the request counter unchanged.
TEST_F(HomeTest, BannerOnEveryTitleAndOneInterstitialPerProcess) {
    start(MainScene::create());
    ASSERT_NE(Ads::getBannerAds(), nullptr);
    Ads* banner = Ads::getBannerAds();
    const int requests = Ads::getInterstitialCounter();
    for (int i = 0; i < 3; ++i) start(MainScene::create());
    EXPECT_EQ(Ads::getBannerAds(), banner);
    EXPECT_EQ(Ads::getInterstitialCounter(), requests);
}

// Each child of the title menu must keep its bounding box inside the visible size, from 0 to the
// width and from 0 to the height.
TEST_F(HomeTest, LayoutKeepsEveryButtonOnTheScreen) {
    MainScene* scene = start(MainScene::create());
    const tovik::Size visible = ScreenSetting::visibleSize();
    for (tovik::Node* item : scene->getTitleLayer()->getMenu()->getChildren()) {
        const tovik::Rect box = item->getBoundingBox();
        EXPECT_GE(box.getMinX(), 0);
        EXPECT_LE(box.getMaxX(), visible.width);
        EXPECT_GE(box.getMinY(), 0);
        EXPECT_LE(box.getMaxY(), visible.height);
    }
}

}  // namespace
