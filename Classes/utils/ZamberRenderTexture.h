#pragma once
// The render texture the screen capture draws into, with a way to write its picture to a file
// from inside the renderer's draw pass.
//
// `saveToFile` queues the render texture's save command; when the renderer reaches it (after
// every command recorded before it, so after the capture has been drawn) the texture is read
// back and written, and the callback runs there, on the main thread.

#include <functional>
#include <string>

#include "tovik/2d/RenderTexture.h"
#include "tovik/platform/Image.h"

class ZamberRenderTexture : public tovik::RenderTexture {
public:
    ZamberRenderTexture() = default;
    ~ZamberRenderTexture() override = default;

    // Queues the save of the texture's current picture to fileName (relative names go under the
    // writable path); the file type follows the name's extension, so `format` is not read.
    // isRGBA keeps the alpha channel. Returns true: the outcome is only known in the draw pass,
    // where a failure is logged and the callback still runs.
    bool saveToFile(const std::string& fileName, tovik::Image::Format format, bool isRGBA,
                    const std::function<void()>& callback);

    // The body of the save command.
    void onSaveToFile(const std::string& fullPath, bool isRGBA, const std::function<void()>& callback);
};
