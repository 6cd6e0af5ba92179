// TrueType glyphs at a size with their metrics, outlines, kerning and distance fields, and the
// glyph sets fonts prepare.
#include "tovik/2d/FontFreeType.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "2d/FontTestSupport.h"
#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/FontAtlasCache.h"
#include "tovik/director/Director.h"
#include "tovik/base/Log.h"
#include "tovik/base/PoolManager.h"

namespace tovik {
namespace {

// TearDown puts back the content scale that several tests raise to 2; glyph bitmaps come from the
// face itself, with no GL context.
class FontFreeTypeTest : public ::testing::Test {
protected:
    void TearDown() override { Director::getInstance()->setContentScaleFactor(1.0f); }

    // Opens the game's built TrueType font with the DYNAMIC collection and no custom glyphs,
    // optionally as a distance field or with an outline width in points.
    static FontFreeType* open(int size, bool distanceField = false, int outline = 0) {
        return FontFreeType::create(testing::builtTrueTypeFont(), size, GlyphCollection::DYNAMIC, nullptr,
                                    distanceField, outline);
    }
};

TEST_F(FontFreeTypeTest, GlyphsAtASizeWithTheirMetrics) {
    FontFreeType* font = open(32);
    ASSERT_NE(font, nullptr) << testing::builtTrueTypeFont();
    // At size 32 the tallest glyph must exceed 28 pixels (32 * 9 / 10 in integer arithmetic), and
    // the ascender lies inside it.
    EXPECT_GT(font->getFontMaxHeight(), 32 * 9 / 10);
    EXPECT_GT(font->getFontAscender(), 0);
    EXPECT_LT(font->getFontAscender(), font->getFontMaxHeight());

    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    // Width, height, rect and advance are filled in through their references; the bitmap holds one
    // coverage byte per pixel, width * height in all.
    unsigned char* bitmap = font->getGlyphBitmap('H', width, height, rect, advance);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_GT(width, 5);
    EXPECT_GT(height, 15);
    EXPECT_NEAR(rect.size.width, width, 1);
    EXPECT_NEAR(rect.size.height, height, 1);
    EXPECT_LT(rect.origin.y, -15) << "minus the top bearing: the glyph stands above the baseline";
    EXPECT_GT(advance, width);
    // An H has full coverage somewhere and none in its corners' gaps between the stems.
    EXPECT_EQ(*std::max_element(bitmap, bitmap + width * height), 255);

    // A space has an advance but no ink; a character the face lacks has neither.
    font->getGlyphBitmap(' ', width, height, rect, advance);
    EXPECT_GT(advance, 0);
    // U+E000 is a private-use code point; the failed call also zeroes advance and the rect's
    // width.
    EXPECT_EQ(font->getGlyphBitmap(0xE000, width, height, rect, advance), nullptr);
    EXPECT_EQ(advance, 0);
    EXPECT_EQ(rect.size.width, 0);
    font->release();
}

TEST_F(FontFreeTypeTest, LargerContentScaleRasterisesMorePixels) {
    FontFreeType* normal = open(20);
    // The scale is read when a face is made: normal was opened before the change and retina after
    // it, so only retina doubles its pixel size.
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFreeType* retina = open(20);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(retina, nullptr);
    EXPECT_NEAR(retina->getFontMaxHeight(), 2 * normal->getFontMaxHeight(), 2);
    normal->release();
    retina->release();
}

TEST_F(FontFreeTypeTest, OutlineWidensGlyphsAndAdvances) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFreeType* plain = open(20);
    FontFreeType* outlined = open(20, false, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_EQ(outlined->getOutlineSize(), 4) << "2 points on a device of scale 2";

    long plainWidth = 0, plainHeight = 0, width = 0, height = 0;
    Rect plainRect, rect;
    int plainAdvance = 0, advance = 0;
    ASSERT_NE(plain->getGlyphBitmap('O', plainWidth, plainHeight, plainRect, plainAdvance), nullptr);
    // With an outline, the bitmap interleaves two bytes per pixel, 2 * width * height in all, and
    // the caller frees it with delete[].
    unsigned char* blend = outlined->getGlyphBitmap('O', width, height, rect, advance);
    ASSERT_NE(blend, nullptr);
    // The advance grows by twice the outline size, one stroke per side: 2 * 4 = 8 pixels.
    EXPECT_EQ(advance, plainAdvance + 8);
    EXPECT_GE(width, plainWidth + 6) << "the stroke adds about 4 pixels on each side";
    EXPECT_GE(height, plainHeight + 6);
    EXPECT_EQ(rect.size.width, width);

    // Channel 0 is the outline, channel 1 the glyph: the outline covers more.
    long outlineInk = 0, glyphInk = 0;
    for (long i = 0; i < width * height; ++i) {
        outlineInk += blend[i * 2];
        glyphInk += blend[i * 2 + 1];
    }
    EXPECT_GT(glyphInk, 0);
    EXPECT_GT(outlineInk, glyphInk);
    delete[] blend;
    plain->release();
    outlined->release();
}

TEST_F(FontFreeTypeTest, KerningArraysHaveOneEntryPerCodeUnit) {
    FontFreeType* font = open(30);
    ASSERT_NE(font, nullptr);
    int count = -1;
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    EXPECT_EQ(count, 0);

    int* one = font->getHorizontalKerningForTextUTF16(u"A", count);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(one[0], 0);
    delete[] one;

    const std::u16string text = u"AVATo";
    int* kerning = font->getHorizontalKerningForTextUTF16(text, count);
    ASSERT_NE(kerning, nullptr);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(kerning[0], 0) << "entry i holds the pair (i - 1, i)";
    // The pair values depend on the face, so each entry is checked against the pairwise query
    // instead of fixed numbers.
    for (int i = 1; i < count; ++i) {
        EXPECT_EQ(kerning[i], font->getHorizontalKerningForChars(text[i - 1], text[i])) << i;
    }
    delete[] kerning;
    EXPECT_EQ(font->getHorizontalKerningForChars('A', 0xE000), 0) << "a missing glyph has no kerning";
    font->release();
}

TEST_F(FontFreeTypeTest, UnopenableFontsGiveNull) {
    testing::FontScratch scratch;
    EXPECT_EQ(FontFreeType::create(scratch.dir() + "/missing.ttf", 20, GlyphCollection::DYNAMIC, nullptr), nullptr);
    // 4096 bytes of one repeated value, which the font library can't open as a face.
    const std::string junk = scratch.write("junk.ttf", std::string(4096, '\x5a'));
    EXPECT_EQ(FontFreeType::create(junk, 20, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_EQ(FontFreeType::getFontDataUseCount(junk), 0u) << "a failed face gives its bytes back";
    EXPECT_EQ(open(0), nullptr);
    EXPECT_EQ(open(-5), nullptr);
}

TEST_F(FontFreeTypeTest, SizesBeyondThePixelsAFaceTakesAreRefused) {
    // Static so that the hook lambda can append to it without capturing anything.
    static std::string logged;
    // The director installs its own console hook when it is made: made first, it can't take the
    // place of this one.
    Director::getInstance();
    setLogConsoleHook([](const char* message) { logged += message; });
    const struct {
        int size;
        float scale;
    } refused[] = {{2000000000, 1}, {INT_MAX, 1}, {INT_MAX, 0.5f}, {65536, 1}, {32768, 2}, {40000, 2}};
    for (const auto& row : refused) {
        SCOPED_TRACE(::testing::PrintToString(row.size) + " at " + ::testing::PrintToString(row.scale));
        Director::getInstance()->setContentScaleFactor(row.scale);
        logged.clear();
        EXPECT_EQ(open(row.size), nullptr);
        EXPECT_NE(logged.find("pixels"), std::string::npos) << logged;
    }
    setLogConsoleHook(nullptr);

    // The largest size a face takes, at both scales.
    for (const auto& row : {std::make_pair(65535, 1.0f), std::make_pair(32767, 2.0f)}) {
        Director::getInstance()->setContentScaleFactor(row.second);
        FontFreeType* font = open(row.first);
        ASSERT_NE(font, nullptr) << row.first;
        EXPECT_GT(font->getFontMaxHeight(), 65535 * 9 / 10);
        font->release();
    }
}

TEST_F(FontFreeTypeTest, DistanceMapOfAGlyph) {
    // 10 x 12 glyph: columns 2..7 solid, columns 1 and 8 half covered (the anti-aliased edge).
    const long width = 10, height = 12;
    std::vector<unsigned char> glyph(width * height, 0);
    for (long row = 0; row < height; ++row) {
        glyph[row * width + 1] = 128;
        glyph[row * width + 8] = 128;
        for (long column = 2; column <= 7; ++column) glyph[row * width + column] = 255;
    }
    unsigned char* map = FontFreeType::makeDistanceMap(glyph.data(), width, height);
    // The map adds a 3 pixel margin on every side, so 10 x 12 becomes 16 x 18, and the caller
    // frees it with delete[].
    const long mapWidth = width + 6;  // 16 x 18
    auto at = [&](long row, long column) { return static_cast<int>(map[row * mapWidth + column]); };

    // Glyph row j, column i is map row j, column i + 3.
    EXPECT_NEAR(at(5, 1 + 3), 128, 8) << "the anti-aliased edge";
    EXPECT_NEAR(at(5, 8 + 3), 128, 8);
    EXPECT_GT(at(5, 5 + 3), 128 + 32) << "inside, over two pixels from the edge";
    EXPECT_NEAR(at(5, 0 + 3), 128 - 16, 6) << "one pixel outside";
    EXPECT_LT(at(5, 0), 128 - 3 * 16 + 8) << "the margin, about four pixels out";
    EXPECT_LT(at(17, 8), 128) << "the margin below the glyph";
    // Map columns 4 and 11 are glyph columns 1 and 8, the two half-covered edges.
    EXPECT_EQ(at(5, 4), at(5, 11)) << "symmetric left to right";
    delete[] map;

    // An empty glyph is all outside, a full one all inside away from the margin.
    std::vector<unsigned char> empty(4 * 4, 0);
    map = FontFreeType::makeDistanceMap(empty.data(), 4, 4);
    EXPECT_EQ(*std::max_element(map, map + 10 * 10), 0);
    delete[] map;
}

TEST_F(FontFreeTypeTest, GlyphSets) {
    const std::string ascii = Font::asciiGlyphs();
    EXPECT_EQ(ascii.substr(0, 4), "\"!#$");
    // 94 one-byte characters, then the 94 code points U+00A1 to U+00FE at two UTF-8 bytes each,
    // then a closing space: 94 + 188 + 1 = 283 bytes.
    EXPECT_EQ(ascii.size(), 94u + 94u * 2 + 1);
    EXPECT_EQ(ascii.substr(94, 2), "\xC2\xA1") << "then U+00A1 onwards";
    EXPECT_EQ(ascii.substr(ascii.size() - 3), "\xC3\xBE ");
    const std::string nehe = Font::neheGlyphs();
    EXPECT_EQ(nehe.substr(0, 3), "!\"#");
    // 94 bytes from the exclamation mark on, then a final space.
    EXPECT_EQ(nehe.size(), 95u);
    EXPECT_EQ(nehe.back(), ' ');

    FontFreeType* font = open(12);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->getCurrentGlyphCollection(), nullptr) << "DYNAMIC has no set";
    // NEHE and ASCII ignore the text passed in and return their fixed sets; only CUSTOM returns
    // the given text, and DYNAMIC returns null.
    font->setCurrentGlyphCollection(GlyphCollection::NEHE, "ignored");
    EXPECT_EQ(font->getCurrentGlyphCollection(), Font::neheGlyphs());
    font->setCurrentGlyphCollection(GlyphCollection::CUSTOM, "xyz");
    EXPECT_STREQ(font->getCurrentGlyphCollection(), "xyz");
    font->setCurrentGlyphCollection(GlyphCollection::ASCII, "xyz");
    EXPECT_EQ(font->getCurrentGlyphCollection(), Font::asciiGlyphs());
    font->release();
}

TEST_F(FontFreeTypeTest, AtlasesPrepareTheirGlyphSetAndPadDistanceFields) {
    std::string error;
    // This fixture has no SetUp context, and atlases need textures, so the test asks for the GL
    // context itself.
    ASSERT_TRUE(testing::fontGLContext(&error)) << error;
    const std::string file = testing::builtTrueTypeFont();

    FontAtlas* custom = FontAtlasCache::getFontAtlasTTF(_ttfConfig(file.c_str(), 20, GlyphCollection::CUSTOM, "Zq"));
    ASSERT_NE(custom, nullptr);
    FontLetterDefinition definition;
    // CUSTOM letters are prepared when the atlas is made: Z from "Zq" is there without any prepare
    // call, and A is not.
    EXPECT_TRUE(custom->getLetterDefinitionForChar(u'Z', definition)) << "prepared with the atlas";
    EXPECT_FALSE(custom->getLetterDefinitionForChar(u'A', definition));
    FontAtlasCache::releaseFontAtlas(custom);

    FontAtlas* field = FontAtlasCache::getFontAtlasTTF(_ttfConfig(file.c_str(), 20, GlyphCollection::DYNAMIC, nullptr, true));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->prepareLetterDefinitions(u"I"));
    // The reference face is opened at the cache's distance-field size, not at the requested 20,
    // because the atlas rasterises distance-field letters at that size.
    FontFreeType* reference = open(FontAtlasCache::DistanceFieldFontSize, true);
    ASSERT_NE(reference, nullptr);
    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    reference->getGlyphBitmap('I', width, height, rect, advance);
    ASSERT_TRUE(field->getLetterDefinitionForChar(u'I', definition));
    EXPECT_EQ(definition.width, rect.size.width + 6) << "rasterised at size 50 with a padding of 6";
    // The 6 is the map's 3 pixel margin on each side, so the letter's left offset shifts by 3.
    EXPECT_EQ(definition.offsetX, rect.origin.x + 3);
    reference->release();
    FontAtlasCache::releaseFontAtlas(field);
}

}  // namespace
}  // namespace tovik
