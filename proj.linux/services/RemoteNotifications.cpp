#include "services/RemoteNotifications.h"

#include <random>
#include <sstream>

#include "services/ServiceCallLog.h"
#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/KeptFileLock.h"
#include "tovik/platform/linux/PlatformPaths.h"

namespace {

constexpr size_t kTokenBytes = 32;
// The token's hexadecimal text and a line break, with room for a hand-edited file's white space;
// anything longer holds no token of ours.
constexpr size_t kMaxTokenFileBytes = 4096;

bool parseHex(const std::string& text, std::vector<uint8_t>* bytes) {
    if (text.size() != kTokenBytes * 2) return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const std::string pair = text.substr(i, 2);
        if (pair.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
        bytes->push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    return true;
}

// The token a device-token file holds: its first word, as hexadecimal text.
bool tokenIn(const std::string& contents, std::vector<uint8_t>* token) {
    std::istringstream in(contents);
    std::string stored;
    return in >> stored && parseHex(stored, token);
}

std::string hex(const std::vector<uint8_t>& bytes) {
    static const char* kDigits = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

}  // namespace

void RemoteNotifications::registerUserNotificationSettings(int types) {
    ServiceCallLog::record("push", "registerUserNotificationSettings", std::to_string(types));
}

void RemoteNotifications::registerForRemoteNotifications(TokenHandler handler) {
    ServiceCallLog::record("push", "registerForRemoteNotifications");
    if (handler) handler(deviceToken());
}

std::vector<uint8_t> RemoteNotifications::deviceToken() {
    tovik::PlatformPaths::makeDirectories(tovik::PlatformPaths::configDirectory());
    tovik::KeptFile file(tovik::PlatformPaths::configDirectory() + "/" + kTokenFileName);
    // Held from reading the token to keeping a new one: two first launches at once keep one token,
    // and both use it.
    tovik::KeptFileLock lock(file.file());
    std::vector<uint8_t> token;
    const tovik::KeptFile::Outcome outcome =
        file.load(kMaxTokenFileBytes, "a device token", [&token](const std::string& contents) {
            return tokenIn(contents, &token);
        });
    if (outcome == tovik::KeptFile::Outcome::Loaded) return token;

    std::random_device random;
    token.clear();
    for (size_t i = 0; i < kTokenBytes; ++i) token.push_back(static_cast<uint8_t>(random() & 0xff));
    // A file left alone (not a file, unreadable) keeps what it holds: this run's token isn't kept.
    if (outcome == tovik::KeptFile::Outcome::Missing || outcome == tovik::KeptFile::Outcome::KeptAside) {
        // A token another copy kept meanwhile, without the lock, stays, and is this run's too.
        file.save(hex(token) + "\n", [&token](const std::string& found, std::string& bytes) {
            std::vector<uint8_t> kept;
            if (!tokenIn(found, &kept)) return false;
            token = std::move(kept);
            bytes = found;
            return true;
        });
    }
    return token;
}

std::string RemoteNotifications::describe(const std::vector<uint8_t>& token) {
    std::string text = "<";
    for (size_t i = 0; i < token.size(); ++i) {
        if (i > 0 && i % 4 == 0) text += ' ';
        text += hex({token[i]});
    }
    return text + ">";
}
