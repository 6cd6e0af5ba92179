/*
 * Rasterises single glyphs from FreeType faces for font atlases, plain, with a two-channel outline
 * blend, or as signed distance fields. One FreeType library serves every font: it starts on first
 * use, and a shutdown asked for while fonts live is put off until the last one is destroyed. Each
 * face reads font bytes held in a cache by path and counted per face, so a file is read once and
 * dropped when its last face goes. getGlyphBitmap yields a glyph's coverage, and renderCharAt
 * copies it, or its distance map, into a 512 by 512 page.
 */
#include "tovik/2d/FontFreeType.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "tovik/2d/FontAtlas.h"
#include "tovik/2d/SceneContext.h"
#include "tovik/base/Data.h"
#include "tovik/base/Log.h"
#include "tovik/base/StringUtils.h"
#include "tovik/platform/FileUtils.h"

namespace tovik {

FT_Library FontFreeType::s_library = nullptr;
bool FontFreeType::s_freeTypeInitialized = false;

namespace {

// A font file's bytes, shared by every face opened on it.
struct FontDataEntry {
    // Must outlive every face made from it, as a FreeType memory face reads these bytes in place
    // rather than copying them.
    Data data;
    // Number of live fonts that opened a face on this entry; the entry is erased when it drops to
    // 0.
    unsigned int referenceCount = 0;
};

std::unordered_map<std::string, FontDataEntry>& fontDataCache() {
    static std::unordered_map<std::string, FontDataEntry> cache;
    return cache;
}

// Faces and strokers belong to the library: shutting it down under a live font would leave the
// font with freed handles, so a shutdown asked for while fonts live waits for the last of them.
int s_liveFonts = 0;
bool s_shutdownPending = false;

float contentScaleFactor() { return SceneContext::get()->getContentScaleFactor(); }

// FreeType sets a face to 65535 pixels at most (its pixel sizes are 16-bit), given in 26.6 fixed
// point.
constexpr int kLargestPixelSize = 65535;

// The rows of a FreeType bitmap packed to `width` bytes each, whatever its pitch.
void copyCompact(const FT_Bitmap& bitmap, std::vector<unsigned char>& out) {
    const size_t width = bitmap.width;
    const size_t rows = bitmap.rows;
    out.assign(width * rows, 0);
    for (size_t row = 0; row < rows; ++row) {
        // A negative pitch stores rows bottom-up, so output row r is read from stored row rows - 1
        // - r; either way the output runs top-down with no padding.
        const unsigned char* source = bitmap.pitch >= 0 ? bitmap.buffer + row * static_cast<size_t>(bitmap.pitch)
                                                        : bitmap.buffer + (rows - 1 - row) * static_cast<size_t>(-bitmap.pitch);
        if (width > 0) std::memcpy(out.data() + row * width, source, width);
    }
}

// ---- Anti-aliased Euclidean distance transform (Gustavson and Strand, reference form) ----

constexpr double kSqrt2 = 1.4142136;
constexpr double kFar = 1e6;

// Gradient of the interior pixels whose value is strictly between 0 and 1, of unit length.
void computegradient(const double* img, int w, int h, double* gx, double* gy) {
    // Border pixels are skipped and keep whatever the caller filled in, as do pixels fully in or
    // fully out.
    for (int i = 1; i < h - 1; ++i) {
        for (int j = 1; j < w - 1; ++j) {
            const int k = i * w + j;
            if (img[k] > 0.0 && img[k] < 1.0) {
                // Sobel-style weights, with sqrt 2 on the direct neighbours, give a near-isotropic
                // estimate of the coverage gradient.
                gx[k] = -img[k - w - 1] - kSqrt2 * img[k - 1] - img[k + w - 1] + img[k - w + 1] + kSqrt2 * img[k + 1] +
                        img[k + w + 1];
                gy[k] = -img[k - w - 1] - kSqrt2 * img[k - w] - img[k - w + 1] + img[k + w - 1] + kSqrt2 * img[k + w] +
                        img[k + w + 1];
                double length = gx[k] * gx[k] + gy[k] * gy[k];
                if (length > 0.0) {
                    length = std::sqrt(length);
                    gx[k] /= length;
                    gy[k] /= length;
                }
            }
        }
    }
}

// Distance from a pixel's centre to the edge crossing it, from the gradient and the coverage.
double edgedf(double gx, double gy, double a) {
    // An axis-aligned edge crosses the pixel as a straight line, so the distance is linear in
    // coverage: 0.25 gives 0.25 and 0.5 gives 0.
    if (gx == 0.0 || gy == 0.0) {
        return 0.5 - a;
    }
    const double length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0) {
        gx /= length;
        gy /= length;
    }
    gx = std::fabs(gx);
    gy = std::fabs(gy);
    if (gx < gy) std::swap(gx, gy);
    // a1 is the coverage at which the edge reaches the pixel corner. Below it the covered part is
    // a corner triangle, above 1 - a1 the uncovered part is, and in between the distance is
    // linear. For a diagonal edge, gx = gy gives a1 = 0.5 and an empty middle range.
    const double a1 = 0.5 * gy / gx;
    if (a < a1) return 0.5 * (gx + gy) - std::sqrt(2.0 * gx * gy * a);
    if (a < 1.0 - a1) return (0.5 - a) * gx;
    return -0.5 * (gx + gy) + std::sqrt(2.0 * gx * gy * (1.0 - a));
}

// Distance from a pixel to the edge pixel that its candidate neighbour `c` points at.
double distaa3(const double* img, const double* gximg, const double* gyimg, int w, int c, int xc, int yc, int xi, int yi) {
    // (xc, yc) is the offset the neighbour stored to its nearest edge pixel, so subtracting it
    // from c's index lands on that edge pixel.
    const int closest = c - xc - yc * w;
    const double a = std::clamp(img[closest], 0.0, 1.0);
    if (a == 0.0) return kFar;
    const double dx = xi;
    const double dy = yi;
    const double di = std::sqrt(dx * dx + dy * dy);
    // For the pixel itself the edge direction comes from its own gradient; for any other, the
    // offset vector stands in for the direction.
    const double df = di == 0.0 ? edgedf(gximg[closest], gyimg[closest], a) : edgedf(dx, dy, a);
    return di + df;
}

void edtaa3(const double* img, const double* gx, const double* gy, int w, int h, short* distx, short* disty,
            double* dist) {
    // Seeds each pixel: fully outside pixels start far away, partial ones at their in-pixel edge
    // distance, fully covered ones at 0, and every offset at (0, 0).
    const int count = w * h;
    for (int i = 0; i < count; ++i) {
        distx[i] = 0;
        disty[i] = 0;
        if (img[i] <= 0.0) dist[i] = kFar;
        else if (img[i] < 1.0) dist[i] = edgedf(gx[i], gy[i], img[i]);
        else dist[i] = 0.0;
    }

    bool changed = false;
    // Takes the neighbour c's nearest edge for pixel i when that is closer by more than epsilon.
    auto relax = [&](int i, int c, int addX, int addY) {
        // Pixels already on or inside the edge can't get closer.
        if (dist[i] <= 0.0) return;
        const int newX = distx[c] + addX;
        const int newY = disty[c] + addY;
        const double newDist = distaa3(img, gx, gy, w, c, distx[c], disty[c], newX, newY);
        // The 0.001 margin ignores gains at rounding level, which keeps the do-while from cycling
        // on near-ties.
        if (newDist < dist[i] - 0.001) {
            distx[i] = static_cast<short>(newX);
            disty[i] = static_cast<short>(newY);
            dist[i] = newDist;
            changed = true;
        }
    };

    // Each round runs a downward and an upward raster sweep. Rounds repeat until one changes
    // nothing, since a distant edge reaches a pixel only through a chain of neighbours.
    do {
        changed = false;
        // Rows downwards, except the first: from above and from the left, then from the right.
        for (int y = 1; y < h; ++y) {
            int i = y * w;
            relax(i, i - w, 0, 1);
            if (w > 1) relax(i, i - w + 1, -1, 1);
            ++i;
            for (int x = 1; x < w - 1; ++x, ++i) {
                relax(i, i - 1, 1, 0);
                relax(i, i - w - 1, 1, 1);
                relax(i, i - w, 0, 1);
                relax(i, i - w + 1, -1, 1);
            }
            if (w > 1) {
                relax(i, i - 1, 1, 0);
                relax(i, i - w - 1, 1, 1);
                relax(i, i - w, 0, 1);
            }
            // The right-to-left pass over the same row carries new values leftwards, which the
            // left-to-right pass can't.
            i = y * w + w - 2;
            for (int x = w - 2; x >= 0; --x, --i) relax(i, i + 1, -1, 0);
        }
        // Rows upwards, except the last: from below and from the right, then from the left.
        for (int y = h - 2; y >= 0; --y) {
            int i = y * w + w - 1;
            relax(i, i + w, 0, -1);
            if (w > 1) relax(i, i + w - 1, 1, -1);
            --i;
            for (int x = w - 2; x > 0; --x, --i) {
                relax(i, i + 1, -1, 0);
                relax(i, i + w, 0, -1);
                relax(i, i + w + 1, -1, -1);
                relax(i, i + w - 1, 1, -1);
            }
            if (w > 1) {
                relax(i, i + 1, -1, 0);
                relax(i, i + w, 0, -1);
                relax(i, i + w + 1, -1, -1);
            }
            i = y * w + 1;
            for (int x = 1; x < w; ++x, ++i) relax(i, i - 1, 1, 0);
        }
    } while (changed);
}

}  // namespace

unsigned char* FontFreeType::makeDistanceMap(const unsigned char* img, long width, long height) {
    // The margin on every side leaves room for the field around the glyph: with spread 3, a 10 by
    // 12 glyph gives a 16 by 18 map.
    const long outWidth = width + 2 * DistanceMapSpread;
    const long outHeight = height + 2 * DistanceMapSpread;
    const size_t pixelAmount = static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight);

    std::vector<double> data(pixelAmount, 0.0);
    for (long row = 0; row < height; ++row) {
        for (long column = 0; column < width; ++column) {
            // Coverage is scaled to 0..1; padding pixels stay 0, that is, outside.
            data[row * outWidth + column + DistanceMapSpread] = img[row * width + column] / 255.0;
        }
    }
    std::vector<double> gx(pixelAmount, 0.0);
    std::vector<double> gy(pixelAmount, 0.0);
    std::vector<short> xdist(pixelAmount);
    std::vector<short> ydist(pixelAmount);
    std::vector<double> outside(pixelAmount);
    std::vector<double> inside(pixelAmount);
    const int w = static_cast<int>(outWidth);
    const int h = static_cast<int>(outHeight);

    computegradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3(data.data(), gx.data(), gy.data(), w, h, xdist.data(), ydist.data(), outside.data());
    for (double& d : outside) d = std::max(d, 0.0);

    // The inside distances are the outside distances of the inverted image.
    std::fill(gx.begin(), gx.end(), 0.0);
    std::fill(gy.begin(), gy.end(), 0.0);
    for (double& value : data) value = 1.0 - value;
    computegradient(data.data(), w, h, gx.data(), gy.data());
    edtaa3(data.data(), gx.data(), gy.data(), w, h, xdist.data(), ydist.data(), inside.data());
    for (double& d : inside) d = std::max(d, 0.0);

    auto* out = new unsigned char[pixelAmount];
    for (size_t i = 0; i < pixelAmount; ++i) {
        // The signed distance (outside - inside) maps to 128 on the edge and 16 levels per pixel.
        // Two pixels outside gives 96 and three inside gives 176; beyond 8 outside it clamps to 0,
        // and beyond about 7.9 inside to 255.
        const double value = 128.0 - (outside[i] - inside[i]) * 16.0;
        out[i] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
    }
    return out;
}

// Starts the shared library lazily. When FreeType fails to start, it returns null and stays
// uninitialised, so the next call tries again.
FT_Library FontFreeType::getFTLibrary() {
    if (!s_freeTypeInitialized) {
        if (FT_Init_FreeType(&s_library) != 0) {
            s_library = nullptr;
            return nullptr;
        }
        s_freeTypeInitialized = true;
    }
    // A font asking for the library cancels any shutdown put off earlier, so the last font's
    // destructor won't tear the library down under the new user.
    s_shutdownPending = false;
    return s_library;
}

void FontFreeType::shutdownFreeType() {
    if (!s_freeTypeInitialized) return;
    // The shutdown is deferred rather than refused: the last font's destructor runs it.
    if (s_liveFonts > 0) {
        s_shutdownPending = true;
        return;
    }
    FT_Done_FreeType(s_library);
    s_library = nullptr;
    s_freeTypeInitialized = false;
    s_shutdownPending = false;
}

unsigned int FontFreeType::getFontDataUseCount(const std::string& fontName) {
    auto it = fontDataCache().find(fontName);
    return it == fontDataCache().end() ? 0 : it->second.referenceCount;
}

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    auto* font = new FontFreeType(distanceFieldEnabled, outline);
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize)) {
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline) : _distanceFieldEnabled(distanceFieldEnabled) {
    // Paired with the decrement in the destructor; while the count is above 0, shutdownFreeType
    // only marks itself pending.
    ++s_liveFonts;
    if (outline > 0) {
        // A distance map is made from one coverage channel; an outlined glyph has two.
        _distanceFieldEnabled = false;
        // The outline width goes from points to pixels: outline 2 at content scale 2 is 4 pixels,
        // which the stroker takes in 26.6 fixed point as a radius of 256.
        _outlineSize = outline * contentScaleFactor();
        FT_Library library = getFTLibrary();
        if (library != nullptr && FT_Stroker_New(library, &_stroker) == 0) {
            FT_Stroker_Set(_stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            // A null stroker with a positive outline size makes createFontObject fail.
            _stroker = nullptr;
        }
    }
}

FontFreeType::~FontFreeType() {
    // The face and stroker go before the font data they read and before any deferred library
    // shutdown below.
    if (_stroker != nullptr) FT_Stroker_Done(_stroker);
    if (_fontRef != nullptr) FT_Done_Face(_fontRef);
    if (_holdsFontData) {
        auto it = fontDataCache().find(_fontName);
        // Only a font that took a reference gives one back, so a font that failed before reading
        // its file leaves the count alone.
        if (it != fontDataCache().end() && --it->second.referenceCount == 0) {
            fontDataCache().erase(it);
        }
    }
    if (--s_liveFonts == 0 && s_shutdownPending) {
        shutdownFreeType();
    }
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize) {
    _fontName = fontName;
    if (fontSize <= 0) return false;
    // Worked out in floats, as an int would overflow for the sizes refused here.
    const float scale = contentScaleFactor();
    const float charSize = static_cast<float>(fontSize) * 64.0f * scale;
    // The size is refused when fontSize times scale exceeds 65535 pixels. For example, 40 at scale
    // 2 is 5120 in 26.6, far below the limit of 4194240.
    if (charSize > static_cast<float>(kLargestPixelSize * 64)) {
        log("FontFreeType: a size of %d at content scale %g is beyond the %d pixels a face can be set to", fontSize,
            static_cast<double>(scale), kLargestPixelSize);
        return false;
    }
    if (_outlineSize > 0 && _stroker == nullptr) return false;

    auto& cache = fontDataCache();
    auto it = cache.find(fontName);
    if (it == cache.end()) {
        Data data = FileUtils::getInstance()->getDataFromFile(fontName);
        if (data.isNull()) return false;
        it = cache.emplace(fontName, FontDataEntry{std::move(data), 0}).first;
    }
    // The reference is taken before the face opens, so the destructor's decrement also covers
    // every later failure.
    ++it->second.referenceCount;
    _holdsFontData = true;

    FT_Library library = getFTLibrary();
    if (library == nullptr) return false;
    FT_Face face = nullptr;
    // The face reads the cached bytes in place, which is why the entry must stay until this face
    // is done.
    if (FT_New_Memory_Face(library, it->second.data.getBytes(), static_cast<FT_Long>(it->second.data.getSize()), 0,
                           &face) != 0) {
        return false;
    }
    _fontRef = face;
    // The Unicode charmap lets FT_Get_Char_Index take the UTF-16 code units the callers pass.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return false;
    const auto size = static_cast<FT_F26Dot6>(charSize);
    return FT_Set_Char_Size(face, size, size, 72, 72) == 0;
}

FontAtlas* FontFreeType::createFontAtlas() {
    auto* atlas = new FontAtlas(*this);
    // A fixed collection is rasterised into the atlas now; for DYNAMIC, no letters are prepared
    // here.
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        std::u16string utf16;
        const char* glyphs = getCurrentGlyphCollection();
        if (glyphs != nullptr && StringUtils::UTF8ToUTF16(glyphs, utf16)) {
            atlas->prepareLetterDefinitions(utf16);
        }
    }
    // The atlas now keeps the font alive.
    release();
    return atlas;
}

int FontFreeType::getFontMaxHeight() const {
    // Metrics are 26.6 fixed point; shifting by 6 keeps whole pixels, rounding down, so 1000
    // (15.625 pixels) gives 15.
    return _fontRef != nullptr ? static_cast<int>(_fontRef->size->metrics.height >> 6) : 0;
}

int FontFreeType::getFontAscender() const {
    return _fontRef != nullptr ? static_cast<int>(_fontRef->size->metrics.ascender >> 6) : 0;
}

int FontFreeType::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const {
    if (_fontRef == nullptr) return 0;
    const FT_UInt first = FT_Get_Char_Index(_fontRef, firstChar);
    const FT_UInt second = FT_Get_Char_Index(_fontRef, secondChar);
    // Index 0 is the missing glyph, which has no kerning pairs.
    if (first == 0 || second == 0) return 0;
    FT_Vector kerning;
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    return static_cast<int>(kerning.x >> 6);
}

int* FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    if (_fontRef == nullptr) return nullptr;
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) return nullptr;
    // Zero-filled, so entry 0, and every entry for a face without kerning, is 0. Entry c holds the
    // kerning between letters c - 1 and c.
    int* sizes = new int[outNumLetters]();
    if (FT_HAS_KERNING(_fontRef)) {
        for (int c = 1; c < outNumLetters; ++c) {
            sizes[c] = getHorizontalKerningForChars(text[c - 1], text[c]);
        }
    }
    return sizes;
}

unsigned char* FontFreeType::getGlyphBitmap(unsigned short ch, long& outWidth, long& outHeight, Rect& outRect,
                                            int& xAdvance) {
    // Every failure clears the size and advance, so a caller that skips the null glyph still
    // advances by 0.
    auto fail = [&]() -> unsigned char* {
        outRect.size.width = 0;
        outRect.size.height = 0;
        xAdvance = 0;
        return nullptr;
    };
    if (_fontRef == nullptr) return fail();
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, ch);
    if (glyphIndex == 0) return fail();
    FT_Int32 flags = FT_LOAD_RENDER;
    // Hinting is turned off for distance fields, so they are built from the unhinted shape.
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT;
    if (FT_Load_Glyph(_fontRef, glyphIndex, flags) != 0) return fail();

    const FT_Glyph_Metrics& metrics = _fontRef->glyph->metrics;
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // Negated so that y grows downwards: a top bearing of 12 pixels gives an origin y of -12.
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);

    const FT_Bitmap& bitmap = _fontRef->glyph->bitmap;
    const long glyphWidth = bitmap.width;
    const long glyphHeight = bitmap.rows;
    // Packed rows: FreeType may pad its rows, and the page copy assumes width bytes per row.
    copyCompact(bitmap, _glyphBuffer);

    if (_outlineSize <= 0) {
        outWidth = glyphWidth;
        outHeight = glyphHeight;
        return _glyphBuffer.data();
    }

    std::vector<unsigned char> glyphCopy = _glyphBuffer;
    FT_BBox bbox;
    unsigned char* outlineBitmap = getGlyphBitmapWithOutline(ch, bbox);
    if (outlineBitmap == nullptr) return fail();

    const long outlineWidth = (bbox.xMax - bbox.xMin) >> 6;
    const long outlineHeight = (bbox.yMax - bbox.yMin) >> 6;
    // The blend is big enough for both images, each centred in it. An outline of 20 by 24 with a
    // glyph of 16 by 20 gives a 20 by 24 blend, with the glyph placed at (2, 2).
    const long blendWidth = std::max(outlineWidth, glyphWidth);
    const long blendHeight = std::max(outlineHeight, glyphHeight);
    // Two bytes per pixel, outline first and glyph second, zero-filled so both channels read 0
    // where nothing is drawn.
    auto* blend = new unsigned char[static_cast<size_t>(blendWidth * blendHeight * 2)]();

    long left = (blendWidth - outlineWidth) / 2;
    long top = (blendHeight - outlineHeight) / 2;
    for (long y = 0; y < outlineHeight; ++y) {
        for (long x = 0; x < outlineWidth; ++x) {
            blend[((top + y) * blendWidth + left + x) * 2] = outlineBitmap[y * outlineWidth + x];
        }
    }
    left = (blendWidth - glyphWidth) / 2;
    top = (blendHeight - glyphHeight) / 2;
    for (long y = 0; y < glyphHeight; ++y) {
        for (long x = 0; x < glyphWidth; ++x) {
            blend[((top + y) * blendWidth + left + x) * 2 + 1] = glyphCopy[y * glyphWidth + x];
        }
    }
    delete[] outlineBitmap;

    // The stroke adds the outline width on each side, so the advance grows by twice that width.
    xAdvance += static_cast<int>(2 * _outlineSize);
    outRect.origin.x = static_cast<float>(bbox.xMin >> 6);
    outRect.origin.y = static_cast<float>(-(bbox.yMax >> 6));
    outRect.size.width = static_cast<float>(blendWidth);
    outRect.size.height = static_cast<float>(blendHeight);
    outWidth = blendWidth;
    outHeight = blendHeight;
    return blend;
}

unsigned char* FontFreeType::getGlyphBitmapWithOutline(unsigned short ch, FT_BBox& bbox) {
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, ch);
    // The glyph is loaded again without a bitmap, as the stroker works on the vector outline.
    if (FT_Load_Glyph(_fontRef, glyphIndex, FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) return nullptr;

    unsigned char* result = nullptr;
    // Strokes the outer border only and replaces the glyph with it; a result that isn't an outline
    // yields null.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
        const long width = (bbox.xMax - bbox.xMin) >> 6;
        const long rows = (bbox.yMax - bbox.yMin) >> 6;
        // At least one byte, so an empty box still allocates and null keeps meaning failure.
        result = new unsigned char[static_cast<size_t>(std::max(width * rows, 1L))]();

        FT_Bitmap bitmap;
        std::memset(&bitmap, 0, sizeof(bitmap));
        bitmap.buffer = result;
        bitmap.width = static_cast<unsigned int>(width);
        bitmap.rows = static_cast<unsigned int>(rows);
        bitmap.pitch = static_cast<int>(width);
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        bitmap.num_grays = 256;

        FT_Raster_Params params;
        std::memset(&params, 0, sizeof(params));
        params.source = outline;
        params.target = &bitmap;
        params.flags = FT_RASTER_FLAG_AA;
        // Moves the box's lower left corner to the origin so that the rasterizer writes within
        // width by rows.
        FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
        FT_Outline_Render(getFTLibrary(), outline, &params);
    }
    FT_Done_Glyph(glyph);
    return result;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight) {
    constexpr long kPageWidth = 512;
    constexpr long kPageHeight = 512;
    // Rows and columns past the page are dropped: a glyph larger than the page must not write
    // outside it.
    auto copyRows = [&](const unsigned char* source, long width, long height, long bytesPerPixel) {
        for (long row = 0; row < height; ++row) {
            const long y = posY + row;
            if (y < 0 || y >= kPageHeight) continue;
            const long firstColumn = std::max(0L, -static_cast<long>(posX));
            // A clipping example: posX 500 with width 20 copies columns 0 to 11, 12 pixels, while
            // posX -3 skips the first 3 columns.
            const long lastColumn = std::min(width, kPageWidth - posX);
            if (lastColumn <= firstColumn) continue;
            std::memcpy(dest + (y * kPageWidth + posX + firstColumn) * bytesPerPixel,
                        source + (row * width + firstColumn) * bytesPerPixel,
                        static_cast<size_t>((lastColumn - firstColumn) * bytesPerPixel));
        }
    };

    if (_distanceFieldEnabled) {
        // The map is the glyph plus the spread on every side, so it is copied at that larger size;
        // (posX, posY) places the map's top-left margin corner.
        unsigned char* map = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        copyRows(map, bitmapWidth + 2 * DistanceMapSpread, bitmapHeight + 2 * DistanceMapSpread, 1);
        delete[] map;
    } else if (_outlineSize > 0) {
        copyRows(bitmap, bitmapWidth, bitmapHeight, 2);
        // The outline blend was made with new[] by getGlyphBitmap and is freed here once copied;
        // the plain bitmap belongs to the font's glyph buffer and is left alone.
        delete[] bitmap;
    } else {
        copyRows(bitmap, bitmapWidth, bitmapHeight, 1);
    }
}

}  // namespace tovik
