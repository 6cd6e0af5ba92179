#pragma once
// Easing curves: functions from a progress in [0, 1] to an eased progress, in single precision.

namespace tovik {
namespace tweenfunc {

// Start slowly with a growing oscillation; 0 and 1 pass through unchanged.
float elasticEaseIn(float time, float period);
// Overshoot 1 and swing around it before settling; 0 and 1 pass through unchanged.
float elasticEaseOut(float time, float period);

}  // namespace tweenfunc
}  // namespace tovik
