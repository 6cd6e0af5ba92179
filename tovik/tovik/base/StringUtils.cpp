#include "tovik/base/StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <memory>

#include "tovik/base/ConvertUTF.h"

namespace tovik {

namespace StringUtils {

std::string format(const char* format, ...) {
    if (format == nullptr) {
        return std::string();
    }
    // Most results are short: format on the stack and only go to the heap when it is too small.
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof(small), format, args);
    va_end(args);

    std::string result;
    if (length < 0) {
        // formatting failed: empty result
    } else if (static_cast<size_t>(length) < sizeof(small)) {
        result.assign(small, static_cast<size_t>(length));
    } else {
        const size_t kept = std::min(static_cast<size_t>(length), kMaxFormatLength);
        std::unique_ptr<char, decltype(&std::free)> buffer(
            static_cast<char*>(std::malloc(kept + 1)), &std::free);
        if (buffer) {
            std::vsnprintf(buffer.get(), kept + 1, format, again);
            result.assign(buffer.get(), kept);
        }
    }
    va_end(again);
    return result;
}

bool UTF8ToUTF16(const std::string& utf8, std::u16string& out) {
    if (utf8.empty()) {
        out.clear();
        return true;
    }
    // A UTF-8 byte never yields more than one UTF-16 unit, so one unit per byte is enough.
    std::u16string units(utf8.size(), u'\0');
    const llvm::UTF8* src = reinterpret_cast<const llvm::UTF8*>(utf8.data());
    llvm::UTF16* target = &units[0];
    if (llvm::ConvertUTF8toUTF16(&src, src + utf8.size(), &target, target + units.size()) !=
        llvm::conversionOK) {
        return false;
    }
    // Text is taken as C text: an embedded NUL ends it.
    units.resize(static_cast<size_t>(target - units.data()));
    const size_t nul = units.find(u'\0');
    if (nul != std::u16string::npos) {
        units.resize(nul);
    }
    out = std::move(units);
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& out) {
    if (utf16.empty()) {
        out.clear();
        return true;
    }
    return llvm::convertUTF16ToUTF8String(utf16, out);
}

bool isUnicodeSpace(char16_t c) {
    return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isCJKUnicode(char16_t c) {
    return (c >= 0x2E80 && c <= 0x2FDF)     // CJK and Kangxi radicals
           || (c >= 0x2FF0 && c <= 0x30FF)  // ideographic description, punctuation, kana
           || (c >= 0x3100 && c <= 0x31BF)  // bopomofo, Hangul compatibility jamo, kanbun
           || (c >= 0x31C0 && c <= 0x4DFF)  // strokes, kana extensions, enclosed, extension A
           || (c >= 0x4E00 && c <= 0x9FBF)  // unified ideographs
           || (c >= 0xAC00 && c <= 0xD7AF)  // Hangul syllables
           || (c >= 0xF900 && c <= 0xFAFF)  // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F);  // compatibility forms
}

void trimUTF16Vector(std::vector<char16_t>& units) {
    size_t keep = units.size();
    while (keep > 0 && isUnicodeSpace(units[keep - 1])) {
        --keep;
    }
    units.resize(keep);
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& units, char16_t c) {
    for (int i = static_cast<int>(units.size()) - 1; i >= 0; --i) {
        if (units[static_cast<size_t>(i)] != c) {
            return i;
        }
    }
    return -1;
}

}  // namespace StringUtils

}  // namespace tovik
