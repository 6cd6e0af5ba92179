/*
 * Tests wide conversion of UTF-8 into 1-, 2- and 4-byte units written through a char cursor, and
 * checks where conversion stops on bad input. The low-level converters are checked for the result
 * code and source and target positions at each kind of stop. The sample text is 8 bytes: "a", a
 * euro sign and an emoji. It becomes 4 UTF-16 units (the emoji needs a surrogate pair) or 3 code
 * points.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tovik/base/ConvertUTF.h"

namespace llvm {
namespace {

TEST(ConvertUTFTest, WideConversionPerWidth) {
    const std::string text = "a\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, euro sign, emoji
    // Aligned to 4 so the bytes can be copied out as char32_t units.
    alignas(4) char buffer[4 * 16] = {};
    const UTF8* errorAt = nullptr;

    char* cursor = buffer;
    ASSERT_TRUE(ConvertUTF8toWide(1, text, cursor, errorAt));
    EXPECT_EQ(cursor - buffer, static_cast<std::ptrdiff_t>(text.size()));
    EXPECT_EQ(std::string(buffer, text.size()), text);

    cursor = buffer;
    ASSERT_TRUE(ConvertUTF8toWide(2, text, cursor, errorAt));
    // 4 UTF-16 units of 2 bytes each give 8 bytes.
    ASSERT_EQ(cursor - buffer, 4 * 2);
    char16_t units[4];
    std::memcpy(units, buffer, sizeof(units));
    EXPECT_EQ(std::u16string(units, 4), u"a\u20AC\U0001F600");

    cursor = buffer;
    ASSERT_TRUE(ConvertUTF8toWide(4, text, cursor, errorAt));
    // 3 code points of 4 bytes each give 12 bytes.
    ASSERT_EQ(cursor - buffer, 3 * 4);
    char32_t points[3];
    std::memcpy(points, buffer, sizeof(points));
    EXPECT_EQ(std::u32string(points, 3), U"a\u20AC\U0001F600");

    cursor = buffer;
    EXPECT_TRUE(ConvertUTF8toWide(3, text, cursor, errorAt));
    EXPECT_EQ(cursor, buffer) << "an unknown width does nothing";
}

TEST(ConvertUTFTest, WideConversionReportsWhereItStopped) {
    // The three bytes after "ok" encode a surrogate, which UTF-8 forbids. errorAt points to offset
    // 2 for every width, and the cursor does not move even though "ok" came first.
    const std::string text = "ok\xED\xA0\x80tail";
    char buffer[4 * 16];
    for (unsigned width : {1u, 2u, 4u}) {
        SCOPED_TRACE(width);
        char* cursor = buffer;
        const UTF8* errorAt = nullptr;
        EXPECT_FALSE(ConvertUTF8toWide(width, text, cursor, errorAt));
        EXPECT_EQ(errorAt, reinterpret_cast<const UTF8*>(text.data()) + 2);
        EXPECT_EQ(cursor, buffer);
    }
}

TEST(ConvertUTFTest, LowLevelResultsDistinguishStops) {
    const UTF8 truncated[] = {'a', 0xE2, 0x82};
    const UTF8* src = truncated;
    UTF16 out16[8];
    UTF16* target = out16;
    // 'a' converts, then the two-byte tail is an incomplete sequence. Both pointers stop after
    // 'a'.
    EXPECT_EQ(ConvertUTF8toUTF16(&src, truncated + 3, &target, out16 + 8), sourceExhausted);
    EXPECT_EQ(src, truncated + 1);
    EXPECT_EQ(target, out16 + 1);

    const UTF8 emoji[] = {0xF0, 0x9F, 0x98, 0x80};
    src = emoji;
    target = out16;
    // With room for only one unit, the emoji is not converted and src stays at its start.
    EXPECT_EQ(ConvertUTF8toUTF16(&src, emoji + 4, &target, out16 + 1), targetExhausted)
        << "a surrogate pair needs two units of room";
    EXPECT_EQ(src, emoji);

    const UTF16 text[] = {u'h', 0x00E9};
    const UTF16* src16 = text;
    UTF8 out8[2];
    UTF8* target8 = out8;
    // é needs two UTF-8 bytes, but only one byte of room is left after 'h'.
    EXPECT_EQ(ConvertUTF16toUTF8(&src16, text + 2, &target8, out8 + 2), targetExhausted);
    EXPECT_EQ(src16, text + 1);

    const UTF8 mixed[] = {'a', 0xC3, 0xA9, 0x80};
    const UTF8* pos = mixed;
    // A lone continuation byte cannot start a character, so the check stops at offset 3.
    EXPECT_FALSE(isLegalUTF8String(&pos, mixed + 4));
    EXPECT_EQ(pos, mixed + 3);
    pos = mixed;
    EXPECT_TRUE(isLegalUTF8String(&pos, mixed + 3));
    EXPECT_TRUE(isLegalUTF8(mixed + 1, 2));
    EXPECT_FALSE(isLegalUTF8(mixed + 1, 1));
}

}  // namespace
}  // namespace llvm
