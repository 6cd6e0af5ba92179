/*
 * Keeps one owned view and presents at most one child controller by adding the child's view as its
 * view's last subview. A file-level pointer holds the root controller, which stays retained while
 * it is installed.
 */
#include "views/PlatformViewController.h"

namespace {
PlatformViewController* s_root = nullptr;
}

PlatformViewController* PlatformViewController::create(const ViewRect& frame) {
    auto* controller = new PlatformViewController(frame);
    controller->autorelease();
    return controller;
}

PlatformViewController::PlatformViewController(const ViewRect& frame) {
    _view = PlatformView::create(frame);
    _view->retain();
}

PlatformViewController::~PlatformViewController() {
    // Any presented controller is dismissed first, so its view leaves ours and its reference is
    // given back.
    dismissViewController(false);
    _view->release();
}

void PlatformViewController::presentViewController(PlatformViewController* controller, bool animated) {
    if (controller == nullptr || controller == this || _presented != nullptr) return;
    controller->retain();
    _presented = controller;
    _lastTransitionAnimated = animated;
    const ViewRect& frame = _view->getFrame();
    // The presented view is resized to fill this view, at origin 0, 0 in its coordinates.
    controller->getView()->setFrame({0, 0, frame.width, frame.height});
    _view->addSubview(controller->getView());
}

void PlatformViewController::dismissViewController(bool animated) {
    if (_presented == nullptr) return;
    PlatformViewController* presented = _presented;
    _presented = nullptr;
    _lastTransitionAnimated = animated;
    presented->getView()->removeFromSuperview();
    presented->release();
}

PlatformViewController* PlatformViewController::getRoot() { return s_root; }

void PlatformViewController::setRoot(PlatformViewController* controller) {
    if (controller == s_root) return;
    // The new root is retained before the old one is released, and null clears the root.
    if (controller != nullptr) controller->retain();
    if (s_root != nullptr) s_root->release();
    s_root = controller;
}
