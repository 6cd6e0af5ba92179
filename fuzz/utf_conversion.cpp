// Feeds arbitrary bytes to the UTF converters as UTF-8 and as UTF-16. Whatever the input, the
// conversions must not read or write out of bounds, and a text that converts one way must
// convert back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tovik/base/ConvertUTF.h"
#include "tovik/base/StringUtils.h"
#include "tovik/base/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::u16string utf16;
    // A first unit of 0xFFFE means byte-swapped UTF-16 on the way back, so no round trip then.
    if (tovik::StringUtils::UTF8ToUTF16(bytes, utf16) && (utf16.empty() || utf16[0] != 0xFFFE)) {
        std::string back;
        if (!tovik::StringUtils::UTF16ToUTF8(utf16, back)) std::abort();
        // The UTF-16 text stops at the first NUL; so must the round trip.
        const std::string expected = bytes.substr(0, bytes.find('\0'));
        // A leading U+FEFF is dropped on the way back.
        const bool leadingMark = expected.compare(0, 3, "\xEF\xBB\xBF") == 0;
        if (back != (leadingMark ? expected.substr(3) : expected)) std::abort();
    }

    std::u16string units(size / 2, u'\0');
    if (!units.empty()) std::memcpy(&units[0], data, units.size() * 2);
    std::string utf8;
    tovik::StringUtils::UTF16ToUTF8(units, utf8);

    char wide[4 * 64];
    if (size <= 64) {
        for (unsigned width : {1u, 2u, 4u}) {
            char* cursor = wide;
            const llvm::UTF8* errorAt = nullptr;
            llvm::ConvertUTF8toWide(width, bytes, cursor, errorAt);
        }
    }

    // Numbers read from text by values go through the same kind of outside input.
    tovik::Value text(bytes.c_str());
    (void)text.asInt();
    (void)text.asDouble();
    (void)text.asBool();
    return 0;
}
