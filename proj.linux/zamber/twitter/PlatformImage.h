#pragma once
// The stand-in for the platform's image object as the share sheets take it: the bytes of a PNG
// or JPEG file that decodes (PNG) or has a readable header (JPEG). Anything else, a missing
// file or one larger than kMaxFileSize is no image.

#include <cstddef>
#include <string>

#include "tovik/base/Ref.h"

class PlatformImage : public tovik::Ref {
public:
    static constexpr size_t kMaxFileSize = 64 * 1024 * 1024;
    // Images with more pixels than this are refused before anything is decoded.
    static constexpr size_t kMaxPixels = 8192 * 8192;

    // Autoreleased; null when the file is missing or not an image.
    static PlatformImage* imageWithContentsOfFile(const std::string& path);

    const std::string& getBytes() const { return _bytes; }
    // "png" or "jpg".
    const std::string& getExtension() const { return _extension; }

private:
    PlatformImage(std::string bytes, std::string extension)
        : _bytes(std::move(bytes)), _extension(std::move(extension)) {}

    std::string _bytes;
    std::string _extension;
};
