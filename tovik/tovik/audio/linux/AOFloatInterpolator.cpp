/*
 * Evaluates the curve on each call from the stored type and end values, so a setter takes effect
 * on the next call.
 */
#include "tovik/audio/linux/AOFloatInterpolator.h"

#include <cmath>

namespace tovik {

AOFloatInterpolator::AOFloatInterpolator(int type, float startVal, float endVal)
    : _type(type), _start(startVal), _end(endVal) {}

float AOFloatInterpolator::interpolate(float t) const {
    if (t >= 1.0f) return _end;
    const float delta = _end - _start;
    switch (_type) {
        case Linear:
            return _start + delta * t;
        case Smoothstep:
            return _start + t * t * (3.0f - 2.0f * t) * delta;
        case Exponential:
            if (_end > _start) {
                // At t = 0 the rising curve gives the start exactly; at t = 0.5 the shape is 2^-5
                // - 0.001 = 0.03025, so a fade from 0 to 1 is near 0.03 half-way.
                const float shape = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
                return _start + delta * shape;
            }
            return _start + delta * (1.0f - std::pow(2.0f, -10.0f * t));
        default:
            return 0.0f;
    }
}

}  // namespace tovik
