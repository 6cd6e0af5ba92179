#pragma once
// The platform view the engine draws into: owns the framebuffer (TKES2Renderer) inside the
// context of a GLHost, presents finished frames through the host, and reports its size in
// pixels. One instance exists, made by the application shell.

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/platform/linux/GLHost.h"

namespace tovik {

class TKES2Renderer;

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
    void swapBuffers();
    bool makeCurrent();

    // Fingers at positions in view points (y down): at most ten per call reach the director's
    // GL view, in frame pixels.
    void handleTouches(TouchPhase phase, const std::vector<PlatformTouch>& touches);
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

private:
    TKEAGLView() = default;
    bool setupSurface();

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
    // Declared last: destroyed after the destructor has deleted the buffers in its context.
    std::unique_ptr<GLHost> _ownedHost;
};

}  // namespace tovik
