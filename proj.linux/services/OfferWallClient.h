#pragma once
// The offer-wall and install-tracking client: there is no such service here, so connecting is
// recorded in the service log (the application's id and the options, "key=value" in key order;
// never the secret key) and nothing is sent.

#include <map>
#include <string>

class OfferWallClient {
public:
    static constexpr const char* kLoggingOption = "logging";

    static void connect(const std::string& appId, const std::string& secretKey,
                        const std::map<std::string, std::string>& options);
};
