#include "AppDelegate.h"

#include <cstdio>

#include "tovik/audio/SimpleAudioEngine.h"
#include "facebook/Facebook.h"
#include "gamecenter/GameCenter.h"
#include "localizer/Localizer.h"
#include "scene/MainScene.h"
#include "settings/ScreenSetting.h"
#include "settings/Settings.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/SpriteFrameCache.h"
#include "tovik/2d/TransitionFade.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/GLView.h"
#include "zamber/utils/Utils.h"

const std::string ApplicationDidFinishLaunchingNotification = "ApplicationDidFinishLaunchingNotification";
const std::string ApplicationDidEnterBackgroundNotification = "ApplicationDidEnterBackgroundNotification";
const std::string ApplicationWillEnterForegroundNotification = "ApplicationWillEnterForegroundNotification";

namespace {

constexpr const char* kSheets[] = {"UI.plist", "lang.plist", "Object.plist"};
// Preloading each in turn leaves only the last one loaded as music; the effects are decoded
// when first played.
constexpr const char* kSounds[] = {
    "sfx/button.mp3",      "ios/sfx/water.mp3",  "sfx/compressing.mp3", "sfx/bonus.mp3",
    "sfx/fall.mp3",        "sfx/jump.mp3",       "sfx/land.mp3",        "ios/sfx/bird1.mp3",
    "ios/sfx/bird2.mp3",   "ios/sfx/bird3.mp3",  "ios/sfx/bird4.mp3",   "ios/sfx/bird5.mp3",
    "ios/sfx/bird6.mp3",   "ios/sfx/bird7.mp3",  "ios/sfx/bird8.mp3",   "ios/sfx/bird9.mp3",
};

// Whether a label can be made with the font: the score and panel texts need both.
bool fontWorks(bool bitmap, const char* file) {
    tovik::Label* label =
        bitmap ? tovik::Label::createWithBMFont(file, "0")
               : tovik::Label::createWithTTF("0", file, 37, tovik::Size::ZERO, tovik::TextHAlignment::LEFT,
                                             tovik::TextVAlignment::TOP);
    return label != nullptr;
}

}  // namespace

bool AppDelegate::applicationDidFinishLaunching() {
    Facebook::start();
    GameCenter::start();
    zamber::utils::Utils::loadPromotion();
    tovik::Director* director = tovik::Director::getInstance();
    if (director->getOpenGLView() == nullptr) director->setOpenGLView(tovik::GLView::create("Zamber"));

    // English first, so that every key the language's table lacks still has a text; both tables
    // are found from the resource root, before the screen's search paths exist.
    Localizer* localizer = Localizer::getInstance();
    localizer->loadStrings("strings/strings-en.plist");
    localizer->loadStrings("strings/strings-" + localizer->getCurrentLanguageCode() + ".plist");
    // The search paths take the language codes, so the screen comes after the tables.
    ScreenSetting::init(director->getOpenGLView());

    director->setAnimationInterval(1.0 / 60);
    Settings::getInstance()->setBackground();
    if (!loadResource()) return false;
    director->runWithScene(tovik::TransitionFade::create(0.4f, MainScene::create(), tovik::Color3B(0, 0, 0)));
    director->getEventDispatcher()->dispatchCustomEvent(ApplicationDidFinishLaunchingNotification, nullptr);
    return true;
}

bool AppDelegate::loadResource() {
    tovik::SpriteFrameCache* frames = tovik::SpriteFrameCache::getInstance();
    tovik::FileUtils* files = tovik::FileUtils::getInstance();
    for (const char* sheet : kSheets) {
        // A sheet that is missing or names no frames loads "successfully" as nothing; the
        // sprites made from it later would have no frame to show.
        tovik::ValueMap description = files->getValueMapFromFile(files->fullPathForFilename(sheet));
        const auto listed = description.find("frames");
        const bool hasFrames = listed != description.end() &&
                               listed->second.getType() == tovik::Value::Type::MAP && !listed->second.asValueMap().empty();
        if (hasFrames) frames->addSpriteFramesWithFile(sheet);
        if (!hasFrames || !frames->isSpriteFramesWithFileLoaded(sheet) ||
            frames->getSpriteFrameByName(listed->second.asValueMap().begin()->first) == nullptr) {
            std::fprintf(stderr, "vantrel: can't load the sprite sheet %s\n", sheet);
            return false;
        }
    }
    for (const char* sound : kSounds) Aurelo::SimpleAudioEngine::getInstance()->preloadBackgroundMusic(sound);
    if (!fontWorks(true, "manteka.fnt")) {
        std::fprintf(stderr, "vantrel: can't load the font manteka.fnt\n");
        return false;
    }
    if (!fontWorks(false, "fonts/manteka.ttf")) {
        std::fprintf(stderr, "vantrel: can't load the font fonts/manteka.ttf\n");
        return false;
    }
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    tovik::Director* director = tovik::Director::getInstance();
    director->stopAnimation();
    Settings::getInstance()->save();
    director->getEventDispatcher()->dispatchCustomEvent(ApplicationDidEnterBackgroundNotification, nullptr);
}

void AppDelegate::applicationWillEnterForeground() {
    tovik::Director* director = tovik::Director::getInstance();
    director->startAnimation();
    director->getEventDispatcher()->dispatchCustomEvent(ApplicationWillEnterForegroundNotification, nullptr);
}
