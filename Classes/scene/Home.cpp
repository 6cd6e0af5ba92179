/*
 * Builds the title layer: a logo above the centre, the play button at the centre, the rate and
 * other-application buttons down the right edge and the sound switch on the left edge, all in one
 * menu, then fades the whole layer in over 0.2 s. The play button only plays a click and raises
 * the flag isPlay reports; the owning scene reads it. The sound switch flips the effects setting,
 * and reloadSoundMenuItem redraws it and starts the water loop while sound is on. onEnter asks for
 * the banner, marks promotions ready after 0.5 s and, on the first entry in the process, asks for
 * an interstitial.
 */
#include "scene/Home.h"

#include "ads/Ads.h"
#include "scene/GameIdentifiers.h"
#include "settings/ScreenSetting.h"
#include "sfx/GameSound.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/ActionInterval.h"
#include "tovik/2d/FadeTo.h"
#include "tovik/2d/Menu.h"
#include "tovik/2d/MenuItemLabel.h"
#include "tovik/2d/RepeatForever.h"
#include "tovik/2d/RotateTo.h"
#include "tovik/2d/Sequence.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerKeyboard.h"
#include "tovik/MenuItemSpriteFrame.h"
#include "zamber/utils/StoreUtils.h"
#include "zamber/utils/Utils.h"

namespace {

constexpr const char* kButtonSound = "sfx/button.mp3";
constexpr const char* kWaterLoop = "ios/sfx/water.mp3";
// The buttons' distance from the screen's side edges.
constexpr float kSideMargin = 34;

// A round button background carrying an icon at its centre; both fade together.
tovik::Sprite* iconOnButton(const char* icon, tovik::Sprite** iconSprite) {
    tovik::Sprite* background = tovik::Sprite::createWithSpriteFrameName("btn_bg.png");
    // Cascading opacity passes the layer's fade down through the background to the icon on it.
    background->setCascadeOpacityEnabled(true);
    tovik::Sprite* front = tovik::Sprite::createWithSpriteFrameName(icon);
    const tovik::Size size = background->getContentSize();
    front->setPosition(size.width / 2, size.height / 2);
    background->addChild(front);
    // The out parameter may be null when the caller needs no handle; the other-application button
    // takes it to wiggle its icon.
    if (iconSprite != nullptr) *iconSprite = front;
    return background;
}

}  // namespace

Home* Home::create() {
    auto* layer = new Home();
    layer->init();
    layer->autorelease();
    return layer;
}

bool Home::init() {
    tovik::Layer::init();
    _playRequested = false;
    const tovik::Size vs = ScreenSetting::visibleSize();

    tovik::Sprite* logo = tovik::Sprite::createWithSpriteFrameName("logo_title.png");
    logo->setAnchorPoint(tovik::Vec2(0.5f, 0.5f));
    // The logo's centre is half its height above a point 115 above the screen's centre, so its
    // bottom edge stays 115 above the play button's centre whatever the logo's height.
    logo->setPosition(vs.width / 2, vs.height / 2 + 115 + logo->getContentSize().height / 2);
    addChild(logo);

    _menu = tovik::Menu::create();
    _menu->setPosition(0, 0);
    addChild(_menu);

    tovik::MenuItemLabel* play =
        tovik::MenuItemLabel::create(tovik::Sprite::createWithSpriteFrameName("btn_play.png"), [this](tovik::Ref*) {
            GameSound::getInstance()->playEffect(kButtonSound, false);
            // Only a flag: the scene polls isPlay each frame and starts the round itself.
            _playRequested = true;
        });
    play->setAnchorPoint(tovik::Vec2(0.5f, 0.5f));
    play->setPosition(vs.width / 2, vs.height / 2);
    _menu->addChild(play);

    tovik::MenuItemLabel* rate =
        tovik::MenuItemLabel::create(iconOnButton("in_rate.png", nullptr), [](tovik::Ref*) {
            GameSound::getInstance()->playEffect(kButtonSound, false);
            zamber::utils::StoreUtils::openStore(game_ids::kStoreId);
        });
    // Half the button's size in from the right margin and down from y 474, so the button's corner
    // box starts there.
    rate->setPosition(vs.width - kSideMargin - rate->getContentSize().width / 2,
                      474 - rate->getContentSize().height / 2);
    _menu->addChild(rate);

    tovik::Sprite* otherIcon = nullptr;
    tovik::MenuItemLabel* other =
        tovik::MenuItemLabel::create(iconOnButton("icon_moreapps.png", &otherIcon), [](tovik::Ref*) {
            GameSound::getInstance()->playEffect(kButtonSound, false);
            zamber::utils::StoreUtils::openAppOrInGameStore(game_ids::kOtherAppScheme, game_ids::kOtherAppStoreId);
        });
    // Only the icon turns: to -30 degrees in 0.1 s, to 30 in 0.2 s, back to 0 in 0.1 s, then a 1 s
    // rest, a 1.4 s cycle repeated for the layer's life.
    otherIcon->runAction(tovik::RepeatForever::create(
        tovik::Sequence::create(tovik::RotateTo::create(0.1f, -30), tovik::RotateTo::create(0.2f, 30),
                                tovik::RotateTo::create(0.1f, 0), tovik::DelayTime::create(1.0f), nullptr)));
    // Same right margin as the rate button, one row lower: its top is at 380 instead of 474.
    other->setPosition(vs.width - kSideMargin - other->getContentSize().width / 2,
                       380 - other->getContentSize().height / 2);
    _menu->addChild(other);

    // The first call makes the sound switch and adds it to the menu.
    reloadSoundMenuItem();

    tovik::EventListenerKeyboard* keys = tovik::EventListenerKeyboard::create();
    keys->onKeyPressed = [](tovik::EventKeyboard::KeyCode, tovik::Event*) {};
    keys->onKeyReleased = [](tovik::EventKeyboard::KeyCode code, tovik::Event*) {
        // Only the release of the back key counts; on the title screen it closes the activity.
        if (static_cast<int>(code) == game_ids::kBackKey) zamber::utils::Utils::finishActivity();
    };
    _eventDispatcher->addEventListenerWithSceneGraphPriority(keys, this);

    // Starts fully transparent; the cascade lets the 0.2 s fade-in reach every child.
    setOpacity(0);
    setCascadeOpacityEnabled(true);
    runAction(tovik::FadeIn::create(0.2f));
    return true;
}

void Home::reloadSoundMenuItem() {
    // The switch is made once; later calls only swap its images and move it.
    if (_soundItem == nullptr) {
        _soundItem = MenuItemSpriteFrame::create("btn_sound_off.png", [this](tovik::Ref* sender) {
            onSoundBtnTapped(sender);
        });
        // On a failed create the pointer stays null, so the next call tries again.
        if (_soundItem == nullptr) return;
        _menu->addChild(_soundItem);
    }
    GameSound* sound = GameSound::getInstance();
    const char* frame = "btn_sound_off.png";
    if (sound->isSoundEffectEnabled()) {
        frame = "btn_sound_on.png";
        // The water loop starts on every redraw with sound on, including the first one from init.
        sound->playBackgroundMusic(kWaterLoop, true);
    }
    _soundItem->setNormalImage(tovik::Sprite::createWithSpriteFrameName(frame));
    _soundItem->setSelectedImage(tovik::Sprite::createWithSpriteFrameName(frame));
    const tovik::Size size = _soundItem->getContentSize();
    // Mirrors the rate button on the left edge, with the same top at 474.
    _soundItem->setPosition(size.width / 2 + kSideMargin, 474 - size.height / 2);
}

void Home::onSoundBtnTapped(tovik::Ref*) {
    GameSound* sound = GameSound::getInstance();
    // The click plays before the setting flips.
    sound->playEffect(kButtonSound, false);
    if (sound->isSoundEffectEnabled()) {
        sound->setSoundEffectEnabled(false);
        sound->stopBackgroundMusic(false);
    } else {
        // Turning sound on starts no music here; the reloadSoundMenuItem call below starts the
        // loop.
        sound->setSoundEffectEnabled(true);
    }
    reloadSoundMenuItem();
}

void Home::onEnter() {
    tovik::Layer::onEnter();
    Ads::showBannerAd(game_ids::kBannerUnit);
    // Promotions are marked ready 0.5 s after the layer enters.
    runAction(tovik::Sequence::create(tovik::DelayTime::create(0.5f),
                                      tovik::CallFunc::create([] { zamber::utils::Utils::setReadyToShowPromotion(); }),
                                      nullptr));
    // A function-local static, shared by every Home in the process; since each new MainScene makes
    // a new Home, only the first entry asks for the interstitial.
    static bool _didLoadInterstitialOnce = false;
    if (!_didLoadInterstitialOnce) {
        Ads::checkAndShowInterstitial(game_ids::kInterstitialUnit, 3, true, true);
        _didLoadInterstitialOnce = true;
    }
}
