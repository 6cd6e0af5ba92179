#pragma once
// The keys and identifiers the application hands to the analytics and offer-wall clients. They
// are settings rather than code: each has a built-in value and an environment variable that
// replaces it (an empty variable keeps the built-in value).
//
//   VANTREL_ANALYTICS_KEY        the analytics client's API key
//   VANTREL_OFFERWALL_APP_ID     the offer-wall client's application identifier
//   VANTREL_OFFERWALL_SECRET     the offer-wall client's secret key

#include <string>

struct ServiceSettings {
    static constexpr const char* kAnalyticsKey = "HQ2WJ8NLPGZ6XRE9KAUF";
    static constexpr const char* kOfferWallAppId = "5f0e9a7b-3c2d-4e81-a6f4-97b3d0c5e218";
    static constexpr const char* kOfferWallSecret = "ZtRqWbNyLk4dPaVcEsHo";

    std::string analyticsKey = kAnalyticsKey;
    std::string offerWallAppId = kOfferWallAppId;
    std::string offerWallSecret = kOfferWallSecret;

    // The built-in values with the environment's replacements.
    static ServiceSettings fromEnvironment();
};
