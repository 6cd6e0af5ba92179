#include "views/PlatformView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "tovik/platform/Image.h"
#include "tovik/platform/linux/RunLoop.h"

PlatformView* PlatformView::create(const ViewRect& frame) {
    auto* view = new PlatformView(frame);
    view->autorelease();
    return view;
}

PlatformView::PlatformView(const ViewRect& frame) : _frame(frame) {}

PlatformView::~PlatformView() {
    // A running animation or fade keeps its view alive, so none is left here; subviews go with us.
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
    _textWrapped = false;
    ++_lookRevision;
}

void PlatformView::setWrappedText(const std::string& text, float points, const ViewColor& color) {
    setText(text, points, color);
    _textWrapped = true;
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

double PlatformView::Animation::progress() const {
    if (!running || duration <= 0) return 1;
    return std::clamp((tovik::RunLoop::now() - startTime) / duration, 0.0, 1.0);
}

ViewPoint PlatformView::getPresentationCenter() const {
    const ViewPoint model = getCenter();
    const double progress = _animation.progress();
    if (progress >= 1) return model;
    const double remaining = 1 - easeInOut(progress);
    return {model.x + _animation.distance.x * remaining, model.y + _animation.distance.y * remaining};
}

float PlatformView::getPresentationAlpha() const {
    const double progress = _fade.progress();
    if (progress >= 1) return _alpha;
    return static_cast<float>(_fade.from + (_alpha - _fade.from) * progress);
}

void PlatformView::animateCenter(const ViewPoint& to, double duration, std::function<void(bool)> completion) {
    const ViewPoint from = getPresentationCenter();
    // The animation holds the view until it ends, so that a completion never runs on a view its
    // owners have already let go; taken first, so that ending the animation in flight can't drop
    // the last reference.
    retain();
    endAnimation(_animation, false);
    _frame.x = to.x - _frame.width / 2;
    _frame.y = to.y - _frame.height / 2;
    _animation.distance = {from.x - to.x, from.y - to.y};
    startAnimation(_animation, duration, std::move(completion));
    release();
}

void PlatformView::animateAlpha(float to, double duration, std::function<void(bool)> completion) {
    const float from = getPresentationAlpha();
    retain();  // as for a move
    endAnimation(_fade, false);
    _alpha = to;
    _fade.from = from;
    startAnimation(_fade, duration, std::move(completion));
    release();
}

void PlatformView::startAnimation(Animation& animation, double duration, std::function<void(bool)> completion) {
    animation.running = true;
    animation.startTime = tovik::RunLoop::now();
    animation.duration = duration;
    animation.completion = std::move(completion);
    // The animation's timer holds the view: given back when the animation ends, or when the
    // timer is dropped unfired (a run that ends mid-animation), so that no view outlives its run.
    retain();
    std::shared_ptr<PlatformView> held(this, [](PlatformView* view) { view->release(); });
    animation.timerId = tovik::RunLoop::getMain()->scheduleTimer(
        duration, [held = std::move(held), &animation] { held->endAnimation(animation, true); });
}

void PlatformView::endAnimation(Animation& animation, bool finished) {
    if (!animation.running) return;
    // Cancelling the timer below lets its hold go; the view lives on until the completion has run.
    retain();
    std::function<void(bool)> completion = std::move(animation.completion);
    const uint64_t timerId = animation.timerId;
    animation.running = false;
    animation.completion = nullptr;
    animation.timerId = 0;
    tovik::RunLoop::getMain()->cancelTimer(timerId);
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
