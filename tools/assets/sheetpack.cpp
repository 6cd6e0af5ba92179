// sheetpack OUT.plist OUT.png [--extrude] FRAME.png ...
// Packs frame images into one texture and writes the sprite sheet that describes it: a property
// list in format 2 (rectangle, offset, rotation, source size per frame) whose metadata names the
// texture by its file name. Frames keep their full size (no trimming, no rotation) and are
// separated by padding; a frame given after --extrude has its edge pixels repeated into that
// padding, for frames that are stretched or laid edge to edge. The frame name is the file name.
#include "Manifest.h"
#include "PngImage.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

using namespace assets;

namespace {

constexpr int kPadding = 2;
constexpr int kMaxSide = 4096;

struct Item {
    std::string name;
    PngImage image;
    bool extrude = false;
    int x = 0, y = 0; // top-left of the image (inside its padding)
};

// Bottom-left skyline packing: each padded rectangle goes where its top ends lowest, then leftmost.
// Returns the used height, or -1 when an item does not fit the width.
int packSkyline(std::vector<Item*>& items, int width) {
    struct Segment { int x, y, w; };
    std::vector<Segment> sky{{0, 0, width}};
    int usedHeight = 0;
    for (Item* item : items) {
        int w = item->image.width + 2 * kPadding, h = item->image.height + 2 * kPadding;
        int bestY = -1, bestX = 0;
        size_t bestIndex = 0;
        for (size_t i = 0; i < sky.size(); ++i) {
            if (sky[i].x + w > width) break;
            int y = 0, covered = 0;
            for (size_t j = i; covered < w; ++j) {
                y = std::max(y, sky[j].y);
                covered = sky[j].x + sky[j].w - sky[i].x;
            }
            if (bestY < 0 || y < bestY) { bestY = y; bestX = sky[i].x; bestIndex = i; }
        }
        if (bestY < 0) return -1;
        item->x = bestX + kPadding;
        item->y = bestY + kPadding;
        usedHeight = std::max(usedHeight, bestY + h);
        // Replace the covered part of the skyline by the new top.
        std::vector<Segment> next(sky.begin(), sky.begin() + bestIndex);
        next.push_back({bestX, bestY + h, w});
        for (size_t j = bestIndex; j < sky.size(); ++j) {
            int end = sky[j].x + sky[j].w;
            if (end <= bestX + w) continue;
            int start = std::max(sky[j].x, bestX + w);
            next.push_back({start, sky[j].y, end - start});
        }
        // Merge neighbours of equal height so the search stays short.
        sky.clear();
        for (const Segment& s : next) {
            if (!sky.empty() && sky.back().y == s.y) sky.back().w += s.w;
            else sky.push_back(s);
        }
    }
    return usedHeight;
}

int nextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

void blit(PngImage& page, const Item& item) {
    const PngImage& img = item.image;
    int reach = item.extrude ? kPadding : 0;
    for (int y = -reach; y < img.height + reach; ++y) {
        int sy = std::clamp(y, 0, img.height - 1);
        for (int x = -reach; x < img.width + reach; ++x) {
            int sx = std::clamp(x, 0, img.width - 1);
            std::copy_n(img.at(sx, sy), 4, page.at(item.x + x, item.y + y));
        }
    }
}

std::string rect(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," + std::to_string(h) + "}}";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: sheetpack OUT.plist OUT.png [--extrude] FRAME.png ...\n");
        return 2;
    }
    try {
        const std::string plistPath = argv[1], pngPath = argv[2];
        std::vector<Item> items;
        bool extrudeNext = false;
        for (int i = 3; i < argc; ++i) {
            std::string arg = argv[i];
            if (arg == "--extrude") { extrudeNext = true; continue; }
            Item item;
            item.name = arg.substr(arg.rfind('/') + 1);
            item.image = PngImage::read(arg);
            item.extrude = extrudeNext;
            extrudeNext = false;
            for (const Item& other : items)
                if (other.name == item.name) throw std::runtime_error("frame " + item.name + " given twice");
            items.push_back(std::move(item));
        }
        // Tallest first (then widest, then by name) for a good and stable packing.
        std::vector<Item*> order;
        for (Item& item : items) order.push_back(&item);
        std::sort(order.begin(), order.end(), [](const Item* a, const Item* b) {
            if (a->image.height != b->image.height) return a->image.height > b->image.height;
            if (a->image.width != b->image.width) return a->image.width > b->image.width;
            return a->name < b->name;
        });
        // The smallest power-of-two page, preferring the squarer one on equal area.
        int bestW = 0, bestH = 0;
        for (int w = 64; w <= kMaxSide; w *= 2) {
            int used = packSkyline(order, w);
            if (used < 0) continue;
            int h = nextPowerOfTwo(std::max(used, 1));
            if (h > kMaxSide) continue;
            long area = static_cast<long>(w) * h, bestArea = static_cast<long>(bestW) * bestH;
            if (bestW == 0 || area < bestArea || (area == bestArea && std::max(w, h) < std::max(bestW, bestH))) {
                bestW = w;
                bestH = h;
            }
        }
        if (bestW == 0) throw std::runtime_error("frames do not fit a 4096 x 4096 page");
        packSkyline(order, bestW);

        PngImage page;
        page.width = bestW;
        page.height = bestH;
        page.pixels.assign(static_cast<size_t>(bestW) * bestH * 4, 0);
        for (const Item& item : items) blit(page, item);

        std::sort(order.begin(), order.end(), [](const Item* a, const Item* b) { return a->name < b->name; });
        const std::string textureName = pngPath.substr(pngPath.rfind('/') + 1);
        std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                            "<plist version=\"1.0\">\n<dict>\n\t<key>frames</key>\n\t<dict>\n";
        for (const Item* item : order) {
            const int w = item->image.width, h = item->image.height;
            plist += "\t\t<key>" + xmlEscape(item->name) + "</key>\n\t\t<dict>\n";
            plist += "\t\t\t<key>frame</key>\n\t\t\t<string>" + rect(item->x, item->y, w, h) + "</string>\n";
            plist += "\t\t\t<key>offset</key>\n\t\t\t<string>{0,0}</string>\n";
            plist += "\t\t\t<key>rotated</key>\n\t\t\t<false/>\n";
            plist += "\t\t\t<key>sourceColorRect</key>\n\t\t\t<string>" + rect(0, 0, w, h) + "</string>\n";
            plist += "\t\t\t<key>sourceSize</key>\n\t\t\t<string>{" + std::to_string(w) + "," + std::to_string(h) + "}</string>\n";
            plist += "\t\t</dict>\n";
        }
        plist += "\t</dict>\n\t<key>metadata</key>\n\t<dict>\n";
        plist += "\t\t<key>format</key>\n\t\t<integer>2</integer>\n";
        plist += "\t\t<key>size</key>\n\t\t<string>{" + std::to_string(bestW) + "," + std::to_string(bestH) + "}</string>\n";
        plist += "\t\t<key>textureFileName</key>\n\t\t<string>" + xmlEscape(textureName) + "</string>\n";
        plist += "\t</dict>\n</dict>\n</plist>\n";

        page.write(pngPath);
        writeFileAtomic(plistPath, plist);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sheetpack: %s\n", e.what());
        return 1;
    }
    return 0;
}
