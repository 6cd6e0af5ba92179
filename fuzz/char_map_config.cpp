// Character-map configurations: any bytes as the property list naming the map image and its
// cells. Wrong types, missing keys and absurd sizes give no font; a font that is made builds an
// atlas whose letters all lie on its page.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "renderer/GLTestContext.h"
#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/FontCharMap.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/Image.h"

namespace {

struct Fixture {
    tovik::testing::GLTestContext context;
    std::string dir;
    bool ready = false;

    Fixture() {
        std::string error;
        if (!context.setUp(64, 64, &error)) return;
        dir = (std::filesystem::temp_directory_path() / "tovik_fuzz_char_map").string();
        std::filesystem::create_directories(dir);
        // The image a configuration may name: "map.png", 64 x 32.
        std::vector<unsigned char> pixels(64 * 32 * 4, 255);
        auto* image = new tovik::Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 64, 32, 8);
        image->saveToFile(dir + "/map.png", false);
        image->release();
        ready = true;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    if (!f.ready) return 0;
    const std::string path = f.dir + "/config.plist";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                   static_cast<std::streamsize>(size));
    // The configuration is read afresh each time.
    tovik::FileUtils::getInstance()->purgeCachedEntries();
    tovik::FontCharMap* font = tovik::FontCharMap::create(path);
    if (font != nullptr) {
        tovik::FontAtlas* atlas = font->createFontAtlas();
        if (atlas == nullptr || atlas->getTexture(0) == nullptr) std::abort();
        tovik::FontLetterDefinition letter;
        for (int c = 0; c < 0x10000; c += 7) {
            if (atlas->getLetterDefinitionForChar(static_cast<char16_t>(c), letter) &&
                (letter.U < 0 || letter.V < 0 || letter.U + letter.width > 64.5f || letter.V + letter.height > 32.5f)) {
                std::abort();
            }
        }
        atlas->release();
    }
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
