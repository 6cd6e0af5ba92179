// Character maps: the font of a label's character-map mode, its configuration file, the atlas
// label that writes one quad per byte, and the director's statistics display built on it.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "2d/FontTestSupport.h"
#include "2d/SpriteTestSupport.h"
#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/FontAtlasCache.h"
#include "tovik/2d/FontCharMap.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/LabelAtlas.h"
#include "tovik/base/StatsImage.h"
#include "tovik/renderer/Renderer.h"
#include "tovik/renderer/TextureAtlas.h"

namespace tovik {
namespace {

class CharMapLabelTest : public testing::SpriteTest {
protected:
    // The last test turns the statistics display on and the director is shared across tests, so it
    // is turned off before the base teardown.
    void TearDown() override {
        Director::getInstance()->setDisplayStats(false);
        testing::SpriteTest::TearDown();
    }
    // A map texture of `width` x `height` pixels whose cell i (from the top left, cells of
    // `cell` pixels) is filled with the grey level i, so a quad's texture coordinates name its cell.
    Texture2D* numberedMap(const std::string& key, int width, int height, int cellWidth, int cellHeight) {
        // Every byte starts at 255, so alpha is opaque; only the RGB channels get the cell index,
        // which the cast takes modulo 256.
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), 255);
        const int columns = width / cellWidth;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Cells are numbered row by row: with 12 x 32 cells in a 120-wide map (10
                // columns), pixel (30, 40) is in row 1, column 2, cell 12.
                const int cellIndex = (y / cellHeight) * columns + x / cellWidth;
                unsigned char* p = &pixels[static_cast<size_t>((y * width + x) * 4)];
                p[0] = p[1] = p[2] = static_cast<unsigned char>(cellIndex);
            }
        }
        return testing::textureFromPixels(key, pixels, width, height);
    }
    // A white 40 x 20 "digits.png" beside the configurations.
    void writeDigitsImage() {
        auto* image = new Image();
        std::vector<unsigned char> pixels(40 * 20 * 4, 255);
        // A 40 x 20 RGBA image at 8 bits per component, saved where the configurations name it by
        // a relative path.
        ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 40, 20, 8));
        ASSERT_TRUE(image->saveToFile(_scratch.dir() + "/digits.png", false));
        image->release();
    }
    static std::string plist(const std::string& entries) {
        // Wraps the given key and value entries in a single plist dict.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
               "</dict></plist>\n";
    }
    testing::FontScratch _scratch;
};

TEST_F(CharMapLabelTest, AtlasLabelCutsEachByteFromItsCellAfterTheStartCharacter) {
    // 10 columns and 2 rows, so a cell spans 0.1 in u and 0.5 in v.
    Texture2D* map = numberedMap("cells-12x32", 120, 64, 12, 32);  // 10 cells a row, 2 rows
    LabelAtlas* label = LabelAtlas::create("00.0", map, 12, 32, '.');
    ASSERT_NE(label, nullptr);
    // Four bytes of 12 pixels make 48 wide; the height is one cell, 32.
    EXPECT_TRUE(label->getContentSize().equals(Size(48, 32)));
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    // '.' is cell 0, '/' cell 1, '0' cell 2.
    const float cellU = 12.0f / 120;
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 2 * cellU);
    EXPECT_FLOAT_EQ(quads[2].tl.texCoords.u, 0);
    // Quad 3 starts at 3 × 12 = 36 and reaches the cell height 32.
    EXPECT_FLOAT_EQ(quads[3].bl.vertices.x, 36);
    EXPECT_FLOAT_EQ(quads[3].tr.vertices.y, 32);
    // '8' is cell 10: the first of the second row.
    label->setString("8");
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 0);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.v, 0.5f);
    // A shorter text keeps the quads but draws only its own.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 4);
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    // Below the start character the difference wraps around modulo 256: '-' is cell 255.
    label->setString("-");
    // 255 is column 5 and row 25, so u = 5 × 0.1 = 0.5 and v = 25 × 0.5 = 12.5.
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, (255 % 10) * cellU);
    EXPECT_FLOAT_EQ(quads[0].tl.texCoords.v, (255 / 10) * 0.5f);
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '-'>");
}

TEST_F(CharMapLabelTest, AtlasLabelDrawsItsCells) {
    Texture2D* map = numberedMap("cells-8x8", 64, 8, 8, 8);
    // Against the start 'A' the bytes 'A', 'C' and 'B' pick cells 0, 2 and 1, each filled with its
    // own grey level.
    LabelAtlas* label = LabelAtlas::create("ACB", map, 8, 8, 'A');
    ASSERT_NE(label, nullptr);
    root->addChild(label);
    renderScene();
    // Samples the centre of each 8-pixel quad; its red value is the number of the cell it was cut
    // from.
    EXPECT_EQ(gl->pixel(4, 4).r, 0);
    EXPECT_EQ(gl->pixel(12, 4).r, 2);
    EXPECT_EQ(gl->pixel(20, 4).r, 1);
    // All three quads go out in one batch.
    EXPECT_EQ(gl->renderer()->getDrawnBatches(), 1);
}

TEST_F(CharMapLabelTest, CharMapFontDefinesOneLetterPerCell) {
    Texture2D* map = numberedMap("cells-16x16", 256, 256, 16, 16);
    // 256 / 16 each way gives 256 cells, from ' ' (0x20) up to 0x20 + 255 = 0x11F.
    FontCharMap* font = FontCharMap::create(map, 16, 16, ' ');
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition letter;
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u' ', letter));
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(char16_t(0x011F), letter));
    // 0x11F is cell 255, column 15 and row 15, so U and V are 15 × 16 = 240; the next unit, 0x120,
    // has no cell.
    EXPECT_FLOAT_EQ(letter.U, 240);
    EXPECT_FLOAT_EQ(letter.V, 240);
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(char16_t(0x0120), letter));
    EXPECT_TRUE(atlas->getLetterDefinitionForChar(u'A', letter));  // cell 33
    // Cell 33 is row 2, column 1 of the 16-cell rows, so U = 16 and V = 32.
    EXPECT_FLOAT_EQ(letter.U, 16);
    EXPECT_FLOAT_EQ(letter.V, 32);
    EXPECT_EQ(letter.xAdvance, 16);
    EXPECT_EQ(atlas->getCommonLineHeight(), 16);
    atlas->release();
}

// The cells count on in code units: a start at either end of the int range wraps past U+FFFF.
TEST_F(CharMapLabelTest, CharMapCellsWrapPastTheLastCodeUnit) {
    // A 64 x 16 map holds four cells in one row, so a cell's U is 16 × its index.
    Texture2D* map = numberedMap("cells-16x16-row", 64, 16, 16, 16);
    struct Case {
        int startChar;
        char16_t cells[4];
    };
    const Case cases[] = {
        {INT_MAX, {0xFFFF, 0x0000, 0x0001, 0x0002}},
        {INT_MIN, {0x0000, 0x0001, 0x0002, 0x0003}},
        {0xFFFE, {0xFFFE, 0xFFFF, 0x0000, 0x0001}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.startChar);
        FontCharMap* font = FontCharMap::create(map, 16, 16, row.startChar);
        ASSERT_NE(font, nullptr);
        FontAtlas* atlas = font->createFontAtlas();
        ASSERT_NE(atlas, nullptr);
        for (int cell = 0; cell < 4; ++cell) {
            FontLetterDefinition letter;
            ASSERT_TRUE(atlas->getLetterDefinitionForChar(row.cells[cell], letter)) << cell;
            EXPECT_FLOAT_EQ(letter.U, 16.0f * cell);
        }
        atlas->release();
    }
}

TEST_F(CharMapLabelTest, LabelInCharMapModeLaysOutCells) {
    Texture2D* map = numberedMap("cells-10x20", 100, 40, 10, 20);
    // Ten cells a row and the start '0' make "0123" use cells 0 to 3, 10 pixels apart: 40 x 20
    // overall, letter 3 at x = 30.
    Label* label = Label::createWithCharMap(map, 10, 20, '0');
    ASSERT_NE(label, nullptr);
    label->setString("0123");
    EXPECT_TRUE(label->getContentSize().equals(Size(40, 20)));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::CHARMAP);
    EXPECT_FLOAT_EQ(label->getLettersInfo()[3].position.x, 30);
    root->addChild(label);
    // With the anchor at the origin the label's lower left sits at the root's origin, so x = 5
    // falls in cell 0 and x = 35 in cell 3.
    label->setAnchorPoint(Vec2::ZERO);
    renderScene();
    EXPECT_EQ(gl->pixel(5, 10).r, 0);
    EXPECT_EQ(gl->pixel(35, 10).r, 3);
}

TEST_F(CharMapLabelTest, ConfigurationFilesNeedEveryKeyWithItsType) {
    numberedMap("unused", 8, 8, 8, 8);
    writeDigitsImage();
    const std::string good =
        "<key>textureFilename</key><string>digits.png</string><key>itemWidth</key><integer>10</integer>"
        "<key>itemHeight</key><integer>20</integer><key>firstChar</key><integer>48</integer>";
    const std::string goodPath = _scratch.write("good.plist", plist(good));
    Label* label = Label::createWithCharMap(goodPath);
    ASSERT_NE(label, nullptr);
    label->setString("12");
    EXPECT_TRUE(label->getContentSize().equals(Size(20, 20)));

    const char* broken[] = {
        // missing keys
        "<key>textureFilename</key><string>digits.png</string><key>itemWidth</key><integer>10</integer>",
        "<key>itemWidth</key><integer>10</integer><key>itemHeight</key><integer>20</integer>"
        "<key>firstChar</key><integer>48</integer>",
        // wrong kinds
        "<key>textureFilename</key><integer>3</integer><key>itemWidth</key><integer>10</integer>"
        "<key>itemHeight</key><integer>20</integer><key>firstChar</key><integer>48</integer>",
        "<key>textureFilename</key><string>digits.png</string><key>itemWidth</key><string>ten</string>"
        "<key>itemHeight</key><integer>20</integer><key>firstChar</key><integer>48</integer>",
        // a cell of no size, a missing image
        "<key>textureFilename</key><string>digits.png</string><key>itemWidth</key><integer>0</integer>"
        "<key>itemHeight</key><integer>20</integer><key>firstChar</key><integer>48</integer>",
        "<key>textureFilename</key><string>none.png</string><key>itemWidth</key><integer>10</integer>"
        "<key>itemHeight</key><integer>20</integer><key>firstChar</key><integer>48</integer>",
    };
    int n = 0;
    for (const char* entries : broken) {
        const std::string path = _scratch.write("broken" + std::to_string(n++) + ".plist", plist(entries));
        // Each broken configuration is refused by the font, by the atlas cache and by the label
        // alike.
        EXPECT_EQ(FontCharMap::create(path), nullptr) << entries;
        EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(path), nullptr) << entries;
        EXPECT_EQ(Label::createWithCharMap(path), nullptr) << entries;
    }
    EXPECT_EQ(Label::createWithCharMap(_scratch.dir() + "/absent.plist"), nullptr);
}

// Cell sizes at the edge of what a file's integer holds: at a content scale of 1 the largest
// makes a font with no letter on the page; where the scale takes the size past an int, or a
// negative one, no font is made.
TEST_F(CharMapLabelTest, HugeCellSizesMakeNoLetters) {
    writeDigitsImage();
    auto configuration = [this](const std::string& name, const std::string& width) {
        return _scratch.write(name, plist("<key>textureFilename</key><string>digits.png</string><key>itemWidth</key>" +
                                          width + "<key>itemHeight</key><integer>20</integer>"
                                                  "<key>firstChar</key><integer>48</integer>"));
    };
    // The same width given as the largest int, as a real, and as the smallest int.
    const std::string largest = configuration("largest.plist", "<integer>2147483647</integer>");
    const std::string real = configuration("real.plist", "<real>1e30</real>");
    const std::string negative = configuration("negative.plist", "<integer>-2147483648</integer>");

    FontCharMap* font = FontCharMap::create(largest);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    FontLetterDefinition letter;
    // A cell 2147483647 pixels wide can't fit on the 40-pixel image, so '0' gets no letter.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'0', letter));
    atlas->release();
    EXPECT_EQ(FontCharMap::create(negative), nullptr);

    Director::getInstance()->setContentScaleFactor(0.5f);
    EXPECT_EQ(FontCharMap::create(largest), nullptr);
    EXPECT_EQ(FontCharMap::create(real), nullptr);
    // The director outlives this test, so the scale is put back to 1 for the tests after it.
    Director::getInstance()->setContentScaleFactor(1.0f);
}

TEST_F(CharMapLabelTest, StatisticsImageIsBuiltIn) {
    auto* image = new Image();
    // Decoded from bytes built into the library, with no file read, to an image of 999 x 54.
    ASSERT_TRUE(image->initWithImageData(tk_fps_images_png, tk_fps_images_len()));
    EXPECT_EQ(image->getWidth(), 999);
    EXPECT_EQ(image->getHeight(), 54);
    image->release();
}

TEST_F(CharMapLabelTest, DirectorShowsFrameRateCallsAndVertices) {
    Director* director = Director::getInstance();
    // Fresh labels, whatever earlier tests showed.
    director->setContentScaleFactor(2.0f);
    director->setContentScaleFactor(1.0f);
    // At scale 1 the three labels show zeros and stand 22 pixels apart: frame rate at 0, batches
    // at 22, vertices at 44.
    ASSERT_NE(director->getFrameRateLabel(), nullptr);
    EXPECT_EQ(director->getFrameRateLabel()->getString(), "00.0");
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString(), "000");
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString(), "00000");
    EXPECT_TRUE(director->getDrawnBatchesLabel()->getPosition().equals(Vec2(0, 22)));
    EXPECT_TRUE(director->getDrawnVerticesLabel()->getPosition().equals(Vec2(0, 44)));

    director->setContentScaleFactor(2.0f);
    // At scale 2 the offsets halve, putting the vertices label at 22, and each label is scaled by
    // 1 / 2.
    EXPECT_TRUE(director->getDrawnVerticesLabel()->getPosition().equals(Vec2(0, 22)));
    EXPECT_FLOAT_EQ(director->getDrawnVerticesLabel()->getScale(), 0.5f);
    director->setContentScaleFactor(1.0f);

    director->setDisplayStats(true);
    director->startAnimation();
    // Ten frames, each moving the clock on by 16667 µs, about 1/60 s.
    for (int frame = 0; frame < 10; ++frame) {
        gl->clock().advanceMicroseconds(16667);
        director->drawScene();
    }
    // rfind from position 0 can only match at the start, so this checks the string begins with "GL
    // calls:".
    EXPECT_EQ(director->getDrawnBatchesLabel()->getString().rfind("GL calls:", 0), 0u);
    EXPECT_EQ(director->getDrawnVerticesLabel()->getString().rfind("GL verts:", 0), 0u);
    // Ten frames of 1/60 s: the rate was refreshed once past a tenth of a second.
    EXPECT_EQ(director->getFrameRateLabel()->getString().substr(0, 4), "60.0");
}

}  // namespace
}  // namespace tovik
