#include "services/OfferWallClient.h"

#include "services/ServiceCallLog.h"

void OfferWallClient::connect(const std::string& appId, const std::string& secretKey,
                              const std::map<std::string, std::string>& options) {
    std::string arguments = appId + " " + secretKey;
    for (const auto& [key, value] : options) arguments += " " + key + "=" + value;
    ServiceCallLog::record("offerwall", "connect", arguments);
}
