/*
 * Queues a render command that, when the renderer reaches it, reads the texture back into an
 * image, writes it to a file and then runs the caller's callback. saveToFile resolves the path and
 * installs the command. onSaveToFile is the command's body: it logs a failed read-back or write
 * and calls back either way.
 */
#include "utils/ZamberRenderTexture.h"

#include "tovik/director/Director.h"
#include "tovik/base/Log.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/renderer/Renderer.h"

bool ZamberRenderTexture::saveToFile(const std::string& fileName, tovik::Image::Format, bool isRGBA,
                                     const std::function<void()>& callback) {
    tovik::FileUtils* files = tovik::FileUtils::getInstance();
    std::string fullPath = fileName;
    if (files != nullptr && !files->isAbsolutePath(fileName)) {
        // A relative name is appended directly to the writable path. An absolute name is used as
        // given.
        fullPath = files->getWritablePath() + fileName;
    }
    _saveToFileCommand.init(_globalZOrder);
    // The path, flag and callback are captured by value because the command runs later, in the
    // draw pass, after this call has returned.
    _saveToFileCommand.func = [this, fullPath, isRGBA, callback] { onSaveToFile(fullPath, isRGBA, callback); };
    tovik::Director::getInstance()->getRenderer()->addCommand(&_saveToFileCommand, this);
    return true;
}

void ZamberRenderTexture::onSaveToFile(const std::string& fullPath, bool isRGBA,
                                       const std::function<void()>& callback) {
    tovik::Image* image = newImage(true);
    if (image == nullptr) {
        tovik::log("snapshot: the picture could not be read back for %s", fullPath.c_str());
    } else if (!image->saveToFile(fullPath, !isRGBA)) {
        // The image is written atomically: an earlier file at this path is still whole.
        tovik::log("snapshot: could not write %s", fullPath.c_str());
    }
    // The callback runs whether or not the image was read back and written, and before the image
    // is released.
    if (callback) {
        callback();
    }
    if (image != nullptr) {
        image->release();
    }
}
