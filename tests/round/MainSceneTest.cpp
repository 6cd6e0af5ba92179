// The round's scene over the real world: its states and their transitions, the touch and key
// handling, the score display, the ready hint's counting, the pause and its overlay, and the end
// of the round with its result panel, snapshot, leaderboard report and best score.

#include <gtest/gtest.h>

#include "gamecenter/LeaderboardStore.h"
#include "RoundTestSupport.h"
#include "ads/Ads.h"
#include "scene/Objects/Column.h"
#include "scene/GameOver.h"
#include "scene/Home.h"
#include "scene/Objects/Player.h"
#include "scene/Objects/Spring.h"
#include "scene/Objects/Terrain.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/MenuItemLabel.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/TransitionFade.h"
#include "tovik/base/EventCustom.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventKeyboard.h"
#include "tovik/base/EventListenerCustom.h"
#include "utils/ScreenCapture.h"
#include "zamber/utils/FileUtils.h"

namespace {

using round_testing::RoundTest;

// The key code the scene treats as its back key: releasing it toggles the pause during a jump,
// while the next code up is ignored.
constexpr int kBackKey = 6;

// Sends a custom event with no user data through the director's dispatcher, reaching the scene the
// way the app's notifications do.
void dispatchCustom(const std::string& name) {
    tovik::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(name, nullptr);
}

// The false argument makes this a key release, which is what the scene's back handling responds to
// in these tests.
void releaseKey(int code) {
    tovik::EventKeyboard event(static_cast<tovik::EventKeyboard::KeyCode>(code), false);
    tovik::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

// Counts only direct children of the scene that are GameOver panels, so a second panel added by a
// repeated call would show up as 2.
int gameOverPanels(tovik::Node* scene) {
    int count = 0;
    for (tovik::Node* child : scene->getChildren()) count += dynamic_cast<GameOver*>(child) != nullptr ? 1 : 0;
    return count;
}

class MainSceneTest : public RoundTest {
protected:
    // Presses and releases at once: the shortest jump.
    void jump(MainScene* scene) {
        // Begin and end with no frame between them give the shortest hold; the two frames that
        // follow let the release launch the player so it leaves Ready.
        scene->onTouchBegan(nullptr, nullptr);
        scene->onTouchEnded(nullptr, nullptr);
        frames(2);
    }
};

TEST_F(MainSceneTest, OpensOnTheTitleScreenWithTheCharacterOnTheFirstColumn) {
    MainScene* scene = start(MainScene::create());
    EXPECT_EQ(scene->getState(), MainScene::Home);
    ASSERT_NE(scene->getTitleLayer(), nullptr);
    EXPECT_EQ(scene->getTitleLayer()->getParent(), scene);
    EXPECT_EQ(scene->getScore(), 0);
    EXPECT_EQ(scene->getScoreBackground()->getOpacity(), 0);
    EXPECT_EQ(scene->getScoreLabel()->getString(), "0");
    EXPECT_FALSE(scene->getHomeItem()->isVisible());
    EXPECT_FALSE(scene->getResumeItem()->isVisible());
    Player* player = scene->getPlayer();
    EXPECT_FLOAT_EQ(player->getPositionX(), round_testing::kWidth / 2.0f);
    // On its spring, whose foot is on the column's top.
    EXPECT_FLOAT_EQ(player->getSpring()->getPositionY(), scene->getTerrain()->getHeightAt(0));
    // The spring lifts the character, so the bottom of its body stays above the column top where
    // the spring's foot rests.
    EXPECT_GT(player->getPositionY() - player->getHeight() / 2, scene->getTerrain()->getHeightAt(0));
}

// On the title and during the scroll-in, a touch still returns true, so the scene claims it, but
// it never reaches the player: no touching and no jump counted.
TEST_F(MainSceneTest, TouchesOutsidePlayLeaveTheCharacterAloneButAreClaimed) {
    MainScene* scene = start(MainScene::create());
    EXPECT_TRUE(scene->onTouchBegan(nullptr, nullptr));
    scene->onTouchEnded(nullptr, nullptr);
    EXPECT_FALSE(scene->getPlayer()->isTouching());
    scene->startGame();
    frames(1);
    ASSERT_EQ(scene->getState(), MainScene::ScrollIn);
    EXPECT_TRUE(scene->onTouchBegan(nullptr, nullptr));
    EXPECT_FALSE(scene->getPlayer()->isTouching());
    EXPECT_EQ(scene->getPlayer()->getJumpCount(), 0);
}

TEST_F(MainSceneTest, PlayButtonScrollsInFourPointsAFrameToTheCharactersPlace) {
    MainScene* scene = start(MainScene::create());
    Home* title = scene->getTitleLayer();
    round_testing::playButton(title)->activate();
    ASSERT_TRUE(title->isPlay());
    // The play button only sets the flag; the scene picks it up on the next frame and enters
    // ScrollIn.
    frames(1);
    ASSERT_EQ(scene->getState(), MainScene::ScrollIn);
    const float startX = scene->getPlayer()->getPositionX();
    frames(1);
    EXPECT_FLOAT_EQ(scene->getPlayer()->getPositionX(), startX - 4);
    int more = 0;
    // Capped at 100 frames so a scroll-in that never ends fails the test instead of hanging it.
    while (scene->getState() == MainScene::ScrollIn && more < 100) {
        frames(1);
        ++more;
    }
    EXPECT_EQ(scene->getState(), MainScene::Playing);
    EXPECT_FLOAT_EQ(scene->getPlayer()->getPositionX(), 200);
    // (320 - 200) / 4 frames of scrolling, and the one that stops it.
    EXPECT_EQ(more, 30);
    frames(15);  // the title layer's fade-out has finished and removed it
    EXPECT_EQ(scene->getTitleLayer(), nullptr);
    // The score background goes from 0 on the title to full opacity once play has begun.
    EXPECT_EQ(scene->getScoreBackground()->getOpacity(), 255);
}

// setScore adds its points to the score, and the background scale is set once per threshold
// crossed, not multiplied.
TEST_F(MainSceneTest, ScoreGrowsItsBackgroundAtEachThresholdOnce) {
    struct Case {
        std::vector<int> points;
        int score;
        float scale;
    };
    // Worked cases: 99 stays at 1.0 and 100 reaches 1.15; 95 then 910 gives 1005 at 1.3; 150 then
    // 850 crosses 100 and then 1000, ending at 1.3, not 1.15 times 1.3; the -5 leaves 0.
    const Case cases[] = {
        {{0, -5}, 0, 1.0f},   {{99}, 99, 1.0f},        {{100}, 100, 1.15f},
        {{95, 910}, 1005, 1.3f}, {{150, 850}, 1000, 1.3f}, {{3, 4}, 7, 1.0f},
    };
    for (const Case& c : cases) {
        MainScene* scene = start(MainScene::create());
        for (int points : c.points) scene->setScore(points);
        EXPECT_EQ(scene->getScore(), c.score);
        EXPECT_EQ(scene->getScoreLabel()->getString(), std::to_string(c.score));
        EXPECT_FLOAT_EQ(scene->getScoreBackground()->getScale(), c.scale) << c.score;
    }
}

TEST_F(MainSceneTest, ReadyHintIsCountedFromTheTitleAndShownAtTheFirstRetryOnly) {
    Settings* settings = Settings::getInstance();
    MainScene* fromTitle = start(MainScene::create());
    ASSERT_NE(fromTitle->getReadyHint(), nullptr);
    // A nonzero retry count lets the test see that a round started from the title resets it to 0.
    settings->setReadyRetry(3);
    const int count = settings->getReadyShowCount();
    // The play flag is what marks a round started from the title screen.
    round_testing::playButton(fromTitle->getTitleLayer())->activate();
    frames(60);
    EXPECT_EQ(settings->getReadyShowCount(), count + 1);
    EXPECT_EQ(settings->getReadyRetry(), 0);
    EXPECT_EQ(fromTitle->getReadyHint()->getOpacity(), 255);

    // startGame without the play flag counts as a retry: the counter goes to 1 and the hint is
    // shown, while the show count stays where the title round left it.
    MainScene* firstRetry = start(MainScene::create());
    firstRetry->startGame();
    frames(60);
    EXPECT_EQ(settings->getReadyRetry(), 1);
    EXPECT_EQ(firstRetry->getReadyHint()->getOpacity(), 255);

    MainScene* secondRetry = start(MainScene::create());
    secondRetry->startGame();
    frames(60);
    // The second retry leaves the counter at 1 and the hint at opacity 0, but the hint node still
    // exists until the first touch of play removes it.
    EXPECT_EQ(settings->getReadyRetry(), 1);
    EXPECT_EQ(settings->getReadyShowCount(), count + 1);
    ASSERT_NE(secondRetry->getReadyHint(), nullptr);
    EXPECT_EQ(secondRetry->getReadyHint()->getOpacity(), 0);
    // The first touch of play takes it away all the same; later touches find none.
    secondRetry->onTouchBegan(nullptr, nullptr);
    frames(30);
    EXPECT_EQ(secondRetry->getReadyHint(), nullptr);
    // With the hint gone, a touch in play is still claimed.
    EXPECT_TRUE(secondRetry->onTouchBegan(nullptr, nullptr));
}

// Both notifications pause only while the player is Jumping; on the title or standing on a column
// the state is unchanged, and the paused scene remembers Playing to resume into.
TEST_F(MainSceneTest, InterruptionsPauseOnlyAJumpInTheAir) {
    for (const std::string& event : {AdsWillPresentFullScreenNotification, ApplicationDidEnterBackgroundNotification}) {
        MainScene* scene = start(MainScene::create());
        dispatchCustom(event);  // on the title screen
        EXPECT_EQ(scene->getState(), MainScene::Home) << event;
        scene = playing();
        ASSERT_EQ(scene->getPlayer()->getState(), Player::Ready);
        dispatchCustom(event);  // standing on a column
        EXPECT_EQ(scene->getState(), MainScene::Playing) << event;
        jump(scene);
        ASSERT_EQ(scene->getPlayer()->getState(), Player::Jumping);
        dispatchCustom(event);
        EXPECT_EQ(scene->getState(), MainScene::Paused) << event;
        EXPECT_EQ(scene->getSavedState(), MainScene::Playing);
        EXPECT_TRUE(scene->getHomeItem()->isVisible());
        EXPECT_TRUE(scene->getResumeItem()->isVisible());
    }
}

TEST_F(MainSceneTest, PauseFreezesTheWorldUnderTheThemesOverlayAndResumeRestoresIt) {
    // One overlay colour per theme index 0 to 2; each overlay is drawn at opacity 180 and z-order
    // 11.
    const tovik::Color3B overlays[] = {{154, 218, 225}, {180, 227, 221}, {251, 210, 119}};
    for (int theme = 0; theme < 3; ++theme) {
        round_testing::chooseTheme(theme);
        MainScene* scene = playing();
        jump(scene);
        releaseKey(kBackKey);
        ASSERT_EQ(scene->getState(), MainScene::Paused);
        auto* overlay = dynamic_cast<tovik::LayerColor*>(scene->getChildByTag(MainScene::kPauseOverlayTag));
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->getColor(), overlays[theme]) << theme;
        EXPECT_EQ(overlay->getOpacity(), 180);
        EXPECT_EQ(overlay->getLocalZOrder(), 11);
        // Ten paused frames must move neither the player's height nor the first column.
        const float y = scene->getPlayer()->getPositionY();
        const float firstColumn = scene->getTerrain()->getColumns().at(0)->getPositionX();
        frames(10);
        EXPECT_EQ(scene->getPlayer()->getPositionY(), y);
        EXPECT_EQ(scene->getTerrain()->getColumns().at(0)->getPositionX(), firstColumn);

        releaseKey(kBackKey + 1);  // another key does nothing
        EXPECT_EQ(scene->getState(), MainScene::Paused);
        releaseKey(kBackKey);
        EXPECT_EQ(scene->getState(), MainScene::Playing);
        EXPECT_EQ(scene->getChildByTag(MainScene::kPauseOverlayTag), nullptr);
        EXPECT_FALSE(scene->getHomeItem()->isVisible());
        frames(1);
        // One frame after resuming the height changes, so the jump carries on where it stopped.
        EXPECT_NE(scene->getPlayer()->getPositionY(), y);
    }
}

TEST_F(MainSceneTest, BackKeyOutsidePlayDoesNothing) {
    MainScene* scene = start(MainScene::create());
    releaseKey(kBackKey);
    EXPECT_EQ(scene->getState(), MainScene::Home);
    scene->startGame();
    frames(1);
    releaseKey(kBackKey);
    EXPECT_EQ(scene->getState(), MainScene::ScrollIn);
}

TEST_F(MainSceneTest, HomeButtonFadesToANewSceneOnItsTitleInTheSameTheme) {
    round_testing::chooseTheme(1);
    MainScene* scene = playing();
    jump(scene);
    scene->pause();
    scene->getHomeItem()->activate();
    auto* fade = dynamic_cast<tovik::TransitionFade*>(tovik::Director::getInstance()->getNextScene());
    ASSERT_NE(fade, nullptr);
    // The home button's fade lasts 0.6 s; 45 frames let it finish and install the new scene.
    EXPECT_FLOAT_EQ(fade->getDuration(), 0.6f);
    frames(45);
    MainScene* next = running();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, scene);
    EXPECT_EQ(next->getState(), MainScene::Home);
    // The new scene keeps theme 1 rather than choosing another.
    EXPECT_EQ(Settings::getInstance()->getBackground(), 1);
}

TEST_F(MainSceneTest, LeavingTheScreenEndsTheRoundOnceWithReportSnapshotAndBest) {
    Settings* settings = Settings::getInstance();
    const long best = settings->getScore();
    const size_t reports = LeaderboardStore::scores("Vantrel.Scores").size();
    MainScene* scene = playing();
    // Score set to 25 above the stored best so the end of the round has a new best to save and
    // report.
    scene->setScore(static_cast<int>(best) + 25);
    Player* player = scene->getPlayer();
    const float y = player->getPositionY();
    // The capture flag is cleared first so that setting it proves this round took the snapshot.
    ScreenCapture::_snapshot.first = false;
    // Placing the character a full width left of 0 puts it wholly off the screen, which ends the
    // round on the next frame.
    player->setPositionX(-player->getWidth());
    frames(1);
    EXPECT_EQ(scene->getState(), MainScene::Over);
    EXPECT_TRUE(scene->isGameOverShown());
    EXPECT_TRUE(ScreenCapture::_snapshot.first);
    EXPECT_EQ(ScreenCapture::_snapshot.second, "snapshot.png");
    EXPECT_FLOAT_EQ(player->getPositionY(), y);  // back where it was after the picture
    EXPECT_EQ(settings->getScore(), best + 25);
    // The leaderboard report is checked only after all work posted to the main run loop has run.
    while (tovik::RunLoop::getMain()->runPostedWork() > 0) {
    }
    const auto reported = LeaderboardStore::scores("Vantrel.Scores");
    ASSERT_EQ(reported.size(), reports + 1);
    EXPECT_EQ(reported.back().score, best + 25);
    EXPECT_EQ(gameOverPanels(scene), 1);
    // A repeated call leaves a single result panel.
    scene->showGameOverScene();
    EXPECT_EQ(gameOverPanels(scene), 1);
}

TEST_F(MainSceneTest, BonusPointsSpringUpAndVanish) {
    MainScene* scene = start(MainScene::create());
    tovik::Label* bonus = scene->getTerrain()->getBonusLabel();
    ASSERT_NE(bonus, nullptr);
    // The bonus label is a child of the scene, not of the terrain, and starts hidden at opacity 0
    // and scale 0.
    EXPECT_EQ(bonus->getParent(), scene);
    EXPECT_EQ(bonus->getOpacity(), 0);
    EXPECT_EQ(bonus->getScale(), 0);
    scene->getTerrain()->bonusScore(6);
    EXPECT_EQ(bonus->getString(), "+6");
    frames(40);  // past the spring-up, inside the hold
    EXPECT_EQ(bonus->getOpacity(), 255);
    EXPECT_NEAR(bonus->getScale(), 1.0f, 0.05f);
    frames(60);  // 1.67 s: faded and shrunk away
    EXPECT_EQ(bonus->getOpacity(), 0);
    EXPECT_EQ(bonus->getScale(), 0);
}

TEST_F(MainSceneTest, BackgroundStopsTheDisplayLinkSavesAndPausesAJumpThatForegroundLeavesPaused) {
    AppDelegate& application = *_shared->application;
    auto* director = static_cast<tovik::DisplayLinkDirector*>(tovik::Director::getInstance());
    int foregrounds = 0;
    // Counts foreground notifications so the test can check one is sent on each return to the
    // foreground.
    auto* listener = tovik::EventListenerCustom::create(ApplicationWillEnterForegroundNotification,
                                                        [&foregrounds](tovik::EventCustom*) { ++foregrounds; });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    MainScene* standing = playing();
    application.applicationDidEnterBackground();
    EXPECT_TRUE(director->isAnimationStopped());
    EXPECT_EQ(standing->getState(), MainScene::Playing);  // on a column: nothing to pause
    application.applicationWillEnterForeground();
    EXPECT_FALSE(director->isAnimationStopped());

    MainScene* scene = playing();
    jump(scene);
    Settings::getInstance()->setBackground();  // stored only by the next save
    const int theme = Settings::getInstance()->getBackground();
    application.applicationDidEnterBackground();
    EXPECT_TRUE(director->isAnimationStopped());
    EXPECT_EQ(scene->getState(), MainScene::Paused);
    // A Settings read fresh from the file in the document path shows the theme set above, so going
    // to the background saved it.
    EXPECT_EQ(Settings(zamber::utils::FileUtils::getDocumentPath(Settings::kFileName)).getBackground(), theme);
    application.applicationWillEnterForeground();
    EXPECT_FALSE(director->isAnimationStopped());
    frames(5);
    // Returning to the foreground restarts the display link but leaves the jump paused, even after
    // 5 frames.
    EXPECT_EQ(scene->getState(), MainScene::Paused);
    EXPECT_EQ(foregrounds, 2);
    // Removed here because the listener's lambda holds a reference to the local counter, which
    // goes away when the test ends.
    director->getEventDispatcher()->removeEventListener(listener);
}

}  // namespace
