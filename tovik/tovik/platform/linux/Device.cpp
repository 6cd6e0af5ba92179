#include "tovik/platform/Device.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tovik/platform/linux/RegularFile.h"
#include "tovik/platform/linux/TKAccelerometerDispatcher.h"

namespace tovik {

namespace {

// The family used when the definition's font doesn't exist (fonts-dejavu-core).
constexpr const char* kSystemFontFamily = "DejaVu Sans";
// What a dimension of 0 or less stands for: no bound.
constexpr float kUnbounded = 2147483647.0f;
// The sizes a bitmap may have: each side fits the 16-bit signed range the callers keep it in,
// and the whole stays within what a texture can hold (256 MiB of pixels).
constexpr int kMaxBitmapSide = 32767;
constexpr int64_t kMaxBitmapPixels = int64_t(1) << 26;

// The family a font name stands for: its last path component without the extension
// ("fonts/Marker Felt.ttf" names "Marker Felt").
std::string familyOfFontName(const std::string& fontName) {
    const size_t slash = fontName.find_last_of('/');
    std::string family = slash == std::string::npos ? fontName : fontName.substr(slash + 1);
    const size_t dot = family.find_last_of('.');
    if (dot != std::string::npos && dot > 0) family.erase(dot);
    return family;
}

// Family names compare as fontconfig compares them: letter case and blanks don't count.
bool sameFamily(const char* a, const char* b) {
    for (;;) {
        while (*a == ' ') ++a;
        while (*b == ' ') ++b;
        if (*a == 0 || *b == 0) return *a == *b;
        const auto lowerA = static_cast<unsigned char>(*a >= 'A' && *a <= 'Z' ? *a + ('a' - 'A') : *a);
        const auto lowerB = static_cast<unsigned char>(*b >= 'A' && *b <= 'Z' ? *b + ('a' - 'A') : *b);
        if (lowerA != lowerB) return false;
        ++a;
        ++b;
    }
}

struct FontFile {
    std::string path;
    int faceIndex = 0;
};

// Asks fontconfig for the family. Fontconfig always answers with its closest match, so the
// family is only found when one of the names of the font it returns is the one asked for.
bool findFontFile(const std::string& family, FontFile* found) {
    if (family.empty() || !FcInit()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;

    bool familyMatches = false;
    FcChar8* name = nullptr;
    for (int i = 0; !familyMatches && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        familyMatches = sameFamily(reinterpret_cast<const char*>(name), family.c_str());
    }
    FcChar8* file = nullptr;
    const bool hasFile = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (familyMatches && hasFile) {
        found->path = reinterpret_cast<const char*>(file);
        int index = 0;
        found->faceIndex = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    }
    FcPatternDestroy(match);
    return familyMatches && hasFile;
}

// A font that has every drawn letter of `text` (line breaks and other controls aside), asked of
// fontconfig by the letters themselves with `family` preferred: the system's fonts for other
// scripts. False when no font has them all.
bool findFontCovering(const std::vector<char32_t>& text, const std::string& family, FontFile* found) {
    if (!FcInit()) return false;
    FcCharSet* letters = FcCharSetCreate();
    if (letters == nullptr) return false;
    for (char32_t c : text) {
        if (c >= 0x20 && c != 0x7F) FcCharSetAddChar(letters, c);
    }
    FcPattern* pattern = FcPatternCreate();
    bool covered = false;
    if (pattern != nullptr) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddCharSet(pattern, FC_CHARSET, letters);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        if (match != nullptr && FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetIsSubset(letters, has) && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            found->path = reinterpret_cast<const char*>(file);
            int index = 0;
            found->faceIndex = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
            covered = true;
        }
        if (match != nullptr) FcPatternDestroy(match);
    }
    FcCharSetDestroy(letters);
    return covered;
}

// Code points of UTF-8 text; a malformed sequence becomes U+FFFD and decoding goes on after it.
std::vector<char32_t> decodeUTF8(const char* text) {
    std::vector<char32_t> codePoints;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        const unsigned char lead = *p;
        int extra = 0;
        char32_t codePoint = 0;
        if (lead < 0x80) {
            codePoint = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            codePoint = lead & 0x07;
        } else {
            codePoints.push_back(0xFFFD);
            ++p;
            continue;
        }
        int taken = 1;
        bool valid = true;
        for (; taken <= extra; ++taken) {
            if ((p[taken] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            codePoint = (codePoint << 6) | (p[taken] & 0x3F);
        }
        const char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (valid && (codePoint < smallest[extra] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)))
            valid = false;
        codePoints.push_back(valid ? codePoint : 0xFFFD);
        p += taken;
    }
    return codePoints;
}

// A font face at one pixel size, with the FreeType library it lives in.
class SizedFace {
public:
    SizedFace() = default;
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;
    ~SizedFace() {
        if (_face != nullptr) FT_Done_Face(_face);
        if (_library != nullptr) FT_Done_FreeType(_library);
    }

    bool open(const FontFile& file, int pixelSize) {
        if (FT_Init_FreeType(&_library) != 0) {
            _library = nullptr;
            return false;
        }
        // FreeType opens the file itself, and would wait on a FIFO: the path is looked at first.
        if (RegularFile::check(file.path) != RegularFile::Outcome::Read ||
            FT_New_Face(_library, file.path.c_str(), file.faceIndex, &_face) != 0) {
            _face = nullptr;
            return false;
        }
        return FT_IS_SCALABLE(_face) && FT_Set_Pixel_Sizes(_face, 0, static_cast<FT_UInt>(pixelSize)) == 0;
    }

    FT_Library library() const { return _library; }
    FT_Face face() const { return _face; }
    float ascender() const { return _face->size->metrics.ascender / 64.0f; }
    float lineHeight() const { return _face->size->metrics.height / 64.0f; }

    // Whether the face has a glyph for every drawn letter (controls such as line feeds aside).
    bool covers(const std::vector<char32_t>& text) const {
        for (char32_t c : text) {
            if (c >= 0x20 && c != 0x7F && FT_Get_Char_Index(_face, c) == 0) return false;
        }
        return true;
    }

    // Loads the glyph's outline into the face's slot, hinted as it is drawn.
    bool loadGlyph(FT_UInt glyphIndex) const {
        return FT_Load_Glyph(_face, glyphIndex, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0 &&
               _face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
    }

private:
    FT_Library _library = nullptr;
    FT_Face _face = nullptr;
};

struct LaidGlyph {
    FT_UInt index = 0;
    float x = 0.0f;  // pen position from the start of its line
};

struct Line {
    size_t first = 0;  // into TextLayout::glyphs
    size_t end = 0;
    float width = 0.0f;
};

// The text broken into lines: at line feeds, and wherever the next character would pass the
// width bound, after the last space of the line when there is one, else before the character.
// Only the lines that fit the height bound are kept (always at least the first).
struct TextLayout {
    std::vector<LaidGlyph> glyphs;
    std::vector<Line> lines;
    float width = 0.0f;
    float height = 0.0f;
};

bool isSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }

// Ideographs, kana, Hangul and the full-width forms: text of these scripts has no spaces between
// words and may break between any two of its letters.
bool isWideLetter(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Punctuation that closes (a line may not start with it) or opens (a line may not end with it).
bool isClosingPunctuation(char32_t c) {
    static const std::u32string kClosing = U"!),.:;?]}\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\uFF01\uFF09"
                                            U"\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D";
    return kClosing.find(c) != std::u32string::npos;
}
bool isOpeningPunctuation(char32_t c) {
    static const std::u32string kOpening = U"([{\u3008\u300A\u300C\u300E\u3010\u3014\uFF08\uFF3B\uFF5B";
    return kOpening.find(c) != std::u32string::npos;
}

// Whether a line may break between `before` and `after` (neither a space): beside a wide letter,
// unless that would start a line with closing punctuation or end one with opening punctuation.
// Runs of other letters (a Latin word, a number) stay whole.
bool canBreakBetween(char32_t before, char32_t after) {
    return (isWideLetter(before) || isWideLetter(after)) && !isClosingPunctuation(after) &&
           !isOpeningPunctuation(before);
}

TextLayout layOutText(const SizedFace& font, const std::vector<char32_t>& text, float maxWidth, float maxHeight) {
    struct Item {
        char32_t codePoint;
        FT_UInt index;
        float advance;
    };
    std::vector<Item> items;
    items.reserve(text.size());
    std::unordered_map<FT_UInt, float> advances;
    for (char32_t codePoint : text) {
        Item item{codePoint, 0, 0.0f};
        if (codePoint != U'\n') {
            item.index = FT_Get_Char_Index(font.face(), codePoint);
            auto known = advances.find(item.index);
            if (known == advances.end()) {
                const float advance = font.loadGlyph(item.index) ? font.face()->glyph->advance.x / 64.0f : 0.0f;
                known = advances.emplace(item.index, advance).first;
            }
            item.advance = known->second;
        }
        items.push_back(item);
    }

    TextLayout layout;
    layout.glyphs.reserve(items.size());
    // Lines as ranges of items; spaces at the end of a line take no width.
    struct Range {
        size_t first, end;
    };
    std::vector<Range> ranges;
    size_t lineStart = 0;
    // The last place the line may break: where it would end, and where the next would start
    // (after a space, which the break swallows, or at a letter).
    size_t breakEnd = SIZE_MAX;
    size_t breakNext = SIZE_MAX;
    float penX = 0.0f;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (item.codePoint == U'\n') {
            ranges.push_back({lineStart, i});
            lineStart = i + 1;
            breakEnd = breakNext = SIZE_MAX;
            penX = 0.0f;
            continue;
        }
        if (isSpace(item.codePoint)) {
            breakEnd = i;
            breakNext = i + 1;
            penX += item.advance;
            continue;
        }
        if (i > lineStart && !isSpace(items[i - 1].codePoint) && items[i - 1].codePoint != U'\n' &&
            canBreakBetween(items[i - 1].codePoint, item.codePoint)) {
            breakEnd = breakNext = i;
        }
        if (penX + item.advance > maxWidth && i > lineStart) {
            if (breakEnd != SIZE_MAX && breakNext > lineStart) {
                ranges.push_back({lineStart, breakEnd});
                lineStart = breakNext;
            } else {
                ranges.push_back({lineStart, i});
                lineStart = i;
            }
            breakEnd = breakNext = SIZE_MAX;
            penX = 0.0f;
            for (size_t j = lineStart; j < i; ++j) penX += items[j].advance;
        }
        penX += item.advance;
    }
    ranges.push_back({lineStart, items.size()});

    const float lineHeight = font.lineHeight();
    size_t keptLines = ranges.size();
    if (maxHeight < kUnbounded && lineHeight > 0.0f) {
        const auto fitting = static_cast<size_t>(std::max(1.0f, std::floor(maxHeight / lineHeight)));
        keptLines = std::min(keptLines, fitting);
    }
    for (size_t l = 0; l < keptLines; ++l) {
        Line line;
        line.first = layout.glyphs.size();
        float x = 0.0f;
        for (size_t i = ranges[l].first; i < ranges[l].end; ++i) {
            layout.glyphs.push_back({items[i].index, x});
            x += items[i].advance;
            if (!isSpace(items[i].codePoint)) line.width = x;
        }
        line.end = layout.glyphs.size();
        layout.lines.push_back(line);
        layout.width = std::max(layout.width, line.width);
    }
    layout.width = std::min(layout.width, maxWidth);
    layout.height = std::min(keptLines * lineHeight, maxHeight);
    return layout;
}

// Source-over drawing of one colour at the coverage FreeType reports, into premultiplied RGBA.
struct PaintTarget {
    unsigned char* pixels;
    int width;
    int height;
    Color3B color;
};

void paintSpans(int y, int count, const FT_Span* spans, void* user) {
    const auto* target = static_cast<const PaintTarget*>(user);
    // The rasteriser counts rows upward from the bottom; the bitmap's rows run downward.
    const int row = target->height - 1 - y;
    if (row < 0 || row >= target->height) return;
    unsigned char* rowPixels = target->pixels + static_cast<size_t>(row) * target->width * 4;
    for (int s = 0; s < count; ++s) {
        const unsigned coverage = spans[s].coverage;
        if (coverage == 0) continue;
        const unsigned keep = 255 - coverage;
        const int first = std::max(0, static_cast<int>(spans[s].x));
        const int end = std::min(target->width, static_cast<int>(spans[s].x) + static_cast<int>(spans[s].len));
        for (int x = first; x < end; ++x) {
            unsigned char* p = rowPixels + static_cast<size_t>(x) * 4;
            p[0] = static_cast<unsigned char>((target->color.r * coverage + p[0] * keep + 127) / 255);
            p[1] = static_cast<unsigned char>((target->color.g * coverage + p[1] * keep + 127) / 255);
            p[2] = static_cast<unsigned char>((target->color.b * coverage + p[2] * keep + 127) / 255);
            p[3] = static_cast<unsigned char>((255 * coverage + p[3] * keep + 127) / 255);
        }
    }
}

// Fills an outline whose coordinates are already in the rasteriser's space (y up from the
// bitmap's bottom edge), clipped to the bitmap.
void paintOutline(FT_Library library, FT_Outline* outline, PaintTarget& target) {
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = paintSpans;
    params.user = &target;
    params.clip_box.xMin = 0;
    params.clip_box.yMin = 0;
    params.clip_box.xMax = target.width;
    params.clip_box.yMax = target.height;
    FT_Outline_Render(library, outline, &params);
}

enum class HorizontalAlign { Left, Center, Right };

// Draws every glyph of the layout into the area whose top-left corner is at (left, top) pixels,
// each line placed by the alignment within areaWidth. With a stroker, draws the glyphs' stroked
// outlines instead of the glyphs.
void drawLayout(const SizedFace& font, const TextLayout& layout, float left, float top, float areaWidth,
                HorizontalAlign align, FT_Stroker stroker, PaintTarget& target) {
    const float lineHeight = font.lineHeight();
    for (size_t l = 0; l < layout.lines.size(); ++l) {
        const Line& line = layout.lines[l];
        float lineLeft = left;
        if (align == HorizontalAlign::Right) lineLeft += areaWidth - line.width;
        if (align == HorizontalAlign::Center) lineLeft += (areaWidth - line.width) * 0.5f;
        const float baseline = top + font.ascender() + l * lineHeight;
        const auto originY = static_cast<FT_Pos>(std::lround((target.height - baseline) * 64.0f));
        for (size_t g = line.first; g < line.end; ++g) {
            if (!font.loadGlyph(layout.glyphs[g].index)) continue;
            const auto originX = static_cast<FT_Pos>(std::lround((lineLeft + layout.glyphs[g].x) * 64.0f));
            if (stroker == nullptr) {
                FT_Outline* outline = &font.face()->glyph->outline;
                FT_Outline_Translate(outline, originX, originY);
                paintOutline(font.library(), outline, target);
                continue;
            }
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(font.face()->glyph, &glyph) != 0) continue;
            if (FT_Glyph_Stroke(&glyph, stroker, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
                FT_Outline_Translate(outline, originX, originY);
                paintOutline(font.library(), outline, target);
            }
            FT_Done_Glyph(glyph);
        }
    }
}

// A definition's dimension as a whole number of pixels: 0 for anything not positive.
double wholeDimension(float value) { return value > 0.0f ? std::floor(static_cast<double>(value)) : 0.0; }

}  // namespace

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    Data result;
    if (text == nullptr) return result;

    // The named family when it exists, else the system font; both at the definition's size.
    if (textDefinition.fontSize <= 0) return result;
    FontFile fontFile;
    if (!findFontFile(familyOfFontName(textDefinition.fontName), &fontFile) &&
        !findFontFile(kSystemFontFamily, &fontFile)) {
        return result;
    }
    auto chosen = std::make_unique<SizedFace>();
    if (!chosen->open(fontFile, textDefinition.fontSize)) return result;
    // A font without some of the letters (a Latin font and Chinese text) gives way to one that
    // has them all, so that nothing of the text goes missing.
    const std::vector<char32_t> letters = decodeUTF8(text);
    FontFile covering;
    if (!chosen->covers(letters) && findFontCovering(letters, kSystemFontFamily, &covering)) {
        auto other = std::make_unique<SizedFace>();
        if (other->open(covering, textDefinition.fontSize)) chosen = std::move(other);
    }
    const SizedFace& font = *chosen;

    const double definitionWidth = wholeDimension(textDefinition.dimensions.width);
    const double definitionHeight = wholeDimension(textDefinition.dimensions.height);
    const float maxWidth = definitionWidth > 0 ? static_cast<float>(definitionWidth) : kUnbounded;
    const float maxHeight = definitionHeight > 0 ? static_cast<float>(definitionHeight) : kUnbounded;
    const TextLayout layout = layOutText(font, letters, maxWidth, maxHeight);
    const double measuredWidth = std::ceil(layout.width);
    const double measuredHeight = std::ceil(layout.height);

    const unsigned verticalAlign = (static_cast<unsigned>(align) >> 4) & 0x0F;
    const unsigned horizontalCode = static_cast<unsigned>(align) & 0x0F;
    double offsetY = 0;
    if (definitionHeight > measuredHeight) {
        if (verticalAlign == 1) {
            offsetY = 0;
        } else if (verticalAlign == 3) {
            offsetY = std::floor((definitionHeight - measuredHeight) * 0.5);
        } else {
            offsetY = definitionHeight - measuredHeight;
        }
    }

    double bitmapWidth = definitionWidth > measuredWidth ? definitionWidth : measuredWidth;
    double bitmapHeight = definitionHeight > measuredHeight ? definitionHeight : measuredHeight;
    const float strokeSize =
        textDefinition.stroke.enabled && std::isfinite(textDefinition.stroke.size) ? std::max(0.0f, textDefinition.stroke.size) : 0.0f;
    const double margin = textDefinition.stroke.enabled ? std::ceil(static_cast<double>(strokeSize)) : 0.0;
    const double areaWidth = bitmapWidth;
    bitmapWidth += 2 * margin;
    bitmapHeight += 2 * margin;

    if (bitmapWidth <= 0 || bitmapHeight <= 0 || bitmapWidth > kMaxBitmapSide || bitmapHeight > kMaxBitmapSide ||
        bitmapWidth * bitmapHeight > static_cast<double>(kMaxBitmapPixels)) {
        return result;
    }
    const int pixelsWide = static_cast<int>(bitmapWidth);
    const int pixelsHigh = static_cast<int>(bitmapHeight);
    const size_t byteCount = static_cast<size_t>(pixelsWide) * static_cast<size_t>(pixelsHigh) * 4;
    auto* pixels = static_cast<unsigned char*>(std::calloc(byteCount, 1));
    if (pixels == nullptr) return result;

    // The text area sits margin pixels in from the top-left corner, so that the stroke, which
    // reaches past the glyphs' edges, stays inside the bitmap on every side.
    HorizontalAlign horizontal = HorizontalAlign::Left;
    if (horizontalCode == 2) horizontal = HorizontalAlign::Right;
    if (horizontalCode == 3) horizontal = HorizontalAlign::Center;
    const auto left = static_cast<float>(margin);
    const auto top = static_cast<float>(margin + offsetY);

    // The stroke is drawn first and the fill over it, so the stroke shows only outside the
    // glyphs. A stroke line stroke size wide is centred on the outline.
    if (strokeSize > 0.0f) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(font.library(), &stroker) == 0) {
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(strokeSize * 0.5f * 64.0f)), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            PaintTarget strokeTarget{pixels, pixelsWide, pixelsHigh, textDefinition.stroke.color};
            drawLayout(font, layout, left, top, static_cast<float>(areaWidth), horizontal, stroker, strokeTarget);
            FT_Stroker_Done(stroker);
        }
    }
    PaintTarget fillTarget{pixels, pixelsWide, pixelsHigh, textDefinition.fontFillColor};
    drawLayout(font, layout, left, top, static_cast<float>(areaWidth), horizontal, nullptr, fillTarget);

    width = pixelsWide;
    height = pixelsHigh;
    result.fastSet(pixels, static_cast<ssize_t>(byteCount));
    hasPremultipliedAlpha = true;
    return result;
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    TKAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(double interval) {
    TKAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

}  // namespace tovik
