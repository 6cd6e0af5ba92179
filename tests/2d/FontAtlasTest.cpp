// Atlases of bitmap and TrueType fonts: their letters and pages, the shelf packer, and sharing
// through the atlas cache with reference counting. Textures need the GL context.
#include "tovik/2d/FontAtlas.h"

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "2d/FontTestSupport.h"
#include "fixtures/ImageFixtures.h"
#include "tovik/2d/BMFontConfiguration.h"
#include "tovik/2d/FontAtlasCache.h"
#include "tovik/2d/FontFNT.h"
#include "tovik/2d/FontFreeType.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"

namespace tovik {
namespace {

// Every test first needs the process's GL context, since atlases upload their pages as textures; a
// failed assertion in SetUp stops the test before its body runs.
class FontAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(testing::fontGLContext(&error)) << "no OpenGL ES 2.0 context: " << error;
    }
    // Several tests switch the content scale to 2 and make autoreleased fonts; putting the scale
    // back to 1 and clearing the current pool keeps neither from reaching the next test.
    void TearDown() override {
        Director::getInstance()->setContentScaleFactor(1.0f);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The test font (text form) with its 64 x 64 page, under the scratch directory.
    std::string writeTestFont(const std::string& name) {
        // The description names its page "sheet.png", so the image goes into the same scratch
        // directory before the .fnt itself is written and its path returned.
        _scratch.write("sheet.png", std::string(reinterpret_cast<const char*>(sheetPng().data()), sheetPng().size()));
        return _scratch.write(name, testing::kTextFnt);
    }
    static const fixtures::Bytes& sheetPng() {
        // Encoded once per process: a 64 x 64 RGBA page whose 16384 bytes are all 255, matching
        // the description's scaleW and scaleH of 64.
        static const fixtures::Bytes png =
            fixtures::encodePng(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, fixtures::Bytes(64 * 64 * 4, 255));
        return png;
    }

    testing::FontScratch _scratch;
};

TEST_F(FontAtlasTest, BitmapFontAtlasHoldsItsLettersInPointsOnPageZero) {
    // At content scale 2, page pixels are halved into points, and so is the offset: A's 2,4 plus
    // 4,8 gives U 3 and V 6, and its 10 x 12 pixels give 5 x 6.
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFNT* font = FontFNT::create(writeTestFont("scaled.fnt"), Vec2(4, 8));
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getCommonLineHeight(), 40);
    ASSERT_NE(atlas->getTexture(0), nullptr);
    EXPECT_EQ(atlas->getTexture(0)->getPixelsWide(), 64);

    FontLetterDefinition a;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    EXPECT_FLOAT_EQ(a.U, 1 + 2) << "x 2 pixels is 1 point, plus the offset of 4 pixels = 2 points";
    EXPECT_FLOAT_EQ(a.V, 2 + 4);
    EXPECT_FLOAT_EQ(a.width, 5);
    EXPECT_FLOAT_EQ(a.height, 6);
    EXPECT_EQ(a.offsetX, -1) << "offsets and advances stay in pixels";
    EXPECT_EQ(a.offsetY, 3);
    EXPECT_EQ(a.xAdvance, 11);
    EXPECT_EQ(a.textureID, 0);
    EXPECT_TRUE(a.validDefinition);

    // B (66) is not in the font, which has only A and V; the flag is set beforehand to show that a
    // failed lookup clears it.
    FontLetterDefinition missing;
    missing.validDefinition = true;
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'B', missing));
    EXPECT_FALSE(missing.validDefinition);
    atlas->release();
}

TEST_F(FontAtlasTest, BitmapFontWithoutCharactersMakesNoAtlasAndIsNotCachedAsOne) {
    _scratch.write("sheet.png", std::string(reinterpret_cast<const char*>(sheetPng().data()), sheetPng().size()));
    const std::string path =
        _scratch.write("nochars.fnt", "common lineHeight=40 base=30\npage id=0 file=\"sheet.png\"\nchars count=0\n");
    FontFNT* font = FontFNT::create(path);
    ASSERT_NE(font, nullptr) << "the description and its page load";
    EXPECT_EQ(font->createFontAtlas(), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(path), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(path), nullptr) << "asked again, still none, nothing kept";
}

TEST_F(FontAtlasTest, BitmapFontKerningOverAText) {
    FontFNT* font = FontFNT::create(writeTestFont("kerning.fnt"));
    ASSERT_NE(font, nullptr);
    // The one kerning pair is A followed by V with amount -2; the reverse order has none.
    EXPECT_EQ(font->getHorizontalKerningForChars('A', 'V'), -2);
    EXPECT_EQ(font->getHorizontalKerningForChars('V', 'A'), 0);

    int count = -1;
    // For the bitmap font, entry i holds the kerning between letters i and i + 1, so A-V's -2
    // lands at index 0 and the last entry is 0; count is set to the text length.
    int* kerning = font->getHorizontalKerningForTextUTF16(u"AVA", count);
    ASSERT_NE(kerning, nullptr);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(kerning[0], -2);
    EXPECT_EQ(kerning[1], 0);
    EXPECT_EQ(kerning[2], 0);
    delete[] kerning;
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FontAtlasTest, BitmapFontWithoutItsImageFailsButStaysParsed) {
    const std::string path = _scratch.write("noimage.fnt", testing::kTextFnt);
    EXPECT_EQ(FontFNT::create(path), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(path), nullptr);
    // The configuration loader still returns the parsed description, with lineHeight 40 from
    // kTextFnt, although the font failed for lack of its page image.
    BMFontConfiguration* cached = FNTConfigLoadFile(path);
    ASSERT_NE(cached, nullptr) << "the description stays cached and alive";
    EXPECT_EQ(cached->getCommonHeight(), 40);
}

TEST_F(FontAtlasTest, GamesBitmapFontEndToEnd) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(testing::builtBitmapFont());
    ASSERT_NE(atlas, nullptr) << "the resources are built into " << testing::builtBitmapFont();
    EXPECT_GT(atlas->getCommonLineHeight(), 0);
    Texture2D* page = atlas->getTexture(0);
    ASSERT_NE(page, nullptr);
    // Every digit of the score is on the page and inside it.
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        FontLetterDefinition definition;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(digit, definition)) << char(digit);
        EXPECT_TRUE(definition.validDefinition);
        EXPECT_GT(definition.width, 0);
        EXPECT_GT(definition.xAdvance, 0);
        EXPECT_LE(definition.U + definition.width, page->getPixelsWide());
        EXPECT_LE(definition.V + definition.height, page->getPixelsHigh());
    }
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
}

TEST_F(FontAtlasTest, CacheSharesBitmapAtlasesWhateverTheOffsetAndCountsUsers) {
    const std::string path = writeTestFont("shared.fnt");
    FontAtlas* first = FontAtlasCache::getFontAtlasFNT(path, Vec2(0, 0));
    ASSERT_NE(first, nullptr);
    // A second request for the same path with offset 10,10 gets the first atlas back, now with two
    // references, and its letters keep the first request's offset.
    FontAtlas* second = FontAtlasCache::getFontAtlasFNT(path, Vec2(10, 10));
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    FontLetterDefinition a;
    ASSERT_TRUE(second->getLetterDefinitionForChar(u'A', a));
    EXPECT_FLOAT_EQ(a.U, 2) << "the first request's offset";

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));  // the last user: destroyed, out of the map
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(second)) << "no longer known (and not touched)";
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));

    // Once the last release has removed the entry, asking again builds a new atlas rather than
    // reviving the freed one.
    FontAtlas* again = FontAtlasCache::getFontAtlasFNT(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getReferenceCount(), 1u) << "a fresh atlas";
    FontAtlasCache::releaseFontAtlas(again);
}

// Keys join the path, the collection's name and the size with underscores, and prefix the size
// with df for distance fields: f.ttf at 25 with a distance field gives f.ttf_DYNAMIC_df25.
TEST_F(FontAtlasTest, TrueTypeKeys) {
    EXPECT_EQ(FontAtlasCache::generateFontName("f.ttf", 24, GlyphCollection::DYNAMIC, false), "f.ttf_DYNAMIC_24");
    EXPECT_EQ(FontAtlasCache::generateFontName("f.ttf", 25, GlyphCollection::DYNAMIC, true), "f.ttf_DYNAMIC_df25");
    EXPECT_EQ(FontAtlasCache::generateFontName("f.fnt", 0, GlyphCollection::CUSTOM, false), "f.fnt_CUSTOM_0");
    EXPECT_EQ(FontAtlasCache::generateFontName("f", 1, GlyphCollection::NEHE, false), "f_NEHE_1");
    EXPECT_EQ(FontAtlasCache::generateFontName("f", 1, GlyphCollection::ASCII, false), "f_ASCII_1");
}

TEST_F(FontAtlasTest, TrueTypeAtlasesAreSharedBySettingsAndShareTheFileBytes) {
    const std::string file = testing::builtTrueTypeFont();
    // Equal settings, here the same file at size 24, give one cached atlas; size 40 gives a second
    // atlas on its own face.
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(_ttfConfig(file.c_str(), 24));
    ASSERT_NE(first, nullptr) << file;
    FontAtlas* same = FontAtlasCache::getFontAtlasTTF(_ttfConfig(file.c_str(), 24));
    FontAtlas* larger = FontAtlasCache::getFontAtlasTTF(_ttfConfig(file.c_str(), 40));
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(same, first);
    EXPECT_NE(larger, first);
    EXPECT_EQ(FontFreeType::getFontDataUseCount(file), 2u) << "two faces on one copy of the file";
    EXPECT_GT(larger->getCommonLineHeight(), first->getCommonLineHeight());

    // first and same are one atlas held twice, so only the second of these releases frees its face
    // and drops the file's use count from 2 to 1.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(same));
    EXPECT_EQ(FontFreeType::getFontDataUseCount(file), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(larger));
    EXPECT_EQ(FontFreeType::getFontDataUseCount(file), 0u) << "the bytes go with the last face";

    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(_ttfConfig((_scratch.dir() + "/missing.ttf").c_str(), 24)), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(_ttfConfig(_scratch.write("bad.ttf", "not a font").c_str(), 24)),
              nullptr);
}

TEST_F(FontAtlasTest, TrueTypeLettersAreRasterisedOnceOnShelves) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(_ttfConfig(testing::builtTrueTypeFont().c_str(), 30));
    ASSERT_NE(atlas, nullptr);
    // The text repeats A and holds a space; each distinct letter is laid out once, the first at
    // the page's top left corner.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"AB A"));

    FontLetterDefinition a, b, space;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'A', a));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'B', b));
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u' ', space));
    EXPECT_TRUE(a.validDefinition);
    EXPECT_EQ(a.U, 0);
    EXPECT_EQ(a.V, 0);
    EXPECT_GT(a.width, 0);
    // B follows A on the same top shelf: if A is w wide, B starts at column w + 1.
    EXPECT_EQ(b.U, a.width + 1) << "one empty column between letters";
    EXPECT_EQ(b.V, 0);
    EXPECT_TRUE(space.validDefinition) << "a space has an advance";
    EXPECT_GT(space.xAdvance, 0);
    EXPECT_EQ(space.width, 0) << "and no quad";

    // Already prepared letters keep their place.
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"A"));
    FontLetterDefinition again;
    atlas->getLetterDefinitionForChar(u'A', again);
    EXPECT_EQ(again.U, a.U);
    FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(FontAtlasTest, AFullPageOpensTheNextOneAtTheTop) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(_ttfConfig(testing::builtTrueTypeFont().c_str(), 48));
    ASSERT_NE(atlas, nullptr);
    const float lineHeight = atlas->getCommonLineHeight();
    ASSERT_GT(lineHeight, 0);
    const int shelves = static_cast<int>((FontAtlas::CacheTextureHeight - 1) / lineHeight);

    // Letters until one lands on the second page.
    std::u16string text;
    // 94 printable ASCII letters (0x21 to 0x7E), then 192 Latin letters from U+00C0 to U+017F,
    // which at size 48 must overflow the first page.
    for (char16_t c = 0x21; c < 0x7F; ++c) text += c;
    for (char16_t c = 0xC0; c < 0x180; ++c) text += c;
    ASSERT_TRUE(atlas->prepareLetterDefinitions(text));
    ASSERT_NE(atlas->getTexture(1), nullptr) << "the text fills more than a page";
    // Extra pages use the A8 format, one byte of coverage per pixel.
    EXPECT_EQ(atlas->getTexture(1)->getPixelFormat(), Texture2D::PixelFormat::A8);

    float lowestShelf = 0;
    bool sawPageOneTop = false;
    for (char16_t c : text) {
        FontLetterDefinition definition;
        // Letters the face lacks, and those with zero width, take no room on a page and are
        // skipped.
        if (!atlas->getLetterDefinitionForChar(c, definition) || definition.width == 0) continue;
        if (definition.textureID == 0) {
            lowestShelf = std::max(lowestShelf, definition.V);
            // On page 0, every letter's top must sit on a shelf boundary, a multiple of the line
            // height; the largest such V is the last shelf used.
            EXPECT_EQ(std::fmod(definition.V, lineHeight), 0) << "shelves are one line high";
        } else if (definition.textureID == 1 && definition.V == 0) {
            sawPageOneTop = true;
        }
    }
    EXPECT_EQ(lowestShelf, (shelves - 1) * lineHeight) << "page 0 used all its shelves";
    EXPECT_TRUE(sawPageOneTop);
    FontAtlasCache::releaseFontAtlas(atlas);
}

TEST_F(FontAtlasTest, BitmapAtlasesPrepareNothing) {
    FontFNT* font = FontFNT::create(writeTestFont("prepare.fnt"));
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    // A bitmap atlas holds only what its description lists and rasterises nothing, so preparing
    // even a letter it lacks returns false.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(u"Z"));
    atlas->release();
}

}  // namespace
}  // namespace tovik
