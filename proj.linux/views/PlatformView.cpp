#include "views/PlatformView.h"

#include <algorithm>
#include <cmath>

#include "tovik/platform/Image.h"
#include "tovik/platform/linux/RunLoop.h"

PlatformView* PlatformView::create(const ViewRect& frame) {
    auto* view = new PlatformView(frame);
    view->autorelease();
    return view;
}

PlatformView::PlatformView(const ViewRect& frame) : _frame(frame) {}

PlatformView::~PlatformView() {
    // A running animation keeps its view alive, so none is left here; subviews go with us.
    for (PlatformView* subview : _subviews) {
        subview->_superview = nullptr;
        subview->release();
    }
    if (_image) _image->release();
}

void PlatformView::setBackgroundColor(const ViewColor& color) {
    _backgroundColor = color;
    ++_lookRevision;
}

void PlatformView::setImage(tovik::Image* image) {
    if (image) image->retain();
    if (_image) _image->release();
    _image = image;
    ++_lookRevision;
}

void PlatformView::setText(const std::string& text, float points, const ViewColor& color) {
    _text = text;
    _textPoints = points;
    _textColor = color;
    ++_lookRevision;
}

void PlatformView::handleTap() {
    if (!_tapHandler) return;
    retain();
    // A copy: the handler may replace itself.
    std::function<void()> handler = _tapHandler;
    handler();
    release();
}

void PlatformView::setFrame(const ViewRect& frame) { _frame = frame; }

ViewPoint PlatformView::getCenter() const { return {_frame.x + _frame.width / 2, _frame.y + _frame.height / 2}; }

void PlatformView::setCenter(const ViewPoint& center) {
    _frame.x = center.x - _frame.width / 2;
    _frame.y = center.y - _frame.height / 2;
}

ViewPoint PlatformView::getPresentationCenter() const {
    const ViewPoint model = getCenter();
    if (!_animation.running || _animation.duration <= 0) return model;
    const double progress = (tovik::RunLoop::now() - _animation.startTime) / _animation.duration;
    if (progress >= 1) return model;
    const double remaining = 1 - easeInOut(std::max(progress, 0.0));
    return {model.x + _animation.distance.x * remaining, model.y + _animation.distance.y * remaining};
}

void PlatformView::animateCenter(const ViewPoint& to, double duration, std::function<void(bool)> completion) {
    const ViewPoint from = getPresentationCenter();
    // The animation holds the view until it ends, so that a completion never runs on a view its
    // owners have already let go; taken first, so that ending the animation in flight can't drop
    // the last reference.
    retain();
    endAnimation(false);
    _frame.x = to.x - _frame.width / 2;
    _frame.y = to.y - _frame.height / 2;

    _animation.running = true;
    _animation.distance = {from.x - to.x, from.y - to.y};
    _animation.startTime = tovik::RunLoop::now();
    _animation.duration = duration;
    _animation.completion = std::move(completion);
    _animation.timerId = tovik::RunLoop::getMain()->scheduleTimer(duration, [this] { endAnimation(true); });
}

void PlatformView::endAnimation(bool finished) {
    if (!_animation.running) return;
    tovik::RunLoop::getMain()->cancelTimer(_animation.timerId);
    std::function<void(bool)> completion = std::move(_animation.completion);
    _animation = CenterAnimation{};
    if (completion) completion(finished);
    release();
}

void PlatformView::insertSubview(PlatformView* view, size_t index) {
    if (view == nullptr || view == this) return;
    view->retain();
    view->removeFromSuperview();
    index = std::min(index, _subviews.size());
    _subviews.insert(_subviews.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->_superview = this;
}

void PlatformView::addSubview(PlatformView* view) { insertSubview(view, _subviews.size()); }

void PlatformView::removeFromSuperview() {
    PlatformView* superview = _superview;
    if (superview == nullptr) return;
    auto found = std::find(superview->_subviews.begin(), superview->_subviews.end(), this);
    if (found != superview->_subviews.end()) superview->_subviews.erase(found);
    _superview = nullptr;
    release();
}

double PlatformView::easeInOut(double progress) {
    // The cubic Bezier from (0, 0) to (1, 1) with control points (0.42, 0) and (0.58, 1): solve
    // x(t) = progress for t by bisection (x grows with t), then return y(t).
    if (progress <= 0) return 0;
    if (progress >= 1) return 1;
    auto bezier = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    double low = 0;
    double high = 1;
    double t = progress;
    for (int i = 0; i < 40; ++i) {
        t = (low + high) / 2;
        if (bezier(t, 0.42, 0.58) < progress) low = t; else high = t;
    }
    return bezier(t, 0.0, 1.0);
}
