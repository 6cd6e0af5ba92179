/*
 * Builds small image files in memory with each format's reference library, so decoder tests can
 * feed the Image class bytes with known pixels. PNG, JPEG, WebP and gzip output is written
 * straight into memory, libtiff is given a temporary file that is read back and deleted, and TGA
 * headers and packets are assembled by hand. Each function returns the whole file as a byte
 * vector.
 */
#include "platform/ImageFixtures.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace fixtures {

namespace {

// libpng write callback: appends each piece of output to the Bytes vector registered as the I/O
// pointer.
void appendToVector(png_structp png, png_bytep bytes, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}
// Output goes to memory, so there is nothing to flush.
void flushNothing(png_structp) {}

}  // namespace

Bytes encodePng(int width, int height, int colorType, int bitDepth, const Bytes& rows, const Bytes& palette,
                const Bytes& alphas) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp to this point; the error becomes an exception so a bad
    // fixture fails its test.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("png encoding failed");
    png_set_write_fn(png, &out, appendToVector, flushNothing);
    png_set_IHDR(png, info, width, height, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    // The palette is read as RGB triples; one or two trailing bytes that make no full triple are
    // ignored.
    for (size_t i = 0; i + 2 < palette.size(); i += 3) colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
    if (!colours.empty()) png_set_PLTE(png, info, colours.data(), int(colours.size()));
    if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
    png_write_info(png, info);
    // libpng's row size for the header just set, for example 1 byte for a 2-bit grey row of 4
    // pixels; `rows` must hold height times this many bytes.
    const size_t rowBytes = png_get_rowbytes(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(rows.data() + y * rowBytes));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and grows it as needed; it is copied out and freed with
    // free afterwards.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    // Any component count other than 1 or 3 is written as CMYK.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes encodeTiffRgba(int width, int height, const Bytes& rgba) {
    // libtiff writes to a path here, so a unique file is made with mkstemp; its descriptor is
    // closed and TIFFOpen reopens the file by name.
    char path[] = "/tmp/tovik_fixture_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) throw std::runtime_error("no temporary file");
    close(fd);
    TIFF* tif = TIFFOpen(path, "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    // The whole image goes into a single strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    for (int y = 0; y < height; ++y) {
        TIFFWriteScanline(tif, const_cast<unsigned char*>(rgba.data() + size_t(y) * width * 4), y, 0);
    }
    TIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    // After TIFFClose the file is complete; it is read back whole and then removed.
    Bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    return out;
}

Bytes encodeWebpLossless(int width, int height, const Bytes& rgba) {
    uint8_t* output = nullptr;
    // The stride is width * 4 bytes; the encoder allocates the output, which is copied and then
    // freed with WebPFree.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes makeTga(int type, int depth, int width, int height, bool topOrigin, const Bytes& pixels) {
    // The 18-byte header: image type at byte 2, width and height little-endian at 12 to 15, bits
    // per pixel at 16, and 0x20 in the descriptor for a top-left origin; the ID length and
    // colour-map fields stay 0.
    Bytes out(18, 0);
    out[2] = static_cast<unsigned char>(type);
    out[12] = width & 0xFF, out[13] = width >> 8;
    out[14] = height & 0xFF, out[15] = height >> 8;
    out[16] = static_cast<unsigned char>(depth);
    out[17] = topOrigin ? 0x20 : 0;
    if (type == 10 && !pixels.empty()) {
        const size_t rowBytes = size_t(width) * depth / 8;
        for (int y = 0; y < height; ++y) {
            // A packet header below 128 starts a raw packet of header + 1 pixels, so width - 1
            // introduces one full row.
            out.push_back(static_cast<unsigned char>(width - 1));
            out.insert(out.end(), pixels.begin() + y * rowBytes, pixels.begin() + (y + 1) * rowBytes);
        }
    } else {
        out.insert(out.end(), pixels.begin(), pixels.end());
    }
    return out;
}

Bytes gzip(const Bytes& bytes) {
    z_stream stream{};
    // Window bits of 15 + 16 make zlib write a gzip header and trailer instead of a zlib one.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus some slack is room for the whole output, so one Z_FINISH call ends the
    // stream and total_out is its length.
    Bytes out(deflateBound(&stream, bytes.size()) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = uInt(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace fixtures
