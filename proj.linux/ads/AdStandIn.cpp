/*
 * Decides how each kind of ad unit answers. A Configuration holds each kind's behaviour and
 * request counter; it is built from defaults and VANTREL_ADS on first use, or replaced by
 * configure. AdRequests schedules an answer on the main run loop after answerSeconds and takes its
 * outcome from takeNextOutcome. When refreshSeconds is positive, it also schedules the next
 * request itself. Entries are separated by ';' and take the form kind=outcomes[/answer[/refresh]],
 * where the outcomes are fill or fail, separated by ','.
 */
#include "ads/AdStandIn.h"

#include <cstdlib>

#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/RunLoop.h"

namespace {

// kKindNames, behaviours and requests are all indexed by static_cast<int> of an AdUnitKind.
constexpr int kKindCount = 4;
const char* const kKindNames[kKindCount] = {"audience-banner", "network-banner", "audience-interstitial",
                                            "network-interstitial"};

struct Configuration {
    AdBehaviour behaviours[kKindCount];
    uint64_t requests[kKindCount] = {0, 0, 0, 0};
};

// Banners refresh on their own, as the networks' SDKs do; interstitials are asked for each time.
Configuration defaults() {
    Configuration configuration;
    configuration.behaviours[0] = AdBehaviour{{true}, 1, 30};
    configuration.behaviours[1] = AdBehaviour{{true}, 1, 60};
    configuration.behaviours[2] = AdBehaviour{{true}, 2, 0};
    configuration.behaviours[3] = AdBehaviour{{true}, 2, 0};
    return configuration;
}

bool parseSeconds(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // This rejects trailing text such as "2s", negative values, NaN (for which !(value >= 0) is
    // true) and anything over 86400 seconds.
    if (end != text.c_str() + text.size() || !(value >= 0) || value > 86400) return false;
    out = value;
    return true;
}

// Example: "network-banner=fill,fail/0.5" splits into parts {"fill,fail", "0.5"}. The fills become
// {true, false}, answerSeconds becomes 0.5, and refreshSeconds keeps its earlier value.
bool parseEntry(const std::string& entry, Configuration& configuration, std::string& error) {
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) {
        error = "no '=' in \"" + entry + "\"";
        return false;
    }
    const std::string kindName = entry.substr(0, equals);
    int kind = -1;
    for (int i = 0; i < kKindCount; ++i) {
        if (kindName == kKindNames[i]) kind = i;
    }
    if (kind < 0) {
        error = "unknown ad unit kind \"" + kindName + "\"";
        return false;
    }
    std::vector<std::string> parts;
    size_t start = equals + 1;
    for (;;) {
        const size_t slash = entry.find('/', start);
        parts.push_back(entry.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    // parts is never empty, because the split loop always pushes at least one piece.
    if (parts.size() > 3) {
        error = "too many '/' in \"" + entry + "\"";
        return false;
    }
    // The behaviour starts from the kind's current one, so any seconds left out keep their values;
    // only the fills list is replaced.
    AdBehaviour behaviour = configuration.behaviours[kind];
    behaviour.fills.clear();
    size_t outcomeStart = 0;
    for (;;) {
        const size_t comma = parts[0].find(',', outcomeStart);
        const std::string outcome =
            parts[0].substr(outcomeStart, comma == std::string::npos ? std::string::npos : comma - outcomeStart);
        if (outcome == "fill") {
            behaviour.fills.push_back(true);
        } else if (outcome == "fail") {
            behaviour.fills.push_back(false);
        } else {
            // An empty outcome, as in "network-banner=" or "fill,,fail", ends up here.
            error = "unknown outcome \"" + outcome + "\" (fill or fail)";
            return false;
        }
        if (comma == std::string::npos) break;
        outcomeStart = comma + 1;
    }
    if ((parts.size() > 1 && !parseSeconds(parts[1], behaviour.answerSeconds)) ||
        (parts.size() > 2 && !parseSeconds(parts[2], behaviour.refreshSeconds))) {
        error = "bad seconds in \"" + entry + "\"";
        return false;
    }
    // The behaviour is written back only after every part has parsed, so a failing entry changes
    // nothing.
    configuration.behaviours[kind] = behaviour;
    return true;
}

// Parsing starts from defaults, not from the current configuration. Kinds left out therefore
// return to their defaults, and the request counters restart at zero. On failure, nothing is
// written to `out`.
bool parse(const std::string& text, Configuration& out, std::string& error) {
    Configuration configuration = defaults();
    size_t start = 0;
    // After a trailing ';', start equals text.size() and yields an empty entry, which is skipped.
    // An empty text gives the defaults.
    while (start <= text.size()) {
        const size_t semicolon = text.find(';', start);
        const std::string entry =
            text.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        if (!entry.empty() && !parseEntry(entry, configuration, error)) return false;
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
    out = configuration;
    return true;
}

Configuration& current() {
    // This is built once, on the first call; a malformed VANTREL_ADS is logged and the defaults
    // are used instead.
    static Configuration configuration = [] {
        Configuration fromEnvironment = defaults();
        std::string error;
        const char* text = std::getenv("VANTREL_ADS");
        if (text != nullptr && !parse(text, fromEnvironment, error)) {
            tovik::platformLog("VANTREL_ADS ignored: %s", error.c_str());
            fromEnvironment = defaults();
        }
        return fromEnvironment;
    }();
    return configuration;
}

}  // namespace

const AdBehaviour& AdStandIn::behaviour(AdUnitKind kind) { return current().behaviours[static_cast<int>(kind)]; }

bool AdStandIn::configure(const std::string& text, std::string* error) {
    std::string message;
    Configuration configuration;
    if (!parse(text, configuration, message)) {
        if (error != nullptr) *error = message;
        return false;
    }
    // Behaviours and counters are replaced together, so each outcome list starts again from its
    // first entry.
    current() = configuration;
    return true;
}

// The nth request of a kind gets the nth outcome, and every later request gets the last one. For
// example, with fills {fail, fill}, requests 0, 1 and 2 answer fail, fill and fill. An empty list
// answers fail, but the counter still advances.
bool AdStandIn::takeNextOutcome(AdUnitKind kind) {
    Configuration& configuration = current();
    const int index = static_cast<int>(kind);
    const std::vector<bool>& fills = configuration.behaviours[index].fills;
    const uint64_t request = configuration.requests[index]++;
    if (fills.empty()) return false;
    return fills[request < fills.size() ? request : fills.size() - 1];
}

uint64_t AdStandIn::requestCount(AdUnitKind kind) { return current().requests[static_cast<int>(kind)]; }

AdRequests::AdRequests(AdUnitKind kind, std::function<void(bool)> onAnswer)
    : _kind(kind), _onAnswer(std::move(onAnswer)) {}

// Both timers capture this object, so they are cancelled before it goes away.
AdRequests::~AdRequests() {
    tovik::RunLoop* loop = tovik::RunLoop::getMain();
    if (_answerTimer != 0) loop->cancelTimer(_answerTimer);
    if (_refreshTimer != 0) loop->cancelTimer(_refreshTimer);
}

void AdRequests::request() {
    // A request made while an answer is pending is dropped, not queued.
    if (_answerTimer != 0) return;
    tovik::RunLoop* loop = tovik::RunLoop::getMain();
    // An explicit request replaces a pending refresh, so at most one of the two timers is ever
    // pending.
    if (_refreshTimer != 0) {
        loop->cancelTimer(_refreshTimer);
        _refreshTimer = 0;
    }
    _answerTimer = loop->scheduleTimer(AdStandIn::behaviour(_kind).answerSeconds, [this] { answer(); });
}

void AdRequests::answer() {
    // The handle is cleared first so that a request made from _onAnswer can schedule a new answer.
    _answerTimer = 0;
    const bool filled = AdStandIn::takeNextOutcome(_kind);
    const double refresh = AdStandIn::behaviour(_kind).refreshSeconds;
    if (refresh > 0) {
        _refreshTimer = tovik::RunLoop::getMain()->scheduleTimer(refresh, [this] {
            // The handle is cleared before calling request, so request does not cancel the timer
            // that is running.
            _refreshTimer = 0;
            request();
        });
    }
    // Last: the owner may be destroyed by what its delegate does with the answer.
    _onAnswer(filled);
}
