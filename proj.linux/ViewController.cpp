/*
 * Keeps the links between a presenter and the controller it presents. Presenting retains the
 * presented controller and sets both pointers; dismissing clears them before releasing it.
 * Subclasses hear of each change through didPresent and didDismiss, and the presented controller
 * hears through viewDidAppear once it is linked.
 */
#include "ViewController.h"

#include "tovik/platform/linux/PlatformLog.h"

ViewController::~ViewController() {
    // A presented controller is retained by its presenter, so only a presenter can get here
    // with something on top of it: let the presented one go.
    if (_presented != nullptr) {
        _presented->_presenting = nullptr;
        _presented->release();
    }
}

bool ViewController::presentViewController(ViewController* controller, bool animated) {
    if (controller == nullptr || controller == this) return false;
    if (_presented != nullptr) {
        tovik::platformLog("Attempt to present %s on %s which is already presenting %s", controller->describe().c_str(),
                           describe().c_str(), _presented->describe().c_str());
        return false;
    }
    // A controller that already has a presenter is refused, so a controller is never presented by
    // two others at once.
    if (controller->_presenting != nullptr) {
        tovik::platformLog("Application tried to present modally an active controller %s",
                           controller->describe().c_str());
        return false;
    }
    // This is the presenter's reference, dropped by the release in dismissViewControllerAnimated
    // or in the destructor.
    controller->retain();
    _presented = controller;
    controller->_presenting = this;
    controller->_animated = animated;
    didPresent(controller);
    controller->viewDidAppear();
    return true;
}

void ViewController::dismissViewControllerAnimated(bool animated) {
    if (_presented == nullptr) {
        // Forwarding example: if A presents B and B presents nothing, then B's call goes to A, and
        // A dismisses B.
        if (_presenting != nullptr) _presenting->dismissViewControllerAnimated(animated);
        return;
    }
    ViewController* dismissed = _presented;
    // The links are cleared before didDismiss runs, and the release comes last, since it may
    // destroy `dismissed`.
    _presented = nullptr;
    dismissed->_presenting = nullptr;
    dismissed->_animated = animated;
    didDismiss(dismissed);
    dismissed->release();
}

void ViewController::setViewSize(float width, float height) {
    _viewWidth = width;
    _viewHeight = height;
}
