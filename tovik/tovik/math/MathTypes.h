#pragma once
// The math module: the plain value types the whole engine shares.
//
// Vectors (Vec2, Vec3, Vec4), the column-major Mat4 with its projection and view builders,
// Size and Rect, the 2D AffineTransform, the colours Color3B / Color4B / Color4F, the blend
// factor pair BlendFunc, the vertex and quad layout the renderer uploads, FontDefinition (the
// text description handed to the system-font rasteriser) and the shared empty string.
//
// Everything here is a copyable value: no ownership, no reference counts, no virtual calls.
// Angles given to the matrix and affine builders are radians. The named constants are
// constant-initialised, so static objects elsewhere can use them during start-up.

#include "tovik/math/AffineTransform.h"
#include "tovik/math/BlendFunc.h"
#include "tovik/math/Color3B.h"
#include "tovik/math/Color4B.h"
#include "tovik/math/Color4F.h"
#include "tovik/math/FontDefinition.h"
#include "tovik/math/Mat4.h"
#include "tovik/math/Rect.h"
#include "tovik/math/Size.h"
#include "tovik/math/Vec2.h"
#include "tovik/math/Vec3.h"
#include "tovik/math/Vec4.h"
#include "tovik/math/VertexTypes.h"
