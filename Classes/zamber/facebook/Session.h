#pragma once
// The engine's mirror of the social SDK's login session: its state, application id and granted
// permissions. The one mirror (the active session) is made by start() at launch from the SDK's
// session; every later SDK state change reaches updateState, which tells the status callback.

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "zamber/facebook/SessionImpl.h"

namespace zamber {
namespace facebook {

class SessionError;

class Session {
public:
    enum State : int32_t {
        STATE_NONE = 0,  // an SDK state the mirror doesn't know
        CREATED = 1,
        CREATED_TOKEN_LOADED = 2,
        OPENING = 3,
        OPENED = 4,
        OPENED_TOKEN_UPDATED = 5,
        CLOSED_LOGIN_FAILED = 6,
        CLOSED = 7,
    };
    using StatusCallback = std::function<void(Session*, SessionError*)>;

    static void installPlatform(const SessionPlatform& platform);
    // Makes sure the SDK has a session and creates the active mirror from it; without a
    // platform there is no SDK and no mirror.
    static void start();
    static Session* getActiveSession();
    // Creates the active mirror. A mirror made earlier is deleted (with whatever callback it held).
    static void initActiveSession(State state, const std::string& appId, const std::list<std::string>& permissions);

    Session();
    virtual ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void init(State state, const std::string& appId, const std::list<std::string>& permissions);
    void setStatusCallback(const StatusCallback& callback);

    bool isOpened() const;
    bool isClosed() const;
    // Stores the state and the permissions, then tells the status callback (error null: none).
    void updateState(State state, std::list<std::string> permissions, SessionError* error);

    State getState() const { return _state; }
    const std::string& getAppId() const { return _appId; }
    const std::list<std::string>& getPermissions() const { return _permissions; }
    bool isInitialised() const { return _initialised; }
    // The platform part, for opening, closing and widening the session; null without a platform.
    SessionImpl* getImpl() const { return _impl; }

private:
    static Session* _activeSession;

    StatusCallback _statusCallback;
    SessionImpl* _impl;
    std::list<std::string> _permissions;
    State _state = STATE_NONE;
    std::string _appId;
    bool _initialised = false;
};

}  // namespace facebook
}  // namespace zamber
