#include "RootViewController.h"

RootViewController* RootViewController::create() {
    auto* controller = new RootViewController();
    controller->autorelease();
    return controller;
}

void RootViewController::gameCenterViewControllerDidFinish(LeaderboardViewController* /*controller*/) {
    dismissViewControllerAnimated(true);
}
