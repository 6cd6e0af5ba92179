/*
 * Owns the GL objects behind the view's frame: a default framebuffer with one colour renderbuffer,
 * an optional depth buffer (also the stencil buffer for the combined depth–stencil format), and,
 * when multisampling, a separate MSAA framebuffer that is resolved into the default one. create
 * only makes the object names. resize allocates storage for them, so the framebuffer is incomplete
 * until it runs. prepareToPresent resolves and discards before each present. The multisample
 * storage, blit and discard entry points are found at run time through EGL. Every call acts on the
 * current context, so the view makes its host's context current first.
 */
#include "tovik/platform/linux/TKES2Renderer.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>

#include "tovik/platform/PlatformAssert.h"

namespace tovik {

namespace {

constexpr const char* kSource = "tovik/tovik/platform/linux/TKES2Renderer";
constexpr GLenum kDepth24Stencil8 = 0x88F0;
constexpr GLenum kMaxSamples = 0x8D57;
constexpr GLenum kReadFramebuffer = 0x8CA8;
constexpr GLenum kDrawFramebuffer = 0x8CA9;

using RenderbufferStorageMultisampleFn = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
using BlitFramebufferFn = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum);
using DiscardFramebufferFn = void (*)(GLenum, GLsizei, const GLenum*);

// The names are tried in order and the first that resolves wins, so the unsuffixed name is
// preferred. The result is null when no name resolves.
template <typename Fn>
Fn loadFirst(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (auto fn = reinterpret_cast<Fn>(eglGetProcAddress(name))) return fn;
    }
    return nullptr;
}

RenderbufferStorageMultisampleFn renderbufferStorageMultisample() {
    // A function-local static does the lookup once, on the first call, and every later call
    // returns that result.
    static auto fn = loadFirst<RenderbufferStorageMultisampleFn>(
        {"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleEXT"});
    return fn;
}
BlitFramebufferFn blitFramebuffer() {
    static auto fn = loadFirst<BlitFramebufferFn>({"glBlitFramebuffer", "glBlitFramebufferANGLE"});
    return fn;
}
DiscardFramebufferFn discardFramebuffer() {
    static auto fn = loadFirst<DiscardFramebufferFn>({"glDiscardFramebufferEXT", "glInvalidateFramebuffer"});
    return fn;
}

}  // namespace

void printPendingGLError(const char* method, int line) {
    // Only one pending error is read and cleared per call. Any others stay queued for the next
    // check.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::printf("OpenGL error 0x%04X in %s %d\n", error, method, line);
    }
}

TKES2Renderer* TKES2Renderer::create(GLenum depthFormat, GLenum pixelFormat, bool multiSampling,
                                     unsigned requestedSamples) {
    auto* renderer = new TKES2Renderer();
    renderer->_depthFormat = depthFormat;
    renderer->_pixelFormat = pixelFormat;
    // Multisampling needs the storage and resolve entry points; without them it stays off.
    renderer->_multiSampling = multiSampling && renderbufferStorageMultisample() && blitFramebuffer();

    glGenFramebuffers(1, &renderer->_defaultFramebuffer);
    TK_PLATFORM_ASSERT(renderer->_defaultFramebuffer, "Can't create default frame buffer", kSource);
    glGenRenderbuffers(1, &renderer->_colorRenderbuffer);
    TK_PLATFORM_ASSERT(renderer->_colorRenderbuffer, "Can't create default render buffer", kSource);
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->_defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer->_colorRenderbuffer);
    // The colour buffer is attached before it has storage. resize gives it storage at the view's
    // size.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderer->_colorRenderbuffer);

    if (renderer->_multiSampling) {
        GLint maxSamples = 0;
        glGetIntegerv(kMaxSamples, &maxSamples);
        // The sample count is the smaller of the device maximum and the request. For example,
        // maximum 4 and request 8 gives 4. A negative maximum counts as 0.
        renderer->_samplesToUse = std::min<unsigned>(static_cast<unsigned>(std::max(0, maxSamples)), requestedSamples);
        glGenFramebuffers(1, &renderer->_msaaFramebuffer);
        TK_PLATFORM_ASSERT(renderer->_msaaFramebuffer, "Can't create default MSAA frame buffer", kSource);
        // The MSAA framebuffer is left bound, so the engine's drawing goes there, not to the
        // default framebuffer.
        glBindFramebuffer(GL_FRAMEBUFFER, renderer->_msaaFramebuffer);
    }
    printPendingGLError("TKES2Renderer::create", __LINE__);
    return renderer;
}

TKES2Renderer::~TKES2Renderer() {
    // Names that were never made are 0 and are skipped. The objects are deleted in whatever
    // context is current.
    if (_defaultFramebuffer) glDeleteFramebuffers(1, &_defaultFramebuffer);
    if (_colorRenderbuffer) glDeleteRenderbuffers(1, &_colorRenderbuffer);
    if (_depthBuffer) glDeleteRenderbuffers(1, &_depthBuffer);
    if (_msaaColorbuffer) glDeleteRenderbuffers(1, &_msaaColorbuffer);
    if (_msaaFramebuffer) glDeleteFramebuffers(1, &_msaaFramebuffer);
}

bool TKES2Renderer::resize(int width, int height) {
    // The colour storage is made at the size the view asks for: the framebuffer is ours alone,
    // so nothing else decides its size.
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, _pixelFormat, width, height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &_backingWidth);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &_backingHeight);

    // The MSAA colour buffer is made anew on every resize, while the depth buffer below keeps its
    // name and only gets new storage.
    if (_multiSampling) {
        if (_msaaColorbuffer) {
            glDeleteRenderbuffers(1, &_msaaColorbuffer);
            _msaaColorbuffer = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _msaaFramebuffer);
        glGenRenderbuffers(1, &_msaaColorbuffer);
        TK_PLATFORM_ASSERT(_msaaColorbuffer, "Can't create MSAA color buffer", kSource);
        glBindRenderbuffer(GL_RENDERBUFFER, _msaaColorbuffer);
        renderbufferStorageMultisample()(GL_RENDERBUFFER, static_cast<GLsizei>(_samplesToUse), _pixelFormat,
                                         _backingWidth, _backingHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _msaaColorbuffer);
        // An incomplete MSAA framebuffer returns before any depth buffer is set up.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return false;
        }
    }
    printPendingGLError("TKES2Renderer::resize", __LINE__);

    if (_depthFormat) {
        if (!_depthBuffer) {
            glGenRenderbuffers(1, &_depthBuffer);
            TK_PLATFORM_ASSERT(_depthBuffer, "Can't create depth buffer", kSource);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        // Depth storage uses the same sample count as the colour buffer, because GL requires every
        // attachment of a framebuffer to have the same sample count. It is attached to whichever
        // framebuffer is bound: the MSAA one when multisampling, otherwise the default one.
        if (_multiSampling) {
            renderbufferStorageMultisample()(GL_RENDERBUFFER, static_cast<GLsizei>(_samplesToUse), _depthFormat,
                                             _backingWidth, _backingHeight);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, _backingWidth, _backingHeight);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        if (_depthFormat == kDepth24Stencil8) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        }
        // The colour renderbuffer is bound again so that later renderbuffer calls act on it.
        glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
    }
    printPendingGLError("TKES2Renderer::resize", __LINE__);
    // This checks the framebuffer left bound, which is the one the engine draws into.
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void TKES2Renderer::prepareToPresent(bool discardSupported) {
    if (_multiSampling) {
        // The whole backing area is copied from the MSAA buffer into the default framebuffer with
        // nearest filtering, and both bindings are left on these targets.
        glBindFramebuffer(kReadFramebuffer, _msaaFramebuffer);
        glBindFramebuffer(kDrawFramebuffer, _defaultFramebuffer);
        blitFramebuffer()(0, 0, _backingWidth, _backingHeight, 0, 0, _backingWidth, _backingHeight,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    DiscardFramebufferFn discard = discardSupported ? discardFramebuffer() : nullptr;
    if (discard != nullptr) {
        // Without multisampling only depth is discarded, because the colour buffer is what gets
        // presented.
        if (!_multiSampling) {
            if (_depthFormat) {
                const GLenum attachments[] = {GL_DEPTH_ATTACHMENT};
                discard(GL_FRAMEBUFFER, 1, attachments);
            }
        } else {
            const GLenum attachments[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
            // The resolved MSAA colour buffer and its depth buffer are discarded, or just the
            // colour buffer when there is no depth.
            discard(kReadFramebuffer, _depthFormat ? 2 : 1, attachments);
            glBindRenderbuffer(GL_RENDERBUFFER, _colorRenderbuffer);
        }
    }
}

}  // namespace tovik
