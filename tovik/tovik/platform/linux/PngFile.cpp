/*
 * Writes RGBA pixels as a PNG by filling a uniquely named temporary file beside the target and
 * then renaming it over the target. writePngRgba checks the buffer size, creates and opens the
 * temporary file, and hands the stream to writeRows, which drives libpng. It then flushes, syncs
 * and closes the file, widens its permissions and renames it. On any failure it deletes the
 * temporary file, so the target is either replaced whole or left as it was.
 */
#include "tovik/platform/linux/PngFile.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tovik {

namespace {

// libpng reports errors by longjmp; this keeps the FILE handle out of the jump's way.
bool writeRows(FILE* file, const std::vector<uint8_t>& rgba, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // On a libpng error, control jumps back here: the structs are freed and false is returned, and
    // the caller still closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Four bytes per pixel, so a width of 640 gives 2560 bytes per row, and row r starts at r *
    // 2560.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(row) * rowBytes]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePngRgba(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
                  std::string* error) {
    // Extra bytes are allowed and ignored; a 2x3 image needs at least 24.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (error) *error = "no pixels to write";
        return false;
    }
    // mkstemp replaces the six X's in place with a unique suffix; keeping the file in the target's
    // directory lets rename replace the target in one step.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        if (error) *error = "can't create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(temporary.c_str());
        if (error) *error = "can't open " + temporary;
        return false;
    }
    bool ok = writeRows(file, rgba, width, height);
    // Each step runs even after an earlier one failed, so the file is always closed; the result is
    // true only if every step succeeded.
    ok = (std::fflush(file) == 0) && ok;
    ok = (fsync(fileno(file)) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (ok) {
        // mkstemp makes the file private; a screenshot is an ordinary file.
        const mode_t mask = umask(0);
        umask(mask);
        // With a mask of 022 this gives 0644.
        chmod(temporary.c_str(), 0666 & ~mask);
        ok = std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (!ok) {
        unlink(temporary.c_str());
        if (error) *error = "can't write " + path;
    }
    return ok;
}

}  // namespace tovik
