#pragma once
// The platform part of the session: the operations that open, close or widen the SDK's session.
// Nothing in the game opens a login; they exist for completeness.

#include <list>
#include <string>

namespace zamber {
namespace facebook {

// Who may see what the game publishes: 1 only me, 2 friends, 3 everyone, anything else none.
enum DefaultAudience : int {
    DefaultAudienceNone = 0,
    DefaultAudienceOnlyMe = 1,
    DefaultAudienceFriends = 2,
    DefaultAudienceEveryone = 3
};

// How the SDK logs in, in its own order: with fall-back to a web view, without it, forcing a web
// view, using the system account when present.
enum LoginBehavior : int {
    LoginBehaviorWithFallbackToWebView = 0,
    LoginBehaviorWithNoFallbackToWebView = 1,
    LoginBehaviorForcingWebView = 2,
    LoginBehaviorUseSystemAccountIfPresent = 3
};

class SessionImpl {
public:
    virtual ~SessionImpl() = default;
    // allowLoginUI false: open only a session whose token is already cached, silently.
    virtual void open(bool allowLoginUI, const std::list<std::string>& permissions, DefaultAudience audience,
                      LoginBehavior behavior) = 0;
    virtual void close() = 0;
    virtual void requestReadPermissions(const std::list<std::string>& permissions) = 0;
    virtual void requestPublishPermissions(const std::list<std::string>& permissions) = 0;
};

// What the platform gives the session, installed by the shell before the launch (tests install
// theirs): `start` makes sure the SDK has a session and creates the active mirror from it,
// `create` makes the part each mirror keeps (deleted with the mirror). Either may be null.
struct SessionPlatform {
    void (*start)() = nullptr;
    SessionImpl* (*create)() = nullptr;
};

}  // namespace facebook
}  // namespace zamber
