/*
 * Keeps one shared dispatcher holding the enabled flag, interval and interface orientation.
 * accelerometer drops readings while disabled. Otherwise it stores the reading, turns x and y into
 * the interface orientation, and dispatches an EventAcceleration through the platform context's
 * event dispatcher. z and the timestamp pass through unchanged.
 */
#include "tovik/platform/linux/TKAccelerometerDispatcher.h"

#include "tovik/base/EventAcceleration.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/platform/PlatformAssert.h"
#include "tovik/platform/PlatformContext.h"

namespace tovik {

namespace {
constexpr const char* kSource = "tovik/tovik/platform/linux/TKAccelerometerDispatcher";
}

TKAccelerometerDispatcher* TKAccelerometerDispatcher::sharedAccelerometerDispather() {
    // A function-local static, built on the first call; C++11 makes that construction thread-safe.
    static TKAccelerometerDispatcher instance;
    return &instance;
}

void TKAccelerometerDispatcher::setAccelerometerEnabled(bool isEnabled) { _enabled = isEnabled; }

// Only stored; accelerometer doesn't use it.
void TKAccelerometerDispatcher::setAccelerometerInterval(double interval) { _interval = interval; }

void TKAccelerometerDispatcher::accelerometer(double x, double y, double z, double timestamp) {
    // Readings are only delivered between starting and stopping updates.
    if (!_enabled) return;

    _acceleration.x = x;
    _acceleration.y = y;
    _acceleration.z = z;
    _acceleration.timestamp = timestamp;

    // The sensor's axes are the device's portrait axes; the engine's follow the interface.
    const double portraitX = _acceleration.x;
    const double portraitY = _acceleration.y;
    switch (_orientation) {
        case Portrait:
            break;
        case PortraitUpsideDown:
            _acceleration.x = -portraitX;
            _acceleration.y = -portraitY;
            break;
        case LandscapeRight:
            _acceleration.x = -portraitY;
            _acceleration.y = portraitX;
            break;
        case LandscapeLeft:
            _acceleration.x = portraitY;
            _acceleration.y = -portraitX;
            break;
        default:
            TK_PLATFORM_ASSERT(false, "unknow orientation", kSource);
    }

    // Built from the turned values, the same ones getAcceleration returns afterwards.
    EventAcceleration event(_acceleration);
    PlatformContext::get()->getEventDispatcher()->dispatchEvent(&event);
}

}  // namespace tovik
