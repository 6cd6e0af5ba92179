#include "tovik/platform/Device.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H
#include <pango/pangofc-font.h>
#include <pango/pangoft2.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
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
// The largest size FreeType draws at.
constexpr int kMaxPixelSize = 0xFFFF;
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
    std::string family;  // as the font names itself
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

    FcChar8* name = nullptr;
    const char* matchedFamily = nullptr;
    for (int i = 0; matchedFamily == nullptr && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (sameFamily(reinterpret_cast<const char*>(name), family.c_str())) matchedFamily = reinterpret_cast<const char*>(name);
    }
    FcChar8* file = nullptr;
    const bool hasFile = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (matchedFamily != nullptr && hasFile) {
        found->family = matchedFamily;
        found->path = reinterpret_cast<const char*>(file);
        int index = 0;
        found->faceIndex = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    }
    FcPatternDestroy(match);
    return matchedFamily != nullptr && hasFile;
}

// What the text layout and the drawing share across calls: the layout library's font map and
// context (which keep the fonts fontconfig found and the shaping data built from them), and the
// FreeType faces the glyphs are drawn from, one per font file. Made on first use and kept for the
// process; none of it may be used by two threads at once, so every use holds the lock.
class TextEngine {
public:
    static TextEngine& get() {
        static TextEngine* s_engine = new TextEngine();
        return *s_engine;
    }

    std::mutex& lock() { return _lock; }
    bool ready() const { return _context != nullptr && _library != nullptr; }
    PangoContext* context() const { return _context; }
    FT_Library library() const { return _library; }

    // The face of a font file, or null when FreeType can't open it or it has no outlines.
    FT_Face face(const std::string& path, int faceIndex) {
        const std::string key = path + '\n' + std::to_string(faceIndex);
        auto known = _faces.find(key);
        if (known != _faces.end()) return known->second;
        FT_Face face = nullptr;
        // FreeType opens the file itself, and would wait on a FIFO: the path is looked at first.
        if (RegularFile::check(path) != RegularFile::Outcome::Read ||
            FT_New_Face(_library, path.c_str(), faceIndex, &face) != 0) {
            face = nullptr;
        } else if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            face = nullptr;
        }
        _faces.emplace(key, face);
        return face;
    }

private:
    TextEngine() {
        if (FT_Init_FreeType(&_library) != 0) _library = nullptr;
        _fontMap = pango_ft2_font_map_new();
        if (_fontMap != nullptr) _context = pango_font_map_create_context(_fontMap);
    }

    std::mutex _lock;
    FT_Library _library = nullptr;
    PangoFontMap* _fontMap = nullptr;
    PangoContext* _context = nullptr;
    std::unordered_map<std::string, FT_Face> _faces;
};

// One font of a layout at the text's pixel size, with its hinted vertical metrics as FreeType
// gives them: the lines are spaced by these, as with the font alone.
struct SizedFont {
    FT_Face face = nullptr;
    float ascender = 0.0f;
    float lineHeight = 0.0f;
};

// A face whose size is set for the text.
SizedFont sizedFont(FT_Face face) {
    return {face, face->size->metrics.ascender / 64.0f, face->size->metrics.height / 64.0f};
}

struct LaidGlyph {
    size_t font = 0;   // into TextLayout::fonts
    FT_UInt index = 0;
    float x = 0.0f;  // pen position from the left edge of its line's drawn part
    float y = 0.0f;  // from the baseline, downward
};

struct Line {
    size_t first = 0;  // into TextLayout::glyphs
    size_t end = 0;
    float width = 0.0f;
};

// The text shaped, ordered and broken into lines by the layout library: lines end at line and
// paragraph separators, and wherever the Unicode line-breaking rules allow when the next word
// would pass the width bound (a word wider than the bound breaks between its letters). Each
// line's glyphs are in the order they are drawn, left to right, so a right-to-left paragraph
// reads from its right edge. Spaces where a line breaks take no width. The lines are one line
// height apart, the largest of the text's fonts; only those that fit the height bound are kept
// (always at least the first).
struct TextLayout {
    std::vector<SizedFont> fonts;
    std::vector<LaidGlyph> glyphs;
    std::vector<Line> lines;
    float ascender = 0.0f;
    float lineHeight = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

constexpr float kPangoUnit = 1.0f / PANGO_SCALE;

// The layout's font for a font of the layout library: the same file, opened with FreeType at
// the text's size. Fonts that can't be had that way map to SIZE_MAX (their glyphs aren't drawn).
size_t fontOfRun(TextEngine& engine, PangoFont* pangoFont, int pixelSize, TextLayout& layout,
                 std::unordered_map<PangoFont*, size_t>& known) {
    auto found = known.find(pangoFont);
    if (found != known.end()) return found->second;
    size_t slot = SIZE_MAX;
    FcPattern* pattern = PANGO_IS_FC_FONT(pangoFont) ? pango_fc_font_get_pattern(PANGO_FC_FONT(pangoFont)) : nullptr;
    FcChar8* file = nullptr;
    int faceIndex = 0;
    if (pattern != nullptr && FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch) {
        if (FcPatternGetInteger(pattern, FC_INDEX, 0, &faceIndex) != FcResultMatch) faceIndex = 0;
        FT_Face face = engine.face(reinterpret_cast<const char*>(file), faceIndex);
        if (face != nullptr && FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) == 0) {
            slot = layout.fonts.size();
            layout.fonts.push_back(sizedFont(face));
        }
    }
    known.emplace(pangoFont, slot);
    return slot;
}

bool layOutText(TextEngine& engine, const FontFile& primary, int pixelSize, const char* text, float maxWidth,
                float maxHeight, TextLayout* layout) {
    FT_Face primaryFace = engine.face(primary.path, primary.faceIndex);
    if (primaryFace == nullptr || FT_Set_Pixel_Sizes(primaryFace, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;

    PangoLayout* pango = pango_layout_new(engine.context());
    if (pango == nullptr) return false;
    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, primary.family.c_str());
    pango_font_description_set_absolute_size(description, pixelSize * static_cast<double>(PANGO_SCALE));
    pango_layout_set_font_description(pango, description);
    pango_font_description_free(description);
    // The layout library asks for valid UTF-8: each malformed sequence becomes U+FFFD.
    gchar* valid = g_utf8_make_valid(text, -1);
    pango_layout_set_text(pango, valid, -1);
    g_free(valid);
    pango_layout_set_wrap(pango, PANGO_WRAP_WORD_CHAR);
    if (maxWidth < kUnbounded && maxWidth * PANGO_SCALE < static_cast<float>(INT_MAX))
        pango_layout_set_width(pango, static_cast<int>(maxWidth * PANGO_SCALE));

    // Whether each character is white space, to find the spaces a line ends with.
    int attributeCount = 0;
    const PangoLogAttr* attributes = pango_layout_get_log_attrs_readonly(pango, &attributeCount);
    const char* laidText = pango_layout_get_text(pango);

    std::unordered_map<PangoFont*, size_t> fontsByRun;
    // Characters counted so far, up to `counted`: the lines come in the text's order.
    const char* counted = laidText;
    long countedChars = 0;
    const int lineCount = pango_layout_get_line_count(pango);
    for (int l = 0; l < lineCount; ++l) {
        PangoLayoutLine* pangoLine = pango_layout_get_line_readonly(pango, l);
        // The line's text, without the spaces it ends with.
        const char* lineStart = laidText + pangoLine->start_index;
        const char* lineEnd = lineStart + pangoLine->length;
        if (lineEnd > counted) {
            countedChars += g_utf8_strlen(counted, lineEnd - counted);
            counted = lineEnd;
        }
        long lastChar = countedChars;
        const char* drawnEnd = lineEnd;
        while (drawnEnd > lineStart && lastChar > 0 && lastChar - 1 < attributeCount && attributes[lastChar - 1].is_white) {
            drawnEnd = g_utf8_find_prev_char(lineStart, drawnEnd);
            if (drawnEnd == nullptr) drawnEnd = lineStart;
            --lastChar;
        }
        const int drawnEndIndex = static_cast<int>(drawnEnd - laidText);

        Line line;
        line.first = layout->glyphs.size();
        float pen = 0.0f;
        float drawnLeft = 0.0f;
        float drawnRight = 0.0f;
        bool drawnAny = false;
        for (GSList* run = pangoLine->runs; run != nullptr; run = run->next) {
            const auto* glyphItem = static_cast<const PangoGlyphItem*>(run->data);
            const PangoGlyphString* glyphs = glyphItem->glyphs;
            const size_t font = fontOfRun(engine, glyphItem->item->analysis.font, pixelSize, *layout, fontsByRun);
            for (int g = 0; g < glyphs->num_glyphs; ++g) {
                const PangoGlyphInfo& info = glyphs->glyphs[g];
                const float advance = info.geometry.width * kPangoUnit;
                const bool trailing = glyphItem->item->offset + glyphs->log_clusters[g] >= drawnEndIndex;
                if (!trailing) {
                    drawnLeft = drawnAny ? std::min(drawnLeft, pen) : pen;
                    drawnRight = drawnAny ? std::max(drawnRight, pen + advance) : pen + advance;
                    drawnAny = true;
                }
                // Letters no font has are drawn as the font's missing-letter glyph; empty glyphs
                // (white space, controls) aren't drawn.
                if (font != SIZE_MAX && info.glyph != PANGO_GLYPH_EMPTY) {
                    const FT_UInt index = (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0 ? 0 : info.glyph;
                    layout->glyphs.push_back({font, index, pen + info.geometry.x_offset * kPangoUnit,
                                              info.geometry.y_offset * kPangoUnit});
                }
                pen += advance;
            }
        }
        line.end = layout->glyphs.size();
        line.width = drawnAny ? drawnRight - drawnLeft : 0.0f;
        for (size_t g = line.first; g < line.end; ++g) layout->glyphs[g].x -= drawnLeft;
        layout->lines.push_back(line);
    }
    g_object_unref(pango);

    // Lines are spaced by the tallest of the text's fonts: the named one for an empty text.
    if (layout->fonts.empty()) layout->fonts.push_back(sizedFont(primaryFace));
    for (const SizedFont& font : layout->fonts) {
        layout->ascender = std::max(layout->ascender, font.ascender);
        layout->lineHeight = std::max(layout->lineHeight, font.lineHeight);
    }
    if (layout->lines.empty()) layout->lines.push_back(Line{});

    size_t keptLines = layout->lines.size();
    if (maxHeight < kUnbounded && layout->lineHeight > 0.0f) {
        const auto fitting = static_cast<size_t>(std::max(1.0f, std::floor(maxHeight / layout->lineHeight)));
        keptLines = std::min(keptLines, fitting);
    }
    layout->lines.resize(keptLines);
    for (const Line& line : layout->lines) layout->width = std::max(layout->width, line.width);
    layout->width = std::min(layout->width, maxWidth);
    layout->height = std::min(keptLines * layout->lineHeight, maxHeight);
    return true;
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

// Draws every kept line of the layout into the area whose top-left corner is at (left, top)
// pixels, each line placed by the alignment within areaWidth. With a stroker, draws the glyphs'
// stroked outlines instead of the glyphs.
void drawLayout(FT_Library library, const TextLayout& layout, float left, float top, float areaWidth,
                HorizontalAlign align, FT_Stroker stroker, PaintTarget& target) {
    for (size_t l = 0; l < layout.lines.size(); ++l) {
        const Line& line = layout.lines[l];
        float lineLeft = left;
        if (align == HorizontalAlign::Right) lineLeft += areaWidth - line.width;
        if (align == HorizontalAlign::Center) lineLeft += (areaWidth - line.width) * 0.5f;
        const float baseline = top + layout.ascender + l * layout.lineHeight;
        for (size_t g = line.first; g < line.end; ++g) {
            const LaidGlyph& laid = layout.glyphs[g];
            FT_Face face = layout.fonts[laid.font].face;
            // Hinted as it is drawn. Each font keeps its size in its face (set for this text).
            if (FT_Load_Glyph(face, laid.index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 ||
                face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
                continue;
            }
            const auto originX = static_cast<FT_Pos>(std::lround((lineLeft + laid.x) * 64.0f));
            const auto originY = static_cast<FT_Pos>(std::lround((target.height - (baseline + laid.y)) * 64.0f));
            if (stroker == nullptr) {
                FT_Outline* outline = &face->glyph->outline;
                FT_Outline_Translate(outline, originX, originY);
                paintOutline(library, outline, target);
                continue;
            }
            FT_Glyph glyph = nullptr;
            if (FT_Get_Glyph(face->glyph, &glyph) != 0) continue;
            if (FT_Glyph_Stroke(&glyph, stroker, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
                FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
                FT_Outline_Translate(outline, originX, originY);
                paintOutline(library, outline, target);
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
    // Letters the font lacks are drawn with the system's fonts that have them.
    if (textDefinition.fontSize <= 0 || textDefinition.fontSize > kMaxPixelSize) return result;
    FontFile fontFile;
    if (!findFontFile(familyOfFontName(textDefinition.fontName), &fontFile) &&
        !findFontFile(kSystemFontFamily, &fontFile)) {
        return result;
    }
    TextEngine& engine = TextEngine::get();
    std::lock_guard<std::mutex> hold(engine.lock());
    if (!engine.ready()) return result;

    const double definitionWidth = wholeDimension(textDefinition.dimensions.width);
    const double definitionHeight = wholeDimension(textDefinition.dimensions.height);
    const float maxWidth = definitionWidth > 0 ? static_cast<float>(definitionWidth) : kUnbounded;
    const float maxHeight = definitionHeight > 0 ? static_cast<float>(definitionHeight) : kUnbounded;
    TextLayout layout;
    if (!layOutText(engine, fontFile, textDefinition.fontSize, text, maxWidth, maxHeight, &layout)) return result;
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
        if (FT_Stroker_New(engine.library(), &stroker) == 0) {
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(strokeSize * 0.5f * 64.0f)), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            PaintTarget strokeTarget{pixels, pixelsWide, pixelsHigh, textDefinition.stroke.color};
            drawLayout(engine.library(), layout, left, top, static_cast<float>(areaWidth), horizontal, stroker, strokeTarget);
            FT_Stroker_Done(stroker);
        }
    }
    PaintTarget fillTarget{pixels, pixelsWide, pixelsHigh, textDefinition.fontFillColor};
    drawLayout(engine.library(), layout, left, top, static_cast<float>(areaWidth), horizontal, nullptr, fillTarget);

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
