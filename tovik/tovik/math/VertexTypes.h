#pragma once
// The vertex and quad layout the renderer uploads as it stands: position, colour and
// texture coordinate of each vertex, tightly packed in that order.
//
// A quad's corners are stored top-left, bottom-left, top-right, bottom-right; texture
// coordinates have their origin at the image's top-left.

#include <cstddef>
#include <type_traits>

#include "tovik/math/Color4B.h"
#include "tovik/math/Vec2.h"
#include "tovik/math/Vec3.h"

namespace tovik {

// A texture coordinate.
struct Tex2F {
    float u = 0.0f;
    float v = 0.0f;
};

struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// The renderer's attribute pointers and buffer sizes are computed from these offsets.
static_assert(sizeof(V3F_C4B_T2F) == 24, "a vertex is 24 bytes");
static_assert(offsetof(V3F_C4B_T2F, vertices) == 0, "position at byte 0");
static_assert(offsetof(V3F_C4B_T2F, colors) == 12, "colour at byte 12");
static_assert(offsetof(V3F_C4B_T2F, texCoords) == 16, "texture coordinate at byte 16");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "a quad is four packed vertices");
static_assert(offsetof(V3F_C4B_T2F_Quad, bl) == 24 && offsetof(V3F_C4B_T2F_Quad, tr) == 48 &&
                  offsetof(V3F_C4B_T2F_Quad, br) == 72,
              "corners in the order top-left, bottom-left, top-right, bottom-right");
static_assert(std::is_trivially_copyable<V3F_C4B_T2F_Quad>::value, "quads are copied as bytes");

// A 2D vertex, as draw nodes upload it: position, colour, texture coordinate, tightly packed.
struct V2F_C4B_T2F {
    Vec2 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// One triangle of 2D vertices, in drawing order.
struct V2F_C4B_T2F_Triangle {
    V2F_C4B_T2F a;
    V2F_C4B_T2F b;
    V2F_C4B_T2F c;
};

static_assert(sizeof(V2F_C4B_T2F) == 20, "a 2D vertex is 20 bytes");
static_assert(offsetof(V2F_C4B_T2F, colors) == 8, "colour at byte 8");
static_assert(offsetof(V2F_C4B_T2F, texCoords) == 12, "texture coordinate at byte 12");
static_assert(sizeof(V2F_C4B_T2F_Triangle) == 60, "a triangle is three packed vertices");
static_assert(std::is_trivially_copyable<V2F_C4B_T2F>::value, "2D vertices are copied as bytes");

}  // namespace tovik
