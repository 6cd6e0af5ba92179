#include "AppDelegate.h"

#include "tovik/base/Director.h"

bool AppDelegate::applicationDidFinishLaunching() {
    tovik::Director::getInstance()->setAnimationInterval(1.0 / 60);
    return true;
}

void AppDelegate::applicationDidEnterBackground() { tovik::Director::getInstance()->stopAnimation(); }

void AppDelegate::applicationWillEnterForeground() { tovik::Director::getInstance()->startAnimation(); }
