#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// An 8-bit RGBA image with straight (not premultiplied) alpha, rows top to bottom.
struct PngImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // width * height * 4

    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* at(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }

    // Reads any PNG and converts it to RGBA8; throws std::runtime_error on failure.
    static PngImage read(const std::string& path);
    // Writes RGBA8 with maximum compression and no time or text chunks, so equal pixels give equal
    // bytes; atomically.
    void write(const std::string& path) const;
};

} // namespace assets
