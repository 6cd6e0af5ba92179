#include "AppDelegate.h"

#include "gamecenter/GameCenter.h"
#include "tovik/base/Director.h"

bool AppDelegate::applicationDidFinishLaunching() {
    GameCenter::start();
    tovik::Director::getInstance()->setAnimationInterval(1.0 / 60);
    return true;
}

void AppDelegate::applicationDidEnterBackground() { tovik::Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { tovik::Director::getInstance()->startAnimation(); }
