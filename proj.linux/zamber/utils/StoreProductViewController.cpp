/*
 * Builds the store sheet and answers product loads from a timer on the main run loop instead of a
 * store: an all-digit identifier loads when the shared load behaviour says loads fill, and any
 * other outcome fails with a StoreError. The two file-scope settings are shared by every sheet.
 * Closing goes only through the delegate.
 */
#include "zamber/utils/StoreProductViewController.h"

#include "tovik/platform/linux/RunLoop.h"

namespace {
// Read when a load's timer fires, so changing it also affects loads already pending.
bool s_loadsFill = true;
// Read when a load is scheduled; setLoadBehaviour stores negative values as 0 (for example, -2
// becomes 0).
double s_loadSeconds = 1;
}

void StoreProductViewController::setLoadBehaviour(bool fills, double seconds) {
    s_loadsFill = fills;
    s_loadSeconds = seconds > 0 ? seconds : 0;
}

StoreProductViewController* StoreProductViewController::create() {
    auto* controller = new StoreProductViewController();
    controller->autorelease();
    return controller;
}

StoreProductViewController::StoreProductViewController() : PlatformViewController(ViewRect{}) {
    // A white sheet naming its product, with a Done button in the top left corner.
    getView()->setBackgroundColor({0.97f, 0.97f, 0.98f, 1});
    getView()->setBlocksTouches(true);
    PlatformView* done = PlatformView::create(kDoneButtonFrame);
    done->setBackgroundColor({0.0f, 0.48f, 1.0f, 1});
    done->setText("Done", 16, {1, 1, 1, 1});
    done->setTapHandler([this] { close(); });
    getView()->addSubview(done);
}

StoreProductViewController::~StoreProductViewController() {
    if (_loadTimer != 0) tovik::RunLoop::getMain()->cancelTimer(_loadTimer);
}

void StoreProductViewController::loadProductWithParameters(
    const std::string& itemIdentifier, std::function<void(bool, const StoreError*)> completion) {
    // A new load cancels the pending one, so the earlier completion is dropped and never called.
    if (_loadTimer != 0) tovik::RunLoop::getMain()->cancelTimer(_loadTimer);
    _itemIdentifier = itemIdentifier;
    _productLoaded = false;
    getView()->setText("Loading...", 18, {0.3f, 0.3f, 0.3f, 1});
    // The closure captures this, which is why the destructor cancels a pending timer.
    _loadTimer = tovik::RunLoop::getMain()->scheduleTimer(s_loadSeconds, [this, completion = std::move(completion)] {
        // Cleared first, so that the destructor or a later load never cancels a timer that has
        // already fired.
        _loadTimer = 0;
        // "123" counts as numeric; "12a" and "" do not.
        const bool numeric = !_itemIdentifier.empty() &&
                             _itemIdentifier.find_first_not_of("0123456789") == std::string::npos;
        StoreError error;
        if (!numeric) {
            error = {2, "StoreErrorDomain", "Invalid store item identifier"};
        } else if (!s_loadsFill) {
            error = {0, "StoreErrorDomain", "Cannot connect to the store"};
        }
        _productLoaded = numeric && s_loadsFill;
        getView()->setText(_productLoaded ? "Store item " + _itemIdentifier : "Cannot connect to the store", 18,
                           {0.1f, 0.1f, 0.1f, 1});
        if (!completion) return;
        // The retain keeps the sheet alive if the completion drops the last reference. The error
        // lives on this frame, so its pointer is valid only during the call.
        retain();
        completion(_productLoaded, _productLoaded ? nullptr : &error);
        release();
    });
}

void StoreProductViewController::close() {
    if (_delegate == nullptr) return;
    // Retained for the same reason: the delegate may dismiss and release the sheet.
    retain();
    _delegate->productViewControllerDidFinish(this);
    release();
}
