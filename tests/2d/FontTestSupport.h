#pragma once
// Shared pieces of the font tests: a GL context made on first need (textures need one) and torn
// down after the last test, a private scratch directory, the game's built font resources, and
// small .fnt fixtures in both forms.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tovik {
namespace testing {

// Sets up the process's GL context once; false with a message when there is none.
bool fontGLContext(std::string* error);

// The game's built resources: the bitmap font of the 640 x 960 directory and the TrueType font.
inline std::string builtResource(const std::string& relative) {
    return std::string(TOVIK_BUILD_DIR) + "/Resources/" + relative;
}
inline std::string builtBitmapFont() { return builtResource("640x960/manteka.fnt"); }
inline std::string builtTrueTypeFont() { return builtResource("fonts/manteka.ttf"); }

class FontScratch {
public:
    FontScratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tovik_fonts_XXXXXX").string();
        _dir = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~FontScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(_dir, ignored);
    }
    const std::string& dir() const { return _dir; }
    std::string write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path path = std::filesystem::path(_dir) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return path.string();
    }

private:
    std::string _dir;
};

// Little-endian building blocks of the binary form.
inline void putU8(std::string& out, unsigned value) { out += static_cast<char>(value & 0xFF); }
inline void putU16(std::string& out, unsigned value) {
    putU8(out, value);
    putU8(out, value >> 8);
}
inline void putU32(std::string& out, uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}
inline void putBlock(std::string& out, unsigned id, const std::string& data) {
    putU8(out, id);
    putU32(out, static_cast<uint32_t>(data.size()));
    out += data;
}
inline std::string binaryChar(uint32_t id, unsigned x, unsigned y, unsigned w, unsigned h, int xoff, int yoff,
                              int xadvance) {
    std::string record;
    putU32(record, id);
    putU16(record, x);
    putU16(record, y);
    putU16(record, w);
    putU16(record, h);
    putU16(record, static_cast<uint16_t>(xoff));
    putU16(record, static_cast<uint16_t>(yoff));
    putU16(record, static_cast<uint16_t>(xadvance));
    putU8(record, 0);
    putU8(record, 15);
    return record;
}
inline std::string binaryKerning(uint32_t first, uint32_t second, int amount) {
    std::string record;
    putU32(record, first);
    putU32(record, second);
    putU16(record, static_cast<uint16_t>(amount));
    return record;
}

// A text .fnt of A (65) and V (86) with one kerning pair, its page "sheet.png".
inline const char* kTextFnt =
    "info face=\"test\" size=32 bold=0 padding=1,2,3,4 spacing=1,1\n"
    "common lineHeight=40 base=30 scaleW=64 scaleH=64 pages=1 packed=0\n"
    "page id=0 file=\"sheet.png\"\n"
    "chars count=2\n"
    "char id=65 x=2 y=4 width=10 height=12 xoffset=-1 yoffset=3 xadvance=11 page=0 chnl=15\n"
    "char id=86 x=20 y=4 width=9 height=12 xoffset=0 yoffset=3 xadvance=10 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-2\n";

// The same font in binary form.
inline std::string binaryFnt() {
    std::string info(14, '\0');
    info[7] = 1;  // top
    info[8] = 2;  // right
    info[9] = 3;  // bottom
    info[10] = 4;  // left
    info += "test";
    info += '\0';
    std::string common;
    putU16(common, 40);
    putU16(common, 30);
    putU16(common, 64);  // the page's width
    putU16(common, 64);  // and height
    common += std::string(7, '\0');
    std::string out = "BMF";
    putU8(out, 3);
    putBlock(out, 1, info);
    putBlock(out, 2, common);
    putBlock(out, 3, std::string("sheet.png") + '\0');
    putBlock(out, 4, binaryChar(65, 2, 4, 10, 12, -1, 3, 11) + binaryChar(86, 20, 4, 9, 12, 0, 3, 10));
    putBlock(out, 5, binaryKerning(65, 86, -2));
    return out;
}

}  // namespace testing
}  // namespace tovik
