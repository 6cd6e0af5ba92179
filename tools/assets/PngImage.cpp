/*
 * Reads and writes 8-bit RGBA PNG files through libpng. read decodes any PNG into a PngImage's
 * width, height and packed pixel bytes. write encodes them back through a temporary file renamed
 * into place, as writeFileAtomic does for plain bytes.
 */
#include "PngImage.h"

#include "Manifest.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace assets {

PngImage PngImage::read(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        throw std::runtime_error("cannot read PNG " + path + ": " + image.message);
    // Setting the format after the header is read makes libpng convert any colour type to 4 bytes
    // per pixel, and PNG_IMAGE_SIZE then sizes the buffer for that format. The stride of 0 below
    // means rows are packed back to back.
    image.format = PNG_FORMAT_RGBA;
    PngImage out;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
        // The message is copied before png_image_free releases the image.
        std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot decode PNG " + path + ": " + message);
    }
    return out;
}

void PngImage::write(const std::string& path) const {
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw std::runtime_error("cannot write " + tmp);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports encoding errors by jumping back here, so this branch also runs when any later
    // libpng call fails. It closes and deletes the temporary file.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot encode PNG " + path);
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, at(0, y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace assets
