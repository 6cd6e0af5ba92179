/*
 * Keeps a font's choice of glyph collection and an owned copy of any custom glyphs. Each built-in
 * set is built once, on first request, as a UTF-8 string.
 */
#include "tovik/2d/Font.h"

#include <cstring>

namespace tovik {

namespace {

// Printable ASCII with the first two swapped, then U+00A1 to U+00FE, then a space.
std::string buildAsciiGlyphs() {
    std::string set = "\"!";
    for (int c = 0x23; c <= 0x7E; ++c) set += static_cast<char>(c);
    for (int c = 0xA1; c <= 0xFE; ++c) {
        // Two-byte UTF-8: 0xA1 becomes 0xC2 0xA1.
        set += static_cast<char>(0xC0 | (c >> 6));
        set += static_cast<char>(0x80 | (c & 0x3F));
    }
    set += ' ';
    return set;
}

std::string buildNeheGlyphs() {
    std::string set;
    for (int c = 0x21; c <= 0x7E; ++c) set += static_cast<char>(c);
    set += ' ';
    return set;
}

}  // namespace

const char* Font::asciiGlyphs() {
    // Built on the first call and kept for the program's lifetime, so the returned pointer stays
    // valid.
    static const std::string set = buildAsciiGlyphs();
    return set.c_str();
}

const char* Font::neheGlyphs() {
    static const std::string set = buildNeheGlyphs();
    return set.c_str();
}

Font::~Font() { delete[] _customGlyphs; }

void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs) {
    // The old copy goes even when the new collection keeps none, so switching to ASCII drops
    // earlier custom glyphs.
    delete[] _customGlyphs;
    _customGlyphs = nullptr;
    if ((glyphs == GlyphCollection::DYNAMIC || glyphs == GlyphCollection::CUSTOM) && customGlyphs != nullptr) {
        const size_t length = std::strlen(customGlyphs);
        _customGlyphs = new char[length + 2];
        std::memcpy(_customGlyphs, customGlyphs, length);
        _customGlyphs[length] = 0;
        _customGlyphs[length + 1] = 0;
    }
    _usedGlyphs = glyphs;
}

const char* Font::getCurrentGlyphCollection() const {
    // A custom copy wins over the collection; CUSTOM without one falls to the default and gives
    // null.
    if (_customGlyphs != nullptr) return _customGlyphs;
    switch (_usedGlyphs) {
        case GlyphCollection::ASCII: return asciiGlyphs();
        case GlyphCollection::NEHE: return neheGlyphs();
        default: return nullptr;
    }
}

}  // namespace tovik
