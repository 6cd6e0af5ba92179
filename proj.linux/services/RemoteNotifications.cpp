#include "services/RemoteNotifications.h"

#include <random>
#include <sstream>

#include "services/ServiceCallLog.h"
#include "tovik/platform/linux/AtomicFile.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/RegularFile.h"

namespace {

constexpr size_t kTokenBytes = 32;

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
    const std::string path = tovik::PlatformPaths::configDirectory() + "/" + kTokenFileName;
    std::vector<uint8_t> token;
    std::string contents;
    // Capped as the property lists are, and never waited on: a FIFO or a huge file in its place is
    // refused (and logged) before anything is read.
    const tovik::RegularFile::Outcome outcome =
        tovik::RegularFile::read(path, tovik::PropertyList::kMaxFileBytes, contents);
    std::string stored;
    if (std::istringstream in(contents); in >> stored && parseHex(stored, &token)) return token;

    std::random_device random;
    token.clear();
    for (size_t i = 0; i < kTokenBytes; ++i) token.push_back(static_cast<uint8_t>(random() & 0xff));
    // What isn't a file of ours (a FIFO, a directory) stays where it is: this run's token isn't kept.
    if (outcome == tovik::RegularFile::Outcome::NotRegular) return token;
    tovik::PlatformPaths::makeDirectories(tovik::PlatformPaths::configDirectory());
    const std::string text = hex(token) + "\n";
    tovik::AtomicFile::write(path, text.data(), text.size());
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
