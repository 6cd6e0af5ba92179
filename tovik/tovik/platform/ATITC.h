#pragma once
// Software decoding of ATC blocks (the KTX files' RGB, explicit-alpha and interpolated-alpha
// kinds), for GPUs that cannot sample them. The alpha blocks are those of S3TC.

#include <cstdint>

#include "tovik/platform/S3TC.h"

namespace tovik {

// Decodes the blocks of a width x height image into 32-bit pixels (bytes R, G, B, A), rows
// width pixels apart; only pixels inside the image are written. Flag DXT1 means opaque colour
// blocks, DXT3 explicit alpha, DXT5 interpolated alpha. Images narrower or lower than 4 pixels
// decode nothing.
void atitc_decode(const uint8_t* input, uint8_t* output, int width, int height, S3TCDecodeFlag flag);

// One 8-byte colour block into 16 pixels (R, G, B, A), row by row.
void atitc_decode_block(const uint8_t* block, uint8_t* rgba64);

}  // namespace tovik
