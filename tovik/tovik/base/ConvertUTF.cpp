/*
 * Converts text between UTF-8, UTF-16 and UTF-32. Each converter advances its source and target
 * cursors together. It stops at the first sequence that is illegal, truncated, or does not fit in
 * the target, leaving the source cursor at that sequence's start and the target after the last
 * unit written. decodeUTF8 validates each UTF-8 sequence with isLegalUTF8 before assembling its
 * bits. ConvertUTF8toWide and convertUTF16ToUTF8String wrap the converters for std::string input.
 */
#include "tovik/base/ConvertUTF.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace llvm {

namespace {

constexpr UTF32 kMaxCodePoint = 0x10FFFF;
// A UTF-16 pair is a high unit in D800–DBFF followed by a low unit in DC00–DFFF; either one alone
// is not a code point.
constexpr UTF32 kHighSurrogateStart = 0xD800;
constexpr UTF32 kHighSurrogateEnd = 0xDBFF;
constexpr UTF32 kLowSurrogateStart = 0xDC00;
constexpr UTF32 kLowSurrogateEnd = 0xDFFF;

// How many continuation bytes the lead byte announces. Bytes that can never lead a legal
// sequence still get a count, so a truncated one is told apart from an illegal one.
int trailingBytesFor(UTF8 lead) {
    // ASCII bytes and stray continuation bytes both count 0 extra. isLegalUTF8 with length 1 then
    // accepts only those below 0x80.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    // Leads 0xF8 and above announce 4 or 5 extra bytes. isLegalUTF8 rejects any length above 4, so
    // such bytes end up illegal rather than truncated.
    if (lead < 0xFC) return 4;
    return 5;
}

bool isSurrogate(UTF32 c) { return c >= kHighSurrogateStart && c <= kLowSurrogateEnd; }

// Reads one sequence at src. On conversionOK sets codePoint and advances src; otherwise leaves
// src where it was.
ConversionResult decodeUTF8(const UTF8*& src, const UTF8* end, UTF32& codePoint) {
    const int extra = trailingBytesFor(*src);
    // True when fewer than extra+1 bytes remain. For example, lead 0xE2 (2 extra) with only 2
    // bytes left gives 2 >= 2, so the result is sourceExhausted.
    if (extra >= end - src) {
        return sourceExhausted;
    }
    if (!isLegalUTF8(src, extra + 1)) {
        return sourceIllegal;
    }
    static const UTF8 kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
    // The index stays within 0..3 because the legality check has already rejected longer
    // sequences. Trace for E2 82 AC: 0xE2 & 0x0F = 2, then (2<<6)|0x02 = 130, then (130<<6)|0x2C =
    // 8364 = U+20AC.
    UTF32 c = src[0] & kLeadMask[extra];
    for (int i = 1; i <= extra; ++i) {
        c = (c << 6) | (src[i] & 0x3F);
    }
    // Well-formed UTF-8 already excludes these; kept so the limits stand on their own.
    if (c > kMaxCodePoint || isSurrogate(c)) {
        return sourceIllegal;
    }
    codePoint = c;
    src += extra + 1;
    return conversionOK;
}

}  // namespace

bool isLegalUTF8(const UTF8* source, int length) {
    if (length < 1 || length > 4) {
        return false;
    }
    const UTF8 lead = source[0];
    if (length == 1) {
        return lead < 0x80;
    }
    // Leads 0xC0 and 0xC1 can only form overlong two-byte forms, and leads above 0xF4 would exceed
    // 0x10FFFF. The lead must also announce exactly `length` bytes.
    if (lead < 0xC2 || lead > 0xF4 || trailingBytesFor(lead) + 1 != length) {
        return false;
    }
    for (int i = 1; i < length; ++i) {
        if (source[i] < 0x80 || source[i] > 0xBF) {
            return false;
        }
    }
    // The second byte's narrower ranges rule out overlong forms, surrogates and code points
    // above 0x10FFFF.
    const UTF8 second = source[1];
    // E0 80 80 would be an overlong 0, ED A0 80 the surrogate D800, and F4 90 80 80 the value
    // 0x110000; each fails its second-byte bound.
    switch (lead) {
        case 0xE0: return second >= 0xA0;
        case 0xED: return second <= 0x9F;
        case 0xF0: return second >= 0x90;
        case 0xF4: return second <= 0x8F;
        default: return true;
    }
}

bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd) {
    const UTF8* src = *source;
    while (src != sourceEnd) {
        // A stray continuation byte gets length 1 and then fails the legality check, so *source
        // stops on it.
        const int length = trailingBytesFor(*src) + 1;
        if (length > sourceEnd - src || !isLegalUTF8(src, length)) {
            *source = src;
            return false;
        }
        src += length;
    }
    *source = src;
    return true;
}

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd) {
    ConversionResult result = conversionOK;
    const UTF8* src = *sourceStart;
    UTF16* target = *targetStart;
    while (src < sourceEnd) {
        const UTF8* sequenceStart = src;
        UTF32 c = 0;
        result = decodeUTF8(src, sourceEnd, c);
        if (result != conversionOK) {
            break;
        }
        // Code points above 0xFFFF need a surrogate pair. Room is checked before writing, so a
        // pair is never split across a full target.
        const std::ptrdiff_t units = c > 0xFFFF ? 2 : 1;
        if (targetEnd - target < units) {
            src = sequenceStart;
            result = targetExhausted;
            break;
        }
        if (units == 1) {
            *target++ = static_cast<UTF16>(c);
        } else {
            // Example U+1F600: subtracting gives 0xF600; 0xF600 >> 10 = 0x3D gives unit D83D, and
            // 0xF600 & 0x3FF = 0x200 gives unit DE00.
            c -= 0x10000;
            *target++ = static_cast<UTF16>(kHighSurrogateStart + (c >> 10));
            *target++ = static_cast<UTF16>(kLowSurrogateStart + (c & 0x3FF));
        }
    }
    *sourceStart = src;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd) {
    ConversionResult result = conversionOK;
    const UTF8* src = *sourceStart;
    UTF32* target = *targetStart;
    while (src < sourceEnd) {
        const UTF8* sequenceStart = src;
        UTF32 c = 0;
        result = decodeUTF8(src, sourceEnd, c);
        if (result != conversionOK) {
            break;
        }
        if (target >= targetEnd) {
            src = sequenceStart;
            result = targetExhausted;
            break;
        }
        *target++ = c;
    }
    *sourceStart = src;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd) {
    ConversionResult result = conversionOK;
    const UTF16* src = *sourceStart;
    UTF8* target = *targetStart;
    while (src < sourceEnd) {
        const UTF16* sequenceStart = src;
        UTF32 c = *src++;
        // A high unit at the very end is reported as exhausted, not illegal, so a caller can
        // supply more input and retry from sequenceStart.
        if (c >= kHighSurrogateStart && c <= kHighSurrogateEnd) {
            if (src >= sourceEnd) {
                src = sequenceStart;
                result = sourceExhausted;
                break;
            }
            const UTF32 low = *src;
            if (low < kLowSurrogateStart || low > kLowSurrogateEnd) {
                src = sequenceStart;
                result = sourceIllegal;
                break;
            }
            // This reverses the pair encoding: D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 =
            // 0x1F600.
            c = ((c - kHighSurrogateStart) << 10) + (low - kLowSurrogateStart) + 0x10000;
            ++src;
        } else if (c >= kLowSurrogateStart && c <= kLowSurrogateEnd) {
            src = sequenceStart;
            result = sourceIllegal;
            break;
        }

        // 1 byte below 0x80, 2 below 0x800, 3 below 0x10000 (including U+FFFF), and 4 for the rest
        // up to 0x10FFFF.
        const std::ptrdiff_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        if (targetEnd - target < bytes) {
            src = sequenceStart;
            result = targetExhausted;
            break;
        }
        switch (bytes) {
            case 1:
                *target++ = static_cast<UTF8>(c);
                break;
            case 2:
                *target++ = static_cast<UTF8>(0xC0 | (c >> 6));
                *target++ = static_cast<UTF8>(0x80 | (c & 0x3F));
                break;
            case 3:
                *target++ = static_cast<UTF8>(0xE0 | (c >> 12));
                *target++ = static_cast<UTF8>(0x80 | ((c >> 6) & 0x3F));
                *target++ = static_cast<UTF8>(0x80 | (c & 0x3F));
                break;
            default:
                *target++ = static_cast<UTF8>(0xF0 | (c >> 18));
                *target++ = static_cast<UTF8>(0x80 | ((c >> 12) & 0x3F));
                *target++ = static_cast<UTF8>(0x80 | ((c >> 6) & 0x3F));
                *target++ = static_cast<UTF8>(0x80 | (c & 0x3F));
                break;
        }
    }
    *sourceStart = src;
    *targetStart = target;
    return result;
}

bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& resultPtr,
                       const UTF8*& errorPtr) {
    const UTF8* src = reinterpret_cast<const UTF8*>(source.data());
    const UTF8* end = src + source.size();

    // Width 1 only validates and copies the bytes unchanged. resultPtr needs room for
    // source.size() bytes; on failure errorPtr marks the bad sequence and nothing is written.
    if (wideCharWidth == 1) {
        const UTF8* pos = src;
        if (!isLegalUTF8String(&pos, end)) {
            errorPtr = pos;
            return false;
        }
        if (!source.empty()) {
            std::memcpy(resultPtr, source.data(), source.size());
        }
        resultPtr += source.size();
        return true;
    }

    // Converted into aligned storage first and copied out bytewise: resultPtr is a char buffer
    // that need not be aligned for 16- or 32-bit units.
    if (wideCharWidth == 2) {
        // One unit per source byte is enough: a 4-byte sequence yields 2 units and every shorter
        // one yields 1. resultPtr needs room for up to twice source.size() bytes.
        std::vector<UTF16> units(source.size());
        UTF16* target = units.data();
        if (ConvertUTF8toUTF16(&src, end, &target, units.data() + units.size()) != conversionOK) {
            // errorPtr points into `source` at the failing sequence, and resultPtr is left
            // unmoved.
            errorPtr = src;
            return false;
        }
        const size_t bytes = static_cast<size_t>(target - units.data()) * sizeof(UTF16);
        if (bytes > 0) {
            std::memcpy(resultPtr, units.data(), bytes);
        }
        resultPtr += bytes;
        return true;
    }
    if (wideCharWidth == 4) {
        // Each sequence takes at least one byte and yields one unit. resultPtr may need up to four
        // times source.size() bytes.
        std::vector<UTF32> units(source.size());
        UTF32* target = units.data();
        if (ConvertUTF8toUTF32(&src, end, &target, units.data() + units.size()) != conversionOK) {
            errorPtr = src;
            return false;
        }
        const size_t bytes = static_cast<size_t>(target - units.data()) * sizeof(UTF32);
        if (bytes > 0) {
            std::memcpy(resultPtr, units.data(), bytes);
        }
        resultPtr += bytes;
        return true;
    }
    // Any other width writes nothing, leaves resultPtr as it was, and still reports success.
    return true;
}

bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& out) {
    if (utf16.empty()) {
        // Empty input succeeds and leaves `out` untouched, not cleared.
        return true;
    }

    std::u16string swapped;
    const std::u16string* input = &utf16;
    // A leading 0xFFFE is a byte-swapped mark, so every unit is swapped (0x3412 becomes 0x1234)
    // before the mark is tested again below.
    if (utf16[0] == 0xFFFE) {
        swapped.resize(utf16.size());
        for (size_t i = 0; i < utf16.size(); ++i) {
            const char16_t u = utf16[i];
            swapped[i] = static_cast<char16_t>(((u & 0xFF) << 8) | (u >> 8));
        }
        input = &swapped;
    }

    const UTF16* src = input->data();
    const UTF16* end = src + input->size();
    // The byte-order mark is dropped, not converted into the output.
    if (*src == 0xFEFF) {
        ++src;
    }

    // 4 bytes per unit is more than enough: a unit gives at most 3 bytes, a pair of units 4.
    out.resize(input->size() * 4 + 1);
    UTF8* begin = reinterpret_cast<UTF8*>(&out[0]);
    UTF8* target = begin;
    if (ConvertUTF16toUTF8(&src, end, &target, begin + out.size()) != conversionOK) {
        // On any conversion failure `out` is left empty, and no partial text is kept.
        out.clear();
        return false;
    }
    // Trims the buffer down to the bytes actually written.
    out.resize(static_cast<size_t>(target - begin));
    return true;
}

}  // namespace llvm
