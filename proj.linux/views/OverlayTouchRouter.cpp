/*
 * Routes touches between the overlay views and the scene. A touch that begins is hit-tested front
 * to back using presentation positions. One that lands on a view with a tap handler, or on a view
 * that blocks touches, is captured: that view is retained under the touch's identity, and the
 * identity's later phases never reach the scene. An end or cancel drops the capture, and only an
 * end inside a view still under the root taps it.
 */
#include "views/OverlayTouchRouter.h"

#include <algorithm>

#include "views/PlatformView.h"

namespace {

// `x`, `y` in the coordinates of `view`'s superview.
PlatformView* hitTestIn(PlatformView* view, double x, double y) {
    // The model alpha is checked, not the fading one, and a hidden or near-transparent view hides
    // its whole subtree from hit testing.
    if (view->isHidden() || view->getAlpha() <= 0.01f) return nullptr;
    const ViewRect& frame = view->getFrame();
    const ViewPoint center = view->getPresentationCenter();
    const double left = center.x - frame.width / 2;
    const double top = center.y - frame.height / 2;
    const bool inside = x >= left && x < left + frame.width && y >= top && y < top + frame.height;
    // Subviews may reach outside their superview; the front one (the last) answers first.
    const auto& subviews = view->getSubviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        // Subviews get the point relative to this view's top left: a centre of (110, 70) and a
        // size of 100 by 40 give left 60 and top 50, so (80, 60) becomes (20, 10).
        if (PlatformView* hit = hitTestIn(*it, x - left, y - top)) return hit;
    }
    if (inside && (view->hasTapHandler() || view->blocksTouches())) return view;
    return nullptr;
}

// `point` in the root view's superview coordinates: the root's own frame origin is the screen's.
bool contains(PlatformView* view, PlatformView* root, double x, double y) {
    double left = 0;
    double top = 0;
    // Adds up each ancestor's top left, up to and including the root, and stops at the root's
    // superview.
    for (PlatformView* v = view; v != nullptr && v != root->getSuperview(); v = v->getSuperview()) {
        const ViewPoint center = v->getPresentationCenter();
        left += center.x - v->getFrame().width / 2;
        top += center.y - v->getFrame().height / 2;
    }
    const ViewRect& frame = view->getFrame();
    return x >= left && x < left + frame.width && y >= top && y < top + frame.height;
}

}  // namespace

OverlayTouchRouter::~OverlayTouchRouter() {
    // Touches still captured give their views back.
    for (const Captured& captured : _captured) captured.view->release();
}

PlatformView* OverlayTouchRouter::hitTest(PlatformView* root, double x, double y) {
    return root == nullptr ? nullptr : hitTestIn(root, x, y);
}

std::vector<tovik::PlatformTouch> OverlayTouchRouter::route(PlatformView* root, tovik::EventTouch::EventCode phase,
                                                            const std::vector<tovik::PlatformTouch>& touches) {
    std::vector<tovik::PlatformTouch> forScene;
    for (const tovik::PlatformTouch& touch : touches) {
        auto captured = std::find_if(_captured.begin(), _captured.end(),
                                     [&](const Captured& c) { return c.identity == touch.identity; });
        if (phase == tovik::EventTouch::EventCode::BEGAN) {
            // A touch that begins under an identity already captured is neither hit-tested nor
            // passed on.
            PlatformView* hit = captured == _captured.end() ? hitTest(root, touch.x, touch.y) : nullptr;
            if (hit == nullptr) {
                if (captured == _captured.end()) forScene.push_back(touch);
                continue;
            }
            hit->retain();
            _captured.push_back({touch.identity, hit});
            continue;
        }
        if (captured == _captured.end()) {
            forScene.push_back(touch);
            continue;
        }
        // A move keeps the capture and is swallowed.
        if (phase == tovik::EventTouch::EventCode::MOVED) continue;
        PlatformView* view = captured->view;
        _captured.erase(captured);
        // A view taken off the screen meanwhile can't be tapped any more.
        bool onScreen = false;
        for (PlatformView* v = view; v != nullptr && !onScreen; v = v->getSuperview()) onScreen = v == root;
        // Any phase other than an end drops the capture without a tap.
        if (phase == tovik::EventTouch::EventCode::ENDED && onScreen && contains(view, root, touch.x, touch.y)) {
            view->handleTap();
        }
        view->release();
    }
    return forScene;
}
