/*
 * Loads an image file as raw bytes and accepts it only when its content shows it is a PNG or a
 * JPEG, choosing the extension from the bytes and not the path. PNGs are decoded in full to RGBA
 * to check them; for JPEGs only the header is read. An empty path, a file RegularFile::read does
 * not read within kMaxFileSize, or any other content gives null. An accepted image is
 * autoreleased.
 */
#include "zamber/twitter/PlatformImage.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

#include "tovik/platform/linux/RegularFile.h"

namespace {

bool decodesAsPng(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    // Computed in size_t so that width times height does not wrap before the kMaxPixels check,
    // which rejects images too large to decode into the RGBA buffer.
    const size_t pixels = static_cast<size_t>(image.width) * image.height;
    if (pixels == 0 || pixels > PlatformImage::kMaxPixels) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    // finish_read frees the image's internals whether it succeeds or not.
    return png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

struct JpegErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg expects error_exit not to return; the jump goes back to the setjmp in hasJpegHeader,
// which destroys the decompressor and reports false.
void onJpegError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1); }
// Silences libjpeg's warnings and trace messages.
void onJpegMessage(j_common_ptr) {}

bool hasJpegHeader(const std::string& bytes) {
    jpeg_decompress_struct info{};
    JpegErrorManager error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = onJpegError;
    error.manager.output_message = onJpegMessage;
    if (setjmp(error.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    const bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.image_width > 0 && info.image_height > 0;
    jpeg_destroy_decompress(&info);
    return ok;
}

}  // namespace

PlatformImage* PlatformImage::imageWithContentsOfFile(const std::string& path) {
    std::string bytes;
    if (path.empty() || tovik::RegularFile::read(path, kMaxFileSize, bytes) != tovik::RegularFile::Outcome::Read) {
        return nullptr;
    }

    static const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::string extension;
    if (bytes.size() >= 8 && bytes.compare(0, 8, reinterpret_cast<const char*>(kPngSignature), 8) == 0) {
        if (decodesAsPng(bytes)) extension = "png";
    } else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
               static_cast<unsigned char>(bytes[1]) == 0xD8) {
        if (hasJpegHeader(bytes)) extension = "jpg";
    }
    if (extension.empty()) return nullptr;
    auto* image = new PlatformImage(std::move(bytes), std::move(extension));
    image->autorelease();
    return image;
}
