#include "zamber/base/TimeDelta.h"

#include <string>
#include <vector>

namespace zamber {

namespace {

// Multiplies a span in single precision, truncating the product, as the longer constants were
// always computed.
int64_t singlePrecisionProduct(int64_t microseconds, float factor) {
    return static_cast<int64_t>(static_cast<float>(microseconds) * factor);
}

// English date names, Sunday first.
const std::vector<std::string> kWeekdayAbbreviations = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const std::vector<std::string> kMonthAbbreviations = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::vector<std::string> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
const std::vector<std::string> kMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                              "July",    "August",   "September", "October", "November", "December"};

}  // namespace

// Defined in order: each longer span is built from the one before it.
const TimeDelta TimeDelta::OneMicroSecond(1);
const TimeDelta TimeDelta::OneMilliSecond(1000);
const TimeDelta TimeDelta::OneSecond(1000000);
const TimeDelta TimeDelta::OneMinute(60000000);
const TimeDelta TimeDelta::OneHour(singlePrecisionProduct(OneMinute.getMicroseconds(), 60.0f));
const TimeDelta TimeDelta::OneDay(singlePrecisionProduct(OneHour.getMicroseconds(), 24.0f));
const TimeDelta TimeDelta::OneWeek(singlePrecisionProduct(OneDay.getMicroseconds(), 7.0f));

TimeDelta::TimeDelta(int64_t microseconds) : _microseconds(microseconds) {}

TimeDelta::~TimeDelta() = default;

}  // namespace zamber
