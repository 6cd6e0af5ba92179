#pragma once
// The engine's own framebuffer: a colour renderbuffer (RGB565 or RGBA8), an optional depth
// (and stencil) renderbuffer, and optionally a multisampled framebuffer resolved into it on
// present. The GL context itself belongs to the GLHost; this object needs it current.

#include <GLES2/gl2.h>

namespace tovik {

class TKES2Renderer {
public:
    // Creates the framebuffer and colour renderbuffer (storage comes with resize) in the current
    // context. Fatal when GL can't name them.
    static TKES2Renderer* create(GLenum depthFormat, GLenum pixelFormat, bool multiSampling,
                                 unsigned requestedSamples);
    ~TKES2Renderer();

    TKES2Renderer(const TKES2Renderer&) = delete;
    TKES2Renderer& operator=(const TKES2Renderer&) = delete;

    // Gives the buffers storage of width x height pixels; false when the framebuffer is incomplete.
    bool resize(int width, int height);
    // Resolves multisampling and discards what the next frame doesn't need.
    void prepareToPresent(bool discardSupported);

    int getBackingWidth() const { return _backingWidth; }
    int getBackingHeight() const { return _backingHeight; }
    GLuint getDefaultFramebuffer() const { return _defaultFramebuffer; }
    GLuint getColorRenderbuffer() const { return _colorRenderbuffer; }
    GLuint getMsaaFramebuffer() const { return _msaaFramebuffer; }
    GLuint getMsaaColorbuffer() const { return _msaaColorbuffer; }
    GLuint getDepthBuffer() const { return _depthBuffer; }
    bool isMultiSampling() const { return _multiSampling; }
    unsigned getSamplesToUse() const { return _samplesToUse; }

private:
    TKES2Renderer() = default;

    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned _samplesToUse = 0;
    bool _multiSampling = false;
    GLenum _depthFormat = 0;
    GLenum _pixelFormat = 0;
    GLuint _defaultFramebuffer = 0;
    GLuint _colorRenderbuffer = 0;
    GLuint _depthBuffer = 0;
    GLuint _msaaFramebuffer = 0;
    GLuint _msaaColorbuffer = 0;
};

// Prints a pending GL error as "OpenGL error 0x%04X in %s %d".
void printPendingGLError(const char* method, int line);

}  // namespace tovik
