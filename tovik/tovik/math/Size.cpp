/*
 * Size's tolerant comparison; Vec2.h is included only for kFloatEpsilon.
 */
#include "tovik/math/Size.h"

#include <cmath>

#include "tovik/math/Vec2.h"

namespace tovik {

bool Size::equals(const Size& other) const {
    return std::fabs(width - other.width) < kFloatEpsilon &&
           std::fabs(height - other.height) < kFloatEpsilon;
}

}  // namespace tovik
