#pragma once
// Push registration. There is no push service here: registering records the call in the service
// log and hands back at once this installation's device token: 32 random bytes
// made once and kept in "device-token" in the config directory, so every launch registers the
// same token as a device would. The file is kept as every file the game keeps is
// (tovik::KeptFile): one that holds no token is kept aside and a new token saved; one left alone
// (not a file, unreadable) keeps what it holds, and the run uses a token of its own. A token is
// made and kept under the folder's lock (tovik::KeptFileLock), so two first launches at once
// keep one; should another copy, gone on without the lock, have kept its own meanwhile, that one
// stays and is used.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class RemoteNotifications {
public:
    // Badge, sound and alert.
    static constexpr int kAllTypes = 7;
    static constexpr const char* kTokenFileName = "device-token";

    using TokenHandler = std::function<void(const std::vector<uint8_t>& token)>;

    static void registerUserNotificationSettings(int types);
    // Records the call and calls `handler` with the token.
    static void registerForRemoteNotifications(TokenHandler handler);

    // The token, made and kept on first use; a token that can't be kept is still used this run.
    static std::vector<uint8_t> deviceToken();
    // The token as the platform describes such bytes: "<" hexadecimal groups of 4 bytes separated
    // by spaces ">", e.g. "<0a1b2c3d 4e5f>".
    static std::string describe(const std::vector<uint8_t>& token);
};
