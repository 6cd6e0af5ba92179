#pragma once
// A real OpenGL ES 2.0 context for renderer tests and benchmarks: Mesa's llvmpipe through the
// surfaceless EGL host, the engine's framebuffer of `width` x `height` pixels (one point per
// pixel), and the director set up on it with the 2D projection, so world coordinates are pixels
// with the origin at the bottom left. Header-only, so benchmarks can share it.

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "FramebufferStorage.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"
#include "tovik/math/VertexTypes.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/EGLSurfacelessHost.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/platform/linux/VirtualClock.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {
namespace testing {

class GLTestContext {
public:
    static constexpr unsigned kDepth24Stencil8 = 0x88F0;

    // False, with the reason in `error`, when no context can be had. `onNewContext`, when
    // given, runs once the new context is current, before the engine sees it.
    // A context set up again after tearDown (a suite run twice) keeps its host: the host outlives
    // the tests, and a second one would leave the first unreachable.
    bool setUp(int width, int height, std::string* error, const std::function<void()>& onNewContext = {}) {
        if (_host == nullptr) {
            _host = new EGLSurfacelessHost();
            if (!_host->init(error)) {
                return false;
            }
            if (onNewContext) {
                onNewContext();
            }
        } else if (!_host->makeCurrent()) {
            if (error) *error = "the kept GL host can't be made current";
            return false;
        }
        Clock::setCurrent(&_clock);
        _view = TKEAGLView::viewWithFrame(_host, static_cast<float>(width), static_cast<float>(height), 1.0f,
                                          "EAGLColorFormatRGBA8", kDepth24Stencil8);
        if (_view == nullptr) {
            if (error) *error = "the engine's framebuffer can't be made";
            return false;
        }
        _view->retain();
        Director* director = Director::getInstance();
        director->setOpenGLView(GLView::createWithEAGLView(_view));
        _view->layoutSubviews();  // gives the framebuffer its storage
        PoolManager::getInstance()->getCurrentPool()->clear();
        director->setProjection(Director::Projection::_2D);
        return true;
    }

    // Makes this context current and its view the director's again, after another context took
    // over or a test ended the director (which lets the view go). False before setUp.
    bool attach() {
        if (_view == nullptr || !_view->makeCurrent()) {
            return false;
        }
        Clock::setCurrent(&_clock);
        Director* director = Director::getInstance();
        const GLView* current = director->getOpenGLView();
        if (current == nullptr || current->getEAGLView() != _view) {
            director->setOpenGLView(GLView::createWithEAGLView(_view));
            director->setProjection(Director::Projection::_2D);
        }
        return true;
    }

    // Gives the director a framebuffer of `width` x `height` pixels on the same context, so that
    // a screen of another size is drawn without ending the director or what it has loaded. The
    // new view has no design resolution of its own. False before setUp.
    bool resize(int width, int height) {
        if (_view == nullptr || !_view->makeCurrent()) return false;
        TKEAGLView* view = TKEAGLView::viewWithFrame(_host, static_cast<float>(width), static_cast<float>(height),
                                                     1.0f, "EAGLColorFormatRGBA8", kDepth24Stencil8);
        if (view == nullptr) return false;
        view->retain();
        Director* director = Director::getInstance();
        director->setOpenGLView(GLView::createWithEAGLView(view));
        _view->release();
        _view = view;
        _view->layoutSubviews();
        director->setProjection(Director::Projection::_2D);
        return true;
    }

    // For tests that read no pixels: the engine's framebuffer keeps one pixel of storage while
    // the view, the director and every coordinate keep their size (see FramebufferStorage.h).
    // `onePixel` false gives the buffers the view's size again; so does the view's next layout.
    void drawIntoOnePixel(bool onePixel) {
        if (_view == nullptr || !_view->makeCurrent()) return;
        storeFramebuffer(_view->getDefaultFramebuffer(), onePixel ? 1 : _view->getWidth(),
                         onePixel ? 1 : _view->getHeight());
    }

    void tearDown() {
        if (_view != nullptr) {
            Director* director = Director::getInstance();
            director->end();
            director->mainLoop();  // purges the director while the context still exists
            _view->release();
            _view = nullptr;
        }
        // The host (and so the EGL display and Mesa's driver) stays until the process ends:
        // unloading the driver first would leave its own allocations without a module name, and
        // leak checks could no longer tell them from ours.
        Clock::setCurrent(nullptr);
    }

    Renderer* renderer() const { return Director::getInstance()->getRenderer(); }
    TKEAGLView* view() const { return _view; }
    VirtualClock& clock() { return _clock; }

    // Binds the engine's framebuffer and clears it to opaque black.
    void beginFrame() const {
        glBindFramebuffer(GL_FRAMEBUFFER, _view->getDefaultFramebuffer());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Draws what was recorded and reads the frame back.
    void renderFrame() {
        renderer()->render();
        _view->readPixels(_pixels, _width, _height);
    }

    // The RGBA of the pixel at (x, y) in world coordinates (y up) of the last frame read.
    Color4B pixel(int x, int y) const {
        const size_t row = static_cast<size_t>(_height - 1 - y);
        const size_t offset = (row * static_cast<size_t>(_width) + static_cast<size_t>(x)) * 4;
        return Color4B(_pixels[offset], _pixels[offset + 1], _pixels[offset + 2], _pixels[offset + 3]);
    }

    // Level 0 of a width x height texture, read back as RGBA bytes (rows bottom up) through a
    // framebuffer of its own; empty when the texture isn't colour-renderable.
    static std::vector<unsigned char> readTexture(GLuint texture, int width, int height) {
        GLint previous = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<unsigned char> pixels;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        }
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    // A 1 x 1 texture of one colour; delete it with GL::deleteTexture.
    static GLuint makeTexture(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        GL::bindTexture2D(texture);
        const GLubyte texel[4] = {r, g, b, a};
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        return texture;
    }

    // An axis-aligned quad of one colour with its bottom-left corner at (x, y).
    static V3F_C4B_T2F_Quad makeQuad(float x, float y, float width, float height, Color4B color) {
        V3F_C4B_T2F_Quad quad;
        quad.tl = {Vec3(x, y + height, 0), color, {0, 0}};
        quad.bl = {Vec3(x, y, 0), color, {0, 1}};
        quad.tr = {Vec3(x + width, y + height, 0), color, {1, 0}};
        quad.br = {Vec3(x + width, y, 0), color, {1, 1}};
        return quad;
    }

private:
    EGLSurfacelessHost* _host = nullptr;
    TKEAGLView* _view = nullptr;
    VirtualClock _clock;
    std::vector<uint8_t> _pixels;
    int _width = 0;
    int _height = 0;
};

}  // namespace testing
}  // namespace tovik
