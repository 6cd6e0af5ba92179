#pragma once
// An off-screen framebuffer whose colour attachment is a texture: nodes visited between `begin`
// (or `beginWithClear`) and `end` are drawn into the texture instead of the screen, and
// `newImage` reads the texture back into an Image.
//
// `begin` and `end` only record render commands, wrapped in a group command with its own render
// queue: the framebuffer, viewport and matrices are switched when the renderer executes the
// group in the frame's draw pass, and switched back (the previous framebuffer, the director's
// viewport and matrices) at its end. So `newImage` sees what was drawn only once the renderer
// has run; callers that read back in the same frame do it from a custom command queued after
// `end`.
//
// Unless `keep matrix` is set, the projection is fitted to the texture: a window-sized render
// texture sees exactly what the screen would, a smaller one the same points at the same scale.
// The node shows its texture through a child sprite flipped vertically (framebuffer rows run
// bottom-up); its other children are drawn into the texture every frame only with auto draw.
//
// Ownership: the sprite holds the texture; the node holds the sprite, the second texture kept
// for GPUs that retain framebuffer contents, the framebuffer and the depth buffer. Main thread
// only, with the GL context current.

#include <GLES2/gl2.h>

#include <cstdint>

#include "tovik/2d/Node.h"
#include "tovik/math/Color4F.h"
#include "tovik/math/Mat4.h"
#include "tovik/math/Rect.h"
#include "tovik/renderer/CustomCommand.h"
#include "tovik/renderer/GroupCommand.h"
#include "tovik/renderer/Texture2D.h"

namespace tovik {

class Image;
class Sprite;

class RenderTexture : public Node {
public:
    // The packed depth-24/stencil-8 format: one render buffer serves as depth and stencil.
    static constexpr GLuint kDepth24Stencil8 = 0x88F0;

    // Null when the texture can't be made (see initWithWidthAndHeight).
    static RenderTexture* create(int width, int height,
                                 Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888,
                                 GLuint depthStencilFormat = 0);

    // Width and height in points. False for a zero or negative size, a size in pixels beyond the
    // GL's largest texture, or when the pixel buffer can't be allocated.
    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format);
    // With a depth-stencil format other than 0, a render buffer of that format is attached as
    // the depth buffer, and also as the stencil buffer for the packed depth-stencil format.
    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format, GLuint depthStencilFormat);

    // Starts recording into the texture, keeping what it holds.
    virtual void begin();
    // Clears the colour (then colour and depth, then colour, depth and stencil) first.
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    // Ends the recording begun last; without a matching begin it does nothing.
    virtual void end();
    // Records a clear of the depth buffer to depthValue, bracketed by its own begin and end.
    virtual void clearDepth(float depthValue);
    // Clears the stencil buffer of the framebuffer bound now, at once.
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                GLbitfield flags);

    // The texture's pixels as a new RGBA8888 image the caller owns (released with release());
    // with flipImage the top row comes first, as images are stored. Null without a texture or
    // when the pixels can't be allocated.
    Image* newImage(bool flipImage = true);

    // Draws the sprite that shows the texture, then, with auto draw, renders the other children
    // into the texture.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    using Node::visit;

    Sprite* getSprite() const { return _sprite; }
    Texture2D* getTexture() const { return _texture; }
    GLuint getFramebuffer() const { return _FBO; }
    GLuint getDepthRenderBuffer() const { return _depthRenderBuffer; }
    Texture2D::PixelFormat getPixelFormat() const { return _pixelFormat; }
    // (0, 0, width x scale, height x scale): the pixels the texture's content covers.
    const Rect& getFullViewport() const { return _fullviewPort; }

    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool autoDraw) { _autoDraw = autoDraw; }
    bool isKeepMatrix() const { return _keepMatrix; }
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }

    GLbitfield getClearFlags() const { return _clearFlags; }
    void setClearFlags(GLbitfield clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }

protected:
    RenderTexture();
    ~RenderTexture() override;

    // Executed by the renderer.
    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();

    // Multiplies the projection's top by the fit that maps the texture's points onto it.
    void fitProjectionToTexture();
    // Clears what a GPU that keeps framebuffer contents retains, without clearing the texture.
    void clearRetainedContents();

    bool _keepMatrix = false;
    Rect _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;
    GLuint _FBO = 0;
    GLuint _depthRenderBuffer = 0;
    GLint _oldFBO = 0;
    Texture2D* _texture = nullptr;
    Texture2D* _textureCopy = nullptr;
    Image* _UITextureImage = nullptr;
    Texture2D::PixelFormat _pixelFormat = Texture2D::PixelFormat::RGBA8888;
    GLbitfield _clearFlags = 0;
    Color4F _clearColor = Color4F(0, 0, 0, 0);
    float _clearDepth = 0;
    int _clearStencil = 0;
    bool _autoDraw = false;
    Sprite* _sprite = nullptr;

    GroupCommand _groupCommand;
    CustomCommand _beginWithClearCommand;
    CustomCommand _clearDepthCommand;
    CustomCommand _clearCommand;
    CustomCommand _beginCommand;
    CustomCommand _endCommand;
    // Free for subclasses that read the texture back after it is drawn.
    CustomCommand _saveToFileCommand;

    Mat4 _oldTransMatrix;
    Mat4 _oldProjMatrix;
    Mat4 _transformMatrix;
    Mat4 _projectionMatrix;

private:
    // Drawn on another GL context than the one that made the framebuffer: forgets the old names
    // (never deleting them, they may name the current context's objects) and makes the texture,
    // its copy, the framebuffer and the depth buffer again here. What was drawn into the texture
    // went with the old context: it starts again cleared.
    void remakeGLObjectsFromOtherContext();

    // The begins not yet ended in this frame's recording.
    int _openBegins = 0;
    GLuint _depthStencilFormat = 0;
    // The context the framebuffer was made in (GL::contextSerial).
    uint64_t _glContextSerial = 0;
};

}  // namespace tovik
