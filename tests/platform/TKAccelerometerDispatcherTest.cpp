/*
 * Drives the shared accelerometer dispatcher by feeding readings straight into accelerometer(x, y,
 * z, timestamp), and checks what reaches an acceleration listener on the director's event
 * dispatcher. Device switches readings on and off and sets the interval on that same dispatcher.
 * Each reading is rotated to the interface orientation before it is dispatched, and is kept as the
 * current acceleration.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerAcceleration.h"
#include "tovik/platform/Device.h"
#include "tovik/platform/linux/TKAccelerometerDispatcher.h"

namespace tovik {
namespace {

using Orientation = TKAccelerometerDispatcher::InterfaceOrientation;

// Collects the acceleration events that reach a listener on the director's dispatcher.
class TKAccelerometerDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        _events = Director::getInstance()->getEventDispatcher();
        _events->setEnabled(true);
        // The listener captures this, so TearDown must remove it before the fixture and _received
        // go away.
        _listener = EventListenerAcceleration::create([this](Acceleration* a, Event*) { _received.push_back(*a); });
        _events->addEventListenerWithFixedPriority(_listener, 1);
        _accelerometer = TKAccelerometerDispatcher::sharedAccelerometerDispather();
    }
    void TearDown() override {
        _events->removeEventListener(_listener);
        // The dispatcher is one shared instance, so its enabled state and orientation are put back
        // for the next test.
        Device::setAccelerometerEnabled(false);
        _accelerometer->setInterfaceOrientation(Orientation::Portrait);
    }

    EventDispatcher* _events = nullptr;
    EventListenerAcceleration* _listener = nullptr;
    TKAccelerometerDispatcher* _accelerometer = nullptr;
    std::vector<Acceleration> _received;
};

TEST_F(TKAccelerometerDispatcherTest, DeviceSwitchesReadingsOnAndOffAndKeepsTheInterval) {
    // Until Device enables readings, a reading is dropped.
    _accelerometer->accelerometer(0.1, 0.2, -1, 1.0);
    EXPECT_TRUE(_received.empty()) << "no readings before updates start";

    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerInterval(1.0 / 30);
    EXPECT_TRUE(_accelerometer->isAccelerometerEnabled());
    EXPECT_DOUBLE_EQ(_accelerometer->getAccelerometerInterval(), 1.0 / 30);
    _accelerometer->accelerometer(0.1, 0.2, -1, 2.5);
    ASSERT_EQ(_received.size(), 1u);
    EXPECT_DOUBLE_EQ(_received[0].timestamp, 2.5);

    Device::setAccelerometerEnabled(false);
    _accelerometer->accelerometer(0.1, 0.2, -1, 3.0);
    EXPECT_EQ(_received.size(), 1u) << "none after they stop";
}

TEST_F(TKAccelerometerDispatcherTest, ReadingsTurnToTheInterfaceOrientation) {
    struct Case {
        Orientation orientation;
        double x, y;
    };
    // With input (0.1, 0.2): upside down negates both; landscape right gives (-y, x) = (-0.2,
    // 0.1); landscape left gives (y, -x) = (0.2, -0.1). z and the timestamp pass unchanged.
    const Case cases[] = {
        {Orientation::Portrait, 0.1, 0.2},
        {Orientation::PortraitUpsideDown, -0.1, -0.2},
        {Orientation::LandscapeRight, -0.2, 0.1},
        {Orientation::LandscapeLeft, 0.2, -0.1},
    };
    EXPECT_EQ(_accelerometer->getInterfaceOrientation(), Orientation::Portrait) << "portrait until set";
    Device::setAccelerometerEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        _received.clear();
        _accelerometer->setInterfaceOrientation(c.orientation);
        _accelerometer->accelerometer(0.1, 0.2, -1, 7.25);
        ASSERT_EQ(_received.size(), 1u);
        EXPECT_DOUBLE_EQ(_received[0].x, c.x);
        EXPECT_DOUBLE_EQ(_received[0].y, c.y);
        EXPECT_DOUBLE_EQ(_received[0].z, -1);
        EXPECT_DOUBLE_EQ(_received[0].timestamp, 7.25);
        EXPECT_DOUBLE_EQ(_accelerometer->getAcceleration().x, c.x);
    }
}

TEST_F(TKAccelerometerDispatcherTest, UnknownOrientationStopsTheProgram) {
    Device::setAccelerometerEnabled(true);
    // 0 is none of the four orientations, so the rotation aborts with that message; EXPECT_DEATH
    // runs it in a child process.
    _accelerometer->setInterfaceOrientation(static_cast<Orientation>(0));
    EXPECT_DEATH(_accelerometer->accelerometer(0.1, 0.2, -1, 1.0), "unknow orientation");
}

}  // namespace
}  // namespace tovik
