/*
 * Declares the accelerometer listener, which is built only through create or clone and is keyed by
 * its fixed listener id.
 */
#pragma once
// Receives accelerometer samples.

#include <functional>
#include <string>

#include "tovik/base/Acceleration.h"
#include "tovik/base/EventListener.h"

namespace tovik {

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);
    ~EventListenerAcceleration() override;

    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

protected:
    EventListenerAcceleration() = default;
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

    // Held apart from the base callback, which forwards to it; clone copies it as is.
    std::function<void(Acceleration*, Event*)> onAccelerationEvent;
};

}  // namespace tovik
