/*
 * Implements the neutral half of the view: its geometry and the routing of touches.
 * updateDesignResolutionSize turns the frame size, design size and policy into scale factors and a
 * viewport centred in the frame. Every conversion in this file uses those scales and the
 * viewport's origin: viewport and scissor calls go from design points to frame pixels, while touch
 * positions and getScissorRect go back. Touches live in process-wide slot tables keyed by the
 * platform's identity. Begin takes a slot and creates the Touch, move updates it, and end or
 * cancel frees the slot, dispatches, then releases the Touch.
 */
#include "tovik/platform/GLViewProtocol.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tovik/base/EventDispatcher.h"
#include "tovik/base/Touch.h"
#include "tovik/platform/PlatformContext.h"

namespace tovik {

namespace {

// Touch slots, shared by every view: bit n of the mask is set while slot n holds a touch.
uint32_t s_usedTouchSlots = 0;
// Maps a platform identity to its slot; an identity is entered at begin and erased at end or
// cancel. This lets begin skip a finger already down, and lets move, end and cancel skip
// identities they never saw.
std::map<intptr_t, int> s_touchIdSlotMap;
// The Touch held in each slot, null while the slot is free; the slot number is what setTouchInfo
// is given as the touch's id.
Touch* s_touchSlots[EventTouch::MAX_TOUCHES] = {};

// Gives the lowest free slot and marks it taken before returning: with slots 0 and 2 held (mask
// 101), the next finger gets 1; -1 when every slot below MAX_TOUCHES is held.
int takeFreeSlot() {
    for (int slot = 0; slot < EventTouch::MAX_TOUCHES; ++slot) {
        if ((s_usedTouchSlots & (1u << slot)) == 0) {
            s_usedTouchSlots |= 1u << slot;
            return slot;
        }
    }
    return -1;
}

// One stack event carries the whole batch; when the platform context has no event dispatcher, the
// touches go nowhere.
void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    if (EventDispatcher* dispatcher = PlatformContext::get()->getEventDispatcher()) {
        dispatcher->dispatchEvent(&event);
    }
}

}  // namespace

// Design size follows the frame so that a view with no design resolution maps points to pixels one
// to one; scales and viewport keep their old values until updateDesignResolutionSize runs.
void GLViewProtocol::setFrameSize(float width, float height) {
    _screenSize = Size(width, height);
    _designResolutionSize = Size(width, height);
}

// Under Cover the frame shows only part of the design area: frame 1920 x 1080, design 960 x 640,
// scale 2 give a visible 960 x 540. Every other policy shows the whole design area.
Size GLViewProtocol::getVisibleSize() const {
    if (_resolutionPolicy == ResolutionPolicy::Cover) {
        return Size(_screenSize.width / _scaleX, _screenSize.height / _scaleY);
    }
    return _designResolutionSize;
}

// Cover's visible part is centred in the design area: with the numbers above, ((960 - 960) / 2,
// (640 - 540) / 2) = (0, 50).
Vec2 GLViewProtocol::getVisibleOrigin() const {
    if (_resolutionPolicy == ResolutionPolicy::Cover) {
        return Vec2((_designResolutionSize.width - _screenSize.width / _scaleX) / 2,
                    (_designResolutionSize.height - _screenSize.height / _scaleY) / 2);
    }
    return Vec2::ZERO;
}

Rect GLViewProtocol::getVisibleRect() const {
    const Vec2 origin = getVisibleOrigin();
    const Size size = getVisibleSize();
    return Rect(origin.x, origin.y, size.width, size.height);
}

// A zero side would make a scale divide by zero, so the previous size and policy stay.
void GLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    if (width == 0.0f || height == 0.0f) {
        return;
    }
    _designResolutionSize = Size(width, height);
    _resolutionPolicy = policy;
    updateDesignResolutionSize();
}

void GLViewProtocol::updateDesignResolutionSize() {
    // Nothing is derived until both sizes are positive, so a design size set before the frame size
    // is known stays stored but unapplied.
    if (_screenSize.width <= 0 || _screenSize.height <= 0 || _designResolutionSize.width <= 0 ||
        _designResolutionSize.height <= 0) {
        return;
    }
    // Traced with frame 1920 x 1080 and design 960 x 640: the raw scales are 2 and 1.6875.
    _scaleX = _screenSize.width / _designResolutionSize.width;
    _scaleY = _screenSize.height / _designResolutionSize.height;
    switch (_resolutionPolicy) {
        case ResolutionPolicy::Cover:
            // Cover takes 2 both ways: viewport 1920 x 1280 at y = -100, its top and bottom beyond
            // the frame.
            _scaleX = _scaleY = std::max(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::Fit:
            // Fit takes 1.6875 both ways: viewport 1620 x 1080 at x = 150, leaving bars left and
            // right.
            _scaleX = _scaleY = std::min(_scaleX, _scaleY);
            break;
        case ResolutionPolicy::KeepHeight:
            _scaleX = _scaleY;
            // The width becomes ceil(1920 / 1.6875) = 1138 points, a whole number that may exceed
            // the frame by a fraction of a pixel.
            _designResolutionSize.width = std::ceil(_screenSize.width / _scaleX);
            break;
        case ResolutionPolicy::KeepWidth:
            _scaleY = _scaleX;
            // Same as KeepHeight with the axes swapped: the width's scale is kept and the design
            // height is recomputed, rounded up.
            _designResolutionSize.height = std::ceil(_screenSize.height / _scaleY);
            break;
        // Stretch and Unset keep the two scales apart, so the viewport fills the frame exactly.
        default:
            break;
    }
    const float viewPortWidth = _designResolutionSize.width * _scaleX;
    const float viewPortHeight = _designResolutionSize.height * _scaleY;
    // Centred: any difference from the frame is split equally between the two sides.
    _viewPortRect.setRect((_screenSize.width - viewPortWidth) / 2, (_screenSize.height - viewPortHeight) / 2,
                          viewPortWidth, viewPortHeight);

    PlatformContext* context = PlatformContext::get();
    // The window size handed on is the design size as possibly changed above, such as KeepHeight's
    // recomputed width.
    context->setWinSizeFromView(getDesignResolutionSize());
}

void GLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    // Design points become frame pixels: scaled, then shifted by the viewport's origin. With Fit
    // above, x = 10 gives 10 x 1.6875 + 150 = 166.875, truncated to 166.
    glViewport(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
               static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
               static_cast<GLsizei>(h * _scaleY));
}

void GLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    glScissor(static_cast<GLint>(x * _scaleX + _viewPortRect.origin.x),
              static_cast<GLint>(y * _scaleY + _viewPortRect.origin.y), static_cast<GLsizei>(w * _scaleX),
              static_cast<GLsizei>(h * _scaleY));
}

// Asks GL for its current state rather than keeping a flag of its own.
bool GLViewProtocol::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE; }

// The inverse of setScissorInPoints, read back from GL's current scissor box, so it reports
// whatever last set that box.
Rect GLViewProtocol::getScissorRect() const {
    GLfloat box[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, box);
    return Rect((box[0] - _viewPortRect.origin.x) / _scaleX, (box[1] - _viewPortRect.origin.y) / _scaleY,
                box[2] / _scaleX, box[3] / _scaleY);
}

}  // namespace tovik

namespace tovik {

// A new identity gets a slot and a fresh Touch that stays in s_touchSlots until its end or cancel;
// the position is converted with the same scale and origin as the viewport.
void GLViewProtocol::handleTouchesBegin(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        if (s_touchIdSlotMap.count(ids[i]) != 0) {
            continue;  // already down
        }
        const int slot = takeFreeSlot();
        if (slot < 0) {
            continue;  // all five slots in use: this finger is ignored for its whole life
        }
        Touch* touch = new Touch();
        s_touchSlots[slot] = touch;
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        s_touchIdSlotMap[ids[i]] = slot;
        touches.push_back(touch);
    }
    if (!touches.empty()) {
        dispatchTouches(EventTouch::EventCode::BEGAN, touches);
    }
}

// Only identities that already have a slot are updated and sent; each keeps its slot number as its
// id.
void GLViewProtocol::handleTouchesMove(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const auto found = s_touchIdSlotMap.find(ids[i]);
        if (found == s_touchIdSlotMap.end()) {
            continue;
        }
        Touch* touch = s_touchSlots[found->second];
        if (touch == nullptr) {
            return;
        }
        touch->setTouchInfo(found->second, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
    }
    if (!touches.empty()) {
        dispatchTouches(EventTouch::EventCode::MOVED, touches);
    }
}

void GLViewProtocol::handleTouchesEnd(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::ENDED, num, ids, xs, ys);
}

void GLViewProtocol::handleTouchesCancel(int num, const intptr_t ids[], const float xs[], const float ys[]) {
    handleTouchesOfEndOrCancel(EventTouch::EventCode::CANCELLED, num, ids, xs, ys);
}

// End and cancel share this path and differ only in the event code they dispatch.
void GLViewProtocol::handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, const intptr_t ids[],
                                                const float xs[], const float ys[]) {
    std::vector<Touch*> touches;
    for (int i = 0; i < num; ++i) {
        const auto found = s_touchIdSlotMap.find(ids[i]);
        if (found == s_touchIdSlotMap.end()) {
            continue;
        }
        const int slot = found->second;
        Touch* touch = s_touchSlots[slot];
        if (touch == nullptr) {
            // Touches taken so far keep their slots freed below; release them, not leak them.
            for (Touch* taken : touches) taken->release();
            return;
        }
        touch->setTouchInfo(slot, (xs[i] - _viewPortRect.origin.x) / _scaleX,
                            (ys[i] - _viewPortRect.origin.y) / _scaleY);
        touches.push_back(touch);
        // The slot is free before the dispatch: a finger put down from a listener may take it.
        s_touchSlots[slot] = nullptr;
        s_usedTouchSlots &= ~(1u << slot);
        s_touchIdSlotMap.erase(found);
    }
    if (touches.empty()) {
        return;
    }
    dispatchTouches(eventCode, touches);
    for (Touch* touch : touches) {
        touch->release();  // frees it unless a listener kept it
    }
}

}  // namespace tovik
