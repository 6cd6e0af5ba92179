// contactsheet OUT.png SHEET.plist ...
// Lays every frame of the given sprite sheets side by side on a checkerboard, tallest first, so
// that all the art can be looked at in one picture. A review aid; the
// game does not use it. Reads the format-2 sheets that sheetpack writes.
#include "Manifest.h"
#include "PngImage.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace assets;

namespace {

struct Cell {
    const PngImage* page;
    int x, y, w, h;
};

// The frames of a format-2 sheet: each "<key>frame</key>" is followed by its rectangle string.
std::vector<Cell> framesOf(const std::string& plist, const PngImage* page) {
    std::vector<Cell> cells;
    const std::string marker = "<key>frame</key>";
    // Each search restarts just past the previous marker; a frame's rectangle is read from the
    // first "<string>" after its marker, and the offset 8 skips that tag's length.
    for (size_t at = plist.find(marker); at != std::string::npos; at = plist.find(marker, at + 1)) {
        size_t open = plist.find("<string>", at);
        Cell c{page, 0, 0, 0, 0};
        // A missing string or fewer than four parsed integers aborts the whole run instead of
        // skipping the frame.
        if (open == std::string::npos ||
            std::sscanf(plist.c_str() + open + 8, "{{%d,%d},{%d,%d}}", &c.x, &c.y, &c.w, &c.h) != 4)
            throw std::runtime_error("unreadable frame rectangle");
        cells.push_back(c);
    }
    return cells;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: contactsheet OUT.png SHEET.plist ...\n");
        return 2;
    }
    try {
        std::vector<PngImage> pages;
        // Reserving room for every page up front means push_back never reallocates, so the page
        // pointers stored in each Cell stay valid for the whole run.
        pages.reserve(argc - 2);
        std::vector<Cell> cells;
        for (int i = 2; i < argc; ++i) {
            std::string plist = argv[i];
            // The texture path swaps the text after the last '.' for "png", e.g. "ui/hud.plist"
            // gives "ui/hud.png".
            pages.push_back(PngImage::read(plist.substr(0, plist.rfind('.')) + ".png"));
            for (const Cell& c : framesOf(readFile(plist), &pages.back())) cells.push_back(c);
        }
        // The sort is stable, so frames of equal height keep their sheet order and then their
        // order within the sheet.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.h > b.h; });
        const int maxWidth = 1800, gap = 8;
        int x = gap, y = gap, rowH = 0, width = 0;
        std::vector<std::pair<int, int>> places;
        for (const Cell& c : cells) {
            // A row wraps only if it already holds a cell (x > gap), so a frame wider than 1800
            // still gets a row of its own and widens the picture. Example: x = 1500, w = 400 gives
            // 1908 > 1800, so it moves to a new row.
            if (x + c.w + gap > maxWidth && x > gap) {
                x = gap;
                y += rowH + gap;
                rowH = 0;
            }
            places.emplace_back(x, y);
            x += c.w + gap;
            rowH = std::max(rowH, c.h);
            // The width is measured after the trailing gap, so the right margin equals the left
            // one.
            width = std::max(width, x);
        }
        PngImage out;
        // With no frames at all, the picture is 1 by 16 pixels (gap + 0 + gap high).
        out.width = std::max(width, 1);
        out.height = y + rowH + gap;
        out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
        for (int py = 0; py < out.height; ++py)
            for (int px = 0; px < out.width; ++px) {
                uint8_t* p = out.at(px, py);
                // The checker squares are 16 pixels, grey 120 or 150, with blue raised by 20 to
                // tint them.
                uint8_t v = ((px / 16 + py / 16) % 2) ? 150 : 120;
                p[0] = v; p[1] = v; p[2] = static_cast<uint8_t>(v + 20); p[3] = 255;
            }
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& c = cells[i];
            for (int row = 0; row < c.h; ++row)
                for (int col = 0; col < c.w; ++col) {
                    const uint8_t* s = c.page->at(c.x + col, c.y + row);
                    uint8_t* d = out.at(places[i].first + col, places[i].second + row);
                    // Source-over onto the opaque backdrop, leaving the output alpha at 255.
                    // Example: s = 255, alpha 128, d = 120 gives (32640 + 15240) / 255 = 187.
                    for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * s[3] + d[k] * (255 - s[3])) / 255);
                }
        }
        out.write(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "contactsheet: %s\n", e.what());
        return 1;
    }
    return 0;
}
