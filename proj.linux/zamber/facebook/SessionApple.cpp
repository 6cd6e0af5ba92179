/*
 * Connects the engine's session mirror to the SDK's session. start() ensures the SDK has an active
 * session and builds the mirror from its state, app id and permissions. Open, close and permission
 * requests go to the SDK's active session. statusHandler runs for each SDK state change and copies
 * the session's state, permissions and any error onto the active mirror; when there is no active
 * mirror, the change is dropped.
 */
#include "zamber/facebook/SessionApple.h"

#include "zamber/utils/Helper.h"
#include "zamber/facebook/SocialSDK.h"
#include "zamber/facebook/SessionError.h"

namespace zamber {
namespace ios {

namespace {

// The SDK's audience code for friends, the same number mapAudience gives DefaultAudienceFriends;
// every publish request asks for it.
const int SdkAudienceFriends = 20;

// Mirrors every SDK state change onto the active mirror. The state argument is not used: the
// session's current state is the one that counts when the call arrives.
void statusHandler(SocialSession* session, int /*state*/, const SocialError* error) {
    // SocialSession::changeState stores the new state before it calls the handler, so getState()
    // here equals the ignored state argument; for example, 513 maps to OPENED.
    facebook::Session::State state = SessionApple::mapState(session->getState());
    std::list<std::string> permissions = Helper::nsArray2cList(session->getPermissions());
    facebook::SessionError* sessionError = nullptr;
    // A SessionError is made only when the SDK reported one; a successful step passes null to
    // updateState.
    if (error) {
        sessionError = facebook::SessionError::create();
        sessionError->setCode(error->code);
        sessionError->setCategory(error->category);
        sessionError->setShouldNotifyUser(error->shouldNotifyUser);
        if (error->userMessage) sessionError->setUserMessage(*error->userMessage);
    }
    if (facebook::Session* active = facebook::Session::getActiveSession()) {
        active->updateState(state, permissions, sessionError);
    }
}

// The handler handed to the SDK when a session is opened; kept from start() on.
SocialSession::Handler storedStatusHandler;

}  // namespace

bool SessionApple::_started = false;

void SessionApple::start() {
    _started = true;
    SocialSession* session = SocialSession::getActiveSession();
    if (!session) {
        session = SocialSession::create();
        SocialSession::setActiveSession(session);
    }
    storedStatusHandler = statusHandler;
    facebook::Session::State state = mapState(session->getState());
    std::string appId = Helper::nsString2cString(session->getAppID());
    std::list<std::string> permissions = Helper::nsArray2cList(session->getPermissions());
    facebook::Session::initActiveSession(state, appId, permissions);
}

facebook::Session::State SessionApple::mapState(int sdkState) {
    switch (sdkState) {
        case SocialSessionStateCreated:
            return facebook::Session::CREATED;
        case SocialSessionStateCreatedTokenLoaded:
            return facebook::Session::CREATED_TOKEN_LOADED;
        case SocialSessionStateCreatedOpening:
            return facebook::Session::OPENING;
        case SocialSessionStateOpen:
            return facebook::Session::OPENED;
        case SocialSessionStateOpenTokenExtended:
            return facebook::Session::OPENED_TOKEN_UPDATED;
        case SocialSessionStateClosedLoginFailed:
            return facebook::Session::CLOSED_LOGIN_FAILED;
        case SocialSessionStateClosed:
            return facebook::Session::CLOSED;
        default:
            return facebook::Session::STATE_NONE;
    }
}

int SessionApple::mapAudience(facebook::DefaultAudience audience) {
    switch (audience) {
        case facebook::DefaultAudienceOnlyMe:
            return 10;
        case facebook::DefaultAudienceFriends:
            return 20;
        case facebook::DefaultAudienceEveryone:
            return 30;
        default:
            return 0;
    }
}

void SessionApple::open(bool allowLoginUI, const std::list<std::string>& permissions,
                        facebook::DefaultAudience audience, facebook::LoginBehavior behavior) {
    SocialSession* session = SocialSession::create(Helper::cList2nsArray(permissions), mapAudience(audience));
    // Without a login screen only a cached token can open the session.
    if (!allowLoginUI && session->getState() != SocialSessionStateCreatedTokenLoaded) return;
    SocialSession::setActiveSession(session);
    // storedStatusHandler is empty until start() runs and holds statusHandler afterwards, so
    // either way each open reports to the mirror through statusHandler.
    session->open(static_cast<int>(behavior), storedStatusHandler ? storedStatusHandler : statusHandler);
}

void SessionApple::close() {
    if (SocialSession* session = SocialSession::getActiveSession()) session->closeAndClearTokenInformation();
}

void SessionApple::requestReadPermissions(const std::list<std::string>& permissions) {
    if (SocialSession* session = SocialSession::getActiveSession())
        session->requestNewReadPermissions(Helper::cList2nsArray(permissions));
}

void SessionApple::requestPublishPermissions(const std::list<std::string>& permissions) {
    if (SocialSession* session = SocialSession::getActiveSession()) {
        session->requestNewPublishPermissions(Helper::cList2nsArray(permissions), SdkAudienceFriends);
    }
}

}  // namespace ios
}  // namespace zamber
