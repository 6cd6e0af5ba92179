#pragma once
// The pair of GL blend factors a node draws with: glBlendFunc(src, dst).

#include <cstdint>

namespace tovik {

struct BlendFunc {
    // The GL enumerants, spelled here so that the type needs no GL header.
    static constexpr uint32_t kZero = 0;
    static constexpr uint32_t kOne = 1;
    static constexpr uint32_t kSrcAlpha = 0x0302;          // GL_SRC_ALPHA, 770
    static constexpr uint32_t kOneMinusSrcAlpha = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA, 771

    uint32_t src;
    uint32_t dst;

    bool operator==(const BlendFunc& other) const { return src == other.src && dst == other.dst; }
    bool operator!=(const BlendFunc& other) const { return !(*this == other); }

    // {ONE, ZERO}: the source replaces the destination, so blending is switched off.
    static const BlendFunc DISABLE;
    // {ONE, ONE_MINUS_SRC_ALPHA}: for colours already multiplied by their alpha.
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // {SRC_ALPHA, ONE_MINUS_SRC_ALPHA}: for straight (not premultiplied) alpha.
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // {SRC_ALPHA, ONE}: adds the source's light to what is there.
    static const BlendFunc ADDITIVE;
};

inline constexpr BlendFunc BlendFunc::DISABLE{kOne, kZero};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{kOne, kOneMinusSrcAlpha};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{kSrcAlpha, kOneMinusSrcAlpha};
inline constexpr BlendFunc BlendFunc::ADDITIVE{kSrcAlpha, kOne};

}  // namespace tovik
