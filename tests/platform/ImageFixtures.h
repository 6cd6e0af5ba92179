#pragma once
// Small images encoded in memory with the image libraries' own encoders, so that the decoders
// are tested on files this project makes itself.

#include <cstdint>
#include <vector>

namespace fixtures {

using Bytes = std::vector<unsigned char>;

// A PNG of the given colour type (PNG_COLOR_TYPE_*) and bit depth; `rows` holds the packed rows
// exactly as libpng writes them. For palette images `palette` is RGB triples and `alphas` the
// tRNS entries (empty for none).
Bytes encodePng(int width, int height, int colorType, int bitDepth, const Bytes& rows, const Bytes& palette = {},
                const Bytes& alphas = {});
// A JPEG at quality 100 from pixels of 1 (grey), 3 (RGB) or 4 (CMYK, stored as given) components.
Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels);
// An uncompressed RGBA TIFF (unassociated alpha) from RGBA pixels.
Bytes encodeTiffRgba(int width, int height, const Bytes& rgba);
// A lossless WebP from RGBA pixels.
Bytes encodeWebpLossless(int width, int height, const Bytes& rgba);
// A TGA of type 2 (true colour), 3 (grey) or 10 (run-length true colour, written as one literal
// packet per row, none when `pixels` is empty); `pixels` in the file's own byte order (B, G, R[, A]), rows in file order.
Bytes makeTga(int type, int depth, int width, int height, bool topOrigin, const Bytes& pixels);
// The bytes wrapped in a gzip stream.
Bytes gzip(const Bytes& bytes);

}  // namespace fixtures
