/*
 * Decodes S3TC-compressed images into RGBA bytes in software. s3tc_decode walks the 4x4 blocks row
 * by row. For DXT3 and DXT5 it first decodes the 8-byte alpha block that precedes each colour
 * block. It then decodes the colour block and writes those alphas over the colour's alpha channel.
 * Only the block rows and columns that lie inside the image are copied out.
 */
#include "tovik/platform/S3TC.h"

#include <algorithm>
#include <cstring>

namespace tovik {

namespace {

// Blocks store their 16- and 32-bit fields little-endian, whatever the host's byte order.
uint16_t readLE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// The 4 colours (R, G, B, A) of a colour block and its 16 2-bit indices.
void decodeColourBlock(const uint8_t* block, uint8_t* rgba64, bool dxt1) {
    const uint16_t c0 = readLE16(block), c1 = readLE16(block + 2);
    int colours[4][4];
    const uint16_t raw[2] = {c0, c1};
    for (int i = 0; i < 2; ++i) {
        // RGB565 end points are widened to 8 bits. A red of 31 gives 248, and a green of 63 gives
        // 252 + 3 = 255.
        const int r = (raw[i] >> 11) & 0x1F, g = (raw[i] >> 5) & 0x3F, b = raw[i] & 0x1F;
        colours[i][0] = r * 8;
        colours[i][1] = g * 4 + g / 16;
        colours[i][2] = b * 8;
        colours[i][3] = 255;
    }
    // DXT1 uses three colours plus transparent black when c0 <= c1. DXT3 and DXT5 always take four
    // colours.
    const bool fourColours = c0 > c1 || !dxt1;
    for (int channel = 0; channel < 3; ++channel) {
        const int a = colours[0][channel], b = colours[1][channel];
        if (fourColours) {
            // The two colours between the end points are weighted 2:1 and 1:2. For a = 248 and b =
            // 0, (496 * 21) / 64 gives 162.
            colours[2][channel] = (2 * a + b) * 21 / 64;
            colours[3][channel] = (a + 2 * b) * 21 / 64;
        } else {
            colours[2][channel] = (a + b) / 2;
            colours[3][channel] = 0;
        }
    }
    colours[2][3] = 255;
    colours[3][3] = fourColours ? 255 : 0;

    // Each pixel has 2 index bits, pixel 0 in the lowest bits, read row by row.
    const uint32_t indices = readLE32(block + 4);
    for (int pixel = 0; pixel < 16; ++pixel) {
        const int* colour = colours[(indices >> (pixel * 2)) & 3];
        for (int channel = 0; channel < 4; ++channel) rgba64[pixel * 4 + channel] = static_cast<uint8_t>(colour[channel]);
    }
}

}  // namespace

int64_t compressedBlockBytes(int64_t width, int64_t height, int blockSize) {
    return ((width + 3) / 4) * ((height + 3) / 4) * blockSize;
}

// Each byte holds two pixels, the even pixel in the low nibble. Multiplying by 17 maps 15 to 255.
void s3tc_decode_explicit_alpha(const uint8_t* block, uint8_t* alpha16) {
    for (int pixel = 0; pixel < 16; ++pixel) {
        const int nibble = (block[pixel / 2] >> ((pixel % 2) * 4)) & 0xF;
        alpha16[pixel] = static_cast<uint8_t>(nibble * 17);
    }
}

void s3tc_decode_interpolated_alpha(const uint8_t* block, uint8_t* alpha16) {
    const int a0 = block[0], a1 = block[1];
    int values[8] = {a0, a1};
    // With a0 >= a1 there are six interpolated steps. For a0 = 200 and a1 = 60, values[2] = (1200
    // + 60) / 7 = 180. Otherwise there are four steps, plus fixed 0 and 255.
    if (a0 >= a1) {
        for (int i = 1; i <= 6; ++i) values[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (int i = 1; i <= 4; ++i) values[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        values[6] = 0;
        values[7] = 255;
    }
    uint64_t indices = 0;
    // The 48 index bits in bytes 2 to 7 give 3 bits per pixel.
    for (int i = 0; i < 6; ++i) indices |= uint64_t(block[2 + i]) << (8 * i);
    for (int pixel = 0; pixel < 16; ++pixel) alpha16[pixel] = static_cast<uint8_t>(values[(indices >> (pixel * 3)) & 7]);
}

void s3tc_decode(const uint8_t* input, uint8_t* output, int width, int height, S3TCDecodeFlag flag) {
    // Images below 4 pixels on either side are left untouched.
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
            decodeColourBlock(input, rgba, flag == DXT1);
            input += 8;
            // DXT1 keeps the alpha from the colour block, which is 0 only for index 3 in
            // three-colour mode.
            if (flag != DXT1) {
                for (int pixel = 0; pixel < 16; ++pixel) rgba[pixel * 4 + 3] = alpha[pixel];
            }
            // Edge blocks are clipped. For a width of 6, the second block column copies min(4, 6 -
            // 4) = 2 pixels per row.
            const int columns = std::min(4, width - bx * 4), rows = std::min(4, height - by * 4);
            for (int y = 0; y < rows; ++y) {
                std::memcpy(output + ((size_t(by) * 4 + y) * width + size_t(bx) * 4) * 4, rgba + y * 16,
                            size_t(columns) * 4);
            }
        }
    }
}

}  // namespace tovik
