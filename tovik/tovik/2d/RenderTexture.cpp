/*
 * Renders nodes into a texture through an off-screen framebuffer. Initialisation makes a zeroed
 * texture of the size in pixels, rounded up to powers of two without NPOT support. It attaches
 * that texture to a framebuffer as the colour attachment, adds an optional depth-stencil render
 * buffer, and adds a flipped sprite child that shows the texture. begin and end run on the
 * caller's side: they push the matrix stacks, capture their tops and queue custom commands inside
 * a group command, while onBegin, onClear, onClearDepth and onEnd do the GL switching and clearing
 * when the renderer executes them. visit, onBegin and newImage first remake the GL objects when
 * the context has changed since they were made.
 */
#include "tovik/2d/RenderTexture.h"

#include <cstring>
#include <new>
#include <vector>

#include "tovik/2d/SceneContext.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/Configuration.h"
#include "tovik/base/Log.h"
#include "tovik/base/Utils.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/GLStateCache.h"
#include "tovik/renderer/Renderer.h"

namespace tovik {

namespace {

// Some mobile GPUs keep a framebuffer's contents across switches; their drivers announce it
// with this vendor prefix.
bool retainsFramebufferContents() { return Configuration::getInstance()->checkForGLExtension("GL_QCOM"); }

}  // namespace

RenderTexture::RenderTexture() {
    // Bound once: recording a frame allocates nothing.
    _beginCommand.func = [this] { onBegin(); };
    _endCommand.func = [this] { onEnd(); };
    _clearCommand.func = [this] { onClear(); };
    // Both clear commands run onClear, which reads the clear values and flags when executed, not
    // when queued; the lambdas capture this, so a queued command must not outlive the node.
    _beginWithClearCommand.func = [this] { onClear(); };
    _clearDepthCommand.func = [this] { onClearDepth(); };
}

// The texture itself is not released here, because the sprite holds it. GL names are deleted only
// in the context that made them; after a context change they may name another context's objects,
// so they are left alone.
RenderTexture::~RenderTexture() {
    if (_sprite != nullptr) {
        _sprite->release();
    }
    if (_textureCopy != nullptr) {
        _textureCopy->release();
    }
    if (_FBO != 0 && _glContextSerial == GL::contextSerial()) {
        glDeleteFramebuffers(1, &_FBO);
    }
    if (_depthRenderBuffer != 0 && _glContextSerial == GL::contextSerial()) {
        glDeleteRenderbuffers(1, &_depthRenderBuffer);
    }
    if (_UITextureImage != nullptr) {
        _UITextureImage->release();
    }
}

// On success the node is autoreleased, so a caller that keeps it must retain it. On failure the
// half-made node is deleted and null is returned.
RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format, GLuint depthStencilFormat) {
    auto* texture = new (std::nothrow) RenderTexture();
    if (texture != nullptr && texture->initWithWidthAndHeight(width, height, format, depthStencilFormat)) {
        texture->autorelease();
        return texture;
    }
    delete texture;
    return nullptr;
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format) {
    // A depth-stencil format of 0 means no depth or stencil buffer is attached.
    return initWithWidthAndHeight(width, height, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat) {
    // The projection's fit divides by the size, and the GL refuses textures beyond its limit.
    if (width <= 0 || height <= 0) {
        log("RenderTexture: refused a size of %d x %d points", width, height);
        return false;
    }
    SceneContext* context = SceneContext::get();
    const float scale = context->getContentScaleFactor();
    Configuration* configuration = Configuration::getInstance();
    const int maxSize = configuration->getMaxTextureSize();
    // The points' pixels are bounded before they become ints, which not all of them fit.
    const float pixelWidthAsked = static_cast<float>(width) * scale;
    const float pixelHeightAsked = static_cast<float>(height) * scale;
    if (!fitsIn<int>(pixelWidthAsked) || !fitsIn<int>(pixelHeightAsked) ||
        (maxSize > 0 && (pixelWidthAsked > static_cast<float>(maxSize) ||
                         pixelHeightAsked > static_cast<float>(maxSize)))) {
        log("RenderTexture: refused a size of %d x %d points at content scale %g (largest %d pixels)", width,
            height, static_cast<double>(scale), maxSize);
        return false;
    }
    // Truncation: at scale 1.5, 100 points give 150 pixels and 101 points give 151.5, so 151.
    const int pixelWidth = static_cast<int>(pixelWidthAsked);
    const int pixelHeight = static_cast<int>(pixelHeightAsked);
    // Example: 100 x 50 points at content scale 2 give 200 x 100 pixels. Without NPOT support the
    // texture becomes 256 x 128, while the viewport and content size stay 200 x 100.
    int textureWidth = pixelWidth;
    int textureHeight = pixelHeight;
    if (!configuration->supportsNPOT()) {
        textureWidth = tkNextPOT(pixelWidth);
        textureHeight = tkNextPOT(pixelHeight);
    }
    // No power of two above 2^30 fits an int: the rounding gives 0 for those.
    if (pixelWidth <= 0 || pixelHeight <= 0 || textureWidth <= 0 || textureHeight <= 0 ||
        (maxSize > 0 && (textureWidth > maxSize || textureHeight > maxSize))) {
        log("RenderTexture: refused a texture of %d x %d pixels (largest %d)", textureWidth, textureHeight, maxSize);
        return false;
    }

    // Both rects start equal, so onBegin's viewport origin works out to (0, 0). _fullviewPort
    // keeps the unrounded pixel size, which is the area drawn into, not the whole rounded-up
    // texture.
    _rtTextureRect = Rect(0, 0, static_cast<float>(width), static_cast<float>(height));
    _fullRect = _rtTextureRect;
    _fullviewPort = Rect(0, 0, static_cast<float>(pixelWidth), static_cast<float>(pixelHeight));
    // The framebuffer bound now is saved so it can be rebound once this set-up has bound the new
    // one.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);

    // Four bytes per pixel are allocated whatever the format, zeroed so the texture and its copy
    // start cleared.
    const size_t length = static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight) * 4;
    auto* pixels = new (std::nothrow) unsigned char[length];
    if (pixels == nullptr) {
        return false;
    }
    std::memset(pixels, 0, length);

    _pixelFormat = format;
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr || !texture->initWithData(pixels, static_cast<ssize_t>(length), format, textureWidth,
                                                     textureHeight, Size(float(pixelWidth), float(pixelHeight)))) {
        if (texture != nullptr) {
            texture->release();
        }
        delete[] pixels;
        return false;
    }

    // The render buffer binding is saved as well, because attaching a depth buffer rebinds it.
    GLint oldRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer);

    // The copy matches the texture's size and format and only serves as a scratch attachment for
    // clearRetainedContents. Failing to make it is not an error: every use checks it for null.
    if (retainsFramebufferContents()) {
        auto* copy = new (std::nothrow) Texture2D();
        if (copy != nullptr && copy->initWithData(pixels, static_cast<ssize_t>(length), format, textureWidth,
                                                  textureHeight, Size(float(pixelWidth), float(pixelHeight)))) {
            // On re-initialisation a copy made earlier is given back before being replaced.
            if (_textureCopy != nullptr) {
                _textureCopy->release();
            }
            _textureCopy = copy;
        } else if (copy != nullptr) {
            copy->release();
        }
    }
    delete[] pixels;

    // Re-initialising reuses an existing framebuffer or render buffer name and only reattaches to
    // it.
    if (_FBO == 0) {
        glGenFramebuffers(1, &_FBO);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);

    if (depthStencilFormat != 0) {
        if (_depthRenderBuffer == 0) {
            glGenRenderbuffers(1, &_depthRenderBuffer);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, textureWidth, textureHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        if (depthStencilFormat == kDepth24Stencil8) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        }
    }

    texture->setAliasTexParameters();
    // On re-initialisation the old sprite is detached and released first, which also lets go of
    // the old texture it held.
    if (_sprite != nullptr) {
        removeChild(_sprite, true);
        _sprite->release();
    }
    _sprite = Sprite::createWithTexture(texture);
    _texture = texture;
    // The sprite holds the texture from here on.
    texture->release();
    // Nothing holds the texture any more, so _texture is cleared, which keeps begin, newImage and
    // the context remake from touching it. The bindings are restored before failing.
    if (_sprite == nullptr) {
        _texture = nullptr;
        glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
        return false;
    }
    // The node keeps a reference of its own besides the child link, so removing the sprite as a
    // child elsewhere can't free it; the destructor gives it back.
    _sprite->retain();
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);

    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    _depthStencilFormat = depthStencilFormat;
    // remakeGLObjectsFromOtherContext and the destructor compare against this serial to tell which
    // context the names belong to.
    _glContextSerial = GL::contextSerial();
    // After every successful init, auto draw is off: the children are not drawn into the texture
    // until it is turned on.
    _autoDraw = false;
    addChild(_sprite);
    return true;
}

void RenderTexture::remakeGLObjectsFromOtherContext() {
    // This does nothing before a successful init, or while the context is still the one the
    // objects were made in.
    if (_texture == nullptr || _glContextSerial == GL::contextSerial()) {
        return;
    }
    // The sizes come from the existing texture: the power-of-two size for storage and the content
    // size in pixels for what is shown.
    const int textureWidth = _texture->getPixelsWide();
    const int textureHeight = _texture->getPixelsHigh();
    const Size pixelSize = _texture->getContentSizeInPixels();
    // The vector is zero-initialised, so both textures are remade cleared.
    const std::vector<unsigned char> cleared(static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight) * 4);
    // Same objects, so the sprite and whoever holds the texture keep it.
    for (Texture2D* texture : {_texture, _textureCopy}) {
        if (texture != nullptr) {
            texture->initWithData(cleared.data(), static_cast<ssize_t>(cleared.size()), _pixelFormat, textureWidth,
                                  textureHeight, pixelSize);
            texture->setAliasTexParameters();
        }
    }

    GLint oldFramebuffer = 0;
    GLint oldRenderBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRenderBuffer);
    // The old names are dropped, not deleted, before new ones are generated, so generation can't
    // hand back a name this node still thinks it owns.
    _FBO = 0;
    _depthRenderBuffer = 0;
    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    if (_depthStencilFormat != 0) {
        glGenRenderbuffers(1, &_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, _depthStencilFormat, textureWidth, textureHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        if (_depthStencilFormat == kDepth24Stencil8) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        }
    }
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFramebuffer));
    _glContextSerial = GL::contextSerial();
}

// ---- Recording ----

void RenderTexture::fitProjectionToTexture() {
    SceneContext* context = SceneContext::get();
    context->setProjection(context->getProjection());
    const Size window = context->getWinSizeInPixels();
    const Size& texture = _texture->getContentSizeInPixels();
    // The division is safe because init refused zero sizes. Example: a 960 x 640 pixel window with
    // a 480 x 320 pixel texture gives ratios of 2. The box from -0.5 to 0.5 then doubles x and y
    // in clip space, so content keeps its pixel scale in the half-size viewport. A window-sized
    // texture gives ratios of 1, which leaves x and y unchanged.
    const float widthRatio = window.width / texture.width;
    const float heightRatio = window.height / texture.height;
    Mat4 fit;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio,
                                      -1, 1, &fit);
    context->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, fit);
}

void RenderTexture::begin() {
    // Before a successful init nothing is recorded and _openBegins stays 0, which beginWithClear,
    // clearDepth and draw test before queuing more.
    if (_texture == nullptr) {
        return;
    }
    SceneContext* context = SceneContext::get();
    // The stacks are pushed so that end's pops restore them. Their tops are captured before the
    // fit, and onBegin loads them and fits again when the command runs.
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    _projectionMatrix = context->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _transformMatrix = context->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    if (!_keepMatrix) {
        fitProjectionToTexture();
    }

    Renderer* renderer = context->getRenderer();
    // pushGroup sends the commands added until end's popGroup into the group's own queue, which
    // runs where the group command sits in the frame.
    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand, this);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(_globalZOrder);
    renderer->addCommand(&_beginCommand, this);
    ++_openBegins;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a, 0, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// The values are stored on the node and read when onClear executes, so a later call before the
// renderer runs changes them for every clear still queued.
void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    _clearFlags = flags;
    begin();
    // If begin recorded nothing, no clear is queued either.
    if (_openBegins == 0) {
        return;
    }
    _beginWithClearCommand.init(_globalZOrder);
    SceneContext::get()->getRenderer()->addCommand(&_beginWithClearCommand, this);
}

void RenderTexture::end() {
    // An unmatched end would pop matrices and a render group that belong to someone else.
    if (_openBegins == 0) {
        return;
    }
    --_openBegins;
    SceneContext* context = SceneContext::get();
    Renderer* renderer = context->getRenderer();
    // The end command is added before popGroup, so it runs last inside the group. The pops mirror
    // begin's pushes in reverse order.
    _endCommand.init(_globalZOrder);
    renderer->addCommand(&_endCommand, this);
    renderer->popGroup();
    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
}

void RenderTexture::clearDepth(float depthValue) {
    // This is recorded like a drawing: begin, then the depth clear reading _clearDepth at
    // execution, then end. Without a texture nothing happens.
    _clearDepth = depthValue;
    begin();
    if (_openBegins == 0) {
        return;
    }
    _clearDepthCommand.init(_globalZOrder);
    SceneContext::get()->getRenderer()->addCommand(&_clearDepthCommand, this);
    end();
}

void RenderTexture::clearStencil(int stencilValue) {
    // Only the stencil clear value is saved and restored around the immediate clear.
    GLint saved = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &saved);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(saved);
}

// ---- Executed by the renderer ----

void RenderTexture::clearRetainedContents() {
    // This expects _FBO to be bound and _textureCopy to be non-null. The copy is swapped in as the
    // colour attachment and cleared with depth, then the texture is reattached, so the driver's
    // retained contents are discarded while the texture's pixels stay.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
}

void RenderTexture::onBegin() {
    // This runs when the renderer executes the group. It saves the matrices in force then for
    // onEnd, and loads the ones begin captured.
    SceneContext* context = SceneContext::get();
    _oldProjMatrix = context->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = context->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _transformMatrix);
    if (!_keepMatrix) {
        fitProjectionToTexture();
    }

    // With both rects equal, x and y are 0. For 100 x 50 points at scale 2, the viewport is 200 x
    // 100 pixels: the texture's content, not its rounded-up size.
    const float widthRatio = _fullviewPort.size.width / _fullRect.size.width;
    const float heightRatio = _fullviewPort.size.height / _fullRect.size.height;
    const float x = widthRatio * (_fullRect.origin.x - _rtTextureRect.origin.x);
    const float y = heightRatio * (_fullRect.origin.y - _rtTextureRect.origin.y);
    glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(_fullviewPort.size.width),
               static_cast<GLsizei>(_fullviewPort.size.height));

    // The remake comes before binding, so _FBO names a framebuffer of the current context. The
    // binding is saved now, at execution, for onEnd to restore.
    remakeGLObjectsFromOtherContext();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    if (_textureCopy != nullptr && retainsFramebufferContents()) {
        clearRetainedContents();
    }
}

void RenderTexture::onEnd() {
    SceneContext* context = SceneContext::get();
    // The framebuffer is restored first, then the viewport, then the matrices onBegin saved.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    context->setViewport();
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

void RenderTexture::onClear() {
    // Only the clear values of the buffers named in _clearFlags are saved, set and restored, so
    // the GL clear state is left as found. With _clearFlags at its initial 0, glClear clears
    // nothing.
    GLfloat oldColor[4] = {0, 0, 0, 0};
    GLfloat oldDepth = 0;
    GLint oldStencil = 0;
    if (_clearFlags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    }
    if (_clearFlags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(_clearDepth);
    }
    if (_clearFlags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(_clearStencil);
    }
    glClear(_clearFlags);
    if (_clearFlags & GL_COLOR_BUFFER_BIT) {
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    }
    if (_clearFlags & GL_DEPTH_BUFFER_BIT) {
        glClearDepthf(oldDepth);
    }
    if (_clearFlags & GL_STENCIL_BUFFER_BIT) {
        glClearStencil(oldStencil);
    }
}

void RenderTexture::onClearDepth() {
    GLfloat oldDepth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
    glClearDepthf(_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepth);
}

// ---- Drawing ----

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Only the sprite and draw are visited: other children never reach the screen, and draw
    // renders them into the texture only with auto draw.
    if (!_visible) {
        return;
    }
    // The remake comes before the sprite is drawn, so it samples a texture that belongs to the
    // current context.
    remakeGLObjectsFromOtherContext();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    SceneContext* context = SceneContext::get();
    context->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    context->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_sprite != nullptr) {
        _sprite->visit(renderer, _modelViewTransform, flags);
    }
    draw(renderer, _modelViewTransform, flags);
    context->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _orderOfArrival = 0;
}

void RenderTexture::draw(Renderer* renderer, const Mat4&, uint32_t flags) {
    // With auto draw, each visit records the children into the texture again: begin, a clear using
    // the stored flags and values, the children in sorted order, then end. The sprite is skipped
    // because it shows this very texture.
    if (!_autoDraw) {
        return;
    }
    begin();
    if (_openBegins == 0) {
        return;
    }
    _clearCommand.init(_globalZOrder);
    renderer->addCommand(&_clearCommand, this);
    sortAllChildren();
    for (ptrdiff_t i = 0; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child != _sprite) {
            child->visit(renderer, _modelViewTransform, flags);
        }
    }
    end();
}

// ---- Reading back ----

Image* RenderTexture::newImage(bool flipImage) {
    if (_texture == nullptr) {
        return nullptr;
    }
    // The content size in pixels is read, not the texture's size. For example, 100 x 50 points at
    // scale 2 without NPOT support read 200 x 100 of the 256 x 128 texture.
    const Size& size = _texture->getContentSizeInPixels();
    const int width = static_cast<int>(size.width);
    const int height = static_cast<int>(size.height);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t length = rowBytes * static_cast<size_t>(height);
    auto* read = new (std::nothrow) unsigned char[length];
    auto* flipped = flipImage ? new (std::nothrow) unsigned char[length] : nullptr;
    auto* image = new (std::nothrow) Image();
    // On any failed allocation, every buffer already allocated is freed and the image is released,
    // so nothing leaks.
    if (read == nullptr || image == nullptr || (flipImage && flipped == nullptr)) {
        delete[] read;
        delete[] flipped;
        if (image != nullptr) {
            image->release();
        }
        return nullptr;
    }

    remakeGLObjectsFromOtherContext();
    // The framebuffer is bound directly, not through the renderer, and the previous binding is
    // restored right after the read.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    // Retained contents are discarded the same way onBegin does it; the texture's pixels are not
    // touched.
    if (_textureCopy != nullptr && retainsFramebufferContents()) {
        clearRetainedContents();
    }
    // Rows are read tightly packed, width x 4 bytes each, matching rowBytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, read);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));

    const unsigned char* pixels = read;
    if (flipImage) {
        // Framebuffer rows run bottom-up, image rows top-down.
        for (int row = 0; row < height; ++row) {
            // With a height of 3, output rows 0, 1 and 2 take read rows 2, 1 and 0.
            std::memcpy(flipped + static_cast<size_t>(row) * rowBytes,
                        read + static_cast<size_t>(height - 1 - row) * rowBytes, rowBytes);
        }
        pixels = flipped;
    }
    // The image gets the content size in pixels at 8 bits per channel. Both temporary buffers are
    // deleted right after this call.
    image->initWithRawData(pixels, static_cast<ssize_t>(length), width, height, 8, false);
    delete[] read;
    delete[] flipped;
    return image;
}

}  // namespace tovik
