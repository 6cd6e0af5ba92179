/*
 * Logs each session start under "analytics", with the API key as its argument.
 */
#include "services/AnalyticsClient.h"

#include "services/ServiceCallLog.h"

void AnalyticsClient::startSession(const std::string& apiKey) { ServiceCallLog::record("analytics", "startSession", apiKey); }
