#pragma once
// A private temporary directory of image files for texture-cache tests, removed at the end.

#include <filesystem>
#include <fstream>
#include <string>

#include <png.h>

#include "fixtures/ImageFixtures.h"

namespace tovik {
namespace testing {

class TextureFiles {
public:
    TextureFiles() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovik_textures_XXXXXX").string();
        _dir = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TextureFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }
    const std::string& dir() const { return _dir; }

    std::string writeBytes(const std::string& name, const fixtures::Bytes& bytes) const {
        const std::string path = _dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // An opaque RGBA PNG of the given size.
    std::string writePng(const std::string& name, int width, int height) const {
        return writeBytes(name, fixtures::encodePng(width, height, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                                                    fixtures::Bytes(size_t(width) * height * 4, 255)));
    }

private:
    std::string _dir;
};

}  // namespace testing
}  // namespace tovik
