// Parsing bitmap-font descriptions in both forms, and what hostile or broken files come to.
#include "tovik/2d/BMFontConfiguration.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "2d/FontTestSupport.h"
#include "tovik/base/PoolManager.h"

namespace tovik {
namespace {

using testing::binaryChar;
using testing::binaryFnt;
using testing::binaryKerning;
using testing::putBlock;
using testing::putU8;

// The scratch folder gives parsed bytes a real place to stand, so page names in them resolve
// against its fonts folder.
class BMFontConfigurationTest : public ::testing::Test {
protected:
    // Clears the current autorelease pool after each test so what a test autoreleased is gone
    // before the next one.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Parses bytes as if read from <scratch>/fonts/test.fnt.
    bool parse(BMFontConfiguration& configuration, const std::string& bytes) {
        // The path only says where the bytes came from; no .fnt file has to exist there for
        // parseData to read them.
        return configuration.parseData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                       _scratch.dir() + "/fonts/test.fnt");
    }

    testing::FontScratch _scratch;
};

TEST_F(BMFontConfigurationTest, TextAndBinaryFormsGiveTheSameFont) {
    // The same checks run over the text and the binary form; the trace shows the first three
    // bytes, "BMF" for the binary one.
    for (const std::string& form : {std::string(testing::kTextFnt), binaryFnt()}) {
        SCOPED_TRACE(form.substr(0, 3));
        const std::string path = _scratch.write("fonts/test.fnt", form);
        BMFontConfiguration* configuration = BMFontConfiguration::create(path);
        ASSERT_NE(configuration, nullptr);

        EXPECT_EQ(configuration->getCommonHeight(), 40);
        const _BMFontPadding& padding = configuration->getPadding();
        EXPECT_EQ(padding.top, 1);
        EXPECT_EQ(padding.right, 2);
        EXPECT_EQ(padding.bottom, 3);
        EXPECT_EQ(padding.left, 4);
        EXPECT_EQ(configuration->getAtlasName(), _scratch.dir() + "/fonts/sheet.png") << "next to the .fnt file";
        EXPECT_EQ(configuration->getPageWidth(), 64);
        EXPECT_EQ(configuration->getPageHeight(), 64);
        EXPECT_EQ(*configuration->getCharacterSet(), (std::set<unsigned int>{65, 86}));

        const _BMFontDef* a = configuration->getFontDef(65);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->rect.origin.x, 2);
        EXPECT_EQ(a->rect.origin.y, 4);
        EXPECT_EQ(a->rect.size.width, 10);
        EXPECT_EQ(a->rect.size.height, 12);
        EXPECT_EQ(a->xOffset, -1);
        EXPECT_EQ(a->yOffset, 3);
        EXPECT_EQ(a->xAdvance, 11);
        EXPECT_EQ(configuration->getFontDef(66), nullptr);

        // Kerning is looked up by ordered pair: A then V gives -2, while V then A has no entry and
        // gives 0.
        EXPECT_EQ(configuration->getKerningAmount('A', 'V'), -2);
        EXPECT_EQ(configuration->getKerningAmount('V', 'A'), 0);
    }
}

TEST_F(BMFontConfigurationTest, DefinitionsKeepTheFileOrderAndARepeatedIdWins) {
    BMFontConfiguration configuration;
    // Id 90 appears twice; the later line replaces the earlier, so only two definitions remain and
    // 90's advance is the 7 of its last line.
    ASSERT_TRUE(parse(configuration,
                      "common lineHeight=10\n"
                      "char id=90 x=1 y=1 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n"
                      "char id=48 x=2 y=2 width=2 height=2 xoffset=0 yoffset=0 xadvance=2\n"
                      "char id=90 x=3 y=3 width=3 height=3 xoffset=0 yoffset=0 xadvance=7\r\n"));
    std::vector<unsigned int> order;
    configuration.forEachFontDef([&](const _BMFontDef& definition) { order.push_back(definition.charID); });
    // The walk yields 48 before 90 although 90's first line comes earlier in the file.
    EXPECT_EQ(order, (std::vector<unsigned int>{48, 90}));
    ASSERT_NE(configuration.getFontDef(90), nullptr);
    EXPECT_EQ(configuration.getFontDef(90)->xAdvance, 7) << "a CR before the line feed is harmless";
}

TEST_F(BMFontConfigurationTest, BinaryKerningBlockOfThirtyBytesHoldsThreePairs) {
    // Binary form: "BMF" and the version byte 3, then blocks, each a type byte and, as
    // hugeBlockSize below spells out, a 32-bit size before its bytes.
    std::string bytes = "BMF";
    putU8(bytes, 3);
    putBlock(bytes, 4, binaryChar(65, 0, 0, 1, 1, 0, 0, 1));
    // Three pairs in 30 bytes means 10 bytes a pair; the third pair's characters go past 16 bits
    // and are read as 0xF600 and 0x0041.
    putBlock(bytes, 5, binaryKerning(65, 86, -2) + binaryKerning(86, 65, 1) + binaryKerning(0x1F600, 0x10041, 5));
    // A block of type 9 is stepped over by its size and the parse goes on.
    putBlock(bytes, 9, "an unknown block is skipped");
    BMFontConfiguration configuration;
    ASSERT_TRUE(parse(configuration, bytes));
    EXPECT_EQ(configuration.getKerningPairCount(), 3u);
    EXPECT_EQ(configuration.getKerningAmount('V', 'A'), 1);
    EXPECT_EQ(configuration.getKerningAmount(0xF600, 0x0041), 5) << "only the low 16 bits of each character count";
}

// Files outside the format: refused or read as far as they make sense, never a crash.
TEST_F(BMFontConfigurationTest, BrokenFilesAreRefusedOrPartlyRead) {
    std::string truncatedBlock = "BMF";
    putU8(truncatedBlock, 3);
    putBlock(truncatedBlock, 4, binaryChar(65, 0, 0, 1, 1, 0, 0, 1));
    // Dropping the last three bytes leaves the character block shorter than its declared size.
    truncatedBlock.resize(truncatedBlock.size() - 3);

    std::string hugeBlockSize = "BMF";
    putU8(hugeBlockSize, 3);
    putU8(hugeBlockSize, 4);
    // A declared size near 4 GiB with no bytes after it; the parse refuses it instead of reading
    // past the end.
    testing::putU32(hugeBlockSize, 0xFFFFFFF0u);

    std::string trailingBytes = "BMF";
    putU8(trailingBytes, 3);
    putBlock(trailingBytes, 4, binaryChar(65, 0, 0, 1, 1, 0, 0, 1));
    // Two stray bytes after the last block, too few to form another block.
    trailingBytes += "xy";

    std::string shortBlocks = "BMF";
    putU8(shortBlocks, 3);
    putBlock(shortBlocks, 1, "abc");   // info without its padding bytes
    putBlock(shortBlocks, 2, "a");     // common without a line height
    putBlock(shortBlocks, 3, "noterminator");
    // Each block here is shorter than its fields need; the parse still succeeds and keeps only
    // what is complete.
    putBlock(shortBlocks, 4, binaryChar(65, 0, 0, 1, 1, 0, 0, 1) + "partial");

    const struct {
        const char* name;
        std::string bytes;
        bool parsed;
    } cases[] = {
        {"empty", "", false},
        {"binary header only", "BMF", false},
        {"block cut short", truncatedBlock, false},
        {"block larger than the file", hugeBlockSize, false},
        {"bytes after the last block", trailingBytes, false},
        {"short blocks", shortBlocks, true},
        {"text without characters", "info face=\"x\"\ncommon lineHeight=3\n", true},
        // Line heights the binary form can't hold: a label's lines would overflow its layout.
        {"the highest line height", "common lineHeight=65535\n", true},
        {"line height past 16 bits", "common lineHeight=65536\n", false},
        {"line height of the largest int", "common lineHeight=2147483647\n", false},
        {"line height of the smallest int", "common lineHeight=-2147483648\n", false},
        {"line height past 64 bits", "common lineHeight=99999999999999999999\n", false},
        {"binary garbage after text", std::string("char id=1\0\xff\xfe", 12), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMFontConfiguration configuration;
        EXPECT_EQ(parse(configuration, c.bytes), c.parsed);
    }

    BMFontConfiguration shortOnes;
    ASSERT_TRUE(parse(shortOnes, shortBlocks));
    // The one-byte common block holds no line height, so it stays 0; the page name is taken though
    // no NUL ends it; of the character block only the whole 20-byte record counts.
    EXPECT_EQ(shortOnes.getCommonHeight(), 0);
    EXPECT_EQ(shortOnes.getAtlasName(), _scratch.dir() + "/fonts/noterminator");
    EXPECT_EQ(shortOnes.getFontDefCount(), 1u) << "the partial record is not read";
}

TEST_F(BMFontConfigurationTest, TextLinesLackingKeysOrSaneValuesAreSkipped) {
    BMFontConfiguration configuration;
    // Of the char lines only 69 is whole and sane: 65 lacks xadvance, 66 has a non-number, 67 a
    // negative width and 68 a width too large; both kerning lines lack second or a numeric amount.
    ASSERT_TRUE(parse(configuration,
                      "info face=\"x\" size=3\n"  // no padding: stays 0
                      "page id=0 file=\"unclosed\n"
                      "char id=65 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0\n"  // no xadvance
                      "char id=66 x=nan y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=1\n"
                      "char id=67 x=0 y=0 width=-5 height=5 xoffset=0 yoffset=0 xadvance=1\n"
                      "char id=68 x=0 y=0 width=1e30 height=5 xoffset=0 yoffset=0 xadvance=1\n"
                      "char id=69 x=0 y=0 width=5 height=5 xoffset=0 yoffset=0 xadvance=1\n"
                      "kerning first=69 amount=3\n"
                      "kerning first=69 second=69 amount=x\n"));
    EXPECT_EQ(*configuration.getCharacterSet(), std::set<unsigned int>{69});
    EXPECT_EQ(configuration.getKerningPairCount(), 0u);
    EXPECT_EQ(configuration.getPadding().left, 0);
    // The unclosed quote on the page line gives no atlas name.
    EXPECT_TRUE(configuration.getAtlasName().empty());
}

// A font's page is a file of the font's own folder, as a sprite sheet's texture is: a name that
// leads out of it (absolute, or going up a level) or names a folder rather than a file gives the
// font no page, in either form; one below the folder is read there. The name is kept as written.
TEST_F(BMFontConfigurationTest, APageNamedOutsideTheFontsFolderIsNoPage) {
    // The trailing slash lets the expected atlas names below be built by plain concatenation.
    const std::string folder = _scratch.dir() + "/fonts/";
    const struct {
        std::string name;
        std::string page;  // empty: none
    } cases[] = {
        {"../sheet.png", ""}, {"sub/../../sheet.png", ""}, {folder + "sheet.png", ""},
        {"..", ""},           {".", ""},                   {"sub/", ""},
        {"sub/sheet.png", folder + "sub/sheet.png"},       {"./sheet.png", folder + "./sheet.png"},
    };
    for (const auto& c : cases) {
        std::string binary = "BMF";
        putU8(binary, 3);
        // The binary page block holds the name followed by a NUL.
        putBlock(binary, 3, c.name + '\0');
        for (const std::string& form : {"common lineHeight=10\npage id=0 file=\"" + c.name + "\"\n", binary}) {
            SCOPED_TRACE(c.name + (form[0] == 'B' ? " in binary" : " in text"));
            BMFontConfiguration configuration;
            ASSERT_TRUE(parse(configuration, form));
            EXPECT_EQ(configuration.getAtlasName(), c.page);
            // The page name keeps what the file wrote even when no atlas path comes of it.
            EXPECT_EQ(configuration.getPageName(), c.name);
        }
    }
}

// A number its field can't hold refuses the font: wrapped or cut short it would move a letter
// far from where the file puts it, or name another letter than the one the file means.
TEST_F(BMFontConfigurationTest, NumbersTheirFieldsCantHoldRefuseTheFont) {
    std::string binaryChars = "BMF";
    putU8(binaryChars, 3);
    // 0x10031 is 65585, which cut to 16 bits would be 0x31, the '1' that the text cases give as id
    // 49.
    putBlock(binaryChars, 4, binaryChar(0x10031, 0, 0, 1, 1, 0, 0, 1));

    const std::string common = "common lineHeight=10\n";
    const std::string letter = common + "char id=49 x=0 y=0 width=1 height=1 ";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"x offset past 32 bits", letter + "xoffset=99999999999 yoffset=0 xadvance=1\n"},
        {"x offset of the largest int", letter + "xoffset=2147483647 yoffset=0 xadvance=1\n"},
        {"x offset past 16 bits", letter + "xoffset=32768 yoffset=0 xadvance=1\n"},
        {"x offset in exponent form", letter + "xoffset=1e30 yoffset=0 xadvance=1\n"},
        {"y offset below 16 bits", letter + "xoffset=0 yoffset=-32769 xadvance=1\n"},
        {"advance past 16 bits", letter + "xoffset=0 yoffset=0 xadvance=65536\r\n"},
        {"advance past 15 bits, which 16 unsigned ones hold", letter + "xoffset=0 yoffset=0 xadvance=32768\n"},
        {"advance with a fraction", letter + "xoffset=0 yoffset=0 xadvance=1.5\n"},
        {"letter past 16 bits", common + "char id=65585 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n"},
        {"negative letter", common + "char id=-1 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n"},
        {"kerning of a letter past 32 bits", common + "kerning first=99999999999 second=48 amount=1\n"},
        {"kerning past 32 bits", common + "kerning first=49 second=48 amount=2147483648\n"},
        {"binary letter past 16 bits", binaryChars},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BMFontConfiguration configuration;
        EXPECT_FALSE(parse(configuration, c.bytes));
        // After a refusal the character set is null: nothing from the partly read file remains.
        EXPECT_EQ(configuration.getCharacterSet(), nullptr) << "nothing half-parsed is kept";
    }

    // Every field at its ends.
    BMFontConfiguration ends;
    // The extremes still accepted: ids 0 to 65535, offsets and advances in signed 16 bits with a
    // leading + allowed, kerning amounts over the whole int range, with CRLF and LF endings mixed.
    ASSERT_TRUE(parse(ends,
                      "char id=65535 x=0 y=0 width=1 height=1 xoffset=-32768 yoffset=32767 xadvance=+32767\r\n"
                      "char id=0 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=-32768\n"
                      "kerning first=65535 second=0 amount=-2147483648\r\n"
                      "kerning first=0 second=65535 amount=2147483647\n"));
    ASSERT_NE(ends.getFontDef(65535), nullptr);
    EXPECT_EQ(ends.getFontDef(65535)->xOffset, -32768);
    EXPECT_EQ(ends.getFontDef(65535)->yOffset, 32767);
    EXPECT_EQ(ends.getFontDef(65535)->xAdvance, 32767);
    ASSERT_NE(ends.getFontDef(0), nullptr);
    EXPECT_EQ(ends.getFontDef(0)->xAdvance, -32768);
    EXPECT_EQ(ends.getKerningAmount(65535, 0), INT_MIN);
    EXPECT_EQ(ends.getKerningAmount(0, 65535), INT_MAX);
}

TEST_F(BMFontConfigurationTest, CountsPastTheLimitsAreRefused) {
    std::string chars;
    // Ids 0 through kMaxFontDefinitions make one record more than the limit.
    for (size_t id = 0; id <= BMFontConfiguration::kMaxFontDefinitions; ++id) {
        chars += binaryChar(static_cast<uint32_t>(id), 0, 0, 1, 1, 0, 0, 1);
    }
    std::string bytes = "BMF";
    putU8(bytes, 3);
    putBlock(bytes, 4, chars);
    BMFontConfiguration configuration;
    EXPECT_FALSE(parse(configuration, bytes));
    EXPECT_EQ(configuration.getCharacterSet(), nullptr);
    EXPECT_EQ(configuration.getFontDefCount(), 0u) << "nothing half-parsed is kept";

    // At the limit it is still a font.
    chars.resize(BMFontConfiguration::kMaxFontDefinitions * 20);
    bytes = "BMF";
    putU8(bytes, 3);
    putBlock(bytes, 4, chars);
    // The same object that refused the longer block a moment ago now parses.
    EXPECT_TRUE(parse(configuration, bytes));
    EXPECT_EQ(configuration.getFontDefCount(), BMFontConfiguration::kMaxFontDefinitions);
}

TEST_F(BMFontConfigurationTest, UnreadableOrEmptyFilesGiveNoConfigurationAndAreNotCached) {
    // A path with no file behind it gives null.
    EXPECT_EQ(BMFontConfiguration::create(_scratch.dir() + "/missing.fnt"), nullptr);
    const std::string empty = _scratch.write("empty.fnt", "");
    // FNTConfigLoadFile caches by path; an empty file gives null.
    EXPECT_EQ(FNTConfigLoadFile(empty), nullptr);
    // Once the file is fixed the same name loads: the failure was not cached.
    _scratch.write("empty.fnt", testing::kTextFnt);
    BMFontConfiguration* loaded = FNTConfigLoadFile(empty);
    ASSERT_NE(loaded, nullptr);
    // The second call returns the same pointer, so the file was parsed only once.
    EXPECT_EQ(FNTConfigLoadFile(empty), loaded) << "parsed once, then cached";
}

TEST_F(BMFontConfigurationTest, AFileWithoutCharacterLinesIsAConfigurationWithNoCharacters) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text.fnt", "common lineHeight=3 base=2\npage id=0 file=\"sheet.png\"\nchars count=0\n"},
        {"binary.fnt", std::string("BMF\3")},
    };
    for (const auto& c : cases) {
        BMFontConfiguration* configuration = FNTConfigLoadFile(_scratch.write(c.name, c.bytes));
        ASSERT_NE(configuration, nullptr) << c.name;
        ASSERT_NE(configuration->getCharacterSet(), nullptr) << c.name;
        EXPECT_TRUE(configuration->getCharacterSet()->empty()) << c.name;
        EXPECT_EQ(configuration->getFontDefCount(), 0u) << c.name;
        // Neither form has a common line or block here, so the page size stays 0.
        EXPECT_EQ(configuration->getPageWidth(), 0) << c.name << " declares no page size";
    }
}

}  // namespace
}  // namespace tovik
