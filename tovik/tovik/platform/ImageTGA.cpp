#include "tovik/platform/ImageTGA.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tovik/platform/Image.h"

namespace tovik {

namespace {

constexpr ssize_t kHeaderSize = 18;

uint16_t readLE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Stored BGR(A) becomes RGB(A).
void swapRedAndBlue(unsigned char* pixels, size_t count, int bytesPerPixel) {
    if (bytesPerPixel < 3) return;
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * bytesPerPixel;
        const unsigned char blue = p[0];
        p[0] = p[2];
        p[2] = blue;
    }
}

// The file's 16-bit pixels are little-endian A1R5G5B5 words (alpha in the top bit); the image
// declares RGB5A1, whose native words hold R5G5B5 above a lowest alpha bit, so the fields move.
// A file whose descriptor gives no alpha bits leaves the top bit as padding: its pixels are opaque.
void packWordsAsRgb5A1(unsigned char* pixels, size_t count, bool hasAlphaBit) {
    for (size_t i = 0; i < count; ++i) {
        unsigned char* p = pixels + i * 2;
        const uint16_t word = readLE16(p);
        const uint16_t red = (word >> 10) & 0x1F;
        const uint16_t green = (word >> 5) & 0x1F;
        const uint16_t blue = word & 0x1F;
        const uint16_t alpha = hasAlphaBit ? (word >> 15) : 1;
        const uint16_t packed = static_cast<uint16_t>((red << 11) | (green << 6) | (blue << 1) | alpha);
        std::memcpy(p, &packed, 2);
    }
}

bool reverseRows(sImageTGA* tga, int bytesPerPixel) {
    const size_t rowBytes = size_t(tga->width) * bytesPerPixel;
    std::vector<unsigned char> row;
    try {
        row.resize(rowBytes);
    } catch (...) {
        return false;
    }
    for (int top = 0, bottom = tga->height - 1; top < bottom; ++top, --bottom) {
        unsigned char* a = tga->imageData + size_t(top) * rowBytes;
        unsigned char* b = tga->imageData + size_t(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    return true;
}

}  // namespace

sImageTGA* tgaLoadBuffer(const unsigned char* data, ssize_t length) {
    if (data == nullptr) return nullptr;
    auto* tga = new sImageTGA();
    if (length < kHeaderSize) {
        tga->status = TGA_ERROR_MEMORY;
        return tga;
    }
    tga->type = data[2];
    tga->width = readLE16(data + 12);
    tga->height = readLE16(data + 14);
    tga->pixelDepth = data[16];
    // Bit 5 of the descriptor marks a file whose first row is the top one.
    tga->flipped = (data[17] & 0x20) == 0 ? 1 : 0;

    if (tga->type == 1) {
        tga->status = TGA_ERROR_INDEXED_COLOR;
        return tga;
    }
    if (tga->type != 2 && tga->type != 3 && tga->type != 10) {
        tga->status = TGA_ERROR_COMPRESSED_FILE;
        return tga;
    }
    const int depth = tga->pixelDepth;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        tga->status = TGA_ERROR_MEMORY;
        return tga;
    }
    if (!Image::isSizeAllowed(tga->width, tga->height)) {
        tga->status = TGA_ERROR_MEMORY;
        return tga;
    }
    const int bytesPerPixel = depth / 8;
    const size_t pixelCount = size_t(tga->width) * tga->height;
    const size_t imageBytes = pixelCount * bytesPerPixel;

    // The pixels follow the identification field and any colour map.
    const size_t idLength = data[0];
    const size_t colourMapBytes = data[1] == 1 ? size_t(readLE16(data + 5)) * ((data[7] + 7) / 8) : 0;
    const size_t start = kHeaderSize + idLength + colourMapBytes;

    // Every pixel must be in the file: a run-length packet of 1 + pixel size bytes gives at most
    // 128 pixels, so a short file cannot make the reader allocate and fill a huge image.
    const size_t available = size_t(length);
    const size_t dataBytes = start < available ? available - start : 0;
    const bool tooShort = tga->type == 10 ? dataBytes / (1 + size_t(bytesPerPixel)) * 128 +
                                                    (dataBytes % (1 + size_t(bytesPerPixel)) != 0 ? 128 : 0) <
                                                pixelCount
                                          : dataBytes < imageBytes;
    if (tooShort) {
        tga->status = TGA_ERROR_READING_FILE;
        return tga;
    }

    tga->imageData = static_cast<unsigned char*>(std::calloc(imageBytes > 0 ? imageBytes : 1, 1));
    if (tga->imageData == nullptr) {
        tga->status = TGA_ERROR_MEMORY;
        return tga;
    }

    if (tga->type == 2 || tga->type == 3) {
        std::memcpy(tga->imageData, data + start, imageBytes);
    } else {
        // Run-length packets: a header byte with the top bit set repeats one pixel, otherwise
        // literal pixels follow; (low 7 bits + 1) pixels either way. A run past the last pixel
        // is cut there; data that ends before the last pixel is a truncated file.
        size_t in = start;
        size_t done = 0;
        while (done < pixelCount && in < available) {
            const unsigned char header = data[in++];
            size_t count = size_t(header & 0x7F) + 1;
            if (count > pixelCount - done) count = pixelCount - done;
            unsigned char* out = tga->imageData + done * bytesPerPixel;
            if (header & 0x80) {
                if (available - in < size_t(bytesPerPixel)) break;
                for (size_t k = 0; k < count; ++k) std::memcpy(out + k * bytesPerPixel, data + in, bytesPerPixel);
                in += bytesPerPixel;
            } else {
                const size_t bytes = count * bytesPerPixel;
                if (available - in < bytes) break;
                std::memcpy(out, data + in, bytes);
                in += bytes;
            }
            done += count;
        }
        if (done < pixelCount) {
            std::free(tga->imageData);
            tga->imageData = nullptr;
            tga->status = TGA_ERROR_READING_FILE;
            return tga;
        }
    }
    swapRedAndBlue(tga->imageData, pixelCount, bytesPerPixel);
    if (bytesPerPixel == 2 && tga->type != 3) packWordsAsRgb5A1(tga->imageData, pixelCount, (data[17] & 0x0F) != 0);

    tga->status = TGA_OK;
    if (tga->flipped) {
        if (reverseRows(tga, bytesPerPixel)) {
            tga->flipped = 0;
        } else {
            tga->status = TGA_ERROR_MEMORY;
        }
    }
    return tga;
}

void tgaDestroy(sImageTGA* tga) {
    if (tga == nullptr) return;
    std::free(tga->imageData);
    delete tga;
}

}  // namespace tovik
