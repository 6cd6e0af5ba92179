#pragma once
// Turns accelerometer readings into acceleration events. This machine has no motion sensor, so
// readings come in through accelerometer() (from a test or a scripted sensor) while updates are
// enabled; the interval is kept for the sensor that would honour it. Readings are in the device's
// portrait axes and are turned to the interface orientation before they are dispatched through
// the director's event dispatcher. One shared instance, on the main thread.

#include "tovik/base/Acceleration.h"

namespace tovik {

class TKAccelerometerDispatcher {
public:
    // The interface orientations, numbered as the status bar reports them.
    enum InterfaceOrientation : int {
        Portrait = 1,
        PortraitUpsideDown = 2,
        LandscapeRight = 3,
        LandscapeLeft = 4,
    };

    // The shared instance, created on first use.
    static TKAccelerometerDispatcher* sharedAccelerometerDispather();

    void setAccelerometerEnabled(bool isEnabled);
    bool isAccelerometerEnabled() const { return _enabled; }
    // The time between readings, in seconds.
    void setAccelerometerInterval(double interval);
    double getAccelerometerInterval() const { return _interval; }

    // The orientation readings are turned to; portrait until set.
    void setInterfaceOrientation(InterfaceOrientation orientation) { _orientation = orientation; }
    InterfaceOrientation getInterfaceOrientation() const { return _orientation; }

    // One reading (in g, timestamp in seconds): ignored while updates are off; otherwise turned
    // to the interface orientation and dispatched as an EventAcceleration. An orientation outside
    // the four is a fatal error.
    void accelerometer(double x, double y, double z, double timestamp);

    // The last reading, as dispatched.
    const Acceleration& getAcceleration() const { return _acceleration; }

private:
    TKAccelerometerDispatcher() = default;

    Acceleration _acceleration;
    bool _enabled = false;
    double _interval = 0.0;
    InterfaceOrientation _orientation = Portrait;
};

}  // namespace tovik
