#pragma once
// The analytics client: there is no analytics service here, so starting a session is recorded
// in the service log and nothing is sent.

#include <string>

class AnalyticsClient {
public:
    static void startSession(const std::string& apiKey);
};
