#pragma once
// The engine's own reader of TGA files held in memory: uncompressed true-colour and grey images
// and run-length true-colour images. Image uses it for data no other format claims.

#include <sys/types.h>

#include <cstdint>

namespace tovik {

enum {
    TGA_OK = 0,
    TGA_ERROR_READING_FILE = 2,  // pixel data missing
    TGA_ERROR_INDEXED_COLOR = 3,
    TGA_ERROR_MEMORY = 4,  // bad header, or an allocation failed
    TGA_ERROR_COMPRESSED_FILE = 5,  // an image type this reader does not handle
};

struct sImageTGA {
    int32_t status = TGA_OK;
    uint8_t type = 0;
    uint8_t pixelDepth = 0;  // bits per pixel
    uint16_t width = 0;
    uint16_t height = 0;
    // malloc'ed, rows top first, colour bytes in R, G, B order; 16-bit pixels are native-endian
    // R5G5B5A1 words (alpha in the lowest bit), as the image's RGB5A1 format expects.
    unsigned char* imageData = nullptr;
    // Set when the file stores its rows bottom first; the reader turns them and clears it again.
    int32_t flipped = 0;
};

// Reads a TGA image. Null for null data; otherwise a record to free with tgaDestroy, whose
// status tells whether imageData holds width x height pixels.
sImageTGA* tgaLoadBuffer(const unsigned char* data, ssize_t length);
// Frees the record and any pixels it still owns.
void tgaDestroy(sImageTGA* tga);

}  // namespace tovik
