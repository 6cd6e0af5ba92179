/*
 * Elastic easing curves: an exponential envelope times a sine shifted by a quarter period.
 */
#include "tovik/2d/TweenFunction.h"

#include <cmath>

namespace tovik {
namespace tweenfunc {

namespace {
constexpr float kPi = 3.1415927f;
}

float elasticEaseIn(float time, float period) {
    // The envelope is never zero, so the formula alone misses 0; the endpoints are returned
    // exactly.
    if (time == 0 || time == 1) {
        return time;
    }
    float s = period / 4;
    float u = time - 1;
    return -exp2f(10 * u) * sinf((u - s) * 2 * kPi / period);
}

float elasticEaseOut(float time, float period) {
    if (time == 0 || time == 1) {
        return time;
    }
    float s = period / 4;
    return exp2f(-10 * time) * sinf((time - s) * 2 * kPi / period) + 1;
}

}  // namespace tweenfunc
}  // namespace tovik
