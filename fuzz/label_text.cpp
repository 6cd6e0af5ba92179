// Label text: any bytes through setString on a label of each font kind (bitmap font, TrueType,
// CJK TrueType, character map, system font), laid out with wrapping, alignment and a height
// taken from the first bytes, then visited. Invalid UTF-8 is refused and leaves the old text;
// whatever is laid out stays within the text, and never crashes.
//
// The input: byte 0 the width and byte 1 the height of the box (0 for none), byte 2 the
// alignment; the system font's own size (byte 3), box (byte 4: its width from the low four bits,
// its height from the high four) and repetitions of its text (byte 5); then the text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "renderer/GLTestContext.h"
#include "tovik/2d/Label.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/StringUtils.h"
#include "tovik/platform/Image.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/TextureAtlas.h"
#include "tovik/renderer/TextureCache.h"

namespace {

using tovik::Label;

// A bitmap font of the printable ASCII letters in 8 x 16 cells of one white page.
std::string writeBitmapFont(const std::string& dir) {
    std::vector<unsigned char> pixels(128 * 128 * 4, 255);
    auto* image = new tovik::Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 128, 128, 8);
    image->saveToFile(dir + "/fuzz.png", false);
    image->release();
    std::string fnt = "info face=\"fuzz\" size=16 padding=0,0,0,0\ncommon lineHeight=16 base=12 scaleW=128 "
                      "scaleH=128 pages=1\npage id=0 file=\"fuzz.png\"\n";
    for (int c = 32; c < 127; ++c) {
        const int i = c - 32;
        fnt += "char id=" + std::to_string(c) + " x=" + std::to_string((i % 16) * 8) + " y=" +
               std::to_string((i / 16) * 16) + " width=8 height=16 xoffset=0 yoffset=0 xadvance=8 page=0\n";
    }
    fnt += "kerning first=65 second=86 amount=-2\n";
    const std::string path = dir + "/fuzz.fnt";
    std::ofstream(path) << fnt;
    return path;
}

struct Fixture {
    tovik::testing::GLTestContext context;
    std::vector<Label*> labels;
    bool ready = false;

    Fixture() {
        std::string error;
        if (!context.setUp(64, 64, &error)) return;
        const std::string dir = (std::filesystem::temp_directory_path() / "tovik_fuzz_label_text").string();
        std::filesystem::create_directories(dir);
        tovik::Texture2D* glyphs =
            tovik::Director::getInstance()->getTextureCache()->getTextureForKey("/tk_fps_images");
        Label* made[] = {
            Label::createWithBMFont(writeBitmapFont(dir), ""),
            Label::createWithTTF("", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 14),
            Label::createWithTTF("", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 14),
            glyphs != nullptr ? Label::createWithCharMap(glyphs, 12, 32, '.') : nullptr,
            Label::createWithSystemFont("", "DejaVu Sans", 12),
        };
        for (Label* label : made) {
            if (label == nullptr) continue;
            label->retain();
            labels.push_back(label);
        }
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        ready = true;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

constexpr size_t kHeaderBytes = 6;

// The system font's sizes: the usual ones, the smallest, some large enough that a few hundred
// tabs or letters pass the widest bitmap, and two that are no size it draws at.
constexpr int kSystemFontSizes[] = {12, 1, 18, 24, 48, 200, 0, 65536};
// Its box's widths and heights: none (0), narrow to wide, and around the widest bitmap (32,767)
// and beyond. Few boxes are both wide and tall: a bitmap that large costs its drawing and upload
// far more than its text.
constexpr unsigned kSystemFontBoxWidths[] = {0,    1,    12,    50,    100,   160,   320,   480,
                                             1000, 2000, 8000, 32766, 32767, 32768, 40000, 1000000};
constexpr unsigned kSystemFontBoxHeights[] = {0,   1,    12,   30,    50,    80,    100,   160,
                                              320, 480, 1000, 2000, 32766, 32767, 32768, 1000000};
// The system font lays out its text past what the box shows and draws what it shows: its text is
// kept to a few KB, and, from 0xF0 up, byte 5 repeats it 2 to 65,536 times, up to 64 KB in all,
// which a long text's parts are laid out in.
constexpr size_t kSystemFontTextBytes = 4096;
constexpr size_t kSystemFontRepeatedBytes = 65536;

std::string systemFontText(const std::string& text, uint8_t repeatByte) {
    // Cut between two characters, so that valid text stays valid.
    size_t kept = std::min(text.size(), kSystemFontTextBytes);
    while (kept < text.size() && kept > 0 && (static_cast<unsigned char>(text[kept]) & 0xC0) == 0x80) --kept;
    std::string shown = text.substr(0, kept);
    if (repeatByte < 0xF0 || shown.empty()) return shown;
    const size_t repeats = std::min<size_t>(size_t(1) << (repeatByte - 0xEF), kSystemFontRepeatedBytes / shown.size());
    std::string repeated;
    repeated.reserve(shown.size() * repeats);
    for (size_t i = 0; i < repeats; ++i) repeated += shown;
    return repeated;
}

}  // namespace

// The system font's lookup goes through fontconfig, whose own caches live for the process; the
// GL driver keeps its own allocations too. Neither is ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libLLVM\nleak:libgallium\nleak:swrast_dri\nleak:libEGL_mesa\nleak:libglapi\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    if (!f.ready || size < kHeaderBytes) return 0;
    const unsigned width = data[0] % 4 == 0 ? 0u : data[0] % 160u;
    const unsigned height = data[1] % 3 == 0 ? 0u : data[1] % 80u;
    const auto alignment = static_cast<tovik::TextHAlignment>(data[2] % 3);
    const int systemFontSize = kSystemFontSizes[data[3] % 8];
    const unsigned systemFontWidth = kSystemFontBoxWidths[data[4] & 0x0F];
    const unsigned systemFontHeight = kSystemFontBoxHeights[data[4] >> 4];
    const std::string text(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes);
    const std::string systemText = systemFontText(text, data[5]);

    tovik::Renderer* renderer = f.context.renderer();
    for (size_t i = 0; i < f.labels.size(); ++i) {
        Label* label = f.labels[i];
        const bool systemFont = label->getLabelType() == Label::LabelType::STRING_TEXTURE;
        const std::string& labelText = systemFont ? systemText : text;
        std::u16string utf16;
        const bool valid = tovik::StringUtils::UTF8ToUTF16(labelText, utf16);
        const std::string before = label->getString();
        if (systemFont) {
            label->setSystemFontSize(static_cast<float>(systemFontSize));
            label->setDimensions(systemFontWidth, systemFontHeight);
        } else {
            label->setDimensions(width, height);
        }
        label->setAlignment(alignment);
        label->setString(labelText);
        if (label->getString() != (valid ? labelText : before)) std::abort();
        label->getContentSize();
        if (label->getShownLetterCount() > label->getStringLength()) std::abort();
        if (label->getTextureAtlas() != nullptr &&
            label->getTextureAtlas()->getTotalQuads() > label->getShownLetterCount()) {
            std::abort();
        }
        label->visit(renderer, tovik::Mat4::IDENTITY, 0);
        label->getLetter(static_cast<int>(data[0]) % 8);
    }
    renderer->clean();
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
