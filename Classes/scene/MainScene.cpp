/*
 * Runs one round as a state machine driven from the scene's update. Home idles the character and
 * waits for the title layer's flag; ScrollIn slides the character to its play x while the world
 * scrolls by the same step; Playing advances the Player and the Terrain in bounded steps and ends
 * the round once the character leaves the screen; Paused and Over only drift the clouds. Touches
 * reach the player only while Playing, and the back key and the two interruption events pause and
 * resume through _savedState. gameOver snapshots the screen, drops the touch listener and lays the
 * GameOver panel over the frozen round, at most once per scene.
 */
#include "scene/MainScene.h"

#include <cstdio>

#include "ads/Ads.h"
#include "gamecenter/GameCenter.h"
#include "scene/GameIdentifiers.h"
#include "scene/GameOver.h"
#include "scene/Home.h"
#include "scene/Objects/Background.h"
#include "scene/Objects/Player.h"
#include "scene/Objects/Terrain.h"
#include "settings/ScreenSetting.h"
#include "settings/Settings.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/ActionInterval.h"
#include "tovik/2d/FadeTo.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/Menu.h"
#include "tovik/2d/MenuItemLabel.h"
#include "tovik/2d/Sequence.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/2d/TransitionFade.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/EventListenerKeyboard.h"
#include "tovik/base/EventListenerTouchOneByOne.h"
#include "tovik/base/Log.h"
#include "utils/ScreenCapture.h"

extern const std::string ApplicationDidEnterBackgroundNotification;

namespace {

// Draw order: the world, then the character, then the score, ready hint and pause overlay, with
// the title layer, pause menu and result panel on top.
constexpr int kWorldZ = 0;
constexpr int kCharacterZ = 8;
constexpr int kHudZ = 11;
constexpr int kTopZ = 12;
// The scroll-in moves this far per frame, whatever the frame's time.
constexpr float kScrollStep = 4;
// The character's x during play.
constexpr float kPlayX = 200;
// The longest stretch of play one step covers. The fastest jump (513 points per second across)
// scrolls the world 9.7 points in it, less than the 10-point band in which a column's side stops
// the character, so no column can pass the character between two tests however long a frame is;
// a frame at 60 per second is one step.
constexpr float kLongestStep = 0.019f;
// The ready hint is built only while the stored show count is at most this.
constexpr int kReadyHintLimit = 4999;

// Themes 0 to 2 get a tint at alpha 180 of 255; any other theme gets a fully transparent colour.
tovik::Color4B themeOverlay(int theme) {
    switch (theme) {
        case 0:
            return tovik::Color4B(154, 218, 225, 180);
        case 1:
            return tovik::Color4B(180, 227, 221, 180);
        case 2:
            return tovik::Color4B(251, 210, 119, 180);
        default:
            return tovik::Color4B(0, 0, 0, 0);
    }
}

}  // namespace

MainScene* MainScene::create() {
    auto* scene = new MainScene();
    scene->init();
    scene->autorelease();
    return scene;
}

// The Terrain is made with new rather than added as a node, so the scene deletes it itself.
MainScene::~MainScene() { delete _terrain; }

bool MainScene::init() {
    tovik::Scene::init();
    _frameCache = tovik::SpriteFrameCache::getInstance();
    _visibleSize = ScreenSetting::visibleSize();
    const float width = _visibleSize.width;
    const float height = _visibleSize.height;
    const int theme = Settings::getInstance()->getBackground();

    _titleLayer = ::Home::create();
    addChild(_titleLayer, kTopZ);

    tovik::LayerColor* skyColour = tovik::LayerColor::create(tovik::Color4B(131, 209, 217, 255), width, 1.5f * height);
    skyColour->setAnchorPoint(tovik::Vec2(0, 0));
    skyColour->setPosition(0, height - 10);
    addChild(skyColour, kWorldZ);
    tovik::Sprite* sky = tovik::Sprite::createWithSpriteFrameName(Background::themePrefix(theme) + "sky.png");
    sky->setAnchorPoint(tovik::Vec2(0, 1));
    // Stretched to 1.5 screen widths and moved 200 left: at width 1280 it is 1920 wide and spans x
    // -200 to 1720, its top 10 above the screen's top.
    sky->setScaleX(static_cast<float>(1.5 * width / sky->getContentSize().width));
    sky->setPosition(-200, height + 10);
    addChild(sky, kWorldZ);

    _scoreBackground = tovik::Sprite::createWithSpriteFrameName("score_ingame_bg.png");
    _scoreBackground->setOpacity(0);
    // The score background's top sits 170 below the screen's top.
    _scoreBackground->setPosition(width / 2, height - 170 - _scoreBackground->getContentSize().height / 2);
    addChild(_scoreBackground, kHudZ);
    _score = 0;
    _scoreLabel = tovik::Label::createWithBMFont(kScoreFont, "0", tovik::TextHAlignment::LEFT, 0, tovik::Vec2::ZERO);
    if (_scoreLabel == nullptr) {
        // The launch made a label of this font, or stopped; one changed on disk since costs the
        // round its score display, not the run.
        tovik::log("the font %s makes no label: the score isn't shown", kScoreFont);
        // A plain label keeps _scoreLabel non-null, so the later fades, blend changes and
        // setString calls need no checks.
        _scoreLabel = tovik::Label::create();
    }
    _scoreLabel->setOpacity(0);
    _scoreLabel->setAnchorPoint(tovik::Vec2(0.5f, 0.5f));
    _scoreLabel->setPosition(_scoreBackground->getPositionX() + 1, _scoreBackground->getPositionY());
    addChild(_scoreLabel, kHudZ);

    if (Settings::getInstance()->getReadyShowCount() <= kReadyHintLimit) {
        _readyHint = tovik::Sprite::createWithSpriteFrameName("ready_bg.png");
        _readyHint->setCascadeOpacityEnabled(true);
        _readyHint->setOpacity(0);
        const tovik::Size hintSize = _readyHint->getContentSize();
        // The hint hangs 110 below the score background's bottom edge.
        _readyHint->setPosition(width / 2, _scoreBackground->getPositionY() -
                                               _scoreBackground->getContentSize().height / 2 - hintSize.height / 2 -
                                               110);
        tovik::Sprite* text = tovik::Sprite::createWithSpriteFrameName("ready_text.png");
        text->setPosition(hintSize.width / 2, hintSize.height / 2);
        _readyHint->addChild(text, kTopZ);
        addChild(_readyHint, kHudZ);
    }

    _player = Player::create();
    _player->setAnchorPoint(tovik::Vec2(0.5f, 0.5f));
    addChild(_player, kCharacterZ);
    _player->addSpring();
    _terrain = new Terrain(this, _player);
    // The character starts at the screen's centre, standing on the terrain's height at x 0; the
    // scroll-in later moves it to kPlayX.
    _player->setPos(width / 2, _terrain->getHeightAt(0) + _player->getHeight() / 2);

    _touchListener = tovik::EventListenerTouchOneByOne::create();
    _touchListener->onTouchBegan = [this](tovik::Touch* touch, tovik::Event* event) {
        return onTouchBegan(touch, event);
    };
    _touchListener->onTouchEnded = [this](tovik::Touch* touch, tovik::Event* event) { onTouchEnded(touch, event); };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);

    // Both the full-screen advertisement event and the background event go to onInterruption.
    for (const std::string& name : {AdsWillPresentFullScreenNotification, ApplicationDidEnterBackgroundNotification}) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(
            tovik::EventListenerCustom::create(name, [this](tovik::EventCustom*) { onInterruption(); }), this);
    }

    tovik::EventListenerKeyboard* keys = tovik::EventListenerKeyboard::create();
    keys->onKeyPressed = [](tovik::EventKeyboard::KeyCode, tovik::Event*) {};
    keys->onKeyReleased = [this](tovik::EventKeyboard::KeyCode code, tovik::Event*) {
        onBackKey(static_cast<int>(code));
    };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keys, this);

    _state = Home;
    createMenu();
    // Starts update, which drives everything by _state from here on.
    scheduleUpdate();
    return true;
}

void MainScene::createMenu() {
    const float width = _visibleSize.width;
    const float height = _visibleSize.height;
    tovik::Menu* menu = tovik::Menu::create();
    menu->setPosition(0, 0);

    _homeItem = tovik::MenuItemLabel::create(tovik::Sprite::createWithSpriteFrameName("btn_home.png"),
                                             [this](tovik::Ref*) { home(); });
    // The gap from the centre scales with the screen: 20 points at width 1280, 30 at 1920. Both
    // buttons stay hidden until pause.
    _homeItem->setPosition(width / 2 - _homeItem->getContentSize().width / 2 - 20 * width / 1280, height / 2);
    _homeItem->setVisible(false);
    menu->addChild(_homeItem);

    _resumeItem = tovik::MenuItemLabel::create(tovik::Sprite::createWithSpriteFrameName("btn_resume.png"),
                                               [this](tovik::Ref*) { resume(); });
    _resumeItem->setPosition(width / 2 + 20 * width / 1280 + _resumeItem->getContentSize().width / 2, height / 2);
    _resumeItem->setVisible(false);
    menu->addChild(_resumeItem);

    addChild(menu, kTopZ);
}

void MainScene::update(float dt) {
    switch (_state) {
        case Home:
            _terrain->movingCloud();
            _player->idle(dt);
            // startGame leaves the Home state, so it runs once even though the title layer keeps
            // its flag during its fade.
            if (_titleLayer->isPlay()) startGame();
            break;
        case ScrollIn:
            _terrain->movingCloud();
            // A frame-counted scroll: 4 points per frame while the character is beyond 203, then a
            // snap to 200. From x 375 it reaches 203 after 43 frames; 203 is not beyond 203, so
            // the next frame snaps it to 200 and play begins.
            if (_player->getPositionX() > kPlayX + 3) {
                _player->setPos(_player->getPositionX() - kScrollStep,
                                _terrain->getHeightAt(0) + _player->getHeight() / 2);
                // The world scrolls by the same 4 points, so the scenery moves with the character.
                _terrain->movingBackground(kScrollStep);
                _terrain->movingColumn(true, kScrollStep);
            } else {
                _player->setPos(kPlayX, _terrain->getHeightAt(0) + _player->getHeight() / 2);
                _state = Playing;
            }
            break;
        case Playing:
            _terrain->movingCloud();
            play(dt);
            break;
        case Paused:
        case Over:
            // The clouds drift in every state, including the title, pause and game-over.
            _terrain->movingCloud();
            break;
    }
}

void MainScene::play(float dt) {
    // A long frame (the process stopped, a slow disk) plays as the same time in short steps, so the
    // world scrolls, tests its columns and makes its scenery in the amounts a frame is built for.
    // Once the character stands ready nothing scrolls: the rest of the frame is time it waits or
    // holds its spring down, which one step of any length counts.
    for (float left = dt;;) {
        // Example: dt 0.05 runs steps of 0.019 and 0.019, then a last step of 0.012. Once the
        // player is Ready the whole remainder goes in one step.
        const bool last = !(left > kLongestStep) || _player->getState() == Player::Ready;
        const float step = last ? left : kLongestStep;
        // The test runs before each step, so a step still follows a gameOver; the check below then
        // stops the loop, since the state has left Playing.
        if (_player->getPositionX() < -(_player->getWidth() / 2) ||
            _player->getPositionY() < -(_player->getHeight() / 2)) {
            gameOver();
        }
        // Zero or negative points from the terrain change nothing; setScore ignores them.
        setScore(_terrain->getScore());
        _player->update(step);
        _terrain->update(step);
        if (last || _state != Playing) return;
        left -= step;
    }
}

bool MainScene::onTouchBegan(tovik::Touch*, tovik::Event*) {
    if (_state == Playing) {
        _player->onTouchBegin();
        // The first touch in play fades the hint out over 0.4 s and removes it; the pointer is
        // cleared only if it still names this hint.
        if (_readyHint != nullptr) {
            tovik::Sprite* hint = _readyHint;
            hint->runAction(tovik::Sequence::create(tovik::FadeOut::create(0.4f), tovik::CallFunc::create([this, hint] {
                                                        hint->removeFromParentAndCleanup(true);
                                                        if (_readyHint == hint) _readyHint = nullptr;
                                                    }),
                                                    nullptr));
        }
    }
    return true;
}

void MainScene::onTouchEnded(tovik::Touch*, tovik::Event*) {
    if (_state == Playing) _player->onTouchEnded();
}

void MainScene::startGame() {
    _player->resetTimeWait();
    // The hint exists only within kReadyHintLimit. A start from the title counts a showing and
    // resets the retry counter; any other start shows it at most once until the next start from
    // the title.
    if (_readyHint != nullptr) {
        Settings* settings = Settings::getInstance();
        bool show = false;
        if (_titleLayer != nullptr && _titleLayer->isPlay()) {
            settings->increaseReadyShowCount();
            show = true;
            settings->setReadyRetry(0);
        } else if (settings->getReadyRetry() < 1) {
            settings->setReadyRetry(settings->getReadyRetry() + 1);
            show = true;
        }
        if (show) {
            // The hint appears 0.4 s after the start and fades in over 0.5 s.
            _readyHint->runAction(
                tovik::Sequence::create(tovik::DelayTime::create(0.4f), tovik::FadeIn::create(0.5f), nullptr));
        }
    }
    if (_titleLayer != nullptr) {
        ::Home* title = _titleLayer;
        // Cascading lets the logo and buttons fade with the layer; after 0.2 s it is removed, and
        // the pointer is cleared only if it still names this layer.
        title->setCascadeOpacityEnabled(true);
        title->runAction(tovik::Sequence::create(tovik::FadeOut::create(0.2f), tovik::CallFunc::create([this, title] {
                                                     title->removeFromParentAndCleanup(true);
                                                     if (_titleLayer == title) _titleLayer = nullptr;
                                                 }),
                                                 nullptr));
    }
    _scoreBackground->runAction(tovik::FadeIn::create(0.3f));
    _scoreLabel->runAction(tovik::FadeIn::create(0.3f));
    // Premultiplied blending while the score is shown; showGameOverScene switches to additive for
    // the fade-out.
    _scoreLabel->setBlendFunc(tovik::BlendFunc{tovik::BlendFunc::kOne, tovik::BlendFunc::kOneMinusSrcAlpha});
    _state = ScrollIn;
}

void MainScene::setScore(int points) {
    if (points < 1) return;
    _score += points;
    char text[16];
    // Sixteen characters hold any int in decimal, sign included.
    std::snprintf(text, sizeof text, "%d", _score);
    _scoreLabel->setString(text);
    const float scale = _scoreBackground->getScale();
    // The background grows to 1.15 at 100 and to 1.3 at 1000; at 1.3 neither test holds, so it
    // stays. A jump from 99 straight past 1000 goes straight to 1.3.
    if (_score >= 1000 && scale < 1.2f) {
        _scoreBackground->setScale(1.3f);
    } else if (_score >= 100 && scale == 1.0f) {
        _scoreBackground->setScale(1.15f);
    }
}

void MainScene::gameOver() {
    // The position is kept so the second callback can put the character back at its y after the
    // first one has moved it to y 115 for the snapshot.
    const tovik::Vec2 position = _player->getPosition();
    Player* player = _player;
    ScreenCapture::capture(
        this, CapturedPhotoFileName, [player] { player->setPositionY(115); },
        [player, position] { player->setPositionY(position.y); });
    // The null check keeps a second gameOver from removing the listener twice; with it gone,
    // touches stop reaching the player.
    if (_touchListener != nullptr) {
        _eventDispatcher->removeEventListener(_touchListener);
        _touchListener = nullptr;
    }
    _state = Over;
    showGameOverScene();
}

void MainScene::showGameOverScene() {
    // The flag keeps the score submission and the panel to one per scene.
    if (_gameOverShown) return;
    _gameOverShown = true;
    GameCenter::submitScore(game_ids::kLeaderboard, static_cast<long long>(_score));
    // A new best is judged against the best stored on disk, read under the file's lock: another
    // copy of the game may have stored a higher one since this one read it. The panel shows that
    // best too.
    const bool isNewBest = Settings::getInstance()->updateScore(_score);
    // Ten points per medal step, capped at 4: 0 to 9 gives 0, 25 gives 2, and 40 or more gives 4.
    int medal = _score / 10;
    if (medal > 4) medal = 4;
    _scoreLabel->setBlendFunc(tovik::BlendFunc::ADDITIVE);
    _scoreBackground->runAction(tovik::FadeOut::create(0.3f));
    _scoreLabel->runAction(tovik::FadeOut::create(0.3f));
    addChild(GameOver::create(_score, isNewBest, medal), kTopZ);
}

void MainScene::home() {
    // Each return to the title builds a new scene; the replaced scene's destructor deletes its
    // Terrain.
    tovik::Director::getInstance()->replaceScene(tovik::TransitionFade::create(0.6f, MainScene::create()));
}

void MainScene::pause() {
    _resumeItem->setVisible(true);
    _homeItem->setVisible(true);
    // pause is called only from Playing, so resume returns to Playing.
    _savedState = _state;
    _state = Paused;
    // The overlay sits at the HUD's z, below the top-z menu holding the home and resume buttons,
    // and is tagged so resume can find it.
    tovik::LayerColor* overlay = tovik::LayerColor::create(themeOverlay(Settings::getInstance()->getBackground()));
    overlay->setTag(kPauseOverlayTag);
    addChild(overlay, kHudZ);
}

void MainScene::resume() {
    _state = _savedState;
    _homeItem->setVisible(false);
    _resumeItem->setVisible(false);
    removeChildByTag(kPauseOverlayTag, true);
}

void MainScene::onInterruption() {
    // Only a character that is jumping or falling in play is paused; in any other state an
    // interruption is ignored.
    if (_state != Playing) return;
    const Player::State state = _player->getState();
    if (state == Player::Jumping || state == Player::Falling) pause();
}

void MainScene::onBackKey(int keyCode) {
    if (keyCode != game_ids::kBackKey) return;
    // The back key toggles pause during a round and does nothing in any other state.
    if (_state == Paused) {
        resume();
    } else if (_state == Playing) {
        pause();
    }
}

tovik::Color4B MainScene::themeOverlayColour(int theme) { return themeOverlay(theme); }
