#pragma once
// A stand-in for the social network's SDK, which doesn't exist on this platform: its login
// session (numeric states, cached token, permissions, the status handler), its error
// classification and its graph requests. Nothing leaves the machine: logins and graph answers
// come from outcomes a test (or nobody) sets here, and are delivered on the main run loop as the
// SDK delivers them. Each call into the SDK writes one log line. Main thread only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/platform/linux/PropertyListObject.h"

namespace zamber {
namespace ios {

// The SDK's numeric session states.
enum SocialSessionState : int {
    SocialSessionStateCreated = 0,
    SocialSessionStateCreatedTokenLoaded = 1,
    SocialSessionStateCreatedOpening = 2,
    SocialSessionStateOpen = 513,
    SocialSessionStateOpenTokenExtended = 514,
    SocialSessionStateClosedLoginFailed = 257,
    SocialSessionStateClosed = 258,
};

// An SDK error with the SDK's own classification of it.
struct SocialError {
    int code = 0;
    int category = 0;
    bool shouldNotifyUser = false;
    std::optional<std::string> userMessage;  // none: the SDK has no text for the user
};

class SocialSession : public tovik::Ref {
public:
    using Handler = std::function<void(SocialSession*, int state, const SocialError* error)>;

    // A new session (autoreleased). It starts with the cached token when one is stored
    // (state CreatedTokenLoaded), else in state Created.
    // permissions: an array of strings.
    static SocialSession* create(const tovik::PropertyListObject& permissions = tovik::PropertyListObject::array(),
                                 int defaultAudience = 0);

    static SocialSession* getActiveSession();
    // Retains the new active session and releases the previous one; null clears it.
    static void setActiveSession(SocialSession* session);

    int getState() const { return _state; }
    // A string and an array of strings, as the SDK hands them out.
    tovik::PropertyListObject getAppID() const { return tovik::PropertyListObject::string(_appID); }
    const tovik::PropertyListObject& getPermissions() const { return _permissions; }
    int getDefaultAudience() const { return _defaultAudience; }

    // Opens with the login outcome set by setLoginOutcome: on the main run loop the session
    // moves to CreatedOpening, then to Open (or ClosedLoginFailed with the error), and the
    // handler hears each step.
    void open(int loginBehavior, Handler handler);
    // Moves to Closed and forgets the cached token; the open handler hears it.
    void closeAndClearTokenInformation();
    // On an open session: adds the permissions and moves to OpenTokenExtended; the open handler
    // hears it. A completion is never asked for by the framework, so none is taken.
    void requestNewReadPermissions(const tovik::PropertyListObject& permissions);
    void requestNewPublishPermissions(const tovik::PropertyListObject& permissions, int defaultAudience);

    // What the platform holds, set by tests: the application id sessions are made with, whether
    // a token is cached, the outcome of the next logins (none: success) and the user's grants.
    static void setApplicationID(const std::string& appID);
    static void setTokenCached(bool cached);
    static bool isTokenCached();
    static void setLoginOutcome(std::optional<SocialError> error);
    // Back to a platform with no active session, no cached token and successful logins.
    static void reset();

private:
    SocialSession() = default;
    void changeState(int state, std::optional<SocialError> error);

    int _state = SocialSessionStateCreated;
    std::string _appID;
    tovik::PropertyListObject _permissions = tovik::PropertyListObject::array();
    int _defaultAudience = 0;
    Handler _handler;
};

// The SDK's graph requests. Answers come from setResponse / setFailure; a path with neither
// fails as a request without a network does.
class SocialGraph {
public:
    using Completion = std::function<void(const tovik::PropertyListObject* result, const SocialError* error)>;

    struct Sent {
        std::string path;
        tovik::PropertyListObject parameters;
        std::string method;  // "" when none was given (the SDK then sends GET)
    };

    // Records the request and delivers its answer to completion on the main run loop.
    static void start(const std::string& path, const tovik::PropertyListObject& parameters, const char* httpMethod,
                      Completion completion);

    static void setResponse(const std::string& method, const std::string& path,
                            const tovik::PropertyListObject& result);
    static void setFailure(const std::string& method, const std::string& path, const SocialError& error);
    static const std::vector<Sent>& sent();
    static void reset();

    // The code of the error a request without an answer gets: no connection.
    static const int NotConnectedErrorCode = -1009;
};

}  // namespace ios
}  // namespace zamber
