/*
 * Loads the launch picture into a sprite under a private root node and draws it with the engine's
 * renderer straight into the view's default framebuffer, cleared to black first. pathFor picks the
 * density directory from the frame's shorter side. The constructor builds and enters the node
 * tree, draw scales and centres the sprite each time it runs, and the destructor exits and
 * releases the tree.
 */
#include "LaunchImage.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "tovik/2d/Sprite.h"
#include "tovik/director/Director.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/Texture2D.h"

std::string LaunchImage::pathFor(const std::string& resourceDirectory, int pixelWidth, int pixelHeight) {
    // The same densities the game's screen setup picks its pictures by.
    const int shorter = std::min(pixelWidth, pixelHeight);
    // For example, a 1080x1920 frame has a shorter side of 1080, which is below 1242 but at least
    // 750, so it gets 750x1334.
    const char* directory = shorter >= 1242 ? "1536x2048" : shorter >= 750 ? "750x1334" : shorter >= 640 ? "640x960" : "320x480";
    return resourceDirectory + "/" + directory + "/" + kFileName;
}

LaunchImage::LaunchImage(const std::string& path) {
    using namespace tovik;
    _root = new Node();
    _root->init();
    auto* image = new Image();
    if (image->initWithImageFile(path)) {
        auto* texture = new Texture2D();
        if (texture->initWithImage(image)) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            _root->addChild(sprite);
            _sprite = sprite;
        }
        texture->release();
    }
    image->release();
    if (_sprite == nullptr) platformLog("the launch image %s doesn't read; the launch shows black", path.c_str());
    // Entered once here and exited once in the destructor, so the tree stays live for the object's
    // whole life, with or without a sprite.
    _root->onEnter();
}

LaunchImage::~LaunchImage() {
    _root->onExit();
    _root->release();
}

void LaunchImage::draw(tovik::TKEAGLView* view) {
    using namespace tovik;
    glBindFramebuffer(GL_FRAMEBUFFER, view->getDefaultFramebuffer());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Without a picture, the frame stays the cleared black.
    if (_sprite == nullptr) return;
    Director* director = Director::getInstance();
    const Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();
    const Size picture = _sprite->getContentSize();
    if (picture.width <= 0 || picture.height <= 0) return;
    // Covers the visible area: the larger of the two scales, centred.
    _sprite->setScale(std::max(visible.width / picture.width, visible.height / picture.height));
    _sprite->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
    _root->visit(director->getRenderer(), Mat4::IDENTITY, 0);
    director->getRenderer()->render();
}
