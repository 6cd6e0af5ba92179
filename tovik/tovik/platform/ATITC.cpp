#include "tovik/platform/ATITC.h"

#include <algorithm>
#include <cstring>

namespace tovik {

namespace {

uint16_t readLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Colours are worked on as words 0x00HHMMLL: the low byte from the low bits of the stored colour,
// the high byte from its high bits. A pixel is written as that word in little-endian order, so
// its byte 0 holds the low bits and byte 2 the high bits (unlike S3TC, whose bytes are R, G, B).
uint32_t word(uint32_t low, uint32_t middle, uint32_t high) { return low | (middle << 8) | (high << 16); }

}  // namespace

void atitc_decode_block(const uint8_t* block, uint8_t* rgba64) {
    const uint32_t c0 = readLE16(block), c1 = readLE16(block + 2);
    const bool secondMode = (c0 & 0x8000) != 0;
    const uint32_t colour0 =
        word((c0 & 0x1F) * 8, ((c0 >> 4) & 0x3F) * 4 + ((c0 >> 8) & 3), ((c0 >> 10) & 0x1F) * 8);
    const uint32_t colour1 =
        word((c1 & 0x1F) * 8, ((c1 >> 5) & 0x3F) * 4 + ((c1 >> 9) & 3), ((c1 >> 11) & 0x1F) * 8);

    uint32_t table[4];
    uint8_t alphas[4] = {255, 255, 255, 255};
    if (!secondMode) {
        table[0] = colour0;
        table[3] = colour1;
        uint32_t third = 0, twoThirds = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t a = (colour0 >> shift) & 0xFF, b = (colour1 >> shift) & 0xFF;
            third |= ((2 * a + b) * 21 / 64) << shift;
            twoThirds |= ((a + 2 * b) * 21 / 64) << shift;
        }
        table[1] = third;
        table[2] = twoThirds;
    } else {
        // The low and high bytes come out of one 32-bit subtraction, unclamped: a low byte below
        // 0 wraps and borrows from the high byte. The middle byte rounds its quarter up.
        const uint32_t outer = ((colour0 & 0xFF00FF) - ((colour1 >> 2) & 0x3F003F)) & 0xFF00FF;
        const uint32_t middle0 = (colour0 >> 8) & 0xFF, middle1 = (colour1 >> 8) & 0xFF;
        const uint32_t middle = (middle0 - (middle1 + 3) / 4) & 0xFF;
        table[0] = 0;
        alphas[0] = 0;
        table[1] = outer | (middle << 8);
        table[2] = colour0;
        table[3] = colour1;
    }

    const uint32_t indices = readLE32(block + 4);
    for (int pixel = 0; pixel < 16; ++pixel) {
        const int index = (indices >> (pixel * 2)) & 3;
        const uint32_t colour = table[index];
        uint8_t* out = rgba64 + pixel * 4;
        out[0] = static_cast<uint8_t>(colour);
        out[1] = static_cast<uint8_t>(colour >> 8);
        out[2] = static_cast<uint8_t>(colour >> 16);
        out[3] = alphas[index];
    }
}

void atitc_decode(const uint8_t* input, uint8_t* output, int width, int height, S3TCDecodeFlag flag) {
    if (width < 4 || height < 4) return;
    const int blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    uint8_t rgba[64];
    uint8_t alpha[16];
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            if (flag != DXT1) {
                if (flag == DXT3) {
                    s3tc_decode_explicit_alpha(input, alpha);
                } else {
                    s3tc_decode_interpolated_alpha(input, alpha);
                }
                input += 8;
            }
            atitc_decode_block(input, rgba);
            input += 8;
            if (flag != DXT1) {
                for (int pixel = 0; pixel < 16; ++pixel) rgba[pixel * 4 + 3] = alpha[pixel];
            }
            const int columns = std::min(4, width - bx * 4), rows = std::min(4, height - by * 4);
            for (int y = 0; y < rows; ++y) {
                std::memcpy(output + ((size_t(by) * 4 + y) * width + size_t(bx) * 4) * 4, rgba + y * 16,
                            size_t(columns) * 4);
            }
        }
    }
}

}  // namespace tovik
