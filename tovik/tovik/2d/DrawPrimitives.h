#pragma once
// Immediate-mode drawing of solid shapes in one uniform colour, for code that runs inside the
// renderer's pass (a custom command's callback): the shapes are drawn at once, with the
// director's current matrices, not recorded into the render queue.
//
// The shared position-and-uniform-colour program is looked up on the first drawing call and
// kept, retained, with its uniform locations, until free() (the director's purge calls it).
// Main thread only, with a GL context current.

#include "tovik/math/Color4F.h"
#include "tovik/math/Vec2.h"

namespace tovik {
namespace DrawPrimitives {

// Looks the program and its uniform locations up, the first time only.
void lazy_init();
// Releases the program; the next drawing call looks it up again.
void free();

// A convex polygon, as a triangle fan from the first point. Null points or none draw nothing.
void drawSolidPoly(const Vec2* points, unsigned int count, Color4F color);
// The axis-aligned rectangle between two opposite corners.
void drawSolidRect(Vec2 origin, Vec2 destination, Color4F color);

}  // namespace DrawPrimitives
}  // namespace tovik
