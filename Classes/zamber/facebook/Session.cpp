/*
 * Holds the single active Session mirror and the platform functions behind it: installPlatform
 * stores them, start runs the platform's start, and each Session built takes its part from the
 * platform's create. initActiveSession replaces the active mirror, and updateState then records
 * state and permissions and passes each change to the status callback. OPENED and
 * OPENED_TOKEN_UPDATED count as open, and the two CLOSED states count as closed. Every other state
 * is neither.
 */
#include "zamber/facebook/Session.h"

#include <map>
#include <utility>

namespace zamber {
namespace facebook {

namespace {

// The states' names, for reading them in a debugger; the program itself never reads them.
const std::map<Session::State, std::string> stateNames = {
    {Session::CREATED, "CREATED"},
    {Session::CREATED_TOKEN_LOADED, "CREATED_TOKEN_LOADED"},
    {Session::OPENING, "OPENING"},
    {Session::OPENED, "OPENED"},
    {Session::OPENED_TOKEN_UPDATED, "OPENED_TOKEN_UPDATED"},
    {Session::CLOSED_LOGIN_FAILED, "CLOSED_LOGIN_FAILED"},
    {Session::CLOSED, "CLOSED"},
};

SessionPlatform s_platform;

}  // namespace

Session* Session::_activeSession = nullptr;

void Session::installPlatform(const SessionPlatform& platform) { s_platform = platform; }

void Session::start() {
    if (s_platform.start != nullptr) s_platform.start();
}

Session* Session::getActiveSession() { return _activeSession; }

void Session::initActiveSession(State state, const std::string& appId, const std::list<std::string>& permissions) {
    // The new mirror is stored before the old one is deleted, so _activeSession does not point at
    // a mirror while it is being destroyed. A status callback set on the old mirror is lost and
    // must be set again.
    Session* earlier = _activeSession;
    _activeSession = new Session();
    delete earlier;
    _activeSession->init(state, appId, permissions);
}

Session::Session() : _impl(s_platform.create != nullptr ? s_platform.create() : nullptr) {}

Session::~Session() { delete _impl; }

void Session::init(State state, const std::string& appId, const std::list<std::string>& permissions) {
    _initialised = true;
    _state = state;
    _appId = appId;
    _permissions = permissions;
}

void Session::setStatusCallback(const StatusCallback& callback) { _statusCallback = callback; }

bool Session::isOpened() const { return _state == OPENED || _state == OPENED_TOKEN_UPDATED; }

bool Session::isClosed() const { return _state == CLOSED_LOGIN_FAILED || _state == CLOSED; }

void Session::updateState(State state, std::list<std::string> permissions, SessionError* error) {
    _state = state;
    _permissions = std::move(permissions);
    if (_statusCallback) {
        // A copy: the callback may replace itself.
        StatusCallback callback = _statusCallback;
        callback(this, error);
    }
}

}  // namespace facebook
}  // namespace zamber
