/*
 * Turns the command line into a LaunchOptions, checking each value as it is read: numbers through
 * parseWholeNumber, paths against the file system, and the language tag and promotion address by
 * their shape. Options are read left to right. A repeated option overrides the earlier one, except
 * --screenshot, which accumulates. The first bad argument stops parsing with its message. The
 * check that ties screenshot frames to --frames runs only after every argument is read. worldSeed
 * and usage read the parsed result and the device profiles.
 */
#include "LaunchOptions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <random>

#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/PlatformLog.h"

namespace {

// Accepts at least one digit and nothing else, with no sign or space; parse uses it only to tell
// FRAME:FILE from a plain path before the number itself is parsed.
bool isDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool endsWithPng(const std::string& path) {
    // Five characters at least, so "a.png" passes and ".png" alone fails.
    if (path.size() < 5) return false;  // a name before the extension
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Compared on a lowercased copy, so "SHOT.PNG" passes; a '/' just before the extension, as in
    // "dir/.png", fails.
    return extension == ".png" && path[path.size() - 5] != '/';
}

// A language tag as the preferred languages hold them: a primary language of two to eight
// letters, then subtags of one to eight letters or digits after "-" or "_" (en, pt-BR, zh-Hans).
bool isLanguageTag(const std::string& tag) {
    size_t start = 0;
    bool primary = true;
    // A trailing or doubled separator leaves an empty segment that the length check refuses, as
    // does an empty tag. After the last segment, start passes tag.size() and the loop ends.
    while (start <= tag.size()) {
        size_t end = tag.find_first_of("-_", start);
        if (end == std::string::npos) end = tag.size();
        const size_t length = end - start;
        // The primary part takes 2 to 8 letters, later parts 1 to 8 letters or digits: "pt-BR" and
        // "zh_Hans" pass, "e-US" and "en--US" fail.
        if (length < (primary ? 2u : 1u) || length > 8) return false;
        for (size_t i = start; i < end; ++i) {
            const unsigned char c = static_cast<unsigned char>(tag[i]);
            if (primary ? !std::isalpha(c) : !std::isalnum(c)) return false;
        }
        primary = false;
        start = end + 1;
    }
    return true;
}

// An http or https URL with a host, and nothing a URL can't hold unescaped.
bool isWebAddress(const std::string& url) {
    std::string lower = url;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t hostStart = 0;
    if (lower.compare(0, 7, "http://") == 0) {
        hostStart = 7;
    } else if (lower.compare(0, 8, "https://") == 0) {
        hostStart = 8;
    } else {
        return false;
    }
    if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == ':') return false;
    for (const char c : url) {
        // Spaces, control characters and DEL anywhere refuse the URL; bytes above 0x7f pass.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

enum class PathKind { Missing, File, Directory, Other };

PathKind kindOf(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, and any failure, not only absence, counts as Missing.
    if (stat(path.c_str(), &info) != 0) return PathKind::Missing;
    if (S_ISREG(info.st_mode)) return PathKind::File;
    if (S_ISDIR(info.st_mode)) return PathKind::Directory;
    return PathKind::Other;
}

// Why the game couldn't keep its files under path, or "" when it can: path must be an existing
// writable directory, or a missing one whose nearest existing ancestor is a writable directory
// (it is created at launch). Each step is judged as it resolves: a symbolic link that leads
// nowhere or into a loop is refused, never taken for a directory still to be made (making it
// would fail, and nothing would be saved).
std::string homeProblem(const std::string& path) {
    // Trailing slashes are trimmed, keeping a lone "/", so that lstat judges the directory entry
    // itself.
    std::string probe = path;
    while (!probe.empty() && probe.back() == '/' && probe.size() > 1) probe.pop_back();
    for (;;) {
        struct stat info {};
        // lstat finds the entry even when it is a link; stat then follows it, so a dangling or
        // looping link is refused here rather than climbed past.
        if (lstat(probe.c_str(), &info) == 0) {
            if (stat(probe.c_str(), &info) != 0) {
                return (probe == path ? std::string("a symbolic link") : probe + " is a symbolic link") +
                       " that leads to no directory (" + std::strerror(errno) + ")";
            }
            if (!S_ISDIR(info.st_mode)) return "not a directory the game can write in";
            // Needs write permission to create entries and search permission to reach them; the
            // nearest existing step alone decides.
            if (access(probe.c_str(), W_OK | X_OK) != 0) return "not a directory the game can write in";
            return "";
        }
        // Missing, or below a file (which the next step up finds): look further up.
        if (errno != ENOENT && errno != ENOTDIR) return std::string("can't be reached (") + std::strerror(errno) + ")";
        const size_t slash = probe.find_last_of('/');
        if (slash == std::string::npos) {
            // A relative name without a slash, such as "saves", is judged by the current
            // directory.
            probe = ".";
        } else {
            probe = slash == 0 ? "/" : probe.substr(0, slash);
        }
    }
}

}  // namespace

// Each step checks overflow before it happens: parsed*10+digit stays within largest only while
// parsed <= (largest-digit)/10. For "4294967296" with largest 4294967295, the last digit meets
// parsed 429496729 against 429496728 and is refused. Leading zeros are allowed, so "007" reads as
// 7.
bool LaunchOptions::parseWholeNumber(const std::string& text, uint64_t largest, uint64_t* value) {
    if (text.empty()) return false;
    uint64_t parsed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (digit > largest || parsed > (largest - digit) / 10) return false;
        parsed = parsed * 10 + digit;
    }
    *value = parsed;
    return true;
}

bool LaunchOptions::parse(int argc, const char* const* argv, std::string* error) {
    // Fills error only when the caller passed one; always returns false, so each failing branch
    // can return it directly.
    auto fail = [error](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Consumes the next argument even when it is empty, then reports failure; when no argument
        // is left, i stays where it was.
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
            // Zero is refused because frames == 0 means running without a limit.
            if (!needValue(&value) || !parseWholeNumber(value, UINT64_MAX, &frames) || frames == 0) {
                return fail("--frames needs a positive whole number");
            }
        } else if (argument == "--screenshot") {
            if (!needValue(&value)) return fail("--screenshot needs a file name");
            Screenshot shot;
            const size_t colon = value.find(':');
            shot.path = value;
            // "launch:FILE" takes the launch image. A digits-only prefix is a frame number, so
            // "30:a.png" gives frame 30. Any other colon keeps the whole value as the path, which
            // the ':' check below then refuses, as with "x:a.png".
            if (colon != std::string::npos && value.compare(0, colon, "launch") == 0) {
                shot.launch = true;
                shot.path = value.substr(colon + 1);
            } else if (colon != std::string::npos && isDigits(value.substr(0, colon))) {
                // Digits can still fail here by overflowing, and "0:a.png" fails because frame 0
                // means the last drawn frame.
                if (!parseWholeNumber(value.substr(0, colon), UINT64_MAX, &shot.frame) || shot.frame == 0) {
                    return fail("--screenshot FRAME:FILE needs a positive frame number");
                }
                shot.path = value.substr(colon + 1);
            }
            if (shot.path.empty()) return fail("--screenshot needs a file name");
            // Runs after the prefix is stripped, so "30:b:c.png" leaves "b:c.png" and is refused.
            if (shot.path.find(':') != std::string::npos) {
                return fail("--screenshot " + value + ": a file name can't contain ':' (FRAME:FILE takes a number)");
            }
            if (!endsWithPng(shot.path)) return fail("--screenshot " + shot.path + ": screenshots are PNG files, named *.png");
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
            // Only checks for a regular file, following links; read permission is not tested here.
            if (kindOf(value) != PathKind::File) return fail("--touches " + value + ": not a readable file");
            touchScript = value;
        } else if (argument == "--lang") {
            if (!needValue(&value)) return fail("--lang needs a language code");
            if (!isLanguageTag(value)) return fail("--lang " + value + ": not a language tag (e.g. en, pt-BR)");
            language = value;
        } else if (argument == "--home") {
            if (!needValue(&value)) return fail("--home needs a directory");
            if (const std::string problem = homeProblem(value); !problem.empty()) {
                return fail("--home " + value + ": " + problem);
            }
            homeDirectory = value;
        } else if (argument == "--resources") {
            if (!needValue(&value)) return fail("--resources needs a directory");
            if (kindOf(value) != PathKind::Directory) return fail("--resources " + value + ": no such directory");
            resourceDirectory = value;
        } else if (argument == "--promotion-server") {
            if (!needValue(&value) || !isWebAddress(value)) {
                return fail("--promotion-server needs an http or https address" + (value.empty() ? "" : ", not " + value));
            }
            promotionServer = value;
        } else if (argument == "--push") {
            // Checked where it is used: a push's item is untrusted whatever brings it.
            if (!needValue(&value)) return fail("--push needs a store item number");
            pushItem = value;
        } else if (argument == "--seed") {
            uint64_t number = 0;
            // Bounded by UINT32_MAX, so the cast below keeps every accepted value.
            if (!needValue(&value) || !parseWholeNumber(value, UINT32_MAX, &number)) {
                return fail("--seed needs a whole number from 0 to 4294967295");
            }
            seed = static_cast<uint32_t>(number);
            seedGiven = true;
        } else {
            return fail("unknown argument: " + argument);
        }
    }
    // Only now is the run's length known, whatever the order of the options.
    for (const Screenshot& shot : screenshots) {
        // frames 0 sets no limit, so any frame number passes; launch shots carry frame 0 and pass
        // too. For example, "--screenshot 50:a.png --frames 40" fails here even though --frames
        // came later.
        if (!shot.launch && frames != 0 && shot.frame > frames) {
            return fail("--screenshot " + std::to_string(shot.frame) + ":" + shot.path + ": frame " +
                        std::to_string(shot.frame) + " is beyond the run's " + std::to_string(frames) + " frames");
        }
    }
    return true;
}

uint32_t LaunchOptions::worldSeed(bool headless) const {
    // A given seed wins even headless; otherwise headless runs repeat with the fixed seed, and
    // windowed runs draw a fresh one.
    if (seedGiven) return seed;
    if (headless) return kHeadlessSeed;
    return std::random_device{}();
}

std::string LaunchOptions::usage(const char* program) {
    std::string devices;
    // The profile names are joined with ", " and no leading separator.
    for (const auto& profile : tovik::DeviceProfile::all()) devices += (devices.empty() ? "" : ", ") + profile.name;
    // The name the caller ran the program by is outside text, escaped like every other.
    return "usage: " + tovik::escapeLogText(program) +
           " [options]\n"
           "  --headless               draw without a window (Mesa's surfaceless EGL), on a virtual clock\n"
           "  --frames N               run exactly N display-link ticks, then exit\n"
           "  --screenshot [F:]FILE    write frame F (default: the last drawn frame; launch: the launch\n"
           "                           image shown while the launch is held) to FILE, a .png\n"
           "  --touches FILE           play the touches scripted in FILE (lines: TICK PHASE ID X Y)\n"
           "  --device NAME            the device to stand in for (" +
           devices +
           ")\n"
           "  --lang CODE              the preferred language (e.g. en, pt-BR)\n"
           "  --home DIR               keep documents, caches and temporary files under DIR\n"
           "  --resources DIR          read the game's resources from DIR\n"
           "  --promotion-server URL   fetch the cross-promotion feed from URL\n"
           "  --push ITEM              launch as from a push naming the store item ITEM\n"
           "  --seed N                 play the world of seed N (default: a new one at every launch in a\n"
           "                           window; headless, always the same one, seed 1)\n"
           "  --help                   show this text\n";
}
