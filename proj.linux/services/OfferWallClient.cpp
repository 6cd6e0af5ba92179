#include "services/OfferWallClient.h"

#include "services/ServiceCallLog.h"

void OfferWallClient::connect(const std::string& appId, const std::string& secretKey,
                              const std::map<std::string, std::string>& options) {
    // The secret key would be sent to the service; it is never written down.
    static_cast<void>(secretKey);
    std::string arguments = appId;
    for (const auto& [key, value] : options) arguments += " " + key + "=" + value;
    ServiceCallLog::record("offerwall", "connect", arguments);
}
