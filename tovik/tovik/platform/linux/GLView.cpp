/*
 * Builds the engine's view on Linux around a TKEAGLView that is given the GL host chosen by
 * GLHost::create. create runs initWithFullScreen, which sizes the view from the device profile and
 * hands off to initWithRect. initWithRect makes the host and the platform view, routes the host's
 * touches to the view and passes the host to it. GLView keeps one retained reference to the
 * platform view, released when the view is replaced, in end or in the destructor.
 */
#include "tovik/platform/GLView.h"

#include <memory>
#include <vector>

#include "tovik/platform/linux/DeviceProfile.h"

#include "tovik/platform/linux/GLHost.h"
#include "tovik/platform/linux/TKDirectorCaller.h"
#include "tovik/platform/linux/TKEAGLView.h"

namespace tovik {

GLView* GLView::createWithEAGLView(TKEAGLView* view) {
    auto* glView = new GLView();
    glView->_eaglView = view;
    if (view != nullptr) {
        // Balanced by the release in end or in the destructor.
        view->retain();
        glView->_screenSize = Size(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
        glView->_designResolutionSize = glView->_screenSize;
    }
    glView->autorelease();
    return glView;
}

namespace {
constexpr unsigned kDepth24Stencil8 = 0x88F0;
}  // namespace

GLView* GLView::create(const std::string& viewName) {
    auto* glView = new GLView();
    if (!glView->initWithFullScreen(viewName)) {
        // A failed init is released at once; only a successful one is autoreleased.
        glView->release();
        return nullptr;
    }
    glView->autorelease();
    return glView;
}

bool GLView::initWithFullScreen(const std::string& viewName) {
    const DeviceProfile& screen = DeviceProfile::current();
    return initWithRect(viewName, Rect(0, 0, screen.widthPoints, screen.heightPoints), 1.0f);
}

bool GLView::initWithRect(const std::string& viewName, const Rect& rect, float) {
    const float scale = DeviceProfile::current().contentScale;
    // Points are truncated before scaling, so 480.7 points at scale 2 gives 960 pixels. The third
    // argument is ignored: the scale always comes from the device profile.
    const int pixelWidth = static_cast<int>(static_cast<int>(rect.size.width) * scale);
    const int pixelHeight = static_cast<int>(static_cast<int>(rect.size.height) * scale);
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        return false;
    }
    std::string error;
    // headless is false, so a window is made whenever a display is set; without one, a surfaceless
    // context is used.
    std::unique_ptr<GLHost> host = GLHost::create(false, pixelWidth, pixelHeight, viewName, &error);
    if (host == nullptr) {
        return false;
    }
    TKEAGLView* view = TKEAGLView::viewWithFrame(host.get(), rect.size.width, rect.size.height, scale,
                                                 "EAGLColorFormat565", kDepth24Stencil8);
    if (view == nullptr) {
        return false;
    }
    host->setTouchHandler([view](EventTouch::EventCode code, const std::vector<PlatformTouch>& touches) {
        view->handleTouches(code, touches);
    });
    view->adoptHost(std::move(host));
    // The new view is retained before the old one is released, and every failure return above
    // leaves the current view untouched.
    view->retain();
    if (_eaglView != nullptr) {
        _eaglView->release();
    }
    _eaglView = view;
    _screenSize = Size(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
    _designResolutionSize = _screenSize;
    return true;
}

GLView::~GLView() {
    if (_eaglView != nullptr) {
        _eaglView->release();
    }
}

void GLView::end() {
    TKDirectorCaller::destroy();
    if (_eaglView != nullptr) {
        _eaglView->release();
        // Nulled so that the destructor does not release the view a second time.
        _eaglView = nullptr;
    }
}

void GLView::swapBuffers() {
    if (_eaglView != nullptr) {
        _eaglView->swapBuffers();
    }
}

void GLView::setIMEKeyboardState(bool open) {
    // The platform view takes the keyboard's text itself while it is first responder: the
    // window's text input runs and the keyboard notifications go out.
    if (_eaglView == nullptr) {
        return;
    }
    if (open) {
        _eaglView->becomeFirstResponder();
    } else {
        _eaglView->resignFirstResponder();
    }
}

uint64_t GLView::getGLContextSerial() const {
    // Context serials start at 1, so 0 means there is no view or no host.
    return _eaglView != nullptr && _eaglView->getHost() != nullptr ? _eaglView->getHost()->contextSerial() : 0;
}

float GLView::getContentScaleFactor() const { return _eaglView ? _eaglView->getContentScaleFactor() : 1.0f; }

}  // namespace tovik
