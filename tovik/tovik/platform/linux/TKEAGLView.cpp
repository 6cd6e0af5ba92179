#include "tovik/platform/linux/TKEAGLView.h"

#include <cstring>

#include "tovik/base/Director.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/PlatformAssert.h"
#include "tovik/platform/linux/GLHost.h"
#include "tovik/platform/linux/TKES2Renderer.h"

namespace tovik {

namespace {
constexpr const char* kSource = "tovik/tovik/platform/linux/TKEAGLView";
constexpr GLenum kRGB565 = 0x8D62;
constexpr GLenum kRGBA8 = 0x8058;
}  // namespace

TKEAGLView* TKEAGLView::viewWithFrame(GLHost* host, float widthPoints, float heightPoints, float contentScale,
                                      const std::string& pixelFormat, GLenum depthFormat, bool preserveBackbuffer,
                                      bool multiSampling, unsigned numberOfSamples) {
    auto* view = new TKEAGLView();
    view->_host = host;
    view->_widthPoints = widthPoints;
    view->_heightPoints = heightPoints;
    view->_contentScale = contentScale > 0 ? contentScale : 1;
    view->_pixelFormat = pixelFormat;
    view->_depthFormat = depthFormat;
    view->_preserveBackbuffer = preserveBackbuffer;
    view->_multiSampling = multiSampling;
    view->_requestedSamples = numberOfSamples;
    if (!view->setupSurface()) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

TKEAGLView::~TKEAGLView() {
    // The buffers belong to the host's context: make it current so they are the ones deleted.
    if (_host != nullptr) _host->makeCurrent();
    delete _renderer;
}

void TKEAGLView::adoptHost(std::unique_ptr<GLHost> host) {
    if (host != nullptr && host.get() == _host) {
        _ownedHost = std::move(host);
    }
}

GLenum TKEAGLView::convertPixelFormat(const std::string& pixelFormat) {
    return pixelFormat == "EAGLColorFormat565" ? kRGB565 : kRGBA8;
}

bool TKEAGLView::setupSurface() {
    if (_host != nullptr && _host->makeCurrent()) {
        _renderer = TKES2Renderer::create(_depthFormat, convertPixelFormat(_pixelFormat), _multiSampling,
                                          _requestedSamples);
    }
    TK_PLATFORM_ASSERT(_renderer != nullptr, "OpenGL ES 2.O is required.", kSource);
    // The phone sizes its buffers from the layer when the window is first laid out; here the
    // layer's size is known now, so the framebuffer is complete from the start.
    _renderer->resize(getWidth(), getHeight());
    _surfaceWidth = _renderer->getBackingWidth();
    _surfaceHeight = _renderer->getBackingHeight();
    _discardFramebufferSupported = true;
    printPendingGLError("TKEAGLView::setupSurface", __LINE__);
    return true;
}

void TKEAGLView::layoutSubviews() {
    makeCurrent();
    _renderer->resize(getWidth(), getHeight());
    _surfaceWidth = _renderer->getBackingWidth();
    _surfaceHeight = _renderer->getBackingHeight();
    Director::getInstance()->drawScene();
}

void TKEAGLView::swapBuffers() {
    _renderer->prepareToPresent(_discardFramebufferSupported && !_preserveBackbuffer);
    if (_host != nullptr) {
        _host->present(_renderer->getDefaultFramebuffer(), _surfaceWidth, _surfaceHeight);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _multiSampling ? _renderer->getMsaaFramebuffer()
                                                     : _renderer->getDefaultFramebuffer());
}

bool TKEAGLView::makeCurrent() { return _host != nullptr && _host->makeCurrent(); }

void TKEAGLView::handleTouches(TouchPhase phase, const std::vector<PlatformTouch>& touches) {
    constexpr int kMaxTouches = 10;
    intptr_t ids[kMaxTouches];
    float xs[kMaxTouches];
    float ys[kMaxTouches];
    int count = 0;
    for (const PlatformTouch& touch : touches) {
        if (count == kMaxTouches) break;
        ids[count] = touch.identity;
        xs[count] = touch.x * _contentScale;
        ys[count] = touch.y * _contentScale;
        ++count;
    }
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (glView == nullptr || count == 0) {
        return;
    }
    switch (phase) {
        case TouchPhase::Began: glView->handleTouchesBegin(count, ids, xs, ys); break;
        case TouchPhase::Moved: glView->handleTouchesMove(count, ids, xs, ys); break;
        case TouchPhase::Ended: glView->handleTouchesEnd(count, ids, xs, ys); break;
        case TouchPhase::Cancelled: glView->handleTouchesCancel(count, ids, xs, ys); break;
    }
}

int TKEAGLView::getWidth() const { return static_cast<int>(static_cast<int>(_widthPoints) * _contentScale); }

int TKEAGLView::getHeight() const { return static_cast<int>(static_cast<int>(_heightPoints) * _contentScale); }

GLuint TKEAGLView::getDefaultFramebuffer() const { return _renderer ? _renderer->getDefaultFramebuffer() : 0; }

bool TKEAGLView::readPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    if (_renderer == nullptr || _surfaceWidth <= 0 || _surfaceHeight <= 0) {
        return false;
    }
    width = _surfaceWidth;
    height = _surfaceHeight;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, _renderer->getDefaultFramebuffer());
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    // GL rows start at the bottom; images start at the top.
    rgba.resize(bottomUp.size());
    for (int row = 0; row < height; ++row) {
        std::memcpy(&rgba[static_cast<size_t>(row) * rowBytes],
                    &bottomUp[static_cast<size_t>(height - 1 - row) * rowBytes], rowBytes);
    }
    return true;
}

}  // namespace tovik
