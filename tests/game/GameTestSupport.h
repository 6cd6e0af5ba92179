#pragma once
// Helpers shared by the game's tests: string tables written as property lists, and an
// application whose device class a test chooses.

#include <string>
#include <utility>
#include <vector>

#include "tovik/platform/Application.h"

namespace game_testing {

// A property-list dictionary of the given entries; each value is a complete XML element
// ("<string>Hello</string>", "<integer>42</integer>").
inline std::string plistOf(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& entry : entries) {
        text += "\t<key>" + entry.first + "</key>\n\t" + entry.second + "\n";
    }
    return text + "</dict>\n</plist>\n";
}

inline std::string stringElement(const std::string& text) { return "<string>" + text + "</string>"; }

// The platform answers everything but the device class, which the test sets.
class TestApplication : public tovik::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    tovik::TargetPlatform getTargetPlatform() override { return platform; }

    tovik::TargetPlatform platform = tovik::TargetPlatform::PHONE;
};

}  // namespace game_testing
