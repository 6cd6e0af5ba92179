#include "LaunchOptions.h"

#include <cerrno>
#include <cstdlib>

#include "tovik/platform/linux/DeviceProfile.h"

namespace {

bool parseCount(const std::string& text, uint64_t* value) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0') return false;
    *value = parsed;
    return true;
}

}  // namespace

bool LaunchOptions::parse(int argc, const char* const* argv, std::string* error) {
    auto fail = [error](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto needValue = [&](std::string* value) {
            if (i + 1 >= argc) return false;
            *value = argv[++i];
            return !value->empty();
        };
        std::string value;
        if (argument == "--headless") {
            headless = true;
        } else if (argument == "--help" || argument == "-h") {
            showHelp = true;
        } else if (argument == "--frames") {
            if (!needValue(&value) || !parseCount(value, &frames) || frames == 0) {
                return fail("--frames needs a positive whole number");
            }
        } else if (argument == "--screenshot") {
            if (!needValue(&value)) return fail("--screenshot needs a file name");
            Screenshot shot;
            const size_t colon = value.find(':');
            if (colon != std::string::npos) {
                if (!parseCount(value.substr(0, colon), &shot.frame) || shot.frame == 0) {
                    return fail("--screenshot FRAME:FILE needs a positive frame number");
                }
                shot.path = value.substr(colon + 1);
            } else {
                shot.path = value;
            }
            if (shot.path.empty()) return fail("--screenshot needs a file name");
            screenshots.push_back(shot);
        } else if (argument == "--device") {
            if (!needValue(&value) || tovik::DeviceProfile::find(value) == nullptr) {
                std::string known;
                for (const auto& profile : tovik::DeviceProfile::all()) known += " " + profile.name;
                return fail("--device needs one of:" + known);
            }
            device = value;
        } else if (argument == "--touches") {
            if (!needValue(&value)) return fail("--touches needs a file");
            touchScript = value;
        } else if (argument == "--lang") {
            if (!needValue(&value)) return fail("--lang needs a language code");
            language = value;
        } else if (argument == "--home") {
            if (!needValue(&value)) return fail("--home needs a directory");
            homeDirectory = value;
        } else if (argument == "--resources") {
            if (!needValue(&value)) return fail("--resources needs a directory");
            resourceDirectory = value;
        } else if (argument == "--promotion-server") {
            if (!needValue(&value)) return fail("--promotion-server needs an http or https address");
            promotionServer = value;
        } else {
            return fail("unknown argument: " + argument);
        }
    }
    return true;
}

std::string LaunchOptions::usage(const char* program) {
    std::string devices;
    for (const auto& profile : tovik::DeviceProfile::all()) devices += (devices.empty() ? "" : ", ") + profile.name;
    return std::string("usage: ") + program +
           " [options]\n"
           "  --headless               draw without a window (Mesa's surfaceless EGL), on a virtual clock\n"
           "  --frames N               run exactly N display-link ticks, then exit\n"
           "  --screenshot [F:]FILE    write frame F (default: the last drawn frame) to FILE as PNG\n"
           "  --touches FILE           play the touches scripted in FILE (lines: TICK PHASE ID X Y)\n"
           "  --device NAME            the device to stand in for (" +
           devices +
           ")\n"
           "  --lang CODE              the preferred language (e.g. en, pt-BR)\n"
           "  --home DIR               keep documents, caches and temporary files under DIR\n"
           "  --resources DIR          read the game's resources from DIR\n"
           "  --promotion-server URL   fetch the cross-promotion feed from URL\n"
           "  --help                   show this text\n";
}
