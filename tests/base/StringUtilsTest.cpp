/*
 * Checks the StringUtils helpers against tables of edge cases: printf-style formatting with a
 * length cap, UTF-8 to UTF-16 conversion in both directions, the Unicode space and CJK
 * classifiers, and trimming and searching of char16_t vectors. Each table is run in a loop under
 * SCOPED_TRACE, so a failure names its case. The output arguments start with stale text, which
 * shows whether a call replaces, keeps or clears them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovik/base/StringUtils.h"

namespace tovik {
namespace {

TEST(StringUtilsTest, FormatFollowsPrintfAndCutsLongResults) {
    EXPECT_EQ(StringUtils::format("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50");
    EXPECT_EQ(StringUtils::format("%s", ""), "");
    const std::string medium(1000, 'm');
    EXPECT_EQ(StringUtils::format("%s!", medium.c_str()), medium + "!");

    // Together, the two expectations below hold only if the cap is exactly 102399 characters; the
    // 1000-character result above stays whole.
    const std::string huge(200000, 'h');
    const std::string result = StringUtils::format("%s", huge.c_str());
    EXPECT_EQ(result.size(), StringUtils::kMaxFormatLength);
    EXPECT_EQ(result, huge.substr(0, 102399));
}

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;  // expected on success
};

TEST(StringUtilsTest, UTF8ToUTF16ConvertsWellFormedText) {
    // The four-byte cases become surrogate pairs; for example, U+1F600 minus 0x10000 is 0xF600,
    // giving high 0xD800+0x3D=0xD83D and low 0xDC00+0x200=0xDE00. Conversion stops at the first
    // NUL, so the five bytes "ab\0cd" give just "ab".
    const Utf8Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two-byte", "\xC3\xA9", u"\u00E9"},
        {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
        {"highest BMP", "\xEF\xBF\xBF", u"\uFFFF"},
        {"four-byte becomes a pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"mixed", "a\xC3\xA9\xE4\xB8\xAD", u"a\u00E9\u4E2D"},
        {"embedded NUL ends the text", std::string("ab\0cd", 5), u"ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The stale start proves that success replaces the output rather than appending to it.
        std::u16string out = u"stale";
        EXPECT_TRUE(StringUtils::UTF8ToUTF16(c.utf8, out));
        EXPECT_EQ(out, c.utf16);
    }
    std::u16string out = u"stale";
    EXPECT_TRUE(StringUtils::UTF8ToUTF16("", out));
    EXPECT_TRUE(out.empty());
}

TEST(StringUtilsTest, UTF8ToUTF16RejectsMalformedTextAndKeepsOutput) {
    // These cover overlong forms, a surrogate, values above U+10FFFF, invalid lead bytes, stray or
    // missing continuation bytes, and a five-byte form.
    const std::pair<const char*, std::string> cases[] = {
        {"C0 lead", "a\xC0\x80"},
        {"lone C0 at end", "\xC0"},
        {"C1 overlong", "\xC1\xBF"},
        {"E0 overlong", "\xE0\x80\x80"},
        {"surrogate code point", "\xED\xA0\x80"},
        {"F0 overlong", "\xF0\x80\x80\x80"},
        {"above 10FFFF", "\xF4\x90\x80\x80"},
        {"F5 lead", "\xF5\x80\x80\x80"},
        {"FF byte", "\xFF"},
        {"stray continuation", "ab\x80"},
        {"truncated three-byte", "x\xE2\x82"},
        {"bad continuation", "\xE2\x28\xA1"},
        {"five-byte form", "\xF8\x88\x80\x80\x80"},
    };
    for (const auto& [name, utf8] : cases) {
        SCOPED_TRACE(name);
        std::u16string out = u"keep";
        EXPECT_FALSE(StringUtils::UTF8ToUTF16(utf8, out));
        // A failed UTF-8 decode leaves the output untouched, whereas a failed UTF-16 encode below
        // empties it.
        EXPECT_EQ(out, u"keep");
    }
}

TEST(StringUtilsTest, UTF16ToUTF8HandlesMarksAndRejectsLoneSurrogates) {
    std::string out = "stale";
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(u"", out));
    EXPECT_EQ(out, "");

    // A leading 0xFFFE marks swapped bytes, so 0x4100 is read as 0x0041, 'A'; a leading 0xFEFF is
    // simply dropped.
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(std::u16string{0xFFFE, 0x4100}, out));
    EXPECT_EQ(out, "A") << "byte-swapped input is swapped back and its mark dropped";
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(std::u16string{0xFEFF, 0x0041, 0x00E9}, out));
    EXPECT_EQ(out, "A\xC3\xA9");
    EXPECT_TRUE(StringUtils::UTF16ToUTF8(u"\u4E2D\U0001F600", out));
    EXPECT_EQ(out, "\xE4\xB8\xAD\xF0\x9F\x98\x80");

    // A high surrogate such as 0xD83D must be followed directly by a low one, and a low surrogate
    // such as 0xDE00 must not stand alone.
    const std::pair<const char*, std::u16string> bad[] = {
        {"high surrogate at end", std::u16string{u'a', 0xD83D}},
        {"high surrogate then letter", std::u16string{0xD83D, u'a'}},
        {"lone low surrogate", std::u16string{u'a', 0xDE00}},
    };
    for (const auto& [name, utf16] : bad) {
        SCOPED_TRACE(name);
        out = "stale";
        EXPECT_FALSE(StringUtils::UTF16ToUTF8(utf16, out));
        EXPECT_EQ(out, "");
    }
}

TEST(StringUtilsTest, SpaceAndCJKClassesAtTheirEdges) {
    // 0x09 through 0x0D count as spaces, while 0x08 and 0x0E just outside that run do not, and
    // neither does the zero-width space 0x200B.
    for (char16_t c : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029,
                       0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(StringUtils::isUnicodeSpace(c)) << std::hex << int(c);
    }
    for (char16_t c : {0x08, 0x0E, 0x41, 0x200B, 0x3001}) {
        EXPECT_FALSE(StringUtils::isUnicodeSpace(c)) << std::hex << int(c);
    }
    // Each true value is a range edge and its false twin lies one step outside, for example 0x2FDF
    // inside and 0x2FE0 outside, 0xD7AF inside and 0xD7B0 outside.
    for (char16_t c : {0x2E80, 0x2FDF, 0x2FF0, 0x30FF, 0x3100, 0x31BF, 0x31C0, 0x4DFF, 0x4E00,
                       0x9FBF, 0xAC00, 0xD7AF, 0xF900, 0xFAFF, 0xFE30, 0xFE4F}) {
        EXPECT_TRUE(StringUtils::isCJKUnicode(c)) << std::hex << int(c);
    }
    for (char16_t c : {0x2E7F, 0x2FE0, 0x2FEF, 0x9FC0, 0xABFF, 0xD7B0, 0xF8FF, 0xFB00, 0xFE2F,
                       0xFE50, 0x41}) {
        EXPECT_FALSE(StringUtils::isCJKUnicode(c)) << std::hex << int(c);
    }
}

// Only trailing whitespace is removed: the inner space stays, the ideographic space 0x3000 counts
// as whitespace, and an all-space or empty vector ends up empty.
TEST(StringUtilsTest, TrimAndLastNotChar) {
    using Units = std::vector<char16_t>;
    Units inner = {u'a', u' ', u'b'};
    StringUtils::trimUTF16Vector(inner);
    EXPECT_EQ(inner, (Units{u'a', u' ', u'b'}));

    Units trailing = {u'a', u' ', u'b', u' ', u'\t'};
    StringUtils::trimUTF16Vector(trailing);
    EXPECT_EQ(trailing, (Units{u'a', u' ', u'b'}));

    Units ideographic = {0x3000, 0x3000};
    StringUtils::trimUTF16Vector(ideographic);
    EXPECT_TRUE(ideographic.empty());

    Units empty;
    StringUtils::trimUTF16Vector(empty);
    EXPECT_TRUE(empty.empty());

    // Returns the index of the last element that differs from the character, and -1 when there is
    // none, including for an empty vector.
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'a', u'x', u'x'}, u'x'), 0);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'x', u'a'}, u'x'), 1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({u'x', u'x'}, u'x'), -1);
    EXPECT_EQ(StringUtils::getIndexOfLastNotChar16({}, u'x'), -1);
}

}  // namespace
}  // namespace tovik
