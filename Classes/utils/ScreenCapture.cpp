#include "utils/ScreenCapture.h"

#include <new>

#include "tovik/2d/Node.h"
#include "tovik/director/Director.h"
#include "tovik/base/Log.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/renderer/Renderer.h"
#include "zamber/utils/FileUtils.h"

ZamberRenderTexture* ScreenCapture::_renderTexture = nullptr;
std::pair<bool, std::string> ScreenCapture::_snapshot(false, "");

void ScreenCapture::lazyInitRenderTexture() {
    if (_renderTexture != nullptr) {
        return;
    }
    const tovik::Size window = tovik::Director::getInstance()->getWinSize();
    auto* texture = new (std::nothrow) ZamberRenderTexture();
    if (texture == nullptr || !texture->initWithWidthAndHeight(static_cast<int>(window.width),
                                                               static_cast<int>(window.height),
                                                               tovik::Texture2D::PixelFormat::RGBA8888)) {
        tovik::log("snapshot: no render texture of %d x %d", static_cast<int>(window.width),
                   static_cast<int>(window.height));
        delete texture;
        return;
    }
    // Kept, with this one reference, for the whole process.
    _renderTexture = texture;
}

bool ScreenCapture::renderNode(tovik::Node* node) {
    lazyInitRenderTexture();
    if (_renderTexture == nullptr || node == nullptr) {
        return false;
    }
    tovik::Renderer* renderer = tovik::Director::getInstance()->getRenderer();
    _renderTexture->begin();
    node->visit(renderer, tovik::Mat4::IDENTITY, 0);
    _renderTexture->end();
    // Each node keeps one render command and re-records it on every visit: left queued, the
    // capture would be drawn with whatever the frame's own visit records after the hooks have put
    // the scene back. Drawing it now keeps the picture as the hooks made it. Captures are taken
    // between frames (from updates and actions), when nothing else is queued.
    renderer->render();
    return true;
}

bool ScreenCapture::capture(tovik::Node* node, const std::string& name, bool saveNow) {
    if (!renderNode(node)) {
        return false;
    }
    if (saveNow) {
        const std::string path = zamber::utils::FileUtils::getTemporaryPath(name);
        if (path.empty()) {
            tovik::log("snapshot: no temporary directory to write to");
            return true;
        }
        _renderTexture->saveToFile(path, tovik::Image::Format::PNG, true, nullptr);
    } else {
        _snapshot = std::make_pair(true, name);
    }
    return true;
}

void ScreenCapture::capture(tovik::Node* node, const std::string& name, const std::function<void()>& before,
                            const std::function<void()>& after) {
    if (before) {
        before();
    }
    const bool rendered = renderNode(node);
    if (after) {
        after();
    }
    if (rendered) {
        _snapshot = std::make_pair(true, name);
    }
}

void ScreenCapture::saveLastSnapshot(const std::function<void()>& callback) {
    if (!_snapshot.first || _renderTexture == nullptr) {
        if (callback) {
            callback();
        }
        return;
    }
    std::string path = _snapshot.second;
    tovik::FileUtils* files = tovik::FileUtils::getInstance();
    if (files == nullptr || !files->isAbsolutePath(path)) {
        path = zamber::utils::FileUtils::getTemporaryPath(path);
    }
    _snapshot = std::make_pair(false, std::string());
    if (path.empty()) {
        // No temporary directory: nothing is written anywhere else.
        tovik::log("snapshot: no temporary directory to write to");
        if (callback) {
            callback();
        }
        return;
    }
    _renderTexture->saveToFile(path, tovik::Image::Format::PNG, true, callback);
}
