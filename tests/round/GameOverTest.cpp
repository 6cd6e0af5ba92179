// The result panel: the medal and new-best mark for a score, the share text, the buttons that
// start the next scene, and the snapshot file's life.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "RoundTestSupport.h"
#include "scene/GameOver.h"
#include "scene/MessageBuilder.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/MenuItemLabel.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/2d/TransitionFade.h"
#include "utils/ScreenCapture.h"
#include "zamber/utils/FileUtils.h"

namespace {

using round_testing::RoundTest;

// Every node under root, depth first.
template <typename F>
void eachNode(tovik::Node* root, const F& visit) {
    // The root itself is visited first, then each child's whole subtree before the next child's,
    // so a check made on the panel also sees the panel node.
    visit(root);
    for (tovik::Node* child : root->getChildren()) eachNode(child, visit);
}

bool showsFrame(tovik::Node* root, const char* frame) {
    tovik::SpriteFrame* wanted = tovik::SpriteFrameCache::getInstance()->getSpriteFrameByName(frame);
    bool found = false;
    eachNode(root, [&](tovik::Node* node) {
        auto* sprite = dynamic_cast<tovik::Sprite*>(node);
        // Once a sprite matches, `found` stays true; the walk can't stop early, so every later
        // node is still visited but changes nothing.
        found = found || (sprite != nullptr && sprite->isFrameDisplayed(wanted));
    });
    return found;
}

std::vector<std::string> labelTexts(tovik::Node* root) {
    std::vector<std::string> texts;
    eachNode(root, [&](tovik::Node* node) {
        // Texts are kept in visiting order with duplicates; the tests only search them, so the
        // order doesn't matter.
        if (auto* label = dynamic_cast<tovik::Label*>(node)) texts.push_back(label->getString());
    });
    return texts;
}

TEST(MessageBuilderTest, ReplacesTheFirstOccurrenceOnly) {
    struct Case {
        const char* text;
        const char* key;
        const char* value;
        const char* expected;
    };
    // The second case shows that only the first of two placeholders is replaced, the fifth that an
    // empty value removes the placeholder, and the last that an empty key leaves the text as it
    // was.
    const Case cases[] = {
        {"I scored {SCORE}!", "{SCORE}", "42", "I scored 42!"},
        {"{SCORE} and {SCORE}", "{SCORE}", "7", "7 and {SCORE}"},
        {"no placeholder", "{SCORE}", "7", "no placeholder"},
        {"", "{APP_ID}", "123", ""},
        {"{APP_ID}", "{APP_ID}", "", ""},
        {"text", "", "x", "text"},
    };
    for (const Case& c : cases) {
        MessageBuilder* builder = MessageBuilder::create(c.text);
        // `replace` returns the builder it was called on, so calls can be chained.
        EXPECT_EQ(builder->replace(c.key, c.value), builder);
        EXPECT_EQ(builder->text, c.expected) << c.text;
    }
    // The pool is cleared only after the loop, so each builder is still alive while its own
    // expectations run.
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
}

class GameOverTest : public RoundTest {
protected:
    // Each call starts a fresh scene and adds the panel at z-order 12; the score, the new-best
    // flag and the medal go straight to the panel, not through the scene or the settings.
    GameOver* panel(long score, bool isNewBest, int medal) {
        MainScene* scene = start(MainScene::create());
        GameOver* over = GameOver::create(score, isNewBest, medal);
        scene->addChild(over, 12);
        return over;
    }
};

TEST_F(GameOverTest, MedalFollowsTheScoreInTensUpToPlatinum) {
    // The cases sit on the boundaries: 9 and 10 split empty from bronze, 29 is silver, 39 is gold,
    // 40 is the first platinum, and 400 shows that nothing lies above platinum.
    const std::pair<int, const char*> cases[] = {{0, "medal_empty.png"},   {9, "medal_empty.png"},
                                                 {10, "medal_bronze.png"}, {29, "medal_silver.png"},
                                                 {39, "medal_gold.png"},   {40, "medal_platinum.png"},
                                                 {400, "medal_platinum.png"}};
    for (const auto& c : cases) {
        MainScene* scene = start(MainScene::create());
        scene->setScore(c.first);
        // Unlike `panel`, this goes through the scene, which picks the medal from the score it
        // holds.
        scene->gameOver();
        GameOver* over = nullptr;
        // If the scene held more than one panel, the last one found would be checked.
        for (tovik::Node* child : scene->getChildren()) {
            if (auto* found = dynamic_cast<GameOver*>(child)) over = found;
        }
        ASSERT_NE(over, nullptr);
        EXPECT_TRUE(showsFrame(over, c.second)) << c.first;
        // An empty medal frame doesn't count as a medal, so `hasMedal` holds only from 10 upward.
        EXPECT_EQ(over->hasMedal(), c.first >= 10) << c.first;
    }
}

TEST_F(GameOverTest, ShowsScoreAndBestAndMarksOnlyANewBest) {
    Settings* settings = Settings::getInstance();
    // The best is read back after the update, so the expected text is whatever best the settings
    // hold, even one higher than 31 stored before.
    settings->updateScore(31);
    const std::string best = std::to_string(settings->getScore());
    GameOver* plain = panel(5, false, 0);
    const std::vector<std::string> texts = labelTexts(plain);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "5"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), best), texts.end());
    EXPECT_FALSE(showsFrame(plain, "score_new.png"));
    // The same score with the flag set differs only by the new-best mark.
    EXPECT_TRUE(showsFrame(panel(5, true, 0), "score_new.png"));
}

// The launch stops unless it can make a label of every font the panel writes its numbers with;
// a font gone since then (the resources moved away during the run) leaves the numbers out of a
// panel that is otherwise whole.
TEST_F(GameOverTest, ANumberFontGoneSinceTheLaunchLeavesOnlyTheNumbersOut) {
    // The resource directory is swapped for an empty scratch directory and restored when the scope
    // ends, even when an assertion returns early.
    struct ResourcesMovedAway {
        tovik::testing::ScratchDirectory elsewhere;
        const std::string resources = tovik::PlatformPaths::resourceDirectory();
        ResourcesMovedAway() { tovik::PlatformPaths::setResourceDirectory(elsewhere.path()); }
        ~ResourcesMovedAway() { tovik::PlatformPaths::setResourceDirectory(resources); }
    } movedAway;
    GameOver* over = panel(5, false, 0);
    frames(2);
    // These frames were cached before the move, so the panel's images still show.
    for (const char* frame : {"gameover_title.png", "score_panel.png", "text_score.png", "text_bestscore.png"}) {
        EXPECT_TRUE(showsFrame(over, frame)) << frame;
    }
    const std::vector<std::string> texts = labelTexts(over);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "5"), texts.end());
}

// Another copy of the game on the same home may have stored a higher best since this one
// launched: the round's end shows the best on disk, and marks a new best only against it.
TEST_F(GameOverTest, TheNewBestMarkIsJudgedAgainstTheBestAnotherCopyStored) {
    // The score is 4 below, equal to, or 3 above the other copy's best; only the last should be
    // marked, because the score must beat that best, not merely equal it.
    for (const long beyondOther : {-4L, 0L, 3L}) {
        SCOPED_TRACE(beyondOther);
        const long held = Settings::getInstance()->getScore();
        // A second `Settings` on the same file writes a best that the shared instance hasn't read.
        auto* otherCopy = new Settings(zamber::utils::FileUtils::getDocumentPath(Settings::kFileName));
        // Adding 10 keeps the written best above both the held best and the best on disk.
        const long other = std::max(held, otherCopy->getScore()) + 10;
        ASSERT_TRUE(otherCopy->updateScore(other));
        otherCopy->release();
        ASSERT_EQ(Settings::getInstance()->getScore(), held) << "this copy hasn't read it yet";

        const long score = other + beyondOther;
        MainScene* scene = start(MainScene::create());
        scene->setScore(static_cast<int>(score));
        scene->gameOver();
        GameOver* over = nullptr;
        for (tovik::Node* child : scene->getChildren()) {
            if (auto* found = dynamic_cast<GameOver*>(child)) over = found;
        }
        ASSERT_NE(over, nullptr);
        const std::vector<std::string> texts = labelTexts(over);
        // For example, with another copy's best of 50, a score of 53 shows 53 as the best and a
        // score of 46 shows 50.
        const std::string best = std::to_string(std::max(score, other));
        EXPECT_NE(std::find(texts.begin(), texts.end(), best), texts.end()) << "BEST " << best;
        EXPECT_EQ(showsFrame(over, "score_new.png"), score > other);
    }
}

TEST_F(GameOverTest, FadesInBackdropThenPanelAndWigglesTheShareIcon) {
    round_testing::chooseTheme(2);
    GameOver* over = panel(12, false, 1);
    // Theme 2's backdrop colour is the colour the panel fades in from.
    EXPECT_EQ(over->getFadeColour(), tovik::Color3B(251, 210, 119));
    EXPECT_EQ(over->getOpacity(), 0);
    frames(20);  // the backdrop's 0.3 s
    EXPECT_EQ(over->getOpacity(), 255);
    // The panel's fade starts only after the backdrop's, so it is still partly transparent here.
    EXPECT_LT(over->getPanel()->getOpacity(), 255);
    frames(30);  // the panel's 0.4 s
    EXPECT_EQ(over->getPanel()->getOpacity(), 255);
    frames(3);
    // Three more frames are enough for the share icon's wiggle to turn it off zero.
    EXPECT_NE(over->getShareIcon()->getRotation(), 0);
}

TEST_F(GameOverTest, RetryStartsANewRoundInANewThemeBehindTheBackdropColour) {
    // Both ways out are checked: retry (false) and home (true).
    for (bool goHome : {false, true}) {
        round_testing::chooseTheme(0);
        GameOver* over = panel(3, false, 0);
        over->newGame(goHome);
        auto* fade = dynamic_cast<tovik::TransitionFade*>(tovik::Director::getInstance()->getNextScene());
        ASSERT_NE(fade, nullptr);
        EXPECT_FLOAT_EQ(fade->getDuration(), 0.5f);
        // Theme 0 was chosen first, so a nonzero background shows that the next round got a
        // different theme.
        EXPECT_NE(Settings::getInstance()->getBackground(), 0);
        // These 40 frames run past the 0.5 s fade, so the next scene is the one running.
        frames(40);
        MainScene* next = running();
        ASSERT_NE(next, nullptr);
        if (goHome) {
            EXPECT_EQ(next->getState(), MainScene::Home);
        } else {
            EXPECT_NE(next->getState(), MainScene::Home);
        }
    }
}

TEST_F(GameOverTest, SharedSnapshotIsDeletedWhenThePanelLeaves) {
    const std::string path = zamber::utils::FileUtils::getTemporaryPath(CapturedPhotoFileName);
    MainScene* scene = start(MainScene::create());
    scene->setScore(15);
    scene->gameOver();
    frames(50);  // the panel is in, its medal re-taken the snapshot
    GameOver* over = nullptr;
    for (tovik::Node* child : scene->getChildren()) {
        if (auto* found = dynamic_cast<GameOver*>(child)) over = found;
    }
    ASSERT_NE(over, nullptr);
    // Sharing writes the snapshot to the temporary path checked below.
    over->getShareItem()->activate();
    frames(2);
    EXPECT_TRUE(std::filesystem::exists(path));
    over->newGame(true);
    frames(40);
    // Leaving the panel for the home screen deletes the snapshot it shared.
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
