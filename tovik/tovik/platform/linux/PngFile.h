#pragma once
// Writes 8-bit RGBA pixels as a PNG file, atomically: into a temporary file beside the target,
// then renamed over it, so a crash never leaves half a file.

#include <cstdint>
#include <string>
#include <vector>

namespace tovik {

// `rgba` holds width x height pixels, rows top down. False (with `error` filled) on failure.
bool writePngRgba(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height,
                  std::string* error);

}  // namespace tovik
