#pragma once
// The closed ad SDKs don't exist here: their banner views and interstitials are stand-ins of
// ours whose answers come from configuration, so the game's fallback order and timers run as
// they would against the real networks.
//
// For each kind of ad unit the configuration holds the outcome of each request in turn (the
// last one repeats), the seconds a request takes to be answered, and, for banners, the seconds
// after an answer before the SDK asks again on its own (0: never). It comes from the
// environment variable VANTREL_ADS, entries separated by ';':
//     KIND=OUTCOME[,OUTCOME...][/ANSWER_SECONDS[/REFRESH_SECONDS]]
// KIND is audience-banner, network-banner, audience-interstitial or network-interstitial;
// OUTCOME is fill or fail. E.g. "audience-banner=fail,fill/1/30;network-banner=fill".
//
// AdRequests is the request machinery every stand-in shares: one request in flight at most,
// answered from a run-loop timer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class AdUnitKind { AudienceBanner = 0, NetworkBanner, AudienceInterstitial, NetworkInterstitial };

struct AdBehaviour {
    std::vector<bool> fills{true};  // the outcome of each request in turn; the last repeats
    double answerSeconds = 1;
    double refreshSeconds = 0;
};

// An SDK's error, as its failure callbacks report it.
struct AdError {
    int code = 0;
    std::string message;
};

class AdStandIn {
public:
    // The behaviour of `kind` (read from VANTREL_ADS on first use).
    static const AdBehaviour& behaviour(AdUnitKind kind);
    // Replaces the configuration with the defaults changed by `text` (the format above) and
    // starts every kind's request count again. False, with `error` set and nothing changed, on
    // text it doesn't understand.
    static bool configure(const std::string& text, std::string* error = nullptr);
    // Whether the next request of `kind` in this process fills; counts it.
    static bool takeNextOutcome(AdUnitKind kind);
    // Requests of `kind` answered since the configuration was set.
    static uint64_t requestCount(AdUnitKind kind);
};

// One SDK object's requests: `request` starts one unless one is in flight; the answer arrives
// after the kind's answer time through `onAnswer(filled)`; with a refresh time, the next
// request starts that long after each answer. Destroying the object cancels what is pending.
class AdRequests {
public:
    AdRequests(AdUnitKind kind, std::function<void(bool filled)> onAnswer);
    ~AdRequests();
    AdRequests(const AdRequests&) = delete;
    AdRequests& operator=(const AdRequests&) = delete;

    void request();
    bool isInFlight() const { return _answerTimer != 0; }

private:
    void answer();

    AdUnitKind _kind;
    std::function<void(bool)> _onAnswer;
    uint64_t _answerTimer = 0;
    uint64_t _refreshTimer = 0;
};
