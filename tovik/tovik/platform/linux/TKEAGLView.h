#pragma once
// The platform view the engine draws into: owns the framebuffer (TKES2Renderer) inside the
// context of a GLHost, presents finished frames through the host, and reports its size in
// pixels. One instance exists, made by the application shell.

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/base/Vector.h"
#include "tovik/math/Rect.h"
#include "tovik/math/Vec2.h"
#include "tovik/platform/linux/GLHost.h"

namespace tovik {

class TKES2Renderer;
class TKTextInputResponder;

class TKEAGLView : public Ref {
public:
    // A view of widthPoints x heightPoints points at `contentScale` pixels per point, drawing in
    // `host`'s context (not owned; it must outlive the view). `pixelFormat` is
    // "EAGLColorFormat565" or "EAGLColorFormatRGBA8"; `depthFormat` a GL depth format or 0.
    // Fatal ("OpenGL ES 2.O is required.") when the host's context can't be used. Autoreleased.
    static TKEAGLView* viewWithFrame(GLHost* host, float widthPoints, float heightPoints, float contentScale,
                                     const std::string& pixelFormat = "EAGLColorFormat565",
                                     GLenum depthFormat = 0, bool preserveBackbuffer = false,
                                     bool multiSampling = false, unsigned numberOfSamples = 0);
    ~TKEAGLView() override;

    // GL_RGB565 for "EAGLColorFormat565", GL_RGBA8 for anything else.
    static GLenum convertPixelFormat(const std::string& pixelFormat);

    // Resizes the buffers to the view and draws one frame at once (without clearing the
    // autorelease pool), as a layout pass does.
    void layoutSubviews();
    // Presents the frame: the text fields, then the overlay, are drawn over it first.
    void swapBuffers();
    // What the window shows above this view (views that aren't the engine's, such as the
    // services' panels), drawn into every frame the view presents, whatever the engine drew or
    // skipped: a scene transition switches the event dispatcher off, but no frame goes without
    // it. Empty draws nothing.
    void setOverlay(std::function<void()> drawOverlay) { _drawOverlay = std::move(drawOverlay); }
    bool makeCurrent();

    // Fingers at positions in view points (y down): at most ten per call reach the director's
    // GL view, in frame pixels.
    void handleTouches(EventTouch::EventCode code, const std::vector<PlatformTouch>& touches);
    float getBoundsWidth() const { return _widthPoints; }
    float getBoundsHeight() const { return _heightPoints; }

    // The size in pixels: the bounds cut to whole points, times the content scale, cut again.
    int getWidth() const;
    int getHeight() const;
    float getContentScaleFactor() const { return _contentScale; }
    // The framebuffer's size after the last resize, in pixels.
    int getSurfaceWidth() const { return _surfaceWidth; }
    int getSurfaceHeight() const { return _surfaceHeight; }

    const std::string& getPixelFormat() const { return _pixelFormat; }
    GLenum getDepthFormat() const { return _depthFormat; }
    GLuint getDefaultFramebuffer() const;
    GLHost* getHost() const { return _host; }

    // The last presented frame as top-down RGBA rows; false when there is no framebuffer.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;

    // Makes the view the owner of the host it was made with, deleted after the view's buffers:
    // for a view that came with its own window, whoever lets go of the view last.
    void adoptHost(std::unique_ptr<GLHost> host);

    // ---- View and surface ----
    // A point or rectangle in view points (y down) in surface pixels.
    Vec2 convertPointFromViewToSurface(const Vec2& point) const;
    Rect convertRectFromViewToSurface(const Rect& rect) const;
    // The view's frame in points (y down), and the frame it was created with.
    const Rect& getFrame() const { return _frame; }
    const Rect& getOriginalRect() const { return _originalRect; }
    // The length of the last frame move made for the keyboard, in seconds.
    float getFrameAnimationDuration() const { return _frameAnimationDuration; }

    // ---- Keyboard and text input ----
    enum class KeyboardNotification { WillShow, DidShow, WillHide, DidHide };
    // A keyboard notification as the platform posts it: the keyboard's frames before and after,
    // in view points (y down), and the length of its animation.
    struct KeyboardInfo {
        KeyboardNotification type = KeyboardNotification::WillShow;
        Rect begin;
        Rect end;
        float duration = 0;
    };
    enum class InterfaceOrientation { Unknown = 0, Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3,
                                      LandscapeLeft = 4 };
    void setInterfaceOrientation(InterfaceOrientation orientation) { _orientation = orientation; }
    InterfaceOrientation getInterfaceOrientation() const { return _orientation; }

    // The view takes keyboard input itself only while no text field does.
    bool canBecomeFirstResponder();
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isUseUITextField() const { return _isUseUITextField; }
    bool hasText() const { return false; }
    // Text and deletions go to the IME dispatcher; both end a composition.
    void insertText(const std::string& text);
    void deleteBackward();
    void setMarkedText(const std::string& text);
    // A composition in progress is sent as inserted text.
    void unmarkText();
    bool hasMarkedText() const { return _hasMarkedText; }
    const std::string& getMarkedText() const { return _markedText; }
    Rect caretRectForPosition() const { return _caretRect; }
    bool isKeyboardShown() const { return _isKeyboardShown; }
    const KeyboardInfo* getKeyboardShowNotification() const {
        return _hasKeyboardShowNotification ? &_keyboardShowNotification : nullptr;
    }

    void onUIKeyboardNotification(const KeyboardInfo& info);
    // Moves the view's frame up (in portrait) by the distance in design points, for a text field
    // the keyboard would cover.
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Posts the last will-show notification again, so the view moves for a newly focused field.
    void doAnimationWhenAnotherEditBeClicked();
    // A touch while the keyboard is shown: the text field holding it gives it up.
    void handleTouchesAfterKeyboardShow();

    // Text fields drawn over the GL frame; the view keeps a reference to each.
    void addSubview(TKTextInputResponder* view);
    void removeSubview(TKTextInputResponder* view);
    const Vector<TKTextInputResponder*>& getSubviews() const { return _subviews; }
    // A subview takes the keyboard: the one holding it gives it up, and the keyboard shows.
    void textInputDidBegin(TKTextInputResponder* responder);
    // A subview gave the keyboard up: it hides unless another subview took it.
    void textInputDidEnd(TKTextInputResponder* responder);
    TKTextInputResponder* getTextInputResponder() const { return _textInputResponder; }
    // What the keyboard typed, from the host (or a test standing in for it).
    void handleTextInput(const GLHost::TextInput& input);

    // The keyboard's height in points: no keyboard is drawn, but its notifications give fields
    // and layouts a keyboard of this height to make room for.
    static constexpr float kKeyboardHeight = 216;
    static constexpr float kKeyboardAnimationDuration = 0.25f;
    // The platform's small system font size, in points: the caret sits that far above the
    // keyboard.
    static constexpr float kSmallSystemFontSize = 12;

private:
    TKEAGLView() = default;
    bool setupSurface();
    void postKeyboardNotifications(bool show);
    void startHostTextInput(const Rect& area);
    void stopHostTextInput();
    void drawSubviews();

    GLHost* _host = nullptr;
    TKES2Renderer* _renderer = nullptr;
    std::string _pixelFormat;
    GLenum _depthFormat = 0;
    bool _preserveBackbuffer = false;
    bool _multiSampling = false;
    unsigned _requestedSamples = 0;
    bool _discardFramebufferSupported = false;
    float _widthPoints = 0;
    float _heightPoints = 0;
    float _contentScale = 1;
    int _surfaceWidth = 0;
    int _surfaceHeight = 0;

    bool _isUseUITextField = true;
    bool _hasMarkedText = false;
    std::string _markedText;
    Rect _caretRect;
    Rect _originalRect;
    Rect _frame;
    float _frameAnimationDuration = 0;
    bool _hasKeyboardShowNotification = false;
    KeyboardInfo _keyboardShowNotification;
    bool _isKeyboardShown = false;
    InterfaceOrientation _orientation = InterfaceOrientation::Portrait;
    Vector<TKTextInputResponder*> _subviews;
    std::function<void()> _drawOverlay;
    TKTextInputResponder* _textInputResponder = nullptr;  // one of the subviews, or null
    bool _viewIsFirstResponder = false;
    bool _textInputActive = false;  // the host sends its keyboard text here

    // Declared last: destroyed after the destructor has deleted the buffers in its context.
    std::unique_ptr<GLHost> _ownedHost;
};

}  // namespace tovik
