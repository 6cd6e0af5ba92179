#include "RootViewController.h"

#include "ads/Ads.h"
#include "tovik/base/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "views/PlatformViewController.h"

RootViewController* RootViewController::create() {
    auto* controller = new RootViewController();
    controller->autorelease();
    return controller;
}

RootViewController::~RootViewController() {
    if (_interstitiel) {
        _interstitiel->setDelegate(nullptr);
        _interstitiel->release();
    }
}

void RootViewController::gameCenterViewControllerDidFinish(LeaderboardViewController* /*controller*/) {
    dismissViewControllerAnimated(true);
}

void RootViewController::createPromotionOverlay() {
    if (_interstitiel) return;
    const tovik::DeviceProfile& device = tovik::DeviceProfile::current();
    _interstitiel = Interstitiel::create({0, 0, device.widthPoints, device.heightPoints});
    _interstitiel->retain();
    _interstitiel->setDelegate(this);
}

void RootViewController::interstitielDidLoad(Interstitiel* interstitiel) {
    if (PlatformViewController* root = PlatformViewController::getRoot()) root->getView()->addSubview(interstitiel);
    interstitiel->setDelegate(nullptr);
    if (interstitiel == _interstitiel) {
        _interstitiel = nullptr;
        interstitiel->release();
    }
    tovik::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(AdsWillPresentFullScreenNotification);
}
