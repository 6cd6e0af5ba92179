#include "zamber/facebook/Session.h"

#include <map>
#include <utility>

#include "zamber/SessionApple.h"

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

}  // namespace

Session* Session::_activeSession = nullptr;

void Session::start() { ios::SessionApple::start(); }

Session* Session::getActiveSession() { return _activeSession; }

void Session::initActiveSession(State state, const std::string& appId, const std::list<std::string>& permissions) {
    Session* earlier = _activeSession;
    _activeSession = new Session();
    delete earlier;
    _activeSession->init(state, appId, permissions);
}

Session::Session() : _impl(new ios::SessionApple()) {}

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
