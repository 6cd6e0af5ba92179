#pragma once
// Text helpers: printf-style formatting into a std::string, UTF-8 / UTF-16 conversion, and the
// white-space and CJK tests that line breaking in labels relies on.

#include <string>
#include <vector>

namespace tovik {

namespace StringUtils {

// The longest formatted result; longer ones are cut.
constexpr size_t kMaxFormatLength = 102399;

// printf-style formatting, cut at kMaxFormatLength characters; "" when formatting fails.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Strict UTF-8 to UTF-16. Empty input gives empty output and true. The result stops at the
// first NUL. On malformed input the result is false and out is left unchanged.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& out);
// Strict UTF-16 to UTF-8 (a byte-swapped mark 0xFFFE first swaps the input; a leading 0xFEFF
// is dropped). Empty input gives empty output and true; on failure out is emptied.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& out);

bool isUnicodeSpace(char16_t c);
bool isCJKUnicode(char16_t c);

// Removes the trailing run of white space (everything when the text is all white space).
void trimUTF16Vector(std::vector<char16_t>& units);
// The index of the last unit that differs from c, or -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& units, char16_t c);

}  // namespace StringUtils

}  // namespace tovik
