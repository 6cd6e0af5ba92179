// Label text: any bytes through setString on a label of each font kind (bitmap font, TrueType,
// CJK TrueType, character map, system font), laid out with wrapping, alignment and a height
// taken from the first bytes, then visited. Invalid UTF-8 is refused and leaves the old text;
// whatever is laid out stays within the text, and never crashes.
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

}  // namespace

// The system font's lookup goes through fontconfig, whose own caches live for the process; the
// GL driver keeps its own allocations too. Neither is ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libLLVM\nleak:libgallium\nleak:swrast_dri\nleak:libEGL_mesa\nleak:libglapi\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    if (!f.ready || size < 3) return 0;
    const unsigned width = data[0] % 4 == 0 ? 0u : data[0] % 160u;
    const unsigned height = data[1] % 3 == 0 ? 0u : data[1] % 80u;
    const auto alignment = static_cast<tovik::TextHAlignment>(data[2] % 3);
    // The system font rasterises the whole text: keep its inputs short.
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
    std::u16string utf16;
    const bool valid = tovik::StringUtils::UTF8ToUTF16(text, utf16);

    tovik::Renderer* renderer = f.context.renderer();
    for (size_t i = 0; i < f.labels.size(); ++i) {
        Label* label = f.labels[i];
        if (label->getLabelType() == Label::LabelType::STRING_TEXTURE && text.size() > 256) continue;
        const std::string before = label->getString();
        label->setDimensions(width, height);
        label->setAlignment(alignment);
        label->setString(text);
        if (label->getString() != (valid ? text : before)) std::abort();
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
