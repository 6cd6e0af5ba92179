#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tovik/base/Base64.h"

namespace tovik {
namespace {

TEST(Base64Test, DecodesTheStandardAlphabet) {
    const struct {
        const char* text;
        const char* decoded;
    } cases[] = {
        {"QUJD", "ABC"},
        {"QUJDRA==", "ABCD"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        // White space and line breaks are skipped.
        {"QU\nJD\r\n R A = =", "ABCD"},
        // Without padding, pending characters are dropped.
        {"QUJDRA", "ABC"},
        // Decoding stops at the first "=".
        {"QUI=QUJD", "AB"},
        {"+/+/", "\xFB\xFF\xBF"},
        {"", ""},
    };
    for (const auto& c : cases) {
        unsigned char* out = nullptr;
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(c.text),
                                        static_cast<unsigned int>(std::strlen(c.text)), &out);
        ASSERT_NE(out, nullptr) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(length)), c.decoded) << c.text;
        std::free(out);
    }
}

TEST(Base64Test, ALoneCharacterBeforePaddingFails) {
    for (const char* text : {"Q=", "QUJDR==", "QUJD\nR="}) {
        unsigned char* out = reinterpret_cast<unsigned char*>(&out);
        EXPECT_EQ(base64Decode(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(std::strlen(text)),
                               &out),
                  0)
            << text;
        EXPECT_EQ(out, nullptr) << text;
    }
}

TEST(Base64Test, LongTextsFitTheirBuffer) {
    // Sized in floating point, the buffer for a text this long would be a few bytes short.
    std::string text(16777220, 'A');
    unsigned char* out = nullptr;
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                    static_cast<unsigned int>(text.size()), &out);
    EXPECT_EQ(length, 12582915);
    std::free(out);
}

}  // namespace
}  // namespace tovik
