/*
 * Checks the colour types, blend constants, the quad vertex layout and font-definition defaults.
 * Named colours are compared in their three-byte, four-byte and float forms, and three-byte
 * colours are compared with four-byte ones, where alpha must be opaque. Converting floats to bytes
 * is traced case by case to show it truncates and clamps. The quad test reads raw bytes at fixed
 * offsets to pin the layout that vertex data is passed in.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tovik/math/BlendFunc.h"
#include "tovik/math/Color3B.h"
#include "tovik/math/Color4B.h"
#include "tovik/math/Color4F.h"
#include "tovik/base/Value.h"
#include "tovik/math/FontDefinition.h"
#include "tovik/math/VertexTypes.h"

namespace tovik {
namespace {

TEST(ColorTest, Defaults) {
    EXPECT_EQ(Color3B(), Color3B(0, 0, 0));
    EXPECT_EQ(Color4B(), Color4B(0, 0, 0, 0));
    EXPECT_EQ(Color4F(), Color4F(0, 0, 0, 0));
}

TEST(ColorTest, NamedConstantsAgreeAcrossTheThreeForms) {
    // Each form is checked against its own listed values, not a conversion of another: GRAY is 166
    // in bytes and 0.65 in floats, yet 0.65 * 255 = 165.75 converts to 165 below.
    struct Case { const char* name; Color3B bytes3; Color4B bytes4; Color4F floats; uint8_t r, g, b; float fr, fg, fb; };
    const Case cases[] = {
        {"WHITE", Color3B::WHITE, Color4B::WHITE, Color4F::WHITE, 255, 255, 255, 1, 1, 1},
        {"YELLOW", Color3B::YELLOW, Color4B::YELLOW, Color4F::YELLOW, 255, 255, 0, 1, 1, 0},
        {"GREEN", Color3B::GREEN, Color4B::GREEN, Color4F::GREEN, 0, 255, 0, 0, 1, 0},
        {"BLUE", Color3B::BLUE, Color4B::BLUE, Color4F::BLUE, 0, 0, 255, 0, 0, 1},
        {"RED", Color3B::RED, Color4B::RED, Color4F::RED, 255, 0, 0, 1, 0, 0},
        {"MAGENTA", Color3B::MAGENTA, Color4B::MAGENTA, Color4F::MAGENTA, 255, 0, 255, 1, 0, 1},
        {"BLACK", Color3B::BLACK, Color4B::BLACK, Color4F::BLACK, 0, 0, 0, 0, 0, 0},
        {"ORANGE", Color3B::ORANGE, Color4B::ORANGE, Color4F::ORANGE, 255, 127, 0, 1, 0.5f, 0},
        {"GRAY", Color3B::GRAY, Color4B::GRAY, Color4F::GRAY, 166, 166, 166, 0.65f, 0.65f, 0.65f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes3, Color3B(c.r, c.g, c.b));
        EXPECT_EQ(c.bytes4, Color4B(c.r, c.g, c.b, 255));
        EXPECT_EQ(c.floats, Color4F(c.fr, c.fg, c.fb, 1));
        // The named constants are opaque, so a three-byte colour equals its four-byte twin.
        EXPECT_TRUE(c.bytes3 == c.bytes4);
    }
}

TEST(ColorTest, ThreeByteColourAgainstFourByteColour) {
    struct Case { Color3B three; Color4B four; bool unequal; };
    // A three-byte colour equals a four-byte one only when red, green and blue match and alpha is
    // 255.
    const Case cases[] = {
        {Color3B::WHITE, {255, 255, 255, 255}, false},
        {Color3B::WHITE, {255, 255, 255, 254}, true},   // not opaque
        {Color3B::WHITE, {255, 255, 254, 255}, true},
        {{1, 2, 3}, {1, 2, 3, 255}, false},
        {{1, 2, 3}, {1, 2, 3, 0}, true},
        {{1, 2, 3}, {0, 2, 3, 255}, true},
        {{1, 2, 3}, {1, 9, 3, 255}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.three != c.four, c.unequal);
        EXPECT_EQ(c.three == c.four, !c.unequal);
    }
    // Narrowing to three bytes drops alpha, whatever its value.
    EXPECT_EQ(Color3B(Color4B(10, 20, 30, 40)), Color3B(10, 20, 30));
}

TEST(ColorTest, FourByteFromFloatsTruncatesAndClamps) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { Color4F in; Color4B out; };
    // Each channel is multiplied by 255 and truncated: 0.5 gives 127.5 and so 127, 0.999 gives
    // 254.745 and so 254, 0.25 gives 63.75 and so 63.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 1}, {127, 127, 127, 255}},
        {{1, 0, 0.999f, 0.25f}, {255, 0, 254, 63}},
        {{0.65f, 0.004f, 0.0039f, 0.9999f}, {165, 1, 0, 254}},
        // Out of range and NaN pin to the ends instead of wrapping.
        {{-0.5f, 1.5f, nan, 2}, {0, 255, 0, 255}},
        {{-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), 0, 0},
         {0, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        const Color4B out(c.in);
        EXPECT_EQ(out.r, c.out.r);
        EXPECT_EQ(out.g, c.out.g);
        EXPECT_EQ(out.b, c.out.b);
        EXPECT_EQ(out.a, c.out.a);
    }
}

TEST(BlendFuncTest, ConstantsAreTheGlFactors) {
    struct Case { BlendFunc func; uint32_t src, dst; };
    const Case cases[] = {
        {BlendFunc::DISABLE, GL_ONE, GL_ZERO},
        {BlendFunc::ALPHA_PREMULTIPLIED, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
        {BlendFunc::ALPHA_NON_PREMULTIPLIED, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {BlendFunc::ADDITIVE, GL_SRC_ALPHA, GL_ONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.func.src, c.src);
        EXPECT_EQ(c.func.dst, c.dst);
    }
    // 771 and 770 are the numeric values of GL_ONE_MINUS_SRC_ALPHA and GL_SRC_ALPHA.
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED.dst, 771u);
    EXPECT_EQ(BlendFunc::ADDITIVE.src, 770u);
    // These two share the source factor and differ only in the destination, so inequality must
    // compare both fields.
    EXPECT_NE(BlendFunc::ADDITIVE, BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

// A default quad must be all zero bytes, with no field left uninitialised.
TEST(VertexTypesTest, QuadIsZeroedAndPackedAsTheGpuReadsIt) {
    V3F_C4B_T2F_Quad quad;
    unsigned char zeros[sizeof(quad)] = {};
    EXPECT_EQ(std::memcmp(&quad, zeros, sizeof(quad)), 0);

    // The renderer hands the bytes to GL with a 24-byte stride: check where fields land.
    quad.bl.vertices = Vec3(1, 2, 3);
    quad.bl.colors = Color4B(10, 20, 30, 40);
    quad.bl.texCoords = Tex2F{0.25f, 0.75f};
    // One vertex is three position floats (12 bytes), four colour bytes and two texture floats (8
    // bytes), 24 bytes in all; bl is the second vertex, so it starts at byte 24.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&quad) + 24;
    float position[3];
    std::memcpy(position, bytes, sizeof(position));
    EXPECT_EQ(position[0], 1);
    EXPECT_EQ(position[2], 3);
    // Colour bytes sit at offsets 12 to 15 of the vertex, red first and alpha last.
    EXPECT_EQ(bytes[12], 10);
    EXPECT_EQ(bytes[15], 40);
    float uv[2];
    std::memcpy(uv, bytes + 16, sizeof(uv));
    EXPECT_EQ(uv[0], 0.25f);
    EXPECT_EQ(uv[1], 0.75f);
}

TEST(FontDefinitionTest, Defaults) {
    const FontDefinition def;
    EXPECT_TRUE(def.fontName.empty());
    EXPECT_EQ(def.fontSize, 0);
    EXPECT_EQ(def.alignment, TextHAlignment::CENTER);
    EXPECT_EQ(def.vertAlignment, TextVAlignment::TOP);
    EXPECT_TRUE(def.dimensions.equals(Size::ZERO));
    EXPECT_EQ(def.fontFillColor, Color3B::WHITE);
    EXPECT_FALSE(def.shadow.enabled);
    EXPECT_TRUE(def.shadow.offset.equals(Size::ZERO));
    EXPECT_EQ(def.shadow.blur, 0);
    EXPECT_EQ(def.shadow.opacity, 0);
    EXPECT_FALSE(def.stroke.enabled);
    EXPECT_EQ(def.stroke.color, Color3B::BLACK);
    EXPECT_EQ(def.stroke.size, 0);
    // The enumerators' integer values are pinned, with RIGHT and BOTTOM both 2.
    EXPECT_EQ(static_cast<int>(TextHAlignment::RIGHT), 2);
    EXPECT_EQ(static_cast<int>(TextVAlignment::BOTTOM), 2);
    EXPECT_TRUE(STD_STRING_EMPTY.empty());
}

}  // namespace
}  // namespace tovik
