#pragma once
// Strict conversion between UTF-8, UTF-16 and UTF-32, following the Unicode Standard's
// well-formedness rules: overlong forms, surrogate code points, code points above 0x10FFFF,
// stray continuation bytes and unpaired surrogates are all rejected.
//
// The low-level routines work on caller-provided ranges and advance both cursors past what they
// converted; on any stop other than conversionOK the source cursor is left at the start of the
// offending sequence and whatever was written for the partial text is the caller's to discard.

#include <string>

namespace llvm {

using UTF8 = unsigned char;
using UTF16 = char16_t;
using UTF32 = char32_t;

enum ConversionResult {
    conversionOK,     // the whole source was converted
    sourceExhausted,  // a sequence runs past the end of the source
    targetExhausted,  // no room left in the target
    sourceIllegal,    // a sequence that is not well-formed
};

ConversionResult ConvertUTF8toUTF16(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF16** targetStart, UTF16* targetEnd);
ConversionResult ConvertUTF8toUTF32(const UTF8** sourceStart, const UTF8* sourceEnd,
                                    UTF32** targetStart, UTF32* targetEnd);
ConversionResult ConvertUTF16toUTF8(const UTF16** sourceStart, const UTF16* sourceEnd,
                                    UTF8** targetStart, UTF8* targetEnd);

// Whether the length bytes at source form exactly one well-formed UTF-8 sequence.
bool isLegalUTF8(const UTF8* source, int length);
// Whether the whole range is well-formed UTF-8. *source is advanced past the legal prefix, so
// on false it points at the first sequence that is illegal or runs past the end.
bool isLegalUTF8String(const UTF8** source, const UTF8* sourceEnd);

// Converts UTF-8 text to characters of wideCharWidth bytes at resultPtr: width 1 validates and
// copies the bytes, width 2 writes UTF-16 and width 4 UTF-32, in native byte order. The caller
// provides room for 4 bytes per input byte. On success resultPtr is advanced past the output;
// on failure errorPtr receives the input position where conversion stopped. Any other width
// does nothing and returns true.
bool ConvertUTF8toWide(unsigned wideCharWidth, const std::string& source, char*& resultPtr,
                       const UTF8*& errorPtr);

// Converts UTF-16 to UTF-8. A first unit of 0xFFFE marks byte-swapped input, which is swapped
// back first; a leading byte-order mark 0xFEFF is dropped. Empty input returns true and leaves
// out alone; on failure out is emptied and the result is false.
bool convertUTF16ToUTF8String(const std::u16string& utf16, std::string& out);

}  // namespace llvm
