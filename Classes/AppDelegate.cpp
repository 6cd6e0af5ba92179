#include "AppDelegate.h"

#include "facebook/Facebook.h"
#include "gamecenter/GameCenter.h"
#include "localizer/Localizer.h"
#include "settings/ScreenSetting.h"
#include "tovik/base/Director.h"
#include "tovik/platform/GLView.h"

bool AppDelegate::applicationDidFinishLaunching() {
    Facebook::start();
    GameCenter::start();
    tovik::Director* director = tovik::Director::getInstance();

    // English first, so that every key the language's table lacks still has a text; both tables
    // are found from the resource root, before the screen's search paths exist.
    Localizer* localizer = Localizer::getInstance();
    localizer->loadStrings("strings/strings-en.plist");
    localizer->loadStrings("strings/strings-" + localizer->getCurrentLanguageCode() + ".plist");
    // The search paths take the language codes, so the screen comes after the tables.
    ScreenSetting::init(director->getOpenGLView());

    director->setAnimationInterval(1.0 / 60);
    return true;
}

void AppDelegate::applicationDidEnterBackground() { tovik::Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { tovik::Director::getInstance()->startAnimation(); }
