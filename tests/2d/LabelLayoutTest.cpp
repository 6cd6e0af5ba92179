// Text layout of labels over a grid bitmap font whose every letter is 10 pixels wide: letter
// placement, wrapping at the maximum line width (spaces and CJK letters as break points),
// alignment, label height cutting lines, missing letters and invalid text.
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <string>
#include <vector>

#include "2d/LabelTestSupport.h"
#include "2d/SpriteTestSupport.h"
#include "tovik/2d/FontAtlasCache.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/Sprite.h"
#include "tovik/renderer/TextureAtlas.h"
#include "tovik/base/Log.h"
#include "tovik/base/StringUtils.h"

namespace tovik {
namespace {

std::vector<std::string> s_logged;
void keepLog(const char* message) { s_logged.emplace_back(message); }
// Every line logged since the last clear, as one text.
std::string loggedText() {
    std::string text;
    for (const std::string& line : s_logged) text += line;
    return text;
}

class LabelLayoutTest : public testing::SpriteTest {
protected:
    void SetUp() override {
        testing::SpriteTest::SetUp();
        _font = testing::writeGridFont(_scratch);
        s_logged.clear();
    }
    void TearDown() override {
        setLogConsoleHook(nullptr);
        Director::getInstance()->setContentScaleFactor(1.0f);
        testing::SpriteTest::TearDown();
    }
    Label* grid(const std::string& text, TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0) {
        Label* label = Label::createWithBMFont(_font, text, alignment, maxLineWidth);
        EXPECT_NE(label, nullptr);
        return label;
    }
    static std::string currentText(Label* label) {
        // The laid-out text, line feeds inserted by wrapping included.
        std::u16string utf16;
        for (int i = 0; i < label->getStringLength(); ++i) {
            utf16.push_back(label->getLettersInfo()[static_cast<size_t>(i)].def.letterChar);
        }
        std::string utf8;
        StringUtils::UTF16ToUTF8(utf16, utf8);
        return utf8;
    }

    testing::FontScratch _scratch;
    std::string _font;
};

TEST_F(LabelLayoutTest, LettersSitOnThePenWithTheLineHeightAboveThem) {
    Label* label = grid("ab c");
    const Size size = label->getContentSize();
    EXPECT_FLOAT_EQ(size.width, 40);
    EXPECT_FLOAT_EQ(size.height, 20);
    EXPECT_EQ(label->getShownLetterCount(), 4);
    const auto& letters = label->getLettersInfo();
    EXPECT_FLOAT_EQ(letters[1].position.x, 10);
    EXPECT_FLOAT_EQ(letters[3].position.x, 30);
    EXPECT_FLOAT_EQ(letters[3].position.y, 20);  // the quad's top edge
    EXPECT_EQ(label->getStringNumLines(), 1);
    // Three drawn letters and the space: one quad each in the label's own batch.
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 4);
}

TEST_F(LabelLayoutTest, KerningMovesTheLetterAndThePenAfterIt) {
    // A: x offset -1, advance 11; V: advance 10, 9 wide; the pair A, V kerns by -2.
    static const fixtures::Bytes png =
        fixtures::encodePng(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, fixtures::Bytes(64 * 64 * 4, 255));
    _scratch.write("sheet.png", std::string(reinterpret_cast<const char*>(png.data()), png.size()));
    Label* label = Label::createWithBMFont(_scratch.write("kerned.fnt", testing::kTextFnt), "AVA");
    ASSERT_NE(label, nullptr);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 11 - 2 + 10 + 11);  // the pen after the last A
    const auto& letters = label->getLettersInfo();
    EXPECT_FLOAT_EQ(letters[0].position.x, -1 - 2);
    EXPECT_FLOAT_EQ(letters[1].position.x, 9);
    EXPECT_FLOAT_EQ(letters[2].position.x, 19 - 1);
    EXPECT_FLOAT_EQ(letters[0].position.y, 40 - 3);  // line height 40, y offset 3
}

// Kernings at either end of an int, twice on a line: the pen goes on past what an int holds,
// never wrapping round to the other end.
TEST_F(LabelLayoutTest, KerningsPastWhatAnIntHoldsMoveThePenAllTheWay) {
    static const fixtures::Bytes png =
        fixtures::encodePng(64, 64, PNG_COLOR_TYPE_RGB_ALPHA, 8, fixtures::Bytes(64 * 64 * 4, 255));
    _scratch.write("sheet.png", std::string(reinterpret_cast<const char*>(png.data()), png.size()));
    for (const long long amount : {static_cast<long long>(INT_MAX), static_cast<long long>(INT_MIN)}) {
        SCOPED_TRACE(amount);
        std::string font = testing::kTextFnt;
        const std::string pair = "amount=-2";
        font.replace(font.find(pair), pair.size(), "amount=" + std::to_string(amount));
        Label* label = Label::createWithBMFont(_scratch.write("far" + std::to_string(amount) + ".fnt", font), "AVAV");
        ASSERT_NE(label, nullptr);
        const float width = label->getContentSize().width;
        const auto& letters = label->getLettersInfo();
        // A: advance 11; V: x offset 0, advance 10; the pair A, V kerns by the amount.
        EXPECT_FLOAT_EQ(letters[1].position.x, static_cast<float>(11 + amount));
        EXPECT_FLOAT_EQ(letters[3].position.x, static_cast<float>(11 + amount + 10 + 11 + amount));
        if (amount > 0) {
            EXPECT_FLOAT_EQ(width, static_cast<float>(11 + amount + 10 + 11 + amount + 10));
        }
    }
}

struct WrapCase {
    const char* text;
    int maxLineWidth;
    const char* wrapped;
    int lines;
};

class LabelWrapTest : public LabelLayoutTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(LabelWrapTest, BreaksLinesAtSpacesAndBetweenCJKLetters) {
    const WrapCase& row = GetParam();
    Label* label = grid(row.text, TextHAlignment::LEFT, row.maxLineWidth);
    label->getContentSize();
    EXPECT_EQ(currentText(label), row.wrapped);
    EXPECT_EQ(label->getStringNumLines(), row.lines);
    EXPECT_EQ(label->getString(), row.text);  // the source text is kept as set
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelWrapTest,
    ::testing::Values(
        // Three words of 40 with spaces of 10 in lines of 100: the second space becomes the break.
        WrapCase{"aaaa bbbb cccc", 100, "aaaa bbbb\ncccc", 2},
        WrapCase{"aaaa bbbb cccc", 60, "aaaa\nbbbb\ncccc", 3},
        WrapCase{"aaaa bbbb cccc", 140, "aaaa bbbb cccc", 1},
        // A word longer than the line is not broken.
        WrapCase{"abcdefgh", 30, "abcdefgh", 1},
        WrapCase{"ab abcdefgh", 50, "ab\nabcdefgh", 2},
        // CJK letters break anywhere; a Latin letter after them starts a word of its own.
        WrapCase{"\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5\xE6\x9C\xAC", 25,
                 "\xE6\x97\xA5\xE6\x9C\xAC\n\xE6\x97\xA5\xE6\x9C\xAC", 2},
        WrapCase{"\xE6\x97\xA5\xE6\x9C\xAC" "ab", 25, "\xE6\x97\xA5\xE6\x9C\xAC\nab", 2},
        // Line feeds already in the text stay; wrapping only adds.
        WrapCase{"aaaa bbbb\ncc dddd eeee", 100, "aaaa bbbb\ncc dddd\neeee", 3},
        // Every line feed makes a line, blank lines included, however the words after it wrap.
        WrapCase{"ab\n\nabcdefgh", 30, "ab\n\nabcdefgh", 3},
        WrapCase{"ab\n\n\nabcdefgh", 30, "ab\n\n\nabcdefgh", 4},
        WrapCase{"\nabcdefgh", 30, "\nabcdefgh", 2},
        WrapCase{"ab\n\naa abcdefgh", 30, "ab\n\naa\nabcdefgh", 4}));

struct AlignCase {
    TextHAlignment alignment;
    unsigned width;
    const char* text;
    float firstLeft;       // the first letter's left edge
    float secondLineLeft;  // the first letter of the second line, or -1
    float lastDrawnLeft;   // the last letter the font has
};

class LabelAlignTest : public LabelLayoutTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(LabelAlignTest, ShiftsEachLineWithinTheWidth) {
    const AlignCase& row = GetParam();
    Label* label = grid(row.text, row.alignment);
    label->setDimensions(row.width, 0);
    const Size size = label->getContentSize();
    if (row.width > 0) {
        EXPECT_FLOAT_EQ(size.width, static_cast<float>(row.width));
    }
    const auto& letters = label->getLettersInfo();
    EXPECT_FLOAT_EQ(letters[0].position.x, row.firstLeft);
    if (row.secondLineLeft >= 0) {
        const size_t afterBreak = std::string(row.text).find('\n') + 1;
        EXPECT_FLOAT_EQ(letters[afterBreak].position.x, row.secondLineLeft);
    }
    size_t last = static_cast<size_t>(label->getShownLetterCount());
    while (last > 0 && !letters[last - 1].def.validDefinition) --last;
    ASSERT_GT(last, 0u);
    EXPECT_FLOAT_EQ(letters[last - 1].position.x, row.lastDrawnLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelAlignTest,
    ::testing::Values(
        // A line of 120 in a width of 200, centred, moves by 40.
        AlignCase{TextHAlignment::CENTER, 200, "abcdefghijkl", 40, -1, 150},
        AlignCase{TextHAlignment::RIGHT, 200, "abcdefghijkl", 80, -1, 190},
        AlignCase{TextHAlignment::LEFT, 200, "abcdefghijkl", 0, -1, 110},
        // Without a width, lines of several are aligned within the longest.
        AlignCase{TextHAlignment::CENTER, 0, "abcdef\nab", 0, 20, 30},
        AlignCase{TextHAlignment::RIGHT, 0, "abcdef\nab", 0, 40, 50},
        AlignCase{TextHAlignment::RIGHT, 100, "ab\n\nabcd", 80, -1, 90},
        // A letter the font lacks (X) takes no space, so a line ending in one ends at the letter
        // before it, and the next line is aligned on its own.
        AlignCase{TextHAlignment::CENTER, 0, "abX\nabcd", 10, 0, 30},
        AlignCase{TextHAlignment::RIGHT, 0, "abcdX\nabX", 0, 20, 30},
        AlignCase{TextHAlignment::CENTER, 200, "abX", 90, -1, 100},
        AlignCase{TextHAlignment::RIGHT, 100, "aX\nX\nab", 90, -1, 90}));

TEST_F(LabelLayoutTest, LabelHeightCutsTheLinesThatDontFit) {
    Label* label = grid("a\nb\nc");
    label->setDimensions(0, 40);
    const Size size = label->getContentSize();
    EXPECT_FLOAT_EQ(size.height, 40);
    // Stops at the second line feed: a, line feed, b, line feed.
    EXPECT_EQ(label->getShownLetterCount(), 4);
    EXPECT_FLOAT_EQ(label->getLettersInfo()[0].position.y, 40);
    EXPECT_FLOAT_EQ(label->getLettersInfo()[2].position.y, 20);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelLayoutTest, VerticalAlignmentPlacesTheBlockWithinTheHeight) {
    const struct {
        TextVAlignment alignment;
        float top;
    } rows[] = {{TextVAlignment::TOP, 60}, {TextVAlignment::CENTER, 40}, {TextVAlignment::BOTTOM, 20}};
    for (const auto& row : rows) {
        Label* label = grid("a");
        label->setDimensions(0, 60);
        label->setVerticalAlignment(row.alignment);
        label->getContentSize();
        EXPECT_FLOAT_EQ(label->getLettersInfo()[0].position.y, row.top) << int(row.alignment);
    }
}

TEST_F(LabelLayoutTest, ColourAndOpacityReachEveryLetter) {
    Label* label = grid("abc");
    label->getContentSize();
    label->setColor(Color3B(255, 0, 0));
    label->setOpacity(128);
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(quads[i].tl.colors, Color4B(255, 0, 0, 128)) << i;
        EXPECT_EQ(quads[i].br.colors, Color4B(255, 0, 0, 128)) << i;
    }
    label->setOpacityModifyRGB(true);
    label->updateDisplayedOpacity(255);
    EXPECT_EQ(quads[0].tl.colors, Color4B(128, 0, 0, 128));
    // A new text keeps the colour.
    label->setString("abcd");
    label->getContentSize();
    EXPECT_EQ(quads[3].tr.colors, Color4B(128, 0, 0, 128));
}

TEST_F(LabelLayoutTest, EmptyTextShowsNothingAndTakesNoSpace) {
    Label* label = grid("abc");
    label->getContentSize();
    label->setString("");
    EXPECT_TRUE(label->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(label->getShownLetterCount(), 0);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 0);
}

TEST_F(LabelLayoutTest, AFinalLineFeedOpensNoLine) {
    Label* label = grid("ab\n");
    label->getContentSize();
    EXPECT_EQ(label->getStringNumLines(), 1);
    label->setString("ab\ncd");
    label->getContentSize();
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 40);
}

TEST_F(LabelLayoutTest, AMissingLetterIsLoggedEachTimeAndTakesNoSpace) {
    setLogConsoleHook(keepLog);
    Label* label = grid("aXbX");
    label->getContentSize();
    int warnings = 0;
    for (const std::string& line : s_logged) {
        warnings += line.find("can't find letter definition in font file for letter: X") != std::string::npos;
    }
    EXPECT_EQ(warnings, 2);
    EXPECT_FLOAT_EQ(label->getLettersInfo()[2].position.x, 10);  // b closes up on a
    EXPECT_FLOAT_EQ(label->getContentSize().width, 20);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelLayoutTest, InvalidUTF8IsRefusedAndTheOldTextStays) {
    setLogConsoleHook(keepLog);
    Label* label = grid("abc");
    label->getContentSize();
    label->setString("a\xC3(b");
    EXPECT_EQ(label->getString(), "abc");
    EXPECT_EQ(label->getStringLength(), 3);
    EXPECT_FALSE(s_logged.empty());
    EXPECT_FLOAT_EQ(label->getContentSize().width, 30);
}

TEST_F(LabelLayoutTest, NewTextIsLaidOutAtTheNextVisitOnly) {
    Label* label = grid("z");
    root->addChild(label);
    renderScene();
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 1);
    label->setString("ab");
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 1);  // nothing until drawn
    renderScene();
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 2);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 20);
}

TEST_F(LabelLayoutTest, ContentSizeIsInPointsOnADenseScreen) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    // The game's score font: "0" is 37 pixels wide with an advance of 39, on lines of 75.
    Label* label = Label::createWithBMFont(testing::builtBitmapFont(), "0");
    ASSERT_NE(label, nullptr);
    const Size size = label->getContentSize();
    EXPECT_FLOAT_EQ(size.height, 37.5f);
    EXPECT_FLOAT_EQ(size.width, 19.5f);
}

TEST_F(LabelLayoutTest, FontsThatCantBeLoadedGiveNoLabel) {
    EXPECT_EQ(Label::createWithBMFont(_scratch.dir() + "/missing.fnt", "a"), nullptr);
    EXPECT_EQ(Label::createWithTTF("a", _scratch.dir() + "/missing.ttf", 20), nullptr);
    const std::string notAFont = _scratch.write("junk.ttf", "not a font");
    EXPECT_EQ(Label::createWithTTF("a", notAFont, 20), nullptr);
    Label* label = grid("a");
    EXPECT_FALSE(label->setBMFontFilePath(_scratch.dir() + "/missing.fnt"));
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getFontAtlas(), nullptr);
}

TEST_F(LabelLayoutTest, ABitmapFontWithoutCharactersGivesNoLabelAndLeavesASetterOnTheSystemFont) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        // Its page exists (the grid font wrote it): only the characters are missing.
        {"nochars.fnt", "common lineHeight=20 base=16\npage id=0 file=\"grid.png\"\nchars count=0\n"},
        {"nochars-binary.fnt", std::string("BMF\3")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string font = _scratch.write(c.name, c.bytes);
        EXPECT_EQ(Label::createWithBMFont(font, "12"), nullptr);

        Label* label = grid("12");
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->setBMFontFilePath(font));
        EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
        EXPECT_EQ(label->getFontAtlas(), nullptr);
        EXPECT_EQ(label->getLetter(0), nullptr);
        // Drawn as any label that lost its font: its text on the system font, no letter quads.
        root->addChild(label);
        renderScene();
        EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 0);
        EXPECT_NE(label->getTextSprite(), nullptr);
        root->removeChild(label);
    }
}

TEST_F(LabelLayoutTest, TrueTypeLabelsShareOneAtlasAndGrowItWithNewLetters) {
    Label* first = Label::createWithTTF("ab", testing::builtTrueTypeFont(), 24);
    Label* second = Label::createWithTTF("xyz", testing::builtTrueTypeFont(), 24);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getFontAtlas(), second->getFontAtlas());
    EXPECT_GT(first->getContentSize().width, 0);
    EXPECT_GT(second->getContentSize().width, first->getContentSize().width);
    FontLetterDefinition x;
    EXPECT_TRUE(first->getFontAtlas()->getLetterDefinitionForChar(u'x', x));
    EXPECT_EQ(first->getLabelType(), Label::LabelType::TTF);
}

TEST_F(LabelLayoutTest, SystemFontLabelsShowOneSpriteOfTheWholeText) {
    Label* label = Label::createWithSystemFont("Hello", "DejaVu Sans", 16);
    ASSERT_NE(label, nullptr);
    const Size size = label->getContentSize();
    EXPECT_GT(size.width, 20);
    EXPECT_GT(size.height, 10);
    ASSERT_NE(label->getTextSprite(), nullptr);
    EXPECT_TRUE(label->getTextSprite()->getContentSize().equals(size));
    EXPECT_EQ(label->getLetter(0), nullptr);
    // A failed font change leaves a system-font label too.
    Label* fallback = grid("ab");
    EXPECT_FALSE(fallback->setCharMap(_scratch.dir() + "/absent.png", 10, 10, 'a'));
    EXPECT_EQ(fallback->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_GT(fallback->getContentSize().width, 0);
    EXPECT_NE(fallback->getTextSprite(), nullptr);
}

// Left-to-right text with a right-to-left word, then a space and a combining mark, in a box
// narrower than any of its letters: drawn with one letter to a line, the box's width kept.
TEST_F(LabelLayoutTest, ASystemFontLabelNarrowerThanItsLettersTakesOneLetterToALine) {
    Label* line = Label::createWithSystemFont("H", "DejaVu Sans", 18);
    ASSERT_NE(line, nullptr);
    const float lineHeight = line->getContentSize().height;
    ASSERT_GT(lineHeight, 0);
    for (const float width : {1.0f, 2.0f, 4.0f}) {
        SCOPED_TRACE(width);
        Label* label = Label::createWithSystemFont("Hello \u05e9\u05dc\u05d5\u05dd \u0301world", "DejaVu Sans", 18,
                                                   Size(width, 0));
        ASSERT_NE(label, nullptr);
        root->addChild(label);
        renderScene();
        const Size size = label->getContentSize();
        EXPECT_FLOAT_EQ(size.width, width);
        EXPECT_GE(size.height, 14 * lineHeight) << "fourteen letters, one to a line";
        EXPECT_NE(label->getTextSprite(), nullptr);
        root->removeChild(label);
    }
}

// A font size that stands for no number of pixels (not a number, infinite, or beyond what an
// integer holds) makes no label, and a label given one keeps its size and says why.
TEST_F(LabelLayoutTest, FontSizesThatNameNoNumberOfPixelsAreRefused) {
    setLogConsoleHook(keepLog);
    const float sizes[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 3e9f, -3e9f, 2147483648.0f};
    for (const float size : sizes) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Label::createWithSystemFont("a", "DejaVu Sans", size), nullptr);
        EXPECT_EQ(Label::createWithTTF("a", testing::builtTrueTypeFont(), size), nullptr);

        Label* label = Label::createWithSystemFont("a", "DejaVu Sans", 16);
        ASSERT_NE(label, nullptr);
        const Size drawn = label->getContentSize();
        s_logged.clear();
        label->setSystemFontSize(size);
        EXPECT_EQ(label->getSystemFontSize(), 16.0f);
        ASSERT_EQ(s_logged.size(), 1u);
        EXPECT_NE(s_logged[0].find("font size"), std::string::npos) << s_logged[0];
        EXPECT_TRUE(label->getContentSize().equals(drawn));
    }
    // A size an integer holds, but whose pixels no TrueType face can be set to.
    s_logged.clear();
    EXPECT_EQ(Label::createWithTTF("a", testing::builtTrueTypeFont(), 2e9f), nullptr);
    EXPECT_FALSE(s_logged.empty());
    // The largest sizes an integer holds are still taken (the device then draws nothing that big).
    Label* label = Label::createWithSystemFont("a", "DejaVu Sans", 16);
    ASSERT_NE(label, nullptr);
    label->setSystemFontSize(2147483520.0f);
    EXPECT_EQ(label->getSystemFontSize(), 2147483520.0f);
}

TEST_F(LabelLayoutTest, DimensionsThatNameNoSizeInPointsAreRefused) {
    setLogConsoleHook(keepLog);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const Size sizes[] = {Size(-5, 10), Size(10, -1), Size(nan, 10), Size(10, nan), Size(5e9f, 10),
                          Size(10, 5e9f), Size(infinity, 10), Size(10, -infinity)};
    for (const Size& size : sizes) {
        SCOPED_TRACE(::testing::PrintToString(size.width) + " x " + ::testing::PrintToString(size.height));
        s_logged.clear();
        EXPECT_EQ(Label::createWithSystemFont("a", "DejaVu Sans", 16, size), nullptr);
        EXPECT_EQ(Label::createWithTTF("a", testing::builtTrueTypeFont(), 16, size), nullptr);
        EXPECT_EQ(s_logged.size(), 2u);
        EXPECT_NE(loggedText().find("dimensions"), std::string::npos) << loggedText();
    }
    // Less than a point below zero is no width, as a cast would give; the largest a float
    // below 2^32 names is taken.
    Label* label = Label::createWithSystemFont("a", "DejaVu Sans", 16, Size(-0.5f, 4294967040.0f));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getDimensions().width, 0);
    EXPECT_EQ(label->getDimensions().height, 4294967040.0f);
}

TEST_F(LabelLayoutTest, HeightsBeyondWhatAPenHoldsAreLaidOutFromItsLimit) {
    const struct {
        unsigned height;
        float scale;
        TextVAlignment alignment;
    } rows[] = {{UINT_MAX, 1, TextVAlignment::TOP},    {UINT_MAX, 1, TextVAlignment::CENTER},
                {2147483648u, 1, TextVAlignment::TOP}, {1500000000u, 2, TextVAlignment::TOP},
                {UINT_MAX, 2, TextVAlignment::CENTER}};
    setLogConsoleHook(keepLog);
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.height) + " at " + ::testing::PrintToString(row.scale) + ", " +
                     ::testing::PrintToString(int(row.alignment)));
        Director::getInstance()->setContentScaleFactor(row.scale);
        Label* label = grid("ab\ncd");
        label->setDimensions(UINT_MAX, row.height);
        label->setVerticalAlignment(row.alignment);
        s_logged.clear();
        label->getContentSize();
        EXPECT_EQ(s_logged.size(), 1u);
        EXPECT_NE(loggedText().find("height"), std::string::npos) << loggedText();
        // The block hangs from the top of what the pen can reach (or its middle), far above
        // the label's origin. (Floats that large don't tell one line from the next.)
        const auto& letters = label->getLettersInfo();
        EXPECT_GT(letters[0].position.y, 1e8f);
        EXPECT_GT(letters[3].position.y, 1e8f);
        EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 4);
        EXPECT_FLOAT_EQ(label->getContentSize().height, static_cast<float>(row.height));
    }
}

TEST_F(LabelLayoutTest, AFontDefinitionsShadowIsKeptToWhatAShadowCanBe) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float opacity;
        float blur;
        int shadowOpacity;  // -1: no shadow drawn
    } rows[] = {{2, 0, 255}, {-1, 0, 0}, {nan, 0, -1}, {1, nan, 255}, {1, 1e10f, 255}, {1, -1e10f, 255}};
    setLogConsoleHook(keepLog);
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.opacity) + ", blur " + ::testing::PrintToString(row.blur));
        FontDefinition definition;
        definition.fontName = "DejaVu Sans";
        definition.fontSize = 16;
        definition.shadow.enabled = true;
        definition.shadow.opacity = row.opacity;
        definition.shadow.blur = row.blur;
        definition.shadow.offset = Size(2, -2);
        Label* label = Label::createWithSystemFont("a", "DejaVu Sans", 16);
        ASSERT_NE(label, nullptr);
        s_logged.clear();
        label->setFontDefinition(definition);
        EXPECT_EQ(s_logged.size(), 1u);
        EXPECT_NE(loggedText().find("shadow"), std::string::npos) << loggedText();

        root->removeAllChildren();
        root->addChild(label);
        renderScene();
        // The text sprite, and the shadow's after it when there is one.
        if (row.shadowOpacity < 0) {
            EXPECT_EQ(label->getChildrenCount(), 1);
            continue;
        }
        ASSERT_EQ(label->getChildrenCount(), 2);
        EXPECT_EQ(static_cast<int>(label->getChildren().at(1)->getOpacity()), row.shadowOpacity);
    }
}

TEST_F(LabelLayoutTest, LettersOfFurtherPagesGoToOneBatchPerPage) {
    // Letters of 150 pixels: a 512 x 512 page holds three shelves of a few of them.
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm";
    Label* label = Label::createWithTTF(text, testing::builtTrueTypeFont(), 150);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    const size_t pages = label->getFontAtlas()->getPageCount();
    ASSERT_GE(pages, 2u);
    int64_t quads = label->getTextureAtlas()->getTotalQuads();
    int pageBatches = 0;
    for (Node* child : label->getChildren()) {
        if (auto* batch = dynamic_cast<SpriteBatchNode*>(child)) {
            ++pageBatches;
            quads += batch->getTextureAtlas()->getTotalQuads();
            EXPECT_GT(batch->getTextureAtlas()->getTotalQuads(), 0);
        }
    }
    EXPECT_EQ(pageBatches, static_cast<int>(pages) - 1);
    EXPECT_EQ(quads, static_cast<int64_t>(text.size()));
    // Another font: the further pages' batches go.
    ASSERT_TRUE(label->setBMFontFilePath(_font));
    label->getContentSize();
    EXPECT_EQ(label->getChildrenCount(), 0);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), static_cast<int64_t>(text.size()) - 26);  // a to m only
}

TEST_F(LabelLayoutTest, GetLetterGivesEachLetterOneSpriteOnEveryPage) {
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm";
    Label* label = Label::createWithTTF(text, testing::builtTrueTypeFont(), 150);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    const auto& letters = label->getLettersInfo();
    int onFurtherPages = 0;
    for (int index = 0; index < static_cast<int>(text.size()); ++index) {
        const int page = letters[static_cast<size_t>(index)].def.textureID;
        SCOPED_TRACE("letter " + std::to_string(index) + " on page " + std::to_string(page));
        Sprite* letter = label->getLetter(index);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(label->getLetter(index), letter);
        EXPECT_EQ(label->getLetter(index), letter);
        // The sprite sits in its page's batch, the only one there with its tag.
        Node* batch = letter->getParent();
        ASSERT_NE(batch, nullptr);
        EXPECT_EQ(batch == label, page == 0);
        int sameTag = 0;
        for (Node* child : batch->getChildren()) {
            sameTag += child->getTag() == index ? 1 : 0;
        }
        EXPECT_EQ(sameTag, 1);
        onFurtherPages += page > 0 ? 1 : 0;
    }
    EXPECT_GT(onFurtherPages, 0);
}

// A letter sprite on a further page does what one on the first page does: its quad stands where
// a fresh label of the same text lays the letter out, is emptied while the sprite is hidden,
// follows the letter when the text changes, and takes the sprite's colour there.
TEST_F(LabelLayoutTest, ALetterSpriteOnAnyPageIsPlacedHiddenAndColouredAsOnTheFirst) {
    const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm";
    // Another first letter, already in the atlas: every letter after it moves along the line.
    const std::string moved = "W" + text.substr(1);
    const std::string font = testing::builtTrueTypeFont();
    V3F_C4B_T2F V3F_C4B_T2F_Quad::*const corners[] = {&V3F_C4B_T2F_Quad::tl, &V3F_C4B_T2F_Quad::bl,
                                                        &V3F_C4B_T2F_Quad::tr, &V3F_C4B_T2F_Quad::br};
    const auto pageAtlas = [](Label* label, int page) -> TextureAtlas* {
        if (page == 0) return label->getTextureAtlas();
        for (Node* child : label->getChildren()) {
            auto* batch = dynamic_cast<SpriteBatchNode*>(child);
            if (batch != nullptr && batch->getTexture() == label->getFontAtlas()->getTexture(page)) {
                return batch->getTextureAtlas();
            }
        }
        return nullptr;
    };
    const auto quadOf = [](Sprite* letter) -> const V3F_C4B_T2F_Quad& {
        return letter->getBatchNode()->getTextureAtlas()->getQuads()[letter->getAtlasIndex()];
    };
    const auto expectAsLaidOut = [&](Sprite* letter, const std::string& shown, int index) {
        Label* fresh = Label::createWithTTF(shown, font, 150);
        ASSERT_NE(fresh, nullptr);
        fresh->getContentSize();
        const Label::LetterInfo& info = fresh->getLettersInfo()[static_cast<size_t>(index)];
        TextureAtlas* atlas = pageAtlas(fresh, info.def.textureID);
        ASSERT_NE(atlas, nullptr);
        ASSERT_EQ(letter->getAtlasIndex(), info.atlasIndex);
        const V3F_C4B_T2F_Quad& expected = atlas->getQuads()[info.atlasIndex];
        const V3F_C4B_T2F_Quad& actual = quadOf(letter);
        for (V3F_C4B_T2F V3F_C4B_T2F_Quad::*corner : corners) {
            EXPECT_NEAR((actual.*corner).vertices.x, (expected.*corner).vertices.x, 0.01f);
            EXPECT_NEAR((actual.*corner).vertices.y, (expected.*corner).vertices.y, 0.01f);
        }
    };

    Label* probe = Label::createWithTTF(text, font, 150);
    ASSERT_NE(probe, nullptr);
    probe->getContentSize();
    ASSERT_GE(probe->getFontAtlas()->getPageCount(), 2u);
    // A letter of the first page and the first of a further one (which letters these are
    // depends on what earlier labels put in the shared atlas).
    int firstPage = -1;
    int furtherPage = -1;
    for (int i = 1; i < static_cast<int>(text.size()); ++i) {
        int& found = probe->getLettersInfo()[static_cast<size_t>(i)].def.textureID == 0 ? firstPage : furtherPage;
        if (found < 0) found = i;
    }
    ASSERT_GE(firstPage, 0);
    ASSERT_GE(furtherPage, 0);

    for (int index : {firstPage, furtherPage}) {
        SCOPED_TRACE("letter " + std::to_string(index));
        Label* label = Label::createWithTTF(text, font, 150);
        label->setScale(0.01f);
        label->setPosition(32, 32);
        root->addChild(label);
        Sprite* letter = label->getLetter(index);
        ASSERT_NE(letter, nullptr);
        renderScene();
        expectAsLaidOut(letter, text, index);

        letter->setVisible(false);
        renderScene();
        for (V3F_C4B_T2F V3F_C4B_T2F_Quad::*corner : corners) {
            EXPECT_EQ((quadOf(letter).*corner).vertices.lengthSquared(), 0.0f);
        }
        letter->setVisible(true);

        label->setString(moved);
        renderScene();
        letter->setColor(Color3B(255, 0, 0));
        renderScene();
        expectAsLaidOut(letter, moved, index);
        EXPECT_EQ(quadOf(letter).tl.colors, Color4B(255, 0, 0, 255));
        EXPECT_EQ(quadOf(letter).br.colors, Color4B(255, 0, 0, 255));
        root->removeChild(label);
    }
}

TEST_F(LabelLayoutTest, ALabelMadeByItsConstructorTakesAFontAsACreatedOneDoes) {
    auto* label = new Label(nullptr, TextHAlignment::RIGHT, TextVAlignment::BOTTOM, false, false);
    label->autorelease();
    EXPECT_TRUE(label->getAnchorPoint().equals(Vec2(0.5f, 0.5f)));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    ASSERT_TRUE(label->setBMFontFilePath(_font));
    label->setString("ab\nabcd");
    root->addChild(label);
    renderScene();
    EXPECT_FLOAT_EQ(label->getLettersInfo()[0].position.x, 20);  // right-aligned under the longer line
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 6);

    // An atlas handed to the constructor goes back to the cache; the font is set afterwards.
    auto* given = new Label(FontAtlasCache::getFontAtlasFNT(_font), TextHAlignment::LEFT, TextVAlignment::TOP,
                            false, false);
    given->autorelease();
    EXPECT_EQ(given->getFontAtlas(), nullptr);
    ASSERT_TRUE(given->setBMFontFilePath(_font));
    given->setString("abc");
    EXPECT_FLOAT_EQ(given->getContentSize().width, 30);
}

TEST_F(LabelLayoutTest, GetLetterGivesASpriteThatFollowsItsLetter) {
    Label* label = grid("abc");
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(label->getLetter(1), b);
    EXPECT_FLOAT_EQ(b->getPosition().x, 15);  // letter left 10 + half its width
    EXPECT_FLOAT_EQ(b->getPosition().y, 10);
    EXPECT_EQ(label->getLetter(3), nullptr);
    EXPECT_EQ(label->getLetter(-1), nullptr);
    label->setString("a");
    label->getContentSize();
    EXPECT_EQ(label->getChildByTag(1), nullptr);  // past the new text
}

TEST_F(LabelLayoutTest, ALetterSpriteMovesToItsLettersNewQuadWhenTheTextIsLaidOutAgain) {
    Label* label = grid("abc");
    root->addChild(label);
    Sprite* c = label->getLetter(2);
    ASSERT_NE(c, nullptr);
    c->setScaleX(2);
    renderScene();
    EXPECT_EQ(c->getAtlasIndex(), 2);

    // The same letter alone on a second line: the line feed has no quad, so c takes the second.
    label->setString("a\nc");
    renderScene();
    const auto& letters = label->getLettersInfo();
    TextureAtlas* atlas = label->getTextureAtlas();
    ASSERT_EQ(atlas->getTotalQuads(), 2);  // no third quad left over from c's old place
    EXPECT_EQ(letters[2].atlasIndex, 1);
    EXPECT_EQ(c->getAtlasIndex(), 1);
    EXPECT_FLOAT_EQ(c->getPosition().x, 5);
    EXPECT_FLOAT_EQ(c->getPosition().y, 10);
    // c's quad, 20 wide about its centre on the lower line; a's untouched on the upper.
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    EXPECT_FLOAT_EQ(quads[1].bl.vertices.x, -5);
    EXPECT_FLOAT_EQ(quads[1].tr.vertices.x, 15);
    EXPECT_FLOAT_EQ(quads[1].bl.vertices.y, 0);
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.x, 0);
    EXPECT_FLOAT_EQ(quads[0].bl.vertices.y, 20);

    // A letter the font lacks is not drawn: its sprite goes rather than draw over another quad.
    label->setString("a\nX");
    renderScene();
    EXPECT_EQ(label->getChildByTag(2), nullptr);
    EXPECT_EQ(atlas->getTotalQuads(), 1);
}

}  // namespace
}  // namespace tovik
