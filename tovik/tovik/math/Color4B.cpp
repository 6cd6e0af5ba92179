#include "tovik/math/Color4B.h"

#include "tovik/math/Color4F.h"

namespace tovik {

namespace {

// Converting a float outside 0..255 to a byte is undefined, so out-of-range channels
// (and NaN) are pinned to the nearest end before truncating.
uint8_t channelToByte(float channel) {
    const float scaled = channel * 255.0f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint8_t>(scaled);
}

}  // namespace

Color4B::Color4B(const Color4F& color)
    : r(channelToByte(color.r)),
      g(channelToByte(color.g)),
      b(channelToByte(color.b)),
      a(channelToByte(color.a)) {}

}  // namespace tovik
