/*
 * Keeps the SDK's sessions and graph requests in memory. One function-local Platform holds the
 * active session, the app id, the cached-token flag, the login outcome, the prepared graph answers
 * and a record of sent requests. Sessions change state only through changeState, which posts each
 * step to the main run loop, so open() queues CreatedOpening and then Open or ClosedLoginFailed,
 * and the handler hears them later in that order. Graph requests look up their answer by method
 * and path and are also answered on the main run loop.
 */
#include "zamber/facebook/SocialSDK.h"

#include <algorithm>
#include <utility>

#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/RunLoop.h"

namespace zamber {
namespace ios {

namespace {

struct Platform {
    SocialSession* activeSession = nullptr;
    std::string appID;
    bool tokenCached = false;
    std::optional<SocialError> loginOutcome;
    // Keyed by answerKey(method, path); each entry holds a result and an optional error, and a set
    // error wins over the result.
    std::map<std::string, std::pair<tovik::PropertyListObject, std::optional<SocialError>>> answers;
    std::vector<SocialGraph::Sent> sent;
};

Platform& platform() {
    static Platform instance;
    return instance;
}

// For example, GET and me give "GET me"; setResponse and setFailure must spell the method as start
// looks it up, which is GET for a request without one.
std::string answerKey(const std::string& method, const std::string& path) { return method + " " + path; }

}  // namespace

SocialSession* SocialSession::create(const tovik::PropertyListObject& permissions, int defaultAudience) {
    auto* session = new SocialSession();
    session->_appID = platform().appID;
    session->_permissions = permissions;
    session->_defaultAudience = defaultAudience;
    // The state reflects the token flag at creation; a later setTokenCached does not change
    // sessions that already exist.
    session->_state = platform().tokenCached ? SocialSessionStateCreatedTokenLoaded : SocialSessionStateCreated;
    session->autorelease();
    tovik::platformLog("social: session created (state %d)", session->_state);
    return session;
}

SocialSession* SocialSession::getActiveSession() { return platform().activeSession; }

void SocialSession::setActiveSession(SocialSession* session) {
    // Retaining before releasing keeps a session alive when it is set again as the active one.
    if (session) session->retain();
    if (platform().activeSession) platform().activeSession->release();
    platform().activeSession = session;
}

void SocialSession::open(int loginBehavior, Handler handler) {
    tovik::platformLog("social: open session (login behaviour %d)", loginBehavior);
    _handler = std::move(handler);
    changeState(SocialSessionStateCreatedOpening, std::nullopt);
    std::optional<SocialError> outcome = platform().loginOutcome;
    if (outcome) {
        changeState(SocialSessionStateClosedLoginFailed, outcome);
    } else {
        // The token flag is set at once, before the queued Open step runs, so a session created
        // meanwhile starts in CreatedTokenLoaded.
        platform().tokenCached = true;
        changeState(SocialSessionStateOpen, std::nullopt);
    }
}

void SocialSession::closeAndClearTokenInformation() {
    tovik::platformLog("social: close session");
    platform().tokenCached = false;
    changeState(SocialSessionStateClosed, std::nullopt);
}

void SocialSession::requestNewReadPermissions(const tovik::PropertyListObject& permissions) {
    tovik::platformLog("social: request read permissions");
    // _state changes only when a queued step runs, so a request made before Open has been
    // delivered returns here and adds nothing.
    if (_state != SocialSessionStateOpen && _state != SocialSessionStateOpenTokenExtended) return;
    // Permissions are appended as given; one already held is added again.
    for (const auto& permission : permissions.items()) _permissions.items().push_back(permission);
    changeState(SocialSessionStateOpenTokenExtended, std::nullopt);
}

void SocialSession::requestNewPublishPermissions(const tovik::PropertyListObject& permissions, int defaultAudience) {
    tovik::platformLog("social: request publish permissions (audience %d)", defaultAudience);
    if (_state != SocialSessionStateOpen && _state != SocialSessionStateOpenTokenExtended) return;
    for (const auto& permission : permissions.items()) _permissions.items().push_back(permission);
    changeState(SocialSessionStateOpenTokenExtended, std::nullopt);
}

// Each change happens on the main run loop, in order, and the handler hears it there, so a
// handler reading the session's state sees every step. The session is kept alive until then.
void SocialSession::changeState(int state, std::optional<SocialError> error) {
    retain();
    // The handler is copied now, so each queued step goes to the handler that was set when the
    // step was queued.
    Handler handler = _handler;
    tovik::RunLoop::getMain()->post([this, handler, state, error]() {
        _state = state;
        if (handler) handler(this, state, error ? &*error : nullptr);
        release();
    });
}

void SocialSession::setApplicationID(const std::string& appID) { platform().appID = appID; }
void SocialSession::setTokenCached(bool cached) { platform().tokenCached = cached; }
bool SocialSession::isTokenCached() { return platform().tokenCached; }
void SocialSession::setLoginOutcome(std::optional<SocialError> error) { platform().loginOutcome = std::move(error); }

void SocialSession::reset() {
    setActiveSession(nullptr);
    platform().appID.clear();
    platform().tokenCached = false;
    platform().loginOutcome.reset();
}

void SocialGraph::start(const std::string& path, const tovik::PropertyListObject& parameters, const char* httpMethod,
                        Completion completion) {
    // A null method is recorded as "" in sent but looked up as GET.
    const std::string method = httpMethod ? httpMethod : "";
    tovik::platformLog("social: graph request %s %s", method.empty() ? "GET" : method.c_str(), path.c_str());
    platform().sent.push_back({path, parameters, method});
    std::optional<SocialError> error;
    tovik::PropertyListObject result = tovik::PropertyListObject::dictionary();
    auto answer = platform().answers.find(answerKey(method.empty() ? "GET" : method, path));
    if (answer == platform().answers.end()) {
        SocialError notConnected;
        notConnected.code = NotConnectedErrorCode;
        error = notConnected;
    } else {
        result = answer->second.first;
        error = answer->second.second;
    }
    tovik::RunLoop::getMain()->post([completion, result, error]() {
        // The completion gets a result or an error, never both: with an error the result is null,
        // even when a failure entry holds a dictionary.
        if (completion) completion(error ? nullptr : &result, error ? &*error : nullptr);
    });
}

void SocialGraph::setResponse(const std::string& method, const std::string& path,
                              const tovik::PropertyListObject& result) {
    platform().answers[answerKey(method, path)] = {result, std::nullopt};
}

void SocialGraph::setFailure(const std::string& method, const std::string& path, const SocialError& error) {
    platform().answers[answerKey(method, path)] = {tovik::PropertyListObject::dictionary(), error};
}

const std::vector<SocialGraph::Sent>& SocialGraph::sent() { return platform().sent; }

void SocialGraph::reset() {
    platform().answers.clear();
    platform().sent.clear();
}

}  // namespace ios
}  // namespace zamber
