#pragma once
// A span of time as a signed count of microseconds, with the common spans as constants.

#include <cstdint>

#include "tovik/base/Ref.h"

namespace zamber {

class TimeDelta : public tovik::Ref {
public:
    explicit TimeDelta(int64_t microseconds);
    ~TimeDelta() override;

    int64_t getMicroseconds() const { return _microseconds; }

    static const TimeDelta OneMicroSecond;
    static const TimeDelta OneMilliSecond;
    static const TimeDelta OneSecond;
    static const TimeDelta OneMinute;
    // The hour, day and week are products taken in single precision and truncated, so the week
    // is 24576 microseconds longer than seven exact days.
    static const TimeDelta OneHour;
    static const TimeDelta OneDay;
    static const TimeDelta OneWeek;

private:
    int64_t _microseconds;
};

}  // namespace zamber
