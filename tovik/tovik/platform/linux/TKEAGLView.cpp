/*
 * The view the engine draws into. It sits on a GLHost's context, sizes a TKES2Renderer's buffers
 * to bounds times content scale, and in swapBuffers draws its text-field subviews and overlay
 * before presenting through the host. No real keyboard is drawn. Instead,
 * postKeyboardNotifications makes will/did pairs that onUIKeyboardNotification converts to design
 * points and sends to the IMEDispatcher. Keyboard text from the host arrives in handleTextInput
 * and goes to `_textInputResponder` if a subview holds the keyboard, or to the view itself while
 * `_viewIsFirstResponder`. `_isKeyboardShown` and `_textInputActive` keep show/hide and host
 * start/stop from repeating.
 */
#include "tovik/platform/linux/TKEAGLView.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tovik/base/RetainGuard.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/IMEDispatcher.h"
#include "tovik/platform/PlatformAssert.h"
#include "tovik/platform/PlatformContext.h"
#include "tovik/platform/linux/GLHost.h"
#include "tovik/platform/linux/TKES2Renderer.h"
#include "tovik/platform/linux/TKTextInputResponder.h"

namespace tovik {

namespace {
constexpr const char* kSource = "tovik/tovik/platform/linux/TKEAGLView";
constexpr GLenum kRGB565 = 0x8D62;
constexpr GLenum kRGBA8 = 0x8058;
}  // namespace

TKEAGLView* TKEAGLView::viewWithFrame(GLHost* host, float widthPoints, float heightPoints, float contentScale,
                                      const std::string& pixelFormat, GLenum depthFormat, bool preserveBackbuffer,
                                      bool multiSampling, unsigned numberOfSamples) {
    // The host is told the size before setupSurface, which makes its context current.
    auto* view = new TKEAGLView();
    view->_host = host;
    if (host != nullptr) {
        host->setViewSize(widthPoints, heightPoints);
    }
    view->_widthPoints = widthPoints;
    view->_heightPoints = heightPoints;
    // A zero or negative scale becomes 1; otherwise getWidth and getHeight would be 0 or negative.
    view->_contentScale = contentScale > 0 ? contentScale : 1;
    view->_pixelFormat = pixelFormat;
    view->_depthFormat = depthFormat;
    view->_preserveBackbuffer = preserveBackbuffer;
    view->_multiSampling = multiSampling;
    view->_requestedSamples = numberOfSamples;
    // On a null return the view is deleted, and nothing has been autoreleased yet.
    if (!view->setupSurface()) {
        delete view;
        return nullptr;
    }
    view->_originalRect = Rect(0, 0, widthPoints, heightPoints);
    view->_frame = view->_originalRect;
    // The view is autoreleased, so a caller that keeps it must retain it.
    view->autorelease();
    return view;
}

TKEAGLView::~TKEAGLView() {
    if (_textInputActive) {
        // The host's text handler captures this view, so it is removed before the view is gone.
        stopHostTextInput();
    }
    for (ptrdiff_t i = 0; i < _subviews.size(); ++i) {
        // Clearing each subview's back pointer keeps a subview that outlives the view from
        // reaching it.
        _subviews.at(i)->setSuperview(nullptr);
    }
    _textInputResponder = nullptr;
    // The buffers belong to the host's context: make it current so they are the ones deleted.
    if (_host != nullptr) _host->makeCurrent();
    delete _renderer;
}

void TKEAGLView::adoptHost(std::unique_ptr<GLHost> host) {
    // The argument is taken by value. A host other than the one the view was made with is deleted
    // when this returns.
    if (host != nullptr && host.get() == _host) {
        _ownedHost = std::move(host);
    }
}

GLenum TKEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    // This is an exact comparison, so any other string, including a misspelled one, selects RGBA8.
    return pixelFormat == "EAGLColorFormat565" ? kRGB565 : kRGBA8;
}

bool TKEAGLView::setupSurface() {
    // The renderer is only made when the host's context can be made current, so a null host ends
    // at the assert below.
    if (_host != nullptr && _host->makeCurrent()) {
        _renderer = TKES2Renderer::create(_depthFormat, convertPixelFormat(_pixelFormat), _multiSampling,
                                          _requestedSamples);
    }
    TK_PLATFORM_ASSERT(_renderer != nullptr, "OpenGL ES 2.O is required.", kSource);
    // The view's size is known when it is made, so the buffers are sized now: the framebuffer is
    // complete before the first layout pass, and whatever draws first has somewhere to draw.
    _renderer->resize(getWidth(), getHeight());
    // The surface size is whatever GL reports for the renderbuffer. The conversions and readPixels
    // use this value, not getWidth.
    _surfaceWidth = _renderer->getBackingWidth();
    _surfaceHeight = _renderer->getBackingHeight();
    // This is set unconditionally. prepareToPresent still discards only if a discard entry point
    // was found, so in practice this flag only combines with `_preserveBackbuffer`.
    _discardFramebufferSupported = true;
    printPendingGLError("TKEAGLView::setupSurface", __LINE__);
    return true;
}

void TKEAGLView::layoutSubviews() {
    // Resizing reallocates the buffers in the current context, which must be the host's.
    makeCurrent();
    _renderer->resize(getWidth(), getHeight());
    _surfaceWidth = _renderer->getBackingWidth();
    _surfaceHeight = _renderer->getBackingHeight();
    PlatformContext::get()->drawScene();
}

void TKEAGLView::swapBuffers() {
    // The order matters: subviews, then overlay, are drawn over the engine's frame before it is
    // resolved and presented.
    drawSubviews();
    if (_drawOverlay) _drawOverlay();
    _renderer->prepareToPresent(_discardFramebufferSupported && !_preserveBackbuffer);
    if (_host != nullptr) {
        _host->present(_renderer->getDefaultFramebuffer(), _surfaceWidth, _surfaceHeight);
    }
    // prepareToPresent leaves the resolve bindings in place, so the framebuffer the engine draws
    // into is bound again. When multisampling, that is the MSAA framebuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, _multiSampling ? _renderer->getMsaaFramebuffer()
                                                     : _renderer->getDefaultFramebuffer());
}

bool TKEAGLView::makeCurrent() { return _host != nullptr && _host->makeCurrent(); }

void TKEAGLView::handleTouches(EventTouch::EventCode code, const std::vector<PlatformTouch>& touches) {
    // A touch that begins while the keyboard is shown first makes the focused text field resign.
    // This happens even when nothing below is forwarded.
    if (code == EventTouch::EventCode::BEGAN && _isKeyboardShown && !touches.empty()) {
        handleTouchesAfterKeyboardShow();
    }
    constexpr int kMaxTouches = 10;
    intptr_t ids[kMaxTouches];
    float xs[kMaxTouches];
    float ys[kMaxTouches];
    int count = 0;
    for (const PlatformTouch& touch : touches) {
        // Touches past the tenth are dropped.
        if (count == kMaxTouches) break;
        ids[count] = touch.identity;
        // For example, a touch at (100, 50) points with scale 2 is sent as (200, 100).
        xs[count] = touch.x * _contentScale;
        ys[count] = touch.y * _contentScale;
        ++count;
    }
    GLView* glView = PlatformContext::get()->getOpenGLView();
    // An empty touch list or a missing GL view forwards nothing.
    if (glView == nullptr || count == 0) {
        return;
    }
    switch (code) {
        case EventTouch::EventCode::BEGAN: glView->handleTouchesBegin(count, ids, xs, ys); break;
        case EventTouch::EventCode::MOVED: glView->handleTouchesMove(count, ids, xs, ys); break;
        case EventTouch::EventCode::ENDED: glView->handleTouchesEnd(count, ids, xs, ys); break;
        case EventTouch::EventCode::CANCELLED: glView->handleTouchesCancel(count, ids, xs, ys); break;
    }
}

// For example, 320.7 points at scale 1.5 gives 320 × 1.5 = 480.
int TKEAGLView::getWidth() const { return static_cast<int>(static_cast<int>(_widthPoints) * _contentScale); }

int TKEAGLView::getHeight() const { return static_cast<int>(static_cast<int>(_heightPoints) * _contentScale); }

GLuint TKEAGLView::getDefaultFramebuffer() const { return _renderer ? _renderer->getDefaultFramebuffer() : 0; }

bool TKEAGLView::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    // A renderer whose last resize gave a zero size reports false, leaving width and height
    // untouched.
    if (_renderer == nullptr || _surfaceWidth <= 0 || _surfaceHeight <= 0) {
        return false;
    }
    width = _surfaceWidth;
    height = _surfaceHeight;
    GLint previous = 0;
    // The framebuffer binding and the pack alignment are saved and restored, so the caller's GL
    // state is unchanged.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    // This reads the default framebuffer, which holds the resolved frame even when drawing goes to
    // the MSAA buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, _renderer->getDefaultFramebuffer());
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // An alignment of 1 keeps the rows tightly packed at width × 4 bytes, which the row copy below
    // assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // GL rows start at the bottom; images start at the top.
    rgba.resize(bottomUp.size());
    // Output row 0 comes from GL row height−1, and so on.
    for (int row = 0; row < height; ++row) {
        std::memcpy(&rgba[static_cast<size_t>(row) * rowBytes],
                    &bottomUp[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);
    }
    return true;
}

// ---- View and surface ----

Vec2 TKEAGLView::convertPointFromViewToSurface(const Vec2& point) const {
    // Scaling by surface size over bounds follows the real backing size. For example, with 320
    // points and a 640-pixel surface, x = 10 becomes 20.
    return Vec2(point.x / _widthPoints * static_cast<float>(_surfaceWidth),
                point.y / _heightPoints * static_cast<float>(_surfaceHeight));
}

Rect TKEAGLView::convertRectFromViewToSurface(const Rect& rect) const {
    const float sx = static_cast<float>(_surfaceWidth) / _widthPoints;
    const float sy = static_cast<float>(_surfaceHeight) / _heightPoints;
    return Rect(rect.origin.x * sx, rect.origin.y * sy, rect.size.width * sx, rect.size.height * sy);
}

// ---- Keyboard and text input ----

bool TKEAGLView::canBecomeFirstResponder() {
    // Asking also drops any composition in progress.
    _hasMarkedText = false;
    _markedText.clear();
    return !_isUseUITextField;
}

bool TKEAGLView::becomeFirstResponder() {
    // This is cleared first so that canBecomeFirstResponder succeeds. As a result, this method
    // always returns true.
    _isUseUITextField = false;
    if (!canBecomeFirstResponder()) {
        return false;
    }
    if (_textInputResponder != nullptr) {
        // The pointer is cleared before the subview resigns. A textInputDidEnd from that subview
        // then no longer matches and returns early, so text input is not stopped and the keyboard
        // is not hidden. The guard keeps the subview alive through the call.
        RetainGuard keep(_textInputResponder);
        TKTextInputResponder* holder = _textInputResponder;
        _textInputResponder = nullptr;
        holder->resignFirstResponder();
    }
    _viewIsFirstResponder = true;
    // When the view itself takes the keyboard, the text input area is the whole view.
    startHostTextInput(Rect(0, 0, _widthPoints, _heightPoints));
    if (!_isKeyboardShown) {
        // Show notifications are only posted if the keyboard isn't already shown, so a second show
        // sequence never runs.
        postKeyboardNotifications(true);
    }
    return true;
}

bool TKEAGLView::resignFirstResponder() {
    // This is set even when the view was not first responder, which lets later text fields take
    // input.
    _isUseUITextField = true;
    if (!_viewIsFirstResponder) {
        return true;
    }
    _viewIsFirstResponder = false;
    stopHostTextInput();
    if (_isKeyboardShown) {
        postKeyboardNotifications(false);
    }
    return true;
}

void TKEAGLView::insertText(const std::string& text) {
    _hasMarkedText = false;
    _markedText.clear();
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

void TKEAGLView::deleteBackward() {
    _hasMarkedText = false;
    _markedText.clear();
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void TKEAGLView::setMarkedText(const std::string& text) {
    _markedText = text;
    _hasMarkedText = !text.empty();
}

void TKEAGLView::unmarkText() {
    if (!_hasMarkedText) {
        return;
    }
    // After the move the string's contents are unspecified, so it is cleared explicitly.
    const std::string text = std::move(_markedText);
    _markedText.clear();
    _hasMarkedText = false;
    IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size());
}

// The platform's frames are turned into design points with y up, then dispatched. DidShow also
// sets the caret just above the keyboard, and DidHide clears it.
void TKEAGLView::onUIKeyboardNotification(const KeyboardInfo& info) {
    Rect begin = info.begin;
    Rect end = info.end;
    const float width = _frame.size.width;
    const float height = _frame.size.height;
    const bool landscape = _orientation == InterfaceOrientation::LandscapeRight ||
                           _orientation == InterfaceOrientation::LandscapeLeft;

    // Into the view's orientation, y upward.
    auto orient = [&](Rect& r) {
        switch (_orientation) {
            case InterfaceOrientation::Portrait:
                // For example, in portrait with height 480, a keyboard at y 264 and 216 high moves
                // to y 0, at the bottom.
                r.origin.y = height - r.origin.y - r.size.height;
                break;
            case InterfaceOrientation::PortraitUpsideDown:
                r.origin.x = width - r.origin.x - r.size.width;
                break;
            case InterfaceOrientation::LandscapeRight:
                std::swap(r.origin.x, r.origin.y);
                std::swap(r.size.width, r.size.height);
                break;
            case InterfaceOrientation::LandscapeLeft: {
                const float x = r.origin.x;
                r.origin.x = r.origin.y;
                r.origin.y = width - x - r.size.width;
                std::swap(r.size.width, r.size.height);
                break;
            }
            default:
                break;
        }
    };
    orient(begin);
    orient(end);

    // In pixels, then in design points.
    if (_contentScale == 2.0f) {
        for (Rect* r : {&begin, &end}) {
            r->origin.x *= 2;
            r->origin.y *= 2;
            r->size.width *= 2;
            r->size.height *= 2;
        }
    }
    GLView* glView = PlatformContext::get()->getOpenGLView();
    if (glView != nullptr) {
        const float offsetY = glView->getViewPortRect().origin.y;
        // A negative viewport origin (the viewport extends below the window) lowers `begin` and
        // lengthens both rectangles by that amount.
        if (offsetY < 0) {
            begin.origin.y += offsetY;
            begin.size.height -= offsetY;
            end.size.height -= offsetY;
        }
        // A GL view scale of 0 is treated as 1 to avoid dividing by zero.
        const float scaleX = glView->getScaleX() != 0 ? 1.0f / glView->getScaleX() : 1.0f;
        const float scaleY = glView->getScaleY() != 0 ? 1.0f / glView->getScaleY() : 1.0f;
        for (Rect* r : {&begin, &end}) {
            r->origin.x *= scaleX;
            r->size.width *= scaleX;
            r->origin.y *= scaleY;
            r->size.height *= scaleY;
        }
    }

    IMEKeyboardNotificationInfo notice;
    notice.begin = begin;
    notice.end = end;
    notice.duration = info.duration;
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
    switch (info.type) {
        case KeyboardNotification::WillShow:
            // The raw platform frames are stored, not the converted ones, so
            // doAnimationWhenAnotherEditBeClicked can replay them.
            _keyboardShowNotification = info;
            _hasKeyboardShowNotification = true;
            dispatcher->dispatchKeyboardWillShow(notice);
            break;
        case KeyboardNotification::DidShow: {
            dispatcher->dispatchKeyboardDidShow(notice);
            const float frameHeight = landscape ? width : height;
            _caretRect = end;
            // For example, in portrait at scale 1 with height 480 and a keyboard from 0 to 216,
            // the caret sits at 480 − (0 + 216 + 12) = 252.
            _caretRect.origin.y = frameHeight - (end.origin.y + end.size.height + kSmallSystemFontSize);
            _caretRect.size.height = 0;
            _isKeyboardShown = true;
            break;
        }
        case KeyboardNotification::WillHide:
            dispatcher->dispatchKeyboardWillHide(notice);
            break;
        case KeyboardNotification::DidHide:
            _caretRect = Rect::ZERO;
            dispatcher->dispatchKeyboardDidHide(notice);
            _isKeyboardShown = false;
            break;
    }
}

void TKEAGLView::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    GLView* glView = PlatformContext::get()->getOpenGLView();
    // A negative distance becomes 0. For example, distance 100 with GL scale Y 2 gives 200, which
    // is halved to 100 at content scale 2.
    float offset = std::max(distance, 0.0f) * (glView != nullptr ? glView->getScaleY() : 1.0f);
    if (_contentScale == 2.0f) {
        offset /= 2;
    }
    // The move starts from the original frame, so repeated calls replace the offset instead of
    // adding to it.
    Rect frame = _originalRect;
    switch (_orientation) {
        case InterfaceOrientation::Portrait:
            frame.origin.y -= offset;
            break;
        case InterfaceOrientation::PortraitUpsideDown:
            frame.origin.y += offset;
            break;
        case InterfaceOrientation::LandscapeRight:
            frame.origin.x += offset;
            break;
        case InterfaceOrientation::LandscapeLeft:
            frame.origin.x -= offset;
            break;
        default:
            // An unknown orientation leaves the frame and duration unchanged.
            return;
    }
    _frame = frame;
    // Only the target frame and duration are recorded; no animation runs here.
    _frameAnimationDuration = duration;
}

void TKEAGLView::doAnimationWhenAnotherEditBeClicked() {
    if (_hasKeyboardShowNotification) {
        // The member is copied first because a WillShow replay assigns `_keyboardShowNotification`
        // from its argument.
        const KeyboardInfo info = _keyboardShowNotification;
        onUIKeyboardNotification(info);
    }
}

void TKEAGLView::handleTouchesAfterKeyboardShow() {
    // Only the first subview found holding the keyboard resigns.
    for (ptrdiff_t i = 0; i < _subviews.size(); ++i) {
        TKTextInputResponder* subview = _subviews.at(i);
        if (subview->isFirstResponder()) {
            RetainGuard keep(subview);
            subview->resignFirstResponder();
            return;
        }
    }
}

void TKEAGLView::addSubview(TKTextInputResponder* view) {
    // A null or already added subview is ignored, so each subview appears once.
    if (view == nullptr || _subviews.contains(view)) {
        return;
    }
    _subviews.pushBack(view);
    view->setSuperview(this);
}

void TKEAGLView::removeSubview(TKTextInputResponder* view) {
    if (view == nullptr || !_subviews.contains(view)) {
        return;
    }
    // The order is: keep the subview alive, take focus and keyboard away, and only then erase it
    // and clear its back pointer.
    RetainGuard keep(view);
    if (view->isFirstResponder()) {
        view->resignFirstResponder();
    }
    if (_textInputResponder == view) {
        textInputDidEnd(view);
    }
    _subviews.erase(_subviews.getIndex(view));
    view->setSuperview(nullptr);
}

void TKEAGLView::textInputDidBegin(TKTextInputResponder* responder) {
    if (responder == nullptr || responder == _textInputResponder) {
        return;
    }
    TKTextInputResponder* previous = _textInputResponder;
    // Set first: the previous holder's resignation must not hide the keyboard.
    _textInputResponder = responder;
    if (previous != nullptr) {
        RetainGuard keep(previous);
        previous->resignFirstResponder();
    }
    if (_viewIsFirstResponder) {
        // The view gives up the keyboard without stopping host text input. startHostTextInput
        // below replaces the handler and the area instead.
        _viewIsFirstResponder = false;
        _isUseUITextField = true;
    }
    // The field's frame is in view points and is normalised in startHostTextInput.
    startHostTextInput(responder->getFrame());
    if (!_isKeyboardShown) {
        postKeyboardNotifications(true);
    }
}

void TKEAGLView::textInputDidEnd(TKTextInputResponder* responder) {
    // A call from a subview that no longer holds the keyboard changes nothing.
    if (responder == nullptr || responder != _textInputResponder) {
        return;
    }
    _textInputResponder = nullptr;
    stopHostTextInput();
    if (_isKeyboardShown) {
        postKeyboardNotifications(false);
    }
}

void TKEAGLView::handleTextInput(const GLHost::TextInput& input) {
    using Kind = GLHost::TextInput::Kind;
    // A subview holding the keyboard takes precedence over the view. For the subview, Return
    // becomes returnPressed.
    if (TKTextInputResponder* responder = _textInputResponder) {
        RetainGuard keep(responder);
        switch (input.kind) {
            case Kind::Commit: responder->insertText(input.text); break;
            case Kind::Compose: responder->setMarkedText(input.text); break;
            case Kind::DeleteBackward: responder->deleteBackward(); break;
            case Kind::Return: responder->returnPressed(); break;
        }
        return;
    }
    // With no subview holding the keyboard and the view not first responder, the input is dropped.
    if (!_viewIsFirstResponder) {
        return;
    }
    switch (input.kind) {
        case Kind::Commit: insertText(input.text); break;
        case Kind::Compose: setMarkedText(input.text); break;
        case Kind::DeleteBackward: deleteBackward(); break;
        // The view has no returnPressed, so Return is sent as a newline.
        case Kind::Return: insertText("\n"); break;
    }
}

// The keyboard's text comes to this view, which hands it to whoever holds the keyboard; the host
// knows the view only while text input is on.
void TKEAGLView::startHostTextInput(const Rect& area) {
    if (_host == nullptr) {
        return;
    }
    _textInputActive = true;
    _host->setTextInputHandler([this](const GLHost::TextInput& input) { handleTextInput(input); });
    // The area is passed as fractions of the bounds. For example, a 320×40 field at y 240 in a
    // 320×480 view gives (0, 0.5, 1, 0.083).
    _host->startTextInput(area.origin.x / _widthPoints, area.origin.y / _heightPoints,
                          area.size.width / _widthPoints, area.size.height / _heightPoints);
}

void TKEAGLView::stopHostTextInput() {
    if (_host == nullptr || !_textInputActive) {
        return;
    }
    _textInputActive = false;
    // Text input is stopped before the handler is cleared, so the handler stays valid for as long
    // as the host can deliver text.
    _host->stopTextInput();
    _host->setTextInputHandler(nullptr);
}

void TKEAGLView::postKeyboardNotifications(bool show) {
    // The keyboard is half the view at most. For example, a 300-point-high view gets 150 instead
    // of 216.
    const float keyboardHeight = std::min(kKeyboardHeight, _heightPoints / 2);
    // The hidden frame lies just below the bottom edge, and the shown frame is aligned to the
    // bottom.
    const Rect hidden(0, _heightPoints, _widthPoints, keyboardHeight);
    const Rect shown(0, _heightPoints - keyboardHeight, _widthPoints, keyboardHeight);
    KeyboardInfo info;
    info.duration = kKeyboardAnimationDuration;
    info.begin = show ? hidden : shown;
    info.end = show ? shown : hidden;
    info.type = show ? KeyboardNotification::WillShow : KeyboardNotification::WillHide;
    // Will and Did are delivered back to back with the same frames. Only DidShow and DidHide
    // change `_isKeyboardShown`.
    onUIKeyboardNotification(info);
    info.type = show ? KeyboardNotification::DidShow : KeyboardNotification::DidHide;
    onUIKeyboardNotification(info);
}

void TKEAGLView::drawSubviews() {
    for (ptrdiff_t i = 0; i < _subviews.size(); ++i) {
        // Subviews are drawn in the order they were added, so later ones appear over earlier ones.
        _subviews.at(i)->drawOver(this);
    }
}

}  // namespace tovik
