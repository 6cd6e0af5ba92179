/*
 * Builds the end-of-round panel over a backdrop tinted for the current theme: the score, the best
 * score, a medal and buttons for retry, home, leaderboard and share. init lays everything out at
 * opacity 0. onEnter asks for an interstitial and fades in the layer, then the panel; it then sets
 * the share icon wiggling and, when there is a medal, captures the parent scene. The share
 * attaches, and onExit deletes, the file of that name under the temporary path. Retry, home and
 * the back key all go through newGame, which fades to a fresh MainScene.
 */
#include "scene/GameOver.h"

#include <map>
#include <string>

#include "ads/Ads.h"
#include "gamecenter/GameCenter.h"
#include "localizer/Localizer.h"
#include "scene/GameIdentifiers.h"
#include "scene/MainScene.h"
#include "scene/MessageBuilder.h"
#include "settings/ScreenSetting.h"
#include "settings/Settings.h"
#include "sfx/GameSound.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/ActionInterval.h"
#include "tovik/2d/FadeTo.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/Menu.h"
#include "tovik/2d/MenuItemLabel.h"
#include "tovik/2d/RepeatForever.h"
#include "tovik/2d/RotateTo.h"
#include "tovik/2d/Sequence.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/TransitionFade.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerKeyboard.h"
#include "tovik/base/Log.h"
#include "utils/ScreenCapture.h"
#include "zamber/twitter/Twitter.h"
#include "zamber/utils/FileUtils.h"

// The capture, the share and onExit all use this one name.
const std::string CapturedPhotoFileName = "snapshot.png";

namespace {

constexpr const char* kButtonSound = "sfx/button.mp3";
const tovik::Color3B kTextColour(38, 107, 115);

bool isChinese() { return Localizer::getInstance()->getCurrentLanguage() == tovik::LanguageType::CHINESE; }

// How far the text column moves left for languages whose labels run longer.
float textColumnShift(tovik::LanguageType language) {
    switch (language) {
        case tovik::LanguageType::CHINESE:
        case tovik::LanguageType::FRENCH:
            return 7;
        case tovik::LanguageType::JAPANESE:
            return 30;
        case tovik::LanguageType::KOREAN:
            return 9;
        default:
            return 0;
    }
}

tovik::Label* scoreText(long value, float size) {
    tovik::Label* label = tovik::Label::createWithTTF(std::to_string(value), GameOver::kNumberFont, size,
                                                      tovik::Size::ZERO, tovik::TextHAlignment::LEFT,
                                                      tovik::TextVAlignment::TOP);
    if (label == nullptr) {
        // The launch made a label of this font at this size, or stopped; one changed on disk
        // since costs the panel its number, not the run.
        tovik::log("the font %s makes no label of size %g: the score %ld isn't shown", GameOver::kNumberFont,
                   static_cast<double>(size), value);
        // An empty label keeps the caller's later calls on it valid.
        label = tovik::Label::create();
    }
    label->setColor(kTextColour);
    // Anchored at its left middle, so the number grows rightward from the column's x, in line with
    // the left-anchored titles.
    label->setAnchorPoint(tovik::Vec2(0, 0.5f));
    return label;
}

tovik::Action* wiggleForever() {
    // One cycle lasts 1.4 s: a tilt to -30 over 0.1 s, a swing to 30 over 0.2 s, back upright over
    // 0.1 s, then a one-second rest.
    return tovik::RepeatForever::create(
        tovik::Sequence::create(tovik::RotateTo::create(0.1f, -30), tovik::RotateTo::create(0.2f, 30),
                                tovik::RotateTo::create(0.1f, 0), tovik::DelayTime::create(1.0f), nullptr));
}

void playButtonSound() { GameSound::getInstance()->playEffect(kButtonSound, false); }

}  // namespace

GameOver* GameOver::create(long score, bool isNewBest, int medal) {
    auto* layer = new GameOver();
    layer->init(score, isNewBest, medal);
    layer->autorelease();
    return layer;
}

std::string GameOver::medalFrame(int medal) {
    static const std::map<int, std::string> frames = {{0, "medal_empty.png"},
                                                      {1, "medal_bronze.png"},
                                                      {2, "medal_silver.png"},
                                                      {3, "medal_gold.png"},
                                                      {4, "medal_platinum.png"}};
    const auto found = frames.find(medal);
    // A medal number outside 0 to 4, such as 7 or -1, shows the empty medal.
    return found != frames.end() ? found->second : frames.at(0);
}

bool GameOver::init(long score, bool isNewBest, int medal) {
    tovik::Layer::init();
    const tovik::Size vs = ScreenSetting::visibleSize();

    const tovik::Color4B backdrop = MainScene::themeOverlayColour(Settings::getInstance()->getBackground());
    addChild(tovik::LayerColor::create(backdrop, vs.width, vs.height));
    // Only the RGB of the backdrop is kept; newGame fades out through it.
    _fadeColour = tovik::Color3B(backdrop.r, backdrop.g, backdrop.b);

    _panel = tovik::Layer::create();
    _panel->setContentSize(tovik::Size(vs.width, kPanelHeight));
    _panel->setPosition(0, (vs.height - kPanelHeight) / 2);
    _panel->setCascadeOpacityEnabled(true);
    // With cascade on, every child of the panel stays invisible until onEnter fades the panel in,
    // after the layer itself.
    _panel->setOpacity(0);
    addChild(_panel);
    const tovik::Size panelSize = _panel->getContentSize();

    tovik::Sprite* title = tovik::Sprite::createWithSpriteFrameName("gameover_title.png");
    // The title's top edge touches the panel's top.
    title->setPosition(panelSize.width / 2, panelSize.height - title->getContentSize().height / 2);
    _panel->addChild(title);

    tovik::Sprite* scorePanel = tovik::Sprite::createWithSpriteFrameName("score_panel.png");
    // Only X is set here; Y waits for the vertical gap worked out further down.
    scorePanel->setPositionX(panelSize.width / 2);
    scorePanel->setCascadeOpacityEnabled(true);
    _panel->addChild(scorePanel);
    const tovik::Size scorePanelSize = scorePanel->getContentSize();

    // For a 600-wide score panel, English gives x = 300 - 145 = 155, and Japanese shifts it 30
    // more, to 125.
    const float x = scorePanelSize.width / 2 - 145 - textColumnShift(Localizer::getInstance()->getCurrentLanguage());
    tovik::Sprite* scoreTitle = tovik::Sprite::createWithSpriteFrameName("text_score.png");
    scoreTitle->setAnchorPoint(tovik::Vec2(0, 0.5f));
    scoreTitle->setPosition(x, 185);
    scorePanel->addChild(scoreTitle);
    tovik::Sprite* bestTitle = tovik::Sprite::createWithSpriteFrameName("text_bestscore.png");
    bestTitle->setAnchorPoint(tovik::Vec2(0, 0.5f));
    bestTitle->setPosition(x, 92);
    scorePanel->addChild(bestTitle);

    tovik::Label* best = scoreText(Settings::getInstance()->getScore(), kBestScoreSize);
    best->setPosition(x, 58);
    scorePanel->addChild(best);
    tovik::Label* scoreLabel = scoreText(score, kScoreSize);
    scoreLabel->setPosition(x, 150);
    scorePanel->addChild(scoreLabel);

    if (isNewBest) {
        tovik::Sprite* newBest = tovik::Sprite::createWithSpriteFrameName("score_new.png");
        newBest->setAnchorPoint(tovik::Vec2(0, 1));
        // Placed 3 points right of the best-score title, with its top at 108, above that title's
        // centre at 92.
        newBest->setPosition(bestTitle->getPositionX() + bestTitle->getContentSize().width + 3, 108);
        scorePanel->addChild(newBest);
    }

    tovik::Sprite* medalSprite = tovik::Sprite::createWithSpriteFrameName(medalFrame(medal));
    // Mirrors the text column: the medal's right edge sits x in from the panel's right, as the
    // titles' left edge sits x in from its left.
    medalSprite->setPosition(scorePanelSize.width - x - medalSprite->getContentSize().width / 2, 90);
    scorePanel->addChild(medalSprite);
    tovik::Sprite* medalTitle = tovik::Sprite::createWithSpriteFrameName("text_medal.png");
    medalTitle->setPosition(medalSprite->getPositionX(), scoreTitle->getPositionY());
    scorePanel->addChild(medalTitle);
    // onEnter reads this to decide whether to capture; medal 0 is the empty one.
    _hasMedal = medal > 0;

    tovik::Menu* menu = tovik::Menu::create();
    menu->setPosition(0, 0);
    menu->setCascadeOpacityEnabled(true);
    _panel->addChild(menu);

    tovik::MenuItemLabel* retry =
        tovik::MenuItemLabel::create(tovik::Sprite::createWithSpriteFrameName("btn_retry.png"), [this](tovik::Ref*) {
            playButtonSound();
            newGame(false);
        });
    tovik::MenuItemLabel* leaderboard = tovik::MenuItemLabel::create(
        tovik::Sprite::createWithSpriteFrameName("btn_leaderboard.png"), [](tovik::Ref*) {
            playButtonSound();
            GameCenter::showLeaderboard(game_ids::kLeaderboard);
        });
    tovik::MenuItemLabel* home =
        tovik::MenuItemLabel::create(tovik::Sprite::createWithSpriteFrameName("btn_home.png"), [this](tovik::Ref*) {
            playButtonSound();
            newGame(true);
        });
    // Spacing for four buttons as wide as the leaderboard button across the score panel's width,
    // with three gaps; a 560-wide panel and 110-wide buttons give (560 - 440) / 3 = 40.
    const float gap = (scorePanelSize.width - 4 * leaderboard->getContentSize().width) / 3;

    tovik::Sprite* shareBackground = tovik::Sprite::createWithSpriteFrameName("btn_bg.png");
    shareBackground->setCascadeOpacityEnabled(true);
    // This icon and the service in shareTwitter both follow the current language: Weibo for
    // Chinese, Twitter otherwise.
    _shareIcon = tovik::Sprite::createWithSpriteFrameName(isChinese() ? "weibo.png" : "share_icon_twitter.png");
    _shareIcon->setPosition(shareBackground->getContentSize().width / 2, shareBackground->getContentSize().height / 2);
    shareBackground->addChild(_shareIcon);
    _shareItem = tovik::MenuItemLabel::create(shareBackground, [this, score](tovik::Ref* sender) {
        playButtonSound();
        shareTwitter(static_cast<tovik::MenuItem*>(sender), score);
    });

    const float centre = scorePanel->getPositionX();
    // Home, leaderboard and share sit on one row, their centres one button width plus a gap apart.
    // Each bottom edge is at the panel's bottom, since the menu sits at the panel's origin.
    home->setPosition(centre - home->getContentSize().width - gap, home->getContentSize().height / 2);
    leaderboard->setPosition(centre, leaderboard->getContentSize().height / 2);
    _shareItem->setPosition(centre + _shareItem->getContentSize().width + gap,
                            _shareItem->getContentSize().height / 2);
    for (tovik::MenuItemLabel* item : {retry, leaderboard, home, _shareItem}) menu->addChild(item);

    tovik::EventListenerKeyboard* keys = tovik::EventListenerKeyboard::create();
    keys->onKeyPressed = [](tovik::EventKeyboard::KeyCode, tovik::Event*) {};
    keys->onKeyReleased = [this](tovik::EventKeyboard::KeyCode code, tovik::Event*) {
        // Releasing the back key goes home as the home button does, without the button sound.
        if (static_cast<int>(code) == game_ids::kBackKey) newGame(true);
    };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keys, this);

    const float titleHeight = title->getContentSize().height;
    const float retryHeight = retry->getContentSize().height;
    // The title, the score panel, retry and the bottom row are spread with three equal gaps. For a
    // 600-high panel with heights 100, 250, 80 and 80, vgap = 90 / 3 = 30.
    const float vgap =
        (panelSize.height - titleHeight - scorePanelSize.height - retryHeight - leaderboard->getContentSize().height) /
        3;
    scorePanel->setPositionY(title->getPositionY() - titleHeight / 2 - vgap - scorePanelSize.height / 2);
    // Retry sits vgap below the score panel, and the bottom row is one vgap further down.
    retry->setPosition(panelSize.width / 2,
                       scorePanel->getPositionY() - scorePanelSize.height / 2 - vgap - retryHeight / 2);

    setCascadeOpacityEnabled(true);
    // The whole layer starts invisible, backdrop included; the first fade in onEnter brings it in.
    setOpacity(0);
    return true;
}

void GameOver::onEnter() {
    tovik::Layer::onEnter();
    // Runs 0.3 s in, alongside the fades rather than after them; the true passed for count makes
    // this request count.
    runAction(tovik::Sequence::create(tovik::DelayTime::create(0.3f), tovik::CallFunc::create([] {
                                          Ads::checkAndShowInterstitial(game_ids::kInterstitialUnit, 3, true, true);
                                      }),
                                      nullptr));
    // The layer fades in over 0.3 s and the panel over 0.4 s after it. The wiggle and the capture
    // start only then, with the panel fully shown.
    runAction(tovik::Sequence::create(
        tovik::FadeIn::create(0.3f), tovik::CallFunc::create([this] {
            _panel->runAction(tovik::Sequence::create(tovik::FadeIn::create(0.4f), tovik::CallFunc::create([this] {
                                                          _shareIcon->runAction(wiggleForever());
                                                          if (_hasMedal) {
                                                              // Capturing the parent puts the game under the panel
                                                              // into the image as well.
                                                              ScreenCapture::capture(getParent(),
                                                                                     CapturedPhotoFileName, false);
                                                          }
                                                      }),
                                                      nullptr));
        }),
        nullptr));
}

void GameOver::onExit() {
    tovik::Layer::onExit();
    // The file is removed whether or not a capture was made this time.
    zamber::utils::FileUtils::deleteFile(zamber::utils::FileUtils::getTemporaryPath(CapturedPhotoFileName));
}

void GameOver::newGame(bool goHome) {
    // The new scene is made after setBackground. The fade still uses _fadeColour, the tint this
    // panel was built with.
    Settings::getInstance()->setBackground();
    MainScene* scene = MainScene::create();
    tovik::Director::getInstance()->replaceScene(tovik::TransitionFade::create(0.5f, scene, _fadeColour));
    // Retry starts the round on the new scene at once, while the transition runs; home leaves it
    // unstarted.
    if (!goHome) scene->startGame();
}

void GameOver::shareTwitter(tovik::MenuItem* item, long score) {
    const std::string text = Localizer::getInstance()->getLocalizedString("SHARE_TWITTER_MESSAGE");
    MessageBuilder* builder = MessageBuilder::create(text);
    builder->replace("{SCORE}", std::to_string(score))->replace("{APP_ID}", game_ids::kStoreId);
    const std::string message = builder->text;
    const bool chinese = isChinese();
    const tovik::Vec2 p = item->convertToWorldSpaceAR(tovik::Vec2::ZERO);
    const tovik::Size d = ScreenSetting::designSize();
    // The item's anchor point in world space, over the design size. An item at (480, 100), 80
    // high, on a 640 x 1136 design gives anchorX 0.75 and anchorY (40 + 100) / 1136 ≈ 0.12.
    const float anchorX = p.x / d.width;
    const float anchorY = (item->getContentSize().height / 2 + p.y) / d.height;
    // The callback copies all it needs and holds no this, so it touches nothing of the panel if
    // the panel is gone by then.
    ScreenCapture::saveLastSnapshot([chinese, message, anchorX, anchorY] {
        zamber::twitter::Twitter::tweet(
            chinese ? zamber::twitter::ServiceType::SinaWeibo : zamber::twitter::ServiceType::Twitter, message,
            zamber::utils::FileUtils::getTemporaryPath(CapturedPhotoFileName), anchorX, anchorY);
    });
}
