#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ScratchDirectory.h"
#include "tovik/platform/Device.h"

namespace tovik {
namespace {

using Align = Device::TextAlign;

// The system font the device falls back to, as fonts-dejavu-core installs it.
constexpr const char* kSystemFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// A font with Chinese letters, which the system font lacks (fonts-wqy-microhei).
constexpr const char* kChineseFontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

struct Bitmap {
    bool drawn = false;
    int width = -1;
    int height = -1;
    bool premultiplied = false;
    std::vector<uint8_t> pixels;

    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

Bitmap draw(const char* text, const FontDefinition& definition, Align align = Align::TOP_LEFT) {
    Bitmap bitmap;
    Data data = Device::getTextureDataForText(text, definition, align, bitmap.width, bitmap.height, bitmap.premultiplied);
    bitmap.drawn = !data.isNull();
    if (bitmap.drawn) bitmap.pixels.assign(data.getBytes(), data.getBytes() + data.getSize());
    return bitmap;
}

struct InkBox {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // right and bottom inclusive
    bool empty() const { return right < 0; }
};

// The ink of the rows from top to bottom (exclusive), by default every row.
InkBox inkBox(const Bitmap& bitmap, int top = 0, int bottom = INT_MAX) {
    InkBox box;
    for (int y = std::max(top, 0); y < std::min(bottom, bitmap.height); ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (bitmap.at(x, y)[3] == 0) continue;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

FontDefinition definition(const std::string& fontName, int size, float width = 0, float height = 0) {
    FontDefinition result;
    result.fontName = fontName;
    result.fontSize = size;
    result.dimensions = Size(width, height);
    return result;
}

// That `text` draws, and as `drawnAs` does: the same size, pixel for pixel.
void expectDrawnAs(const std::string& text, const std::string& drawnAs, const FontDefinition& font) {
    const Bitmap drawn = draw(text.c_str(), font);
    const Bitmap expected = draw(drawnAs.c_str(), font);
    ASSERT_TRUE(expected.drawn);
    EXPECT_TRUE(drawn.drawn);
    EXPECT_EQ(drawn.width, expected.width);
    EXPECT_EQ(drawn.height, expected.height);
    EXPECT_TRUE(drawn.pixels == expected.pixels);
}

// The font's own figures, read with FreeType apart from the device: the line height and the
// advance width of a one-line text, in pixels, at a pixel size.
class FontMetrics {
public:
    FontMetrics(const char* file, int pixelSize) {
        _ok = FT_Init_FreeType(&_library) == 0 && FT_New_Face(_library, file, 0, &_face) == 0 &&
              FT_Set_Pixel_Sizes(_face, 0, pixelSize) == 0;
    }
    ~FontMetrics() {
        if (_face != nullptr) FT_Done_Face(_face);
        if (_library != nullptr) FT_Done_FreeType(_library);
    }
    bool ok() const { return _ok; }
    float lineHeight() const { return _face->size->metrics.height / 64.0f; }
    float advance(const std::string& ascii) const {
        float width = 0;
        for (char c : ascii) {
            if (FT_Load_Char(_face, static_cast<unsigned char>(c), FT_LOAD_DEFAULT) == 0) width += _face->glyph->advance.x / 64.0f;
        }
        return width;
    }

private:
    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
    bool _ok = false;
};

TEST(DeviceTest, OneLineWithoutDimensionsIsExactlyTheMeasuredTextRoundedUp) {
    FontMetrics metrics(kSystemFontFile, 32);
    ASSERT_TRUE(metrics.ok());
    const Bitmap bitmap = draw("Hello", definition("", 32));
    ASSERT_TRUE(bitmap.drawn);
    EXPECT_EQ(bitmap.width, static_cast<int>(std::ceil(metrics.advance("Hello"))));
    EXPECT_EQ(bitmap.height, static_cast<int>(std::ceil(metrics.lineHeight())));
    EXPECT_EQ(bitmap.pixels.size(), static_cast<size_t>(bitmap.width) * bitmap.height * 4);
    EXPECT_TRUE(bitmap.premultiplied);
    EXPECT_FALSE(inkBox(bitmap).empty());

    const Bitmap twoLines = draw("Hello\nHe", definition("", 32));
    EXPECT_EQ(twoLines.width, bitmap.width) << "the widest line sets the width";
    EXPECT_EQ(twoLines.height, static_cast<int>(std::ceil(2 * metrics.lineHeight())));
}

TEST(DeviceTest, WrapsAtSpacesWithinTheWidthAndInsideLongWords) {
    FontMetrics metrics(kSystemFontFile, 24);
    ASSERT_TRUE(metrics.ok());
    const float twoWords = metrics.advance("aaa bbb");
    const Bitmap wrapped = draw("aaa bbb ccc", definition("", 24, std::ceil(twoWords) + 1, 0));
    ASSERT_TRUE(wrapped.drawn);
    EXPECT_EQ(wrapped.width, static_cast<int>(std::ceil(twoWords)) + 1);
    EXPECT_EQ(wrapped.height, static_cast<int>(std::ceil(2 * metrics.lineHeight())));

    // A word wider than the bound breaks between its letters, and the bitmap keeps the bound.
    const Bitmap longWord = draw("WWWWWWWWWW", definition("", 24, 60, 0));
    ASSERT_TRUE(longWord.drawn);
    EXPECT_EQ(longWord.width, 60);
    EXPECT_GE(longWord.height, static_cast<int>(std::ceil(3 * metrics.lineHeight())));
    EXPECT_EQ(longWord.height % static_cast<int>(metrics.lineHeight()), 0);
}

// Chinese and Japanese text has no spaces: it breaks between its letters, but never inside a
// Latin word or number it holds, before closing punctuation or after opening punctuation. Each
// text is wrapped within the width of its first part and must come out exactly as the lines
// given with a line feed.
TEST(DeviceTest, WideLettersBreakBetweenThemButWordsAndPunctuationHoldTogether) {
    struct Case {
        const char* text;
        const char* fits;      // the bound is this text's width, plus one pixel
        const char* expected;  // the lines it breaks into
    } cases[] = {
        // "中文：abcdef": the word after the full-width colon moves down whole.
        {"\xe4\xb8\xad\xe6\x96\x87\xef\xbc\x9a" "abcdef", "\xe4\xb8\xad\xe6\x96\x87\xef\xbc\x9a" "abc",
         "\xe4\xb8\xad\xe6\x96\x87\xef\xbc\x9a\n" "abcdef"},
        // "ab 中文（中文）": the closing parenthesis takes the letter before it down.
        {"ab \xe4\xb8\xad\xe6\x96\x87\xef\xbc\x88\xe4\xb8\xad\xe6\x96\x87\xef\xbc\x89",
         "ab \xe4\xb8\xad\xe6\x96\x87\xef\xbc\x88\xe4\xb8\xad\xe6\x96\x87",
         "ab \xe4\xb8\xad\xe6\x96\x87\xef\xbc\x88\xe4\xb8\xad\n\xe6\x96\x87\xef\xbc\x89"},
        // The same: the opening parenthesis goes down with the letter after it.
        {"ab \xe4\xb8\xad\xe6\x96\x87\xef\xbc\x88\xe4\xb8\xad\xe6\x96\x87\xef\xbc\x89",
         "ab \xe4\xb8\xad\xe6\x96\x87\xef\xbc\x88",
         "ab \xe4\xb8\xad\xe6\x96\x87\n\xef\xbc\x88\xe4\xb8\xad\xe6\x96\x87\xef\xbc\x89"},
    };
    for (const Case& c : cases) {
        const Bitmap fits = draw(c.fits, definition("", 24));
        ASSERT_TRUE(fits.drawn) << c.fits;
        const FontDefinition bounded = definition("", 24, static_cast<float>(fits.width + 1), 0);
        const Bitmap wrapped = draw(c.text, bounded);
        const Bitmap expected = draw(c.expected, bounded);
        ASSERT_TRUE(wrapped.drawn && expected.drawn) << c.text;
        EXPECT_EQ(wrapped.height, expected.height) << c.expected;
        EXPECT_TRUE(wrapped.pixels == expected.pixels) << c.expected;
    }
}

// Whether `part` is drawn in `whole` at column `left` (same rows): every pixel of its box alike.
::testing::AssertionResult drawnAt(const Bitmap& whole, const Bitmap& part, int left) {
    if (left < 0 || left + part.width > whole.width || part.height != whole.height)
        return ::testing::AssertionFailure() << "a " << part.width << "x" << part.height << " part doesn't fit a "
                                             << whole.width << "x" << whole.height << " bitmap at " << left;
    int mismatches = 0;
    for (int y = 0; y < part.height; ++y) {
        for (int x = 0; x < part.width; ++x) {
            if (part.at(x, y)[3] != whole.at(left + x, y)[3]) ++mismatches;
        }
    }
    if (mismatches == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << mismatches << " pixels differ at column " << left;
}

// A right-to-left text is drawn from its right edge: its first word (or letter) at the right and
// the next to the left of it, while a number or a Latin word inside it reads left to right in its
// place. Each part is compared with the same part drawn alone.
TEST(DeviceTest, RightToLeftTextReadsFromTheRightWithNumbersAndLatinWordsInPlace) {
    struct Case {
        const char* text;
        const char* right;  // drawn at the right edge
        const char* left;   // drawn at the left edge
    } cases[] = {
        {"نقطة في", "نقطة", "في"},
        {"שלום עולם", "שלום", "עולם"},
        {"של", "ש", "ל"},
        {"نقطة 42", "نقطة", "42"},
        {"في Vantrel", "في", "Vantrel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Bitmap whole = draw(c.text, definition("", 28));
        const Bitmap right = draw(c.right, definition("", 28));
        const Bitmap left = draw(c.left, definition("", 28));
        ASSERT_TRUE(whole.drawn && right.drawn && left.drawn);
        EXPECT_TRUE(drawnAt(whole, right, whole.width - right.width));
        EXPECT_TRUE(drawnAt(whole, left, 0));
    }
}

// A right-to-left paragraph's lines are placed by the alignment as a left-to-right one's are:
// against the bitmap's left edge, centred, or against its right edge, whichever way they read.
// Each line's ink is compared with the same line drawn alone, moved by the room the alignment
// leaves on its left (within a pixel or two: the line's own width isn't a whole number).
TEST(DeviceTest, RightToLeftLinesSitWhereTheAlignmentPutsThem) {
    const std::string first = "שלום לכולם ברוכים";
    const std::string second = "הבאים";
    const Bitmap firstAlone = draw(first.c_str(), definition("", 24));
    const Bitmap secondAlone = draw(second.c_str(), definition("", 24));
    ASSERT_TRUE(firstAlone.drawn && secondAlone.drawn);
    const int lineHeight = firstAlone.height;
    const int width = firstAlone.width + 60;
    const struct {
        Align align;
        double roomOnTheLeft;  // the share of the line's spare room left of it
    } cases[] = {{Align::TOP_LEFT, 0.0}, {Align::TOP, 0.5}, {Align::TOP_RIGHT, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const Bitmap both = draw((first + "\n" + second).c_str(), definition("", 24, float(width), 0), c.align);
        ASSERT_TRUE(both.drawn);
        ASSERT_EQ(both.height, 2 * lineHeight);
        const Bitmap* alone[] = {&firstAlone, &secondAlone};
        for (int line = 0; line < 2; ++line) {
            SCOPED_TRACE(line);
            const InkBox expected = inkBox(*alone[line]);
            const InkBox actual = inkBox(both, line * lineHeight, (line + 1) * lineHeight);
            const double shift = (width - alone[line]->width) * c.roomOnTheLeft;
            EXPECT_NEAR(actual.left, expected.left + shift, 2.0);
            EXPECT_NEAR(actual.right, expected.right + shift, 2.0);
        }
    }
}

// A paragraph with no strong letter reads in the direction of the paragraph before it, and those
// before the text's first strong letter in that letter's: "!1" reads "1!" after a right-to-left
// paragraph. So it does however long the paragraphs are: each text, its paragraphs padded with
// spaces (which end their lines and draw nothing), is drawn exactly as it is without them.
TEST(DeviceTest, AParagraphWithNoStrongLetterReadsAsTheOneBeforeItHoweverLong) {
    const std::string pad(3000, ' ');
    const std::string shin = "\xd7\xa9";
    const struct {
        const char* name;
        std::string text;
        std::string drawnAs;
    } cases[] = {
        {"after a right-to-left paragraph", shin + pad + "\n!1", shin + "\n!1"},
        // A right-to-left mark, which draws nothing, makes the paragraph one of that direction.
        {"before the first strong letter", pad + "\n!1" + pad + "\n" + shin, "\n\u200f!1\n" + shin},
        {"after each in turn", "a" + pad + "\n!1" + pad + "\n" + shin + pad + "\n!1" + pad + "\n!1",
         "a\n!1\n" + shin + "\n!1\n!1"},
        // A short one, after a long one and before a right-to-left one, reads as the long one.
        {"short, between a long one and a right-to-left one", "a" + std::string(300, ' ') + "\n!1\n" + shin,
         "a\n!1\n" + shin},
    };
    const FontDefinition font = definition("", 24);
    ASSERT_FALSE(draw((shin + "\n!1").c_str(), font).pixels == draw((shin + "\n\u200e!1").c_str(), font).pixels)
        << "the direction moves the letters";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDrawnAs(c.text, c.drawnAs, font);
    }
}

// The paragraphs of a long text are laid out a group at a time, yet wrap as in one layout of the
// whole text: there, the spaces that end a paragraph other than the last take room on its line,
// so "12 34 " needs more than the 52 pixels "12 34" fits in, wherever a group of paragraphs ends
// (after a paragraph with no strong letter, before one with one; past a few hundred bytes).
TEST(DeviceTest, ParagraphsWrapAsInOneLayoutOfTheWholeTextWhereverTheirGroupsEnd) {
    std::string shortLines;
    for (int i = 0; i < 127; ++i) shortLines += "x\n";
    const struct {
        const char* name;
        std::string text;
        std::string drawnAs;
        float width;
    } cases[] = {
        {"before a strong letter", "12 34 \na", "12\n34\na", 52},
        {"before an empty paragraph", "12 34 \n\na", "12\n34\n\na", 52},
        {"closed by a carriage return and a line feed", "12 34 \r\na", "12\n34\na", 52},
        {"closed by a paragraph separator", "12 34 \u2029a", "12\n34\na", 52},
        {"past a few hundred bytes", shortLines + "aaaa bbbb \nc", shortLines + "aaaa\nbbbb\nc", 95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDrawnAs(c.text, c.drawnAs, definition("", 18, c.width, 0));
    }
}

// A mark that opens a paragraph follows the line break before it, as in one layout of the whole
// text, wherever a group of paragraphs starts: the shaper puts no dotted circle under it, which
// would widen its line by 16 pixels. Each text is drawn as it is with a left-to-right mark (a
// strong letter that draws nothing) in front, which moves the group's start away from the mark.
TEST(DeviceTest, AMarkOpeningAGroupOfParagraphsIsDrawnAsInOneLayoutOfTheWholeText) {
    std::string shortLines;
    for (int i = 0; i < 128; ++i) shortLines += "x\n";
    const std::string leftToRight = "\u200e";
    const struct {
        const char* name;
        std::string text;
        float width;
    } cases[] = {
        {"after a carriage return", "\r\u0301a", 0},
        {"after a line feed, wrapped", "\n\u0301wwwwww", 100},
        {"after a carriage return and a line feed", "\r\n\u0301a", 0},
        {"after a paragraph separator", "\u2029\u0301a", 0},
        {"past a few hundred bytes", shortLines + "\u0301a", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDrawnAs(c.text, leftToRight + c.text, definition("", 18, c.width, 0));
    }
    const struct {
        const char* name;
        const char* mark;
    } marks[] = {
        {"U+05B8", "\u05b8"}, {"U+05BC", "\u05bc"}, {"U+064E", "\u064e"}, {"U+093F", "\u093f"},
        {"U+094D", "\u094d"}, {"U+0E31", "\u0e31"}, {"U+20E3", "\u20e3"}, {"U+FE0F", "\ufe0f"},
    };
    for (const auto& m : marks) {
        SCOPED_TRACE(m.name);
        const std::string text = std::string("\n") + m.mark + "a";
        expectDrawnAs(text, leftToRight + text, definition("", 18));
    }
}

// Arabic letters take their joined forms: a word is drawn otherwise than its letters kept apart
// by zero-width non-joiners, which leave each letter in its form standing alone.
TEST(DeviceTest, ArabicLettersAreJoinedWithinAWord) {
    for (const char* word : {"نقطة", "حصلت", "تستطيع"}) {
        SCOPED_TRACE(word);
        std::string apart;
        for (const char* p = word; *p != 0;) {
            const int length = (static_cast<unsigned char>(*p) & 0xE0) == 0xC0 ? 2 : 1;
            if (!apart.empty()) apart += "\u200c";
            apart.append(p, length);
            p += length;
        }
        const Bitmap joined = draw(word, definition("", 28));
        const Bitmap separate = draw(apart.c_str(), definition("", 28));
        ASSERT_TRUE(joined.drawn && separate.drawn);
        EXPECT_TRUE(joined.width != separate.width || joined.pixels != separate.pixels);
    }
}

// Lines of several scripts, each wrapped within the width of its first line: the text breaks
// where the Unicode line-breaking rules allow and comes out exactly as its lines given with line
// feeds, whichever side it is aligned to (the spaces where it broke take no width, on the left of
// a right-to-left line as on the right of a left-to-right one).
TEST(DeviceTest, LinesBreakWhereTheUnicodeRulesAllowInEveryScript) {
    struct Case {
        const char* name;
        const char* text;
        const char* fits;      // the bound is this text's width, plus one pixel
        const char* expected;  // the lines it breaks into
    } cases[] = {
        {"Arabic", "حصلت على نقطة في اللعبة اليوم", "حصلت على نقطة", "حصلت على نقطة\nفي اللعبة اليوم"},
        {"Hebrew", "שלום לכולם ברוכים הבאים", "שלום לכולם ברוכים", "שלום לכולם ברוכים\nהבאים"},
        {"Arabic with digits and a Latin word", "حصلت على 42 نقطة في #Vantrel! هل تستطيع التغلب علي؟",
         "حصلت على 42 نقطة في #Vantrel!", "حصلت على 42 نقطة في #Vantrel!\nهل تستطيع التغلب علي؟"},
        // The full-width exclamation mark may not start a line: the letter before it goes down too.
        {"Chinese", "我在游戏中得了四十二分！你能超过我吗？", "我在游戏中得了四十二分", "我在游戏中得了四十二\n分！你能超过我吗？"},
        // A URL may break after a slash, never inside a word.
        {"Latin URL", "Get it: https://example.com/vantrel/download", "Get it: https://example.com/",
         "Get it: https://example.com/\nvantrel/download"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap oneLine = draw(c.text, definition("", 24));
        const Bitmap fits = draw(c.fits, definition("", 24));
        ASSERT_TRUE(oneLine.drawn && fits.drawn);
        const int lines = 1 + static_cast<int>(std::count(c.expected, c.expected + std::strlen(c.expected), '\n'));
        for (const Align align : {Align::TOP_LEFT, Align::TOP_RIGHT}) {
            SCOPED_TRACE(static_cast<int>(align));
            const FontDefinition bounded = definition("", 24, static_cast<float>(fits.width + 1), 0);
            const Bitmap wrapped = draw(c.text, bounded, align);
            const Bitmap expected = draw(c.expected, bounded, align);
            ASSERT_TRUE(wrapped.drawn && expected.drawn);
            EXPECT_EQ(wrapped.height, lines * oneLine.height) << "lines";
            EXPECT_EQ(expected.height, wrapped.height);
            EXPECT_TRUE(wrapped.pixels == expected.pixels) << "break positions";
        }
    }
}

TEST(DeviceTest, HeightBoundKeepsTheLinesThatFitAndIsHonoured) {
    FontMetrics metrics(kSystemFontFile, 20);
    ASSERT_TRUE(metrics.ok());
    const float bound = std::floor(2.5f * metrics.lineHeight());
    const Bitmap threeLines = draw("a\nb\nc", definition("", 20, 0, bound));
    ASSERT_TRUE(threeLines.drawn);
    EXPECT_EQ(threeLines.height, static_cast<int>(bound));
    // Top alignment: the third line, which doesn't fit, leaves the rows under two lines blank.
    const InkBox box = inkBox(threeLines);
    EXPECT_LT(box.bottom, static_cast<int>(std::ceil(2 * metrics.lineHeight())));

    const Bitmap tooLow = draw("Hello", definition("", 32, 0, 10));
    ASSERT_TRUE(tooLow.drawn);
    EXPECT_EQ(tooLow.height, 10) << "a bound lower than one line still gives its first line, cut";
    EXPECT_FALSE(inkBox(tooLow).empty());
}

// Each alignment places the unbounded drawing at its offset inside larger dimensions, pixel for
// pixel: centring cuts the half to a whole number.
TEST(DeviceTest, AlignmentsOffsetTheTextWithinTheDimensions) {
    const Bitmap reference = draw("Hey", definition("", 32));
    ASSERT_TRUE(reference.drawn);
    const int extraWidth = 40;
    const int extraHeight = 31;
    struct Case {
        Align align;
        int dx;
        int dy;
    };
    const Case cases[] = {
        {Align::TOP_LEFT, 0, 0},        {Align::TOP, 20, 0},        {Align::TOP_RIGHT, 40, 0},
        {Align::LEFT, 0, 15},           {Align::CENTER, 20, 15},    {Align::RIGHT, 40, 15},
        {Align::BOTTOM_LEFT, 0, 31},    {Align::BOTTOM, 20, 31},    {Align::BOTTOM_RIGHT, 40, 31},
        // Codes outside the named ones: left and bottom.
        {static_cast<Align>(0x00), 0, 31}, {static_cast<Align>(0x47), 0, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const Bitmap placed =
            draw("Hey", definition("", 32, float(reference.width + extraWidth), float(reference.height + extraHeight)), c.align);
        ASSERT_TRUE(placed.drawn);
        ASSERT_EQ(placed.width, reference.width + extraWidth);
        ASSERT_EQ(placed.height, reference.height + extraHeight);
        int mismatches = 0;
        for (int y = 0; y < placed.height; ++y) {
            for (int x = 0; x < placed.width; ++x) {
                const int rx = x - c.dx;
                const int ry = y - c.dy;
                const bool inside = rx >= 0 && ry >= 0 && rx < reference.width && ry < reference.height;
                const uint8_t expectedAlpha = inside ? reference.at(rx, ry)[3] : 0;
                if (placed.at(x, y)[3] != expectedAlpha) ++mismatches;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(DeviceTest, SmallerDimensionsThanTheTextGiveTheMeasuredSizeWithoutOffset) {
    const Bitmap reference = draw("Hey", definition("", 32));
    ASSERT_TRUE(reference.drawn);
    const Bitmap bounded = draw("Hey", definition("", 32, 0, float(reference.height - 1)), Align::BOTTOM);
    ASSERT_TRUE(bounded.drawn);
    EXPECT_EQ(bounded.height, reference.height - 1);
    EXPECT_EQ(inkBox(bounded).top, inkBox(reference).top) << "no offset when the height doesn't exceed the text";
}

// The stroke adds ceil(size) pixels on each side, is drawn under the fill, and moves the text
// by that margin.
TEST(DeviceTest, StrokeAddsItsMarginOnEverySideAndLiesUnderTheFill) {
    FontDefinition plain = definition("", 32);
    plain.fontFillColor = Color3B(255, 0, 0);
    const Bitmap reference = draw("Hey", plain);
    ASSERT_TRUE(reference.drawn);

    FontDefinition stroked = plain;
    stroked.stroke.enabled = true;
    stroked.stroke.size = 1.5f;
    stroked.stroke.color = Color3B(0, 0, 255);
    const Bitmap bitmap = draw("Hey", stroked);
    ASSERT_TRUE(bitmap.drawn);
    EXPECT_EQ(bitmap.width, reference.width + 4);
    EXPECT_EQ(bitmap.height, reference.height + 4);

    int fillMismatches = 0;
    int solidFill = 0;
    for (int y = 0; y < reference.height; ++y) {
        for (int x = 0; x < reference.width; ++x) {
            if (reference.at(x, y)[3] != 255) continue;
            ++solidFill;
            const uint8_t* p = bitmap.at(x + 2, y + 2);
            if (p[0] != 255 || p[1] != 0 || p[2] != 0 || p[3] != 255) ++fillMismatches;
        }
    }
    EXPECT_GT(solidFill, 0);
    EXPECT_EQ(fillMismatches, 0) << "the fill covers the stroke, two pixels right and down";

    int solidStroke = 0;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            const uint8_t* p = bitmap.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 255 && p[3] == 255) ++solidStroke;
        }
    }
    EXPECT_GT(solidStroke, 0) << "the stroke shows outside the glyphs";
    const InkBox outer = inkBox(bitmap);
    const InkBox inner = inkBox(reference);
    EXPECT_LT(outer.top, inner.top + 2);
    EXPECT_LT(outer.left, inner.left + 2);
    EXPECT_GT(outer.bottom, inner.bottom + 2);

    FontDefinition wide = stroked;
    wide.stroke.size = 3.0f;
    const Bitmap wider = draw("Hey", wide);
    EXPECT_EQ(wider.width, reference.width + 6);
    EXPECT_EQ(wider.height, reference.height + 6);
}

TEST(DeviceTest, PixelsCarryTheFillColourPremultiplied) {
    FontDefinition orange = definition("", 32);
    orange.fontFillColor = Color3B(255, 128, 0);
    const Bitmap bitmap = draw("Hello", orange);
    ASSERT_TRUE(bitmap.drawn);
    int solid = 0;
    int partial = 0;
    int wrong = 0;
    for (size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        const int r = bitmap.pixels[i], g = bitmap.pixels[i + 1], b = bitmap.pixels[i + 2], a = bitmap.pixels[i + 3];
        if (a == 255) ++solid;
        if (a > 0 && a < 255) ++partial;
        if (r != a || std::abs(g - (a * 128 + 127) / 255) > 1 || b != 0) ++wrong;
    }
    EXPECT_GT(solid, 0);
    EXPECT_GT(partial, 0) << "edges are antialiased";
    EXPECT_EQ(wrong, 0);
}

TEST(DeviceTest, UnknownFamilyFallsBackToTheSystemFontOfTheSameSize) {
    const Bitmap system = draw("Fallback", definition("DejaVu Sans", 28));
    const Bitmap unknown = draw("Fallback", definition("fonts/No Such Family Here.ttf", 28));
    ASSERT_TRUE(system.drawn);
    ASSERT_TRUE(unknown.drawn);
    EXPECT_EQ(unknown.width, system.width);
    EXPECT_EQ(unknown.height, system.height);
    EXPECT_EQ(unknown.pixels, system.pixels);
    // Fontconfig answers a missing family with a look-alike (a monospaced font for this one);
    // the device still takes its own system font.
    const Bitmap lookAlike = draw("Fallback", definition("fonts/Courier New.ttf", 28));
    EXPECT_EQ(lookAlike.pixels, system.pixels);

    // A family that exists is used: its path and extension don't count, nor case or blanks.
    const Bitmap serif = draw("Fallback", definition("DejaVu Serif", 28));
    const Bitmap serifFile = draw("Fallback", definition("res/fonts/dejavuserif.ttf", 28));
    ASSERT_TRUE(serif.drawn);
    EXPECT_NE(serif.pixels, system.pixels);
    EXPECT_EQ(serifFile.pixels, serif.pixels);
}

// Text with letters the font lacks (Chinese in a Latin font, named or fallen back to) is drawn
// whole with a system font that has them: two different letters look different, where the
// font's missing-letter box would draw both alike.
TEST(DeviceTest, LettersTheFontLacksAreDrawnWithASystemFontThatHasThemAll) {
    const std::string share = "\xe5\x88\x86\xe4\xba\xab";  // "分享"
    const std::string swapped = "\xe4\xba\xab\xe5\x88\x86";
    const Bitmap named = draw(("#Vantrel " + share).c_str(), definition("DejaVu Sans", 28));
    ASSERT_TRUE(named.drawn);
    for (const char* family : {"DejaVu Sans", "fonts/manteka.ttf"}) {
        const Bitmap drawn = draw(share.c_str(), definition(family, 28));
        ASSERT_TRUE(drawn.drawn) << family;
        EXPECT_NE(drawn.pixels, draw(swapped.c_str(), definition(family, 28)).pixels) << family;
    }
    const Bitmap unknown = draw(("#Vantrel " + share).c_str(), definition("fonts/No Such Family Here.ttf", 28));
    EXPECT_EQ(unknown.width, named.width);
    EXPECT_EQ(unknown.pixels, named.pixels);
}

// A text far longer than its box can show is drawn as the lines that show: pixel for pixel as
// a shorter text that fills the box too, be it a word with no break in it or words of several
// scripts. Without a height bound, a text too long for any bitmap gives nothing.
TEST(DeviceTest, TextBeyondWhatTheBoxShowsIsDrawnAsTheLinesThatShow) {
    const struct {
        const char* name;
        std::string unit;
    } cases[] = {
        {"a word with no break", "x"},
        {"words of several scripts", "Hello \u05e9\u05dc\u05d5\u05dd \u4e16\u754c \u0645\u0631\u062d\u0628\u0627 42! "},
    };
    const auto repeated = [](const std::string& unit, size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += unit;
        return text;
    };
    const FontDefinition box = definition("", 18, 320, 480);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = repeated(c.unit, 100000);
        const std::string fills = repeated(c.unit, 4000);
        const Bitmap drawn = draw(whole.c_str(), box);
        const Bitmap filled = draw(fills.c_str(), box);
        ASSERT_TRUE(drawn.drawn && filled.drawn);
        EXPECT_GT(draw(fills.c_str(), definition("", 18, 320, 0)).height, 480) << "the shorter text fills the box";
        EXPECT_EQ(drawn.width, filled.width);
        EXPECT_EQ(drawn.height, filled.height);
        EXPECT_TRUE(drawn.pixels == filled.pixels);

        EXPECT_FALSE(draw(whole.c_str(), definition("", 18, 320, 0)).drawn) << "taller than a bitmap may be";
    }
}

// A tab moves the pen to the next of the stops the font's tab width apart, so a line's tabs carry
// it at least that far each. A line whose tabs alone carry a letter past the widest bitmap can't
// be drawn: the text is refused, at once however many tabs it holds (5 KB of them at size 200
// reach past what the layout's units hold). Wrapped, or in a line that doesn't show, they draw as
// ever.
TEST(DeviceTest, ALineWhoseTabsCarryItPastTheWidestBitmapIsRefused) {
    FontMetrics metrics(kSystemFontFile, 18);
    ASSERT_TRUE(metrics.ok());
    const auto tabs = [](size_t count) { return std::string(count, '\t'); };
    const Bitmap oneTab = draw("\tb", definition("", 18));
    ASSERT_TRUE(oneTab.drawn);
    const int tabStop = static_cast<int>(std::lround(oneTab.width - metrics.advance("b")));
    ASSERT_GT(tabStop, 0);
    const size_t fitting = 32767 / static_cast<size_t>(tabStop);

    EXPECT_FALSE(draw(("a" + tabs(5000) + "b").c_str(), definition("", 200)).drawn);
    EXPECT_FALSE(draw(("a" + tabs(40000) + "b").c_str(), definition("", 18)).drawn);
    EXPECT_FALSE(draw(("a" + tabs(fitting + 1) + "b").c_str(), definition("", 18)).drawn);
    EXPECT_FALSE(draw(("a" + tabs(fitting + 1) + " b \t").c_str(), definition("", 18)).drawn)
        << "only the white space after the line's last letter is trailing";
    EXPECT_FALSE(draw(("x\n\xe2\x80\xa8" + tabs(fitting + 1) + "b").c_str(), definition("", 18)).drawn)
        << "a line separator starts a line: its tabs count from there";
    EXPECT_FALSE(draw(("!\n" + tabs(fitting + 1) + "b").c_str(), definition("", 18)).drawn)
        << "in a group of paragraphs after the first";

    const Bitmap lastStop = draw(("a" + tabs(fitting) + "b").c_str(), definition("", 18));
    ASSERT_TRUE(lastStop.drawn);
    EXPECT_GE(lastStop.width, static_cast<int>(fitting) * tabStop);
    EXPECT_TRUE(draw(("a" + tabs(fitting) + "\n" + tabs(fitting)).c_str(), definition("", 18)).drawn)
        << "each line's tabs count from its start";

    // The line of tabs below the one that shows is never drawn.
    const int lineHeight = static_cast<int>(metrics.lineHeight());
    const FontDefinition oneLine = definition("", 18, 0, static_cast<float>(lineHeight));
    const Bitmap shown = draw(("x\na" + tabs(5000)).c_str(), oneLine);
    const Bitmap alone = draw("x", oneLine);
    ASSERT_TRUE(shown.drawn && alone.drawn);
    EXPECT_EQ(shown.width, alone.width);
    EXPECT_TRUE(shown.pixels == alone.pixels);

    // Wrapped within 320 pixels, the tabs hang past the box at the end of the first line.
    const Bitmap wrapped = draw(("a" + tabs(5000) + "b").c_str(), definition("", 18, 320, 0));
    ASSERT_TRUE(wrapped.drawn);
    EXPECT_EQ(wrapped.width, 320);
    EXPECT_EQ(wrapped.height, draw("a\nb", definition("", 18, 320, 0)).height);
}

// The tabs and spaces that end a line draw nothing and take no width, however many: the line is
// drawn as it is without them, at once (those past what the layout's units hold included), where
// it starts and ends a paragraph or a line within one, and whichever way it reads.
TEST(DeviceTest, WhiteSpaceEndingALineDrawsNothingHoweverManyTabsItHolds) {
    FontMetrics metrics(kSystemFontFile, 18);
    ASSERT_TRUE(metrics.ok());
    const Bitmap oneTab = draw("\tb", definition("", 18));
    ASSERT_TRUE(oneTab.drawn);
    const size_t fitting = 32767 / static_cast<size_t>(std::lround(oneTab.width - metrics.advance("b")));
    const auto tabs = [](size_t count) { return std::string(count, '\t'); };
    const struct {
        const char* name;
        std::string text;
        std::string drawnAs;
        int size;
    } cases[] = {
        {"one tab past the last stop", "a" + tabs(fitting + 1), "a", 18},
        {"past the layout's units", "a" + tabs(5000), "a", 200},
        {"tens of thousands", "a" + tabs(40000), "a", 18},
        {"spaces among them, then a line", "a" + tabs(fitting) + " " + tabs(fitting) + " \nb", "a\nb", 18},
        {"a line of nothing else", "x\n" + tabs(40000) + "\xe2\x80\xa8y", "x\n\xe2\x80\xa8y", 18},
        {"right to left", "\xd7\xa9\xd7\x9c" + tabs(40000), "\xd7\xa9\xd7\x9c", 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDrawnAs(c.text, c.drawnAs, definition("", c.size));
    }
}

// A skin tone after a letter that takes none (a Latin letter, a digit, a heart), and a prefixed
// number sign before a Hangul syllable, make one letter with it, though a line may break between
// them: in a box narrower than any letter, a line holds one letter whole, never one half.
TEST(DeviceTest, LettersALineMayBreakInsideStayWholeInANarrowBox) {
    const struct {
        const char* text;
        const char* oneToALine;
    } cases[] = {
        {"aaaa\U0001F3FDbbbb", "a\na\na\na\U0001F3FD\nb\nb\nb\nb"},
        {"x\U0001F3FDy\U0001F3FF", "x\U0001F3FD\ny\U0001F3FF"},
        {"12\U0001F3FB" "3", "1\n2\U0001F3FB\n3"},
        {"\u2764\U0001F3FD", "\u2764\U0001F3FD"},
        {"\u0600\uAC00\u0600\uAC01", "\u0600\uAC00\n\u0600\uAC01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Bitmap wrapped = draw(c.text, definition("", 18, 1, 0));
        const Bitmap expected = draw(c.oneToALine, definition("", 18));
        ASSERT_TRUE(wrapped.drawn && expected.drawn);
        EXPECT_EQ(wrapped.height, expected.height) << "one line a letter";
    }
}

// A letter stacks no more than thirty marks in a row: the thirty-first and those after it are
// shaped apart, from the letter again, so that a letter with any number of marks costs what its
// length does. The letter is an accented one, on which the font stacks each further acute accent
// above the one before; on the ninth line, the stack has room to rise within the bitmap.
TEST(DeviceTest, ALetterStacksNoMoreThanThirtyMarksInARow) {
    const auto marksOnALetter = [](int marks) {
        std::string text(8, '\n');
        text += "\u00e1";
        for (int i = 0; i < marks; ++i) text += "\u0301";
        const Bitmap bitmap = draw(text.c_str(), definition("", 18));
        EXPECT_TRUE(bitmap.drawn);
        return inkBox(bitmap);
    };
    const InkBox thirty = marksOnALetter(30);
    ASSERT_FALSE(thirty.empty());
    ASSERT_GT(thirty.top, 0) << "the whole stack shows";
    ASSERT_LT(thirty.top, marksOnALetter(29).top) << "each mark of the thirty rises above the one before";
    for (const int marks : {31, 59, 60, 61, 200}) {
        SCOPED_TRACE(marks);
        const InkBox more = marksOnALetter(marks);
        EXPECT_EQ(more.top, thirty.top);
        EXPECT_EQ(more.bottom, thirty.bottom);
        EXPECT_EQ(more.left, thirty.left);
        EXPECT_EQ(more.right, thirty.right);
    }
}

// A paragraph's first 256 direction controls (marks, embeddings, overrides, isolates; a pair
// counts once) order its text as ever. Those after them are left out, each with the control that
// closes it, so that the pairs kept still match, and a paragraph holding any number of them costs
// what its length does. Each text is drawn exactly as the same text without the controls left out.
TEST(DeviceTest, DirectionControlsPastTheFirst256OfAParagraphAreLeftOut) {
    const auto marks = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) text += "\u200e";
        return text;
    };
    const std::string rlo = "\u202e";
    const std::string pdf = "\u202c";
    const std::string rli = "\u2067";
    const std::string lri = "\u2066";
    const std::string pdi = "\u2069";
    const struct {
        const char* name;
        std::string text;
        std::string drawnAs;
    } cases[] = {
        {"the 256th is kept", marks(255) + rlo + "abc" + pdf + "d", rlo + "abc" + pdf + "d"},
        {"the 257th is left out with its end", marks(256) + rlo + "abc" + pdf + "d", "abcd"},
        {"a pair left out inside a kept isolate", marks(255) + rli + "1!" + lri + "2" + pdi + "3" + pdi + "4",
         rli + "1!23" + pdi + "4"},
        {"ends that close nothing are left out too", marks(256) + pdi + pdf + rlo + "abc" + pdf, "abc"},
        {"each paragraph counts afresh", marks(256) + "\n" + rlo + "abc" + pdf, "\n" + rlo + "abc" + pdf},
    };
    const FontDefinition font = definition("", 24);
    ASSERT_FALSE(draw((rlo + "abc" + pdf).c_str(), font).pixels == draw("abc", font).pixels)
        << "an override reorders the letters";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectDrawnAs(c.text, c.drawnAs, font);
    }

    // Marks alone in their text are bounded too: the 257th and 258th, around two neutral letters,
    // would draw them in the marks' direction.
    const struct {
        const char* mark;
        const char* strong;  // of the other direction, for the paragraph and around the marks
    } markKinds[] = {{"\u200f", "a"}, {"\u061c", "a"}, {"\u200e", "\u05d0"}};
    for (const auto& kind : markKinds) {
        SCOPED_TRACE(kind.mark);
        const std::string mark = kind.mark;
        const std::string strong = kind.strong;
        std::string first256 = strong;
        for (int i = 0; i < 256; ++i) first256 += mark;
        const std::string around = strong + mark + "!?" + mark + strong;
        ASSERT_FALSE(draw(around.c_str(), font).pixels == draw((strong + "!?" + strong).c_str(), font).pixels)
            << "the marks turn the neutral letters between them";
        const Bitmap drawn = draw((first256 + around).c_str(), font);
        const Bitmap expected = draw((first256 + strong + "!?" + strong).c_str(), font);
        ASSERT_TRUE(drawn.drawn && expected.drawn);
        EXPECT_TRUE(drawn.width == expected.width && drawn.pixels == expected.pixels);
    }
}

// Run in a process of its own, whose fontconfig reads nothing but a folder of the test's: the
// system font and a Chinese font, the fallback for Chinese letters. Once the system font has
// drawn, the fallback's file becomes a FIFO, and a writer waits on it so that an open of it
// neither waits for ever nor goes unseen. Drawing Chinese then must not open it. Exits with 0
// when the text was drawn and the FIFO not opened, else with 1 and why.
[[noreturn]] void drawWithAFifoInPlaceOfTheFallbackFont() {
    int outcome = 1;
    {
        testing::ScratchDirectory scratch;
        const std::string fonts = scratch / "fonts";
        const std::string fallback = fonts + "/fallback.ttc";
        std::filesystem::create_directories(fonts);
        std::filesystem::create_symlink(kSystemFontFile, fonts + "/DejaVuSans.ttf");
        std::filesystem::create_symlink(kChineseFontFile, fallback);
        const std::string config = scratch.write(
            "fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts + "</dir><cachedir>" + (scratch / "cache") +
                              "</cachedir></fontconfig>\n");
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        if (!draw("Latin", definition("DejaVu Sans", 24)).drawn) {
            std::fprintf(stderr, "the system font drew nothing\n");
        } else {
            std::filesystem::remove(fallback);
            const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            const char* path = fallback.c_str();
            if (mkfifo(path, 0600) != 0 || watch < 0 || inotify_add_watch(watch, path, IN_OPEN) < 0) {
                std::fprintf(stderr, "no FIFO to watch\n");
                _exit(1);
            }
            const pid_t writer = fork();
            if (writer == 0) {
                for (;;) {
                    const int end = open(path, O_WRONLY);
                    if (end >= 0) close(end);
                }
            }
            const Bitmap drawn = draw("\xe5\x88\x86\xe4\xba\xab", definition("DejaVu Sans", 24));  // "分享"
            char events[4096];
            const bool opened = read(watch, events, sizeof events) > 0;
            kill(writer, SIGKILL);
            waitpid(writer, nullptr, 0);
            close(watch);
            if (opened) {
                std::fprintf(stderr, "the FIFO was opened\n");
            } else if (!drawn.drawn) {
                std::fprintf(stderr, "nothing was drawn\n");
            } else {
                outcome = 0;
            }
        }
    }
    _exit(outcome);
}

// A FIFO in place of a fallback font's file is found before the layout reads it: it is named
// in the log and never opened, and the text is still drawn.
TEST(DeviceTest, AFifoInPlaceOfAFallbackFontIsNamedAndNeverOpened) {
    // The child starts afresh (fontconfig reads its font list once per process).
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(drawWithAFifoInPlaceOfTheFallbackFont(), ::testing::ExitedWithCode(0),
                "fallback\\.ttc is a FIFO, not a regular file");
    GTEST_FLAG_SET(death_test_style, style);
}

TEST(DeviceTest, NothingToDrawGivesTheEmptyResultAndLeavesTheOutputs) {
    struct Case {
        const char* name;
        const char* text;
        FontDefinition font;
    };
    const Case cases[] = {
        {"null text", nullptr, definition("", 32)},
        {"empty text, no dimensions", "", definition("", 32)},
        {"font size 0", "Hi", definition("", 0)},
        {"negative font size", "Hi", definition("", -12)},
        {"wider than a bitmap may be", "Hi", definition("", 32, 40000, 10)},
        {"more pixels than a bitmap may hold", "Hi", definition("", 32, 30000, 30000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int width = -7;
        int height = -9;
        bool premultiplied = false;
        Data data = Device::getTextureDataForText(c.text, c.font, Align::CENTER, width, height, premultiplied);
        EXPECT_TRUE(data.isNull());
        EXPECT_EQ(width, -7);
        EXPECT_EQ(height, -9);
        EXPECT_FALSE(premultiplied);
    }
}

TEST(DeviceTest, OddInputStillDraws) {
    // Malformed UTF-8, a character the font lacks, blank text inside dimensions, a stroke of
    // nonsense size: each gives a bitmap of the expected size rather than a failure.
    const Bitmap malformed = draw("\xff\xc3(ab\xe2\x82", definition("", 20));
    EXPECT_TRUE(malformed.drawn);
    const Bitmap missingGlyph = draw("\xf0\x9f\x82\xa1", definition("", 20));
    EXPECT_TRUE(missingGlyph.drawn);
    const Bitmap blank = draw("", definition("", 20, 30, 20));
    ASSERT_TRUE(blank.drawn);
    EXPECT_EQ(blank.width, 30);
    EXPECT_EQ(blank.height, 20);
    EXPECT_TRUE(inkBox(blank).empty());

    FontDefinition nanStroke = definition("", 20, 30, 20);
    nanStroke.stroke.enabled = true;
    nanStroke.stroke.size = std::nanf("");
    const Bitmap stroked = draw("x", nanStroke);
    ASSERT_TRUE(stroked.drawn);
    EXPECT_EQ(stroked.width, 30);
}

}  // namespace
}  // namespace tovik
