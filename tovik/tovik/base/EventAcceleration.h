#pragma once
// An accelerometer sample, held by value.

#include "tovik/base/Acceleration.h"
#include "tovik/base/Event.h"

namespace tovik {

class EventAcceleration : public Event {
public:
    explicit EventAcceleration(const Acceleration& acc);

    const Acceleration& getAcceleration() const { return _acc; }

private:
    Acceleration _acc;

    friend class EventListenerAcceleration;
};

}  // namespace tovik
