#pragma once
// The platform part of the social session: ensures the SDK has a session, maps the SDK's
// numeric states, audiences and errors onto the engine's mirror (zamber::facebook::Session),
// and passes open, close and permission requests to the SDK (SocialSDK.h).

#include <list>
#include <string>

#include "zamber/facebook/Session.h"
#include "zamber/facebook/SessionImpl.h"

namespace zamber {
namespace ios {

class SessionApple : public facebook::SessionImpl {
public:
    // Takes the SDK's active session (creating one when there is none), installs the status
    // handler and creates the engine's active mirror from the SDK session.
    static void start();
    static bool isStarted() { return _started; }

    // The mirror's state for an SDK state: 0 → CREATED, 1 and 2 → CREATED_TOKEN_LOADED and
    // OPENING, 513 and 514 → OPENED and OPENED_TOKEN_UPDATED, 257 and 258 → CLOSED_LOGIN_FAILED
    // and CLOSED, anything else STATE_NONE.
    static facebook::Session::State mapState(int sdkState);
    // The SDK's audience: 10 only me, 20 friends, 30 everyone, 0 none.
    static int mapAudience(facebook::DefaultAudience audience);

    void open(bool allowLoginUI, const std::list<std::string>& permissions, facebook::DefaultAudience audience,
              facebook::LoginBehavior behavior) override;
    void close() override;
    void requestReadPermissions(const std::list<std::string>& permissions) override;
    void requestPublishPermissions(const std::list<std::string>& permissions) override;

private:
    static bool _started;
};

}  // namespace ios
}  // namespace zamber
