// fntgen TTF SIZE SCALE OUT.fnt
// Rasterises the printable ASCII characters of a TrueType font at SIZE points times SCALE pixels
// with FreeType: a white face with a dark teal outline, the look of the in-game score. Writes a
// text-form bitmap font (OUT.fnt) and its one page image next to it (same name, .png).
#include "Manifest.h"
#include "PngImage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace assets;

namespace {

// This is the RGB of the outline; the fill is always white.
constexpr uint8_t kOutline[3] = {38, 107, 115};
constexpr int kSpacing = 2; // empty pixels between glyphs on the page

// left and top are the bearings of the stroked bitmap; advance is in whole pixels.
struct Glyph {
    unsigned id = 0;
    PngImage image;
    int left = 0, top = 0, advance = 0;
    int x = 0, y = 0; // place on the page
};

// Any nonzero FreeType error becomes an exception carrying its numeric code.
void check(FT_Error e, const char* what) {
    if (e) throw std::runtime_error(std::string("FreeType: ") + what + " failed (" + std::to_string(e) + ")");
}

// Renders a glyph object (consumed) into a bitmap glyph; the caller frees it.
FT_BitmapGlyph toBitmap(FT_Glyph glyph) {
    // With destroy set to 1, FreeType replaces the glyph by its bitmap and frees the outline, so
    // the input handle must not be used or freed afterwards.
    check(FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1), "render");
    return reinterpret_cast<FT_BitmapGlyph>(glyph);
}

Glyph renderGlyph(FT_Face face, FT_Stroker stroker, unsigned id, int outline) {
    check(FT_Load_Char(face, id, FT_LOAD_NO_BITMAP), "load glyph");
    Glyph g;
    g.id = id;
    // advance.x is 26.6 fixed point; shifting by 6 drops the fraction, and the outline width is
    // added to allow for the border.
    g.advance = static_cast<int>(face->glyph->advance.x >> 6) + outline;
    FT_Glyph fillGlyph = nullptr, strokeGlyph = nullptr;
    check(FT_Get_Glyph(face->glyph, &fillGlyph), "get glyph");
    check(FT_Glyph_Copy(fillGlyph, &strokeGlyph), "copy glyph");
    // Glyphs without outline points, such as the space, skip stroking and keep an empty copy.
    // Otherwise only the outside border is drawn and the copy is replaced.
    if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0)
        check(FT_Glyph_StrokeBorder(&strokeGlyph, stroker, 0, 1), "stroke");
    FT_BitmapGlyph fill = toBitmap(fillGlyph);
    FT_BitmapGlyph stroke = toBitmap(strokeGlyph);
    const FT_Bitmap& fb = fill->bitmap;
    const FT_Bitmap& sb = stroke->bitmap;
    // The image takes the size and bearings of the stroke bitmap, which encloses the fill.
    g.left = stroke->left;
    g.top = stroke->top;
    g.image.width = static_cast<int>(sb.width);
    g.image.height = static_cast<int>(sb.rows);
    g.image.pixels.assign(static_cast<size_t>(g.image.width) * g.image.height * 4, 0);
    for (int y = 0; y < g.image.height; ++y) {
        for (int x = 0; x < g.image.width; ++x) {
            double ao = sb.buffer[y * sb.pitch + x] / 255.0;
            // This maps into fill coordinates; top counts upwards, so its sign flips. Example:
            // stroke left -2, top 20 and fill left 0, top 18 give fx = x - 2, fy = y - 2.
            int fx = x + stroke->left - fill->left;
            int fy = y - stroke->top + fill->top;
            double af = 0;
            if (fx >= 0 && fy >= 0 && fx < static_cast<int>(fb.width) && fy < static_cast<int>(fb.rows))
                af = fb.buffer[fy * fb.pitch + fx] / 255.0;
            // The white fill is composited over the outline, and the colour is divided by the
            // combined alpha to keep alpha straight. Example: af = 0.5, ao = 1 gives a = 1 and red
            // lround(127.5 + 19) = 147.
            double a = af + ao * (1 - af);
            uint8_t* p = g.image.at(x, y);
            // Fully clear pixels keep the zeros written by assign.
            if (a <= 0) continue;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<uint8_t>(std::lround((255.0 * af + kOutline[c] * ao * (1 - af)) / a));
            p[3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    }
    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(fill));
    FT_Done_Glyph(reinterpret_cast<FT_Glyph>(stroke));
    return g;
}

// Places the glyphs row by row on the narrowest power-of-two page that keeps it about square.
PngImage layOut(std::vector<Glyph>& glyphs) {
    // Widths double from 64; a width is rejected when any glyph plus its spacing is too wide or
    // the rows run deeper than the width. The height is then rounded up to a power of two, so it
    // never exceeds the width. Positions from rejected passes are overwritten by the next pass.
    for (int width = 64; width <= 4096; width *= 2) {
        int x = kSpacing, y = kSpacing, rowHeight = 0;
        bool fits = true;
        for (Glyph& g : glyphs) {
            if (g.image.width + 2 * kSpacing > width) { fits = false; break; }
            if (x + g.image.width + kSpacing > width) {
                x = kSpacing;
                y += rowHeight + kSpacing;
                rowHeight = 0;
            }
            g.x = x;
            g.y = y;
            x += g.image.width + kSpacing;
            rowHeight = std::max(rowHeight, g.image.height);
        }
        int used = y + rowHeight + kSpacing;
        if (!fits || used > width) continue;
        int height = 1;
        while (height < used) height *= 2;
        PngImage page;
        page.width = width;
        page.height = height;
        page.pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        for (const Glyph& g : glyphs)
            for (int row = 0; row < g.image.height; ++row)
                std::copy_n(g.image.at(0, row), g.image.width * 4, page.at(g.x, g.y + row));
        return page;
    }
    throw std::runtime_error("glyphs do not fit a 4096 page");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: fntgen TTF SIZE SCALE OUT.fnt\n");
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    // The status is kept instead of returning so that the FreeType cleanup below runs after errors
    // too.
    int status = 0;
    try {
        const std::string fntPath = argv[4];
        const std::string pngPath = fntPath.substr(0, fntPath.rfind('.')) + ".png";
        // The .fnt names its page by file name only; without a '/', npos + 1 wraps to 0 and the
        // whole path is kept.
        const std::string pngName = pngPath.substr(pngPath.rfind('/') + 1);
        const int points = std::atoi(argv[2]);
        // atoi and atof yield 0 on junk, which the next check rejects. Example: 24 points at scale
        // 2.5 gives 60 pixels and an outline of lround(4.2) = 4.
        const int pixels = static_cast<int>(std::lround(points * std::atof(argv[3])));
        if (points <= 0 || pixels <= 0) throw std::runtime_error("bad size");
        const int outline = std::max(1, static_cast<int>(std::lround(pixels * 0.07)));

        check(FT_Init_FreeType(&library), "init");
        check(FT_New_Face(library, argv[1], 0, &face), "open face");
        check(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)), "set size");
        check(FT_Stroker_New(library, &stroker), "stroker");
        // The stroker radius is given in 26.6 units, hence the factor of 64.
        FT_Stroker_Set(stroker, outline * 64, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);

        std::vector<Glyph> glyphs;
        // Codes 32 to 126 give 95 glyphs in ASCII order, which is also their packing order.
        for (unsigned id = 32; id < 127; ++id) glyphs.push_back(renderGlyph(face, stroker, id, outline));
        PngImage page = layOut(glyphs);

        // The baseline moves down by the outline, and the line height grows by it on both sides.
        const int ascender = static_cast<int>(face->size->metrics.ascender >> 6) + outline;
        const int lineHeight = static_cast<int>(face->size->metrics.height >> 6) + 2 * outline;
        std::string fnt;
        char line[512];
        std::snprintf(line, sizeof line,
                      "info face=\"manteka\" size=%d bold=1 italic=0 charset=\"\" unicode=1 stretchH=100 "
                      "smooth=1 aa=1 padding=0,0,0,0 spacing=%d,%d outline=%d\n",
                      pixels, kSpacing, kSpacing, outline);
        fnt += line;
        std::snprintf(line, sizeof line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                      lineHeight, ascender, page.width, page.height);
        fnt += line;
        fnt += "page id=0 file=\"" + pngName + "\"\n";
        fnt += "chars count=" + std::to_string(glyphs.size()) + "\n";
        for (const Glyph& g : glyphs) {
            std::snprintf(line, sizeof line,
                          "char id=%u x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 chnl=15\n",
                          g.id, g.x, g.y, g.image.width, g.image.height, g.left, ascender - g.top, g.advance);
            fnt += line;
        }
        // Every ordered pair of the 95 glyphs is queried; only amounts that are nonzero in whole
        // pixels are kept. They are collected first because the count line must come before them.
        if (FT_HAS_KERNING(face)) {
            std::vector<std::string> pairs;
            for (const Glyph& a : glyphs) {
                for (const Glyph& b : glyphs) {
                    FT_Vector k;
                    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, a.id), FT_Get_Char_Index(face, b.id),
                                       FT_KERNING_DEFAULT, &k) == 0 && (k.x >> 6) != 0) {
                        std::snprintf(line, sizeof line, "kerning first=%u second=%u amount=%ld\n", a.id, b.id,
                                      static_cast<long>(k.x >> 6));
                        pairs.push_back(line);
                    }
                }
            }
            fnt += "kernings count=" + std::to_string(pairs.size()) + "\n";
            for (const std::string& p : pairs) fnt += p;
        }
        page.write(pngPath);
        writeFileAtomic(fntPath, fnt);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fntgen: %s\n", e.what());
        status = 1;
    }
    // Each FreeType object is released only if it was created, in the reverse order of creation.
    if (stroker) FT_Stroker_Done(stroker);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
    return status;
}
