/*
 * Keeps a fixed table of device profiles and a pointer into it that current() sets lazily to the
 * default and setCurrent() replaces only for a known name.
 */
#include "tovik/platform/linux/DeviceProfile.h"

namespace tovik {

namespace {
const DeviceProfile* s_current = nullptr;
}

const std::vector<DeviceProfile>& DeviceProfile::all() {
    // Built once and never changed, so pointers returned by find stay valid for the rest of the
    // process.
    static const std::vector<DeviceProfile> profiles = {
        {"phone-3.5", 320, 480, 2, Idiom::Phone, "7.1"},
        {"phone-4", 320, 568, 2, Idiom::Phone, "8.4"},
        {"phone-4.7", 375, 667, 2, Idiom::Phone, "9.3"},
        {"tablet", 768, 1024, 2, Idiom::Tablet, "9.3"},
    };
    return profiles;
}

const DeviceProfile* DeviceProfile::find(const std::string& name) {
    for (const DeviceProfile& profile : all()) {
        // Names are compared exactly, and the first match wins.
        if (profile.name == name) return &profile;
    }
    return nullptr;
}

const DeviceProfile& DeviceProfile::current() {
    if (s_current == nullptr) s_current = find("phone-4.7");
    return *s_current;
}

bool DeviceProfile::setCurrent(const std::string& name) {
    const DeviceProfile* profile = find(name);
    if (profile == nullptr) return false;
    s_current = profile;
    return true;
}

}  // namespace tovik
