/*
 * Implements the root view controller that the platform services present through. It makes one
 * root view host on request, which forwards interstitial and store-sheet requests back to it. It
 * keeps the promotion overlay only until that loads. It runs an interstitial chain that tries the
 * audience-network ad first and falls back to the ad-network one when that fails. It retains the
 * overlay, both interstitials, a bounded list of cached ad-network interstitials and the presented
 * view, and its destructor releases each of them. A presented controller gets a view sized to the
 * root view, added on top and removed on dismissal.
 */
#include "RootViewController.h"

#include "ads/Ads.h"
#include "ads/InterstitialPresenter.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "views/PlatformViewController.h"

namespace {

// The root view: hands the requests the services make of the root view controller back to it.
class RootViewHost : public PlatformViewController,
                     public InterstitialPresenter,
                     public StoreProductViewControllerDelegate {
public:
    // Returned autoreleased; makeRootView retains it for the controller's lifetime.
    static RootViewHost* create(const ViewRect& frame, RootViewController* owner) {
        auto* host = new RootViewHost(frame, owner);
        host->autorelease();
        return host;
    }
    void showOrLoadInterstitial(const std::string& unitId) override {
        if (_owner) _owner->showOrLoadInterstitial(unitId);
    }
    void productViewControllerDidFinish(StoreProductViewController* controller) override {
        if (_owner) _owner->productViewControllerDidFinish(controller);
    }
    // The destructor calls this so that a host still retained elsewhere forwards nothing to a
    // destroyed controller.
    void forgetOwner() { _owner = nullptr; }
    bool prefersStatusBarHidden() const override { return true; }

private:
    RootViewHost(const ViewRect& frame, RootViewController* owner) : PlatformViewController(frame), _owner(owner) {}
    RootViewController* _owner;  // not owned: it owns this
};

}  // namespace

RootViewController* RootViewController::create() {
    auto* controller = new RootViewController();
    controller->autorelease();
    return controller;
}

RootViewController::~RootViewController() {
    // The delegate is cleared before release so that an overlay outliving this controller can't
    // call back into it.
    if (_interstitiel) {
        _interstitiel->setDelegate(nullptr);
        _interstitiel->release();
    }
    // The setters release whatever they held, as with any replacement.
    setInterstitial(nullptr);
    setFbInterstitial(nullptr);
    for (AdNetworkInterstitial* cached : _cachedAds) cached->release();
    if (_presentedView) {
        _presentedView->removeFromSuperview();
        _presentedView->release();
    }
    if (_rootView) {
        // The cast holds because makeRootView is the only place that sets _rootView, and it sets
        // it from RootViewHost::create.
        static_cast<RootViewHost*>(_rootView)->forgetOwner();
        _rootView->release();
    }
}

PlatformViewController* RootViewController::makeRootView(double width, double height) {
    // Made once: later calls return the first view whatever size they ask for.
    if (_rootView == nullptr) {
        _rootView = RootViewHost::create({0, 0, width, height}, this);
        _rootView->retain();
    }
    return _rootView;
}

void RootViewController::gameCenterViewControllerDidFinish(LeaderboardViewController* /*controller*/) {
    dismissViewControllerAnimated(true);
}

void RootViewController::productViewControllerDidFinish(StoreProductViewController* /*controller*/) {
    // Falls back to the platform's root when no root view has been made yet.
    if (PlatformViewController* root = _rootView ? _rootView : PlatformViewController::getRoot()) {
        root->dismissViewController(true);
    }
}

void RootViewController::createPromotionOverlay() {
    // Only one overlay at a time: while one is loading, further calls do nothing.
    if (_interstitiel) return;
    const tovik::DeviceProfile& device = tovik::DeviceProfile::current();
    _interstitiel = Interstitiel::create({0, 0, device.widthPoints, device.heightPoints});
    _interstitiel->retain();
    _interstitiel->setDelegate(this);
}

void RootViewController::interstitielDidLoad(Interstitiel* interstitiel) {
    // A loaded overlay goes onto the root view and is no longer tracked here; the custom event
    // then tells the game that a full-screen ad is about to show.
    if (PlatformViewController* root = PlatformViewController::getRoot()) root->getView()->addSubview(interstitiel);
    interstitiel->setDelegate(nullptr);
    // Only the tracked overlay is released; any other overlay that reports loading is still added
    // and detached.
    if (interstitiel == _interstitiel) {
        _interstitiel = nullptr;
        interstitiel->release();
    }
    tovik::Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(AdsWillPresentFullScreenNotification);
}

void RootViewController::setInterstitial(AdNetworkInterstitial* interstitial) {
    // Retaining before releasing keeps the count above zero when the same object is set again.
    if (interstitial) interstitial->retain();
    if (_interstitial) _interstitial->release();
    _interstitial = interstitial;
}

void RootViewController::setFbInterstitial(AudienceNetworkInterstitial* interstitial) {
    if (interstitial) interstitial->retain();
    if (_fbInterstitial) _fbInterstitial->release();
    _fbInterstitial = interstitial;
}

void RootViewController::showOrLoadInterstitial(const std::string& unitId) {
    PlatformViewController* root = _rootView ? _rootView : PlatformViewController::getRoot();
    // The audience-network ad is shown first when valid; a shown ad is detached and dropped so
    // that it can't be shown twice.
    if (_fbInterstitial && _fbInterstitial->isAdValid()) {
        _fbInterstitial->showAdFromRootViewController(root);
        _fbInterstitial->setDelegate(nullptr);
        setFbInterstitial(nullptr);
    } else if (_interstitial && _interstitial->isReady()) {
        _interstitial->presentFromRootViewController(root);
        _interstitial->setDelegate(nullptr);
        setInterstitial(nullptr);
    }
    // A new load starts only when neither ad is held, for example right after one was shown; an ad
    // still held but not ready starts nothing new.
    if (_fbInterstitial == nullptr && _interstitial == nullptr) loadInterstitial(unitId);
}

void RootViewController::loadInterstitial(const std::string& /*unitId*/) {
    // The unit id is ignored in favour of the placement constant, and at most one audience-network
    // ad is held at a time.
    if (_fbInterstitial != nullptr) return;
    setFbInterstitial(AudienceNetworkInterstitial::create(kAudienceInterstitialPlacementId));
    _fbInterstitial->setDelegate(this);
    _fbInterstitial->loadAd();
}

void RootViewController::interstitialAdDidFailWithError(AudienceNetworkInterstitial* /*interstitial*/,
                                                        const AdError& /*error*/) {
    if (_fbInterstitial) _fbInterstitial->setDelegate(nullptr);
    setFbInterstitial(nullptr);
    // On failure the chain falls back to an ad-network interstitial with a fixed unit id, which is
    // also kept in the cache.
    setInterstitial(AdNetworkInterstitial::create());
    _interstitial->setDelegate(this);
    _interstitial->setAdUnitId(kNetworkInterstitialUnitId);
    _interstitial->loadRequest();
    cacheAds(_interstitial);
}

void RootViewController::cacheAds(AdNetworkInterstitial* interstitial) {
    if (interstitial == nullptr) return;
    interstitial->retain();
    _cachedAds.push_back(interstitial);
    // Once one more than kMaxCachedAds is held, the oldest is released, so the list never exceeds
    // kMaxCachedAds.
    if (_cachedAds.size() > kMaxCachedAds) {
        _cachedAds.front()->release();
        _cachedAds.erase(_cachedAds.begin());
    }
}

void RootViewController::interstitialDidFailToReceiveAd(AdNetworkInterstitial* /*interstitial*/,
                                                        const AdError& /*error*/) {
    // Afterwards neither ad is held, so the next showOrLoadInterstitial starts again with the
    // audience network.
    if (_interstitial) _interstitial->setDelegate(nullptr);
    setInterstitial(nullptr);
}

void RootViewController::didPresent(ViewController* controller) {
    PlatformViewController* root = _rootView ? _rootView : PlatformViewController::getRoot();
    if (root == nullptr) return;
    const ViewRect& frame = root->getView()->getFrame();
    PlatformView* view = controller->makeView(frame.width, frame.height);
    if (view == nullptr) return;
    // Retained here and released in didDismiss or in the destructor.
    view->retain();
    root->getView()->addSubview(view);
    _presentedView = view;
}

void RootViewController::didDismiss(ViewController* /*controller*/) {
    // Dismissing with nothing presented does nothing; the field is cleared before the view is
    // removed.
    if (_presentedView == nullptr) return;
    PlatformView* view = _presentedView;
    _presentedView = nullptr;
    view->removeFromSuperview();
    view->release();
}
