#pragma once
// Software decoding of S3TC (DXT1, DXT3, DXT5) blocks, for GPUs that cannot sample them.
// The alpha blocks are shared with the ATC decoder, which stores alpha the same two ways.

#include <cstdint>

namespace tovik {

// The block kinds: opaque colour blocks (DXT1), explicit 4-bit alpha (DXT3) and interpolated
// alpha (DXT5); each alpha block of 8 bytes precedes its colour block.
enum S3TCDecodeFlag { DXT1 = 1, DXT3 = 3, DXT5 = 5 };

// Decodes the blocks of a width x height image into 32-bit pixels (bytes R, G, B, A), rows
// width pixels apart; only pixels inside the image are written. Images narrower or lower than 4
// pixels decode nothing. The input holds ceil(width / 4) x ceil(height / 4) blocks.
void s3tc_decode(const uint8_t* input, uint8_t* output, int width, int height, S3TCDecodeFlag flag);

// The 16 alphas of an 8-byte alpha block, row by row: DXT3 holds 4 bits per pixel (times 17),
// DXT5 two end points and 3-bit indices into the values between them.
void s3tc_decode_explicit_alpha(const uint8_t* block, uint8_t* alpha16);
void s3tc_decode_interpolated_alpha(const uint8_t* block, uint8_t* alpha16);

// The bytes of blocks of `blockSize` covering width x height pixels.
int64_t compressedBlockBytes(int64_t width, int64_t height, int blockSize);

}  // namespace tovik
