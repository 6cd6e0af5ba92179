/*
 * Starts from the built-in values and overwrites each one only from an environment variable that
 * is set and non-empty.
 */
#include "services/ServiceSettings.h"

#include <cstdlib>

namespace {

void replaceFromEnvironment(const char* variable, std::string* value) {
    const char* text = std::getenv(variable);
    if (text != nullptr && *text != '\0') *value = text;
}

}  // namespace

ServiceSettings ServiceSettings::fromEnvironment() {
    ServiceSettings settings;
    replaceFromEnvironment("VANTREL_ANALYTICS_KEY", &settings.analyticsKey);
    replaceFromEnvironment("VANTREL_OFFERWALL_APP_ID", &settings.offerWallAppId);
    replaceFromEnvironment("VANTREL_OFFERWALL_SECRET", &settings.offerWallSecret);
    return settings;
}
