#pragma once
// The screen the game runs on: its size in points, its content scale
// (pixels per point), whether it is a phone or a tablet, and the system version. Chosen with
// --device NAME; the default is a 375 x 667-point phone at scale 2.

#include <string>
#include <vector>

namespace tovik {

struct DeviceProfile {
    enum class Idiom { Phone = 0, Tablet = 1 };

    std::string name;
    float widthPoints = 0;
    float heightPoints = 0;
    float contentScale = 1;
    Idiom idiom = Idiom::Phone;
    std::string systemVersion;

    int pixelWidth() const { return static_cast<int>(widthPoints * contentScale); }
    int pixelHeight() const { return static_cast<int>(heightPoints * contentScale); }

    // The known profiles, in a stable order.
    static const std::vector<DeviceProfile>& all();
    // The profile named `name`, or null.
    static const DeviceProfile* find(const std::string& name);

    // The device the process runs as.
    static const DeviceProfile& current();
    // Selects the device by name; false (and no change) when the name is unknown.
    static bool setCurrent(const std::string& name);
};

}  // namespace tovik
