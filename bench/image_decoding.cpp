// Decoding a 1024 x 1024 PNG and JPEG through the engine's Image against calling libpng and
// libjpeg directly in the same run; the ratio of the two shows the engine's own overhead. The
// images are written first by the engine's encoders: a smooth gradient with some texture, RGBA
// with alpha for the PNG (so the engine also premultiplies it), RGB for the JPEG.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tovik/platform/Image.h"

namespace {

using Bytes = std::vector<unsigned char>;
constexpr int kSize = 1024;

// Fills a kSize by kSize RGBA buffer and has the engine encode it to a temporary file, whose
// extension picks the format. It returns that file's bytes and deletes the file.
Bytes encodedImage(const char* extension) {
    Bytes rgba(size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            unsigned char* p = &rgba[(size_t(y) * kSize + x) * 4];
            // Red rises with x and green with y, with x / 4 mapping 0..1023 onto 0..255. Blue
            // mixes a coarse product term with a 16-pixel stripe of x, so the encoders see some
            // texture.
            p[0] = static_cast<unsigned char>(x / 4);
            p[1] = static_cast<unsigned char>(y / 4);
            p[2] = static_cast<unsigned char>((x * y) >> 10 ^ (x & 15));
            // Alpha falls along the diagonal, from 255 at (0, 0) to 0 at (1023, 1023), where (x +
            // y) >> 3 reaches 255, so the PNG spans the full alpha range.
            p[3] = static_cast<unsigned char>(255 - ((x + y) >> 3));
        }
    }
    auto* image = new tovik::Image();
    image->initWithRawData(rgba.data(), ssize_t(rgba.size()), kSize, kSize, 8, false);
    const std::string path = (std::filesystem::temp_directory_path() / ("tovik_bench_image" + std::string(extension))).string();
    image->saveToFile(path, false);
    image->release();
    // Read back whole in binary mode; the file is removed before returning, so nothing is left in
    // the temporary directory.
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

const Bytes& pngFile() {
    // Encoded once on first use, outside any timed loop.
    static const Bytes bytes = encodedImage(".png");
    return bytes;
}
const Bytes& jpegFile() {
    static const Bytes bytes = encodedImage(".jpg");
    return bytes;
}

void decodeThroughEngine(benchmark::State& state, const Bytes& file) {
    for (auto _ : state) {
        // A fresh Image each iteration, so allocation and release are timed along with the decode.
        auto* image = new tovik::Image();
        if (!image->initWithImageData(file.data(), ssize_t(file.size()))) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
    // Every benchmark counts four bytes per pixel, the JPEG ones included, so their throughputs
    // compare pixel for pixel.
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

// Read cursor over an in-memory file, used by libpng's custom read callback.
struct Reader {
    const Bytes* file;
    size_t offset;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // Compares length with the bytes left instead of offset + length with size, which cannot wrap
    // because offset never passes size. png_error does not return; it jumps to the setjmp point.
    if (length > reader->file->size() - reader->offset) png_error(png, "short");
    std::memcpy(out, reader->file->data() + reader->offset, length);
    reader->offset += length;
}

void BM_PngEngine(benchmark::State& state) { decodeThroughEngine(state, pngFile()); }

// libpng alone, and libpng followed by the premultiplication the engine must do for RGBA.
void decodePngDirectly(benchmark::State& state, bool premultiply) {
    const Bytes& file = pngFile();
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by longjmp to this point, so it must be set before the first call
        // that can fail; a jump lands here with setjmp returning nonzero.
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            break;
        }
        Reader reader{&file, 0};
        png_set_read_fn(png, &reader, readFromMemory);
        png_read_info(png, info);
        // No transforms are requested, so rows come out in the file's own layout: four 8-bit
        // channels for this RGBA image.
        png_read_update_info(png, info);
        const size_t rowBytes = png_get_rowbytes(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        auto* pixels = static_cast<unsigned char*>(std::malloc(rowBytes * height));
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + y * rowBytes;
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        if (premultiply) {
            for (size_t i = 0; i < rowBytes * height; i += 4) {
                // Multiplying by alpha + 1 and shifting by 8 approximates c times a over 255.
                // Alpha 255 leaves c unchanged, alpha 0 gives 0, and alpha 128 turns 200 into 100.
                const unsigned a = pixels[i + 3] + 1u;
                pixels[i] = static_cast<unsigned char>((pixels[i] * a) >> 8);
                pixels[i + 1] = static_cast<unsigned char>((pixels[i + 1] * a) >> 8);
                pixels[i + 2] = static_cast<unsigned char>((pixels[i + 2] * a) >> 8);
            }
        }
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

void BM_PngLibpngDirect(benchmark::State& state) { decodePngDirectly(state, false); }
void BM_PngLibpngDirectPremultiplied(benchmark::State& state) { decodePngDirectly(state, true); }

void BM_JpegEngine(benchmark::State& state) { decodeThroughEngine(state, jpegFile()); }

void BM_JpegLibjpegDirect(benchmark::State& state) {
    const Bytes& file = jpegFile();
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), file.size());
        jpeg_read_header(&cinfo, TRUE);
        // Set after reading the header and before starting decompression, the window in which
        // libjpeg accepts an output colour space.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        const size_t stride = size_t(cinfo.output_width) * cinfo.output_components;
        auto* pixels = static_cast<unsigned char*>(std::malloc(stride * cinfo.output_height));
        while (cinfo.output_scanline < cinfo.output_height) {
            // output_scanline counts the rows already read, so each call fills the next row of the
            // buffer.
            JSAMPROW row = pixels + cinfo.output_scanline * stride;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kSize * kSize * 4);
}

}  // namespace

// No iteration count is fixed here, so the library chooses how many iterations to run.
BENCHMARK(BM_PngEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpngDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpngDirectPremultiplied)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEngine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpegDirect)->Unit(benchmark::kMillisecond);
