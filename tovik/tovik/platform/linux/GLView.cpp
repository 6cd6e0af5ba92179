#include "tovik/platform/GLView.h"

#include "tovik/platform/linux/GLHost.h"
#include "tovik/platform/linux/TKDirectorCaller.h"
#include "tovik/platform/linux/TKEAGLView.h"

namespace tovik {

GLView* GLView::createWithEAGLView(TKEAGLView* view) {
    auto* glView = new GLView();
    glView->_eaglView = view;
    if (view != nullptr) {
        view->retain();
        glView->_screenSize = Size(static_cast<float>(view->getWidth()), static_cast<float>(view->getHeight()));
        glView->_designResolutionSize = glView->_screenSize;
    }
    glView->autorelease();
    return glView;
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
        _eaglView = nullptr;
    }
}

void GLView::swapBuffers() {
    if (_eaglView != nullptr) {
        _eaglView->swapBuffers();
    }
}

void GLView::setIMEKeyboardState(bool) {
    // There is no on-screen keyboard on this platform; text entry arrives as key events.
}

uint64_t GLView::getGLContextSerial() const {
    return _eaglView != nullptr && _eaglView->getHost() != nullptr ? _eaglView->getHost()->contextSerial() : 0;
}

float GLView::getContentScaleFactor() const { return _eaglView ? _eaglView->getContentScaleFactor() : 1.0f; }

}  // namespace tovik
