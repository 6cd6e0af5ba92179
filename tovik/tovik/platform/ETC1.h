#pragma once
// ETC1 in PKM files: the header checks and the software block decoder used when the GPU does
// not take ETC1 blocks as they are.

#include <cstdint>

namespace tovik {

constexpr int ETC_PKM_HEADER_SIZE = 16;

// The magic "PKM 10", format 0 (ETC1 RGB, no mipmaps), and encoded sizes at least the real ones
// and at most 3 above them. `header` holds ETC_PKM_HEADER_SIZE bytes.
bool etc1_pkm_is_valid(const uint8_t* header);
// The real (not encoded) width and height, big-endian in the header.
uint32_t etc1_pkm_get_width(const uint8_t* header);
uint32_t etc1_pkm_get_height(const uint8_t* header);

// Decodes one 8-byte block into 4 x 4 RGB888 pixels, row by row.
void etc1_decode_block(const uint8_t* block, uint8_t* rgb48);

// Decodes the blocks of a width x height image (block rows and columns rounded up to 4 pixels)
// into `output`, writing only pixels inside the image: pixel size 3 as R, G, B bytes, 2 as RGB565.
// `stride` is the distance between output rows in bytes. -1 for any other pixel size, else 0.
int etc1_decode_image(const uint8_t* input, uint8_t* output, uint32_t width, uint32_t height, uint32_t pixelSize,
                      uint32_t stride);

// The bytes of ETC1 blocks that cover width x height pixels.
uint32_t etc1_get_encoded_data_size(uint32_t width, uint32_t height);

}  // namespace tovik
