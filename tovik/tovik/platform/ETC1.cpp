/*
 * Checks PKM headers and decodes ETC1 blocks in software. The header readers do no checking of
 * their own, so etc1_pkm_is_valid is what vouches for a header. etc1_decode_image walks the 8-byte
 * blocks left to right and top to bottom. It decodes each block with etc1_decode_block into a 4 x
 * 4 RGB888 scratch tile, then copies only the tile's pixels that fall inside the image into the
 * output, as RGB888 or RGB565.
 */
#include "tovik/platform/ETC1.h"

#include <algorithm>
#include <cstring>

namespace tovik {

namespace {

// Rows by table index; pixel index (msb, lsb) 00 -> +a, 01 -> +b, 10 -> -a, 11 -> -b picks the column.
const int kModifierTable[8][4] = {
    {2, 8, -2, -8},       {5, 17, -5, -17},     {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60},   {24, 80, -24, -80},   {33, 106, -33, -106}, {47, 183, -47, -183},
};


// PKM header fields are stored big-endian, high byte first.
uint16_t readBE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Keeps base plus modifier in byte range: 250 + 17 gives 255, and 5 - 8 gives 0.
uint8_t clamp255(int value) { return static_cast<uint8_t>(std::min(255, std::max(0, value))); }

// Widens 4 bits to 8 by repeating the nibble, so 0xA becomes 0xAA.
int expand4(int c) { return (c << 4) | c; }
// Widens 5 bits to 8 by appending the top three bits, so 31 gives 255 and 16 gives 132.
int expand5(int c) { return (c << 3) | (c >> 2); }

// A 3-bit two's-complement difference.
int signed3(int bits) { return bits >= 4 ? bits - 8 : bits; }

}  // namespace

bool etc1_pkm_is_valid(const uint8_t* header) {
    if (std::memcmp(header, "PKM 10", 6) != 0) return false;
    const uint16_t format = readBE16(header + 6);
    const uint16_t encodedWidth = readBE16(header + 8), encodedHeight = readBE16(header + 10);
    const uint16_t width = readBE16(header + 12), height = readBE16(header + 14);
    // Encoded sizes are the real ones rounded up to whole blocks, so they may exceed them by 0 to
    // 3; for example, width 30 with encoded width 32 passes.
    return format == 0 && encodedWidth >= width && encodedHeight >= height && encodedWidth - width < 4 &&
           encodedHeight - height < 4;
}

uint32_t etc1_pkm_get_width(const uint8_t* header) { return readBE16(header + 12); }
uint32_t etc1_pkm_get_height(const uint8_t* header) { return readBE16(header + 14); }

uint32_t etc1_get_encoded_data_size(uint32_t width, uint32_t height) {
    // A 30 x 30 image needs 8 x 8 blocks of 8 bytes each, 512 bytes in all.
    return ((width + 3) / 4) * ((height + 3) / 4) * 8;
}

void etc1_decode_block(const uint8_t* block, uint8_t* rgb48) {
    int base[2][3];
    // Bit 1 of byte 3 selects differential mode; otherwise each sub-block has its own 4-bit
    // colour.
    const bool differential = (block[3] & 2) != 0;
    for (int channel = 0; channel < 3; ++channel) {
        const int byte = block[channel];
        if (differential) {
            const int first = byte >> 3;
            // The top five bits give the first base, and the low three bits a signed step to the
            // second, kept within 0..31; for example, 31 plus 3 stays 31.
            const int second = std::min(31, std::max(0, first + signed3(byte & 7)));
            base[0][channel] = expand5(first);
            base[1][channel] = expand5(second);
        } else {
            // In individual mode, the high nibble of each byte is sub-block 0's channel and the
            // low nibble is sub-block 1's.
            base[0][channel] = expand4(byte >> 4);
            base[1][channel] = expand4(byte & 0xF);
        }
    }
    // Bits 7-5 of byte 3 choose sub-block 0's modifier row, and bits 4-2 choose sub-block 1's.
    const int table[2] = {(block[3] >> 5) & 7, (block[3] >> 2) & 7};
    // When flip is set, the sub-blocks are the top and bottom halves; otherwise they are the left
    // and right halves.
    const bool flip = (block[3] & 1) != 0;
    const uint32_t indices = (uint32_t(block[4]) << 24) | (uint32_t(block[5]) << 16) | (uint32_t(block[6]) << 8) |
                             uint32_t(block[7]);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Index bits number pixels column by column, so pixel x=1, y=2 uses bit 6, while the
            // output below is written row by row.
            const int k = x * 4 + y;
            // Each pixel's high index bit sits 16 places above its low bit in the big-endian word.
            const int index = int(((indices >> (k + 16)) & 1) << 1 | ((indices >> k) & 1));
            const int subBlock = flip ? (y >= 2) : (x >= 2);
            const int modifier = kModifierTable[table[subBlock]][index];
            uint8_t* out = rgb48 + (y * 4 + x) * 3;
            for (int channel = 0; channel < 3; ++channel) out[channel] = clamp255(base[subBlock][channel] + modifier);
        }
    }
}

int etc1_decode_image(const uint8_t* input, uint8_t* output, uint32_t width, uint32_t height, uint32_t pixelSize,
                      uint32_t stride) {
    // Any pixel size other than 2 or 3 is refused before any output is touched.
    if (pixelSize != 2 && pixelSize != 3) return -1;
    uint8_t block[48];
    const uint32_t blocksWide = (width + 3) / 4, blocksHigh = (height + 3) / 4;
    for (uint32_t by = 0; by < blocksHigh; ++by) {
        for (uint32_t bx = 0; bx < blocksWide; ++bx) {
            etc1_decode_block(input, block);
            input += 8;
            // Edge blocks are cut to the image: at width 30, block column 7 copies only 30 - 28 =
            // 2 columns.
            const uint32_t columns = std::min(4u, width - bx * 4), rows = std::min(4u, height - by * 4);
            for (uint32_t y = 0; y < rows; ++y) {
                uint8_t* out = output + (by * 4 + y) * size_t(stride) + size_t(bx) * 4 * pixelSize;
                for (uint32_t x = 0; x < columns; ++x) {
                    const uint8_t* rgb = block + (y * 4 + x) * 3;
                    if (pixelSize == 3) {
                        out[x * 3] = rgb[0];
                        out[x * 3 + 1] = rgb[1];
                        out[x * 3 + 2] = rgb[2];
                    } else {
                        // RGB565 keeps the top 5, 6 and 5 bits of red, green and blue.
                        const uint16_t packed =
                            static_cast<uint16_t>(((rgb[0] >> 3) << 11) | ((rgb[1] >> 2) << 5) | (rgb[2] >> 3));
                        // memcpy stores the 16-bit value in host byte order without needing the
                        // output to be 2-byte aligned.
                        std::memcpy(out + x * 2, &packed, 2);
                    }
                }
            }
        }
    }
    return 0;
}

}  // namespace tovik
