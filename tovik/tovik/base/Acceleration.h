#pragma once
// One accelerometer sample: acceleration along the interface axes in units of g.

#include "tovik/base/Ref.h"

namespace tovik {

class Acceleration : public Ref {
public:
    Acceleration() = default;
    Acceleration(const Acceleration& other);
    Acceleration& operator=(const Acceleration& other);

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;  // seconds, as the motion service delivers it
};

}  // namespace tovik
