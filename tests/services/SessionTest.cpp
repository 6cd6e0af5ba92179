/*
 * Checks Session, which mirrors the state and permissions of the SocialSession it starts or
 * adopts. startListening() starts the session and installs a status callback that appends one
 * Heard per change to _heard. Tests then drive the session through getImpl() (open, permission
 * requests, close), drain the main queue and compare the recorded states. SetUp and TearDown reset
 * SocialSession so cached tokens, outcomes and the active session don't carry over. A few tests
 * instead call Session::init and updateState directly on a local Session.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "zamber/facebook/SessionApple.h"
#include "zamber/facebook/SocialSDK.h"
#include "zamber/facebook/Session.h"
#include "zamber/facebook/SessionError.h"
#include "zamber/utils/ValueGetter.h"

namespace services_test {
namespace {

using zamber::facebook::Session;
using zamber::facebook::SessionError;
using zamber::ios::SessionApple;
using zamber::ios::SocialError;
using zamber::ios::SocialSession;

// What the status callback heard, one entry per call.
struct Heard {
    Session::State state;
    std::list<std::string> permissions;
    // Set when the callback was given a non-null SessionError.
    bool hadError;
    // A copy of the error's value, or an empty Value when there was none, so the record outlives
    // the SessionError.
    tovik::Value error;
};

class SessionTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        SocialSession::reset();
    }
    void TearDown() override {
        ServicesFixture::TearDown();
        // The installed callback captures this and _heard, which die with the fixture while the
        // active session may live on, so it has to be removed here.
        if (Session::getActiveSession()) Session::getActiveSession()->setStatusCallback(nullptr);
        SocialSession::reset();
    }

    // Starts the session and records every status change.
    Session* startListening() {
        Session::start();
        Session* session = Session::getActiveSession();
        // session is captured so each report can be checked to come from the same Session that was
        // started.
        session->setStatusCallback([this, session](Session* changed, SessionError* error) {
            EXPECT_EQ(changed, session);
            // State and permissions are copied at call time; reading them later would only show
            // the final state.
            _heard.push_back({changed->getState(), changed->getPermissions(), error != nullptr,
                              error ? *error->getValue() : tovik::Value()});
        });
        return session;
    }

    std::vector<Heard> _heard;
};

// With nothing cached and no existing SDK session, start() creates one, and the mirror starts
// CREATED with the application ID set beforehand and no permissions.
TEST_F(SessionTest, StartWithoutCachedLoginMirrorsACreatedSession) {
    SocialSession::setApplicationID("1234567");
    ASSERT_FALSE(SocialSession::getActiveSession());
    Session::start();
    EXPECT_TRUE(SessionApple::isStarted());
    ASSERT_TRUE(SocialSession::getActiveSession());
    Session* session = Session::getActiveSession();
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->isInitialised());
    EXPECT_EQ(session->getState(), Session::CREATED);
    EXPECT_FALSE(session->isOpened());
    EXPECT_FALSE(session->isClosed());
    EXPECT_EQ(session->getAppId(), "1234567");
    EXPECT_TRUE(session->getPermissions().empty());
}

// A cached token plus an existing SDK session: start() adopts that session rather than making a
// new one, and the mirror reports CREATED_TOKEN_LOADED with the permissions in their given order.
TEST_F(SessionTest, StartTakesTheSDKsExistingSessionWithItsTokenAndPermissions) {
    SocialSession::setTokenCached(true);
    tovik::PropertyListObject permissions = tovik::PropertyListObject::array(
        {tovik::PropertyListObject::string("email"), tovik::PropertyListObject::string("user_friends")});
    SocialSession* existing = SocialSession::create(permissions);
    SocialSession::setActiveSession(existing);
    Session::start();
    EXPECT_EQ(SocialSession::getActiveSession(), existing);
    Session* session = Session::getActiveSession();
    EXPECT_EQ(session->getState(), Session::CREATED_TOKEN_LOADED);
    EXPECT_EQ(session->getPermissions(), (std::list<std::string>{"email", "user_friends"}));
}

TEST_F(SessionTest, SDKStatesMapOntoTheMirrorsStates) {
    struct Case {
        int sdkState;
        Session::State state;
        bool opened;
        bool closed;
    };
    // Only the seven listed SDK values map to states. Any other value, such as 3, 512, 259 or -1,
    // maps to STATE_NONE, which counts as neither opened nor closed.
    const Case cases[] = {
        {0, Session::CREATED, false, false},
        {1, Session::CREATED_TOKEN_LOADED, false, false},
        {2, Session::OPENING, false, false},
        {513, Session::OPENED, true, false},
        {514, Session::OPENED_TOKEN_UPDATED, true, false},
        {257, Session::CLOSED_LOGIN_FAILED, false, true},
        {258, Session::CLOSED, false, true},
        {3, Session::STATE_NONE, false, false},
        {512, Session::STATE_NONE, false, false},
        {259, Session::STATE_NONE, false, false},
        {-1, Session::STATE_NONE, false, false},
    };
    Session session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdkState);
        EXPECT_EQ(SessionApple::mapState(c.sdkState), c.state);
        // The same Session is re-initialised for each case, so isOpened and isClosed follow only
        // the state just set.
        session.init(SessionApple::mapState(c.sdkState), "", {});
        EXPECT_EQ(session.isOpened(), c.opened);
        EXPECT_EQ(session.isClosed(), c.closed);
    }
}

TEST_F(SessionTest, AudiencesMapOntoTheSDKsValues) {
    // Audiences 1, 2 and 3 map to 10, 20 and 30; every other value, 0 included, maps to 0.
    const std::pair<int, int> cases[] = {{1, 10}, {2, 20}, {3, 30}, {0, 0}, {4, 0}, {-1, 0}};
    for (const auto& [audience, sdk] : cases) {
        EXPECT_EQ(SessionApple::mapAudience(static_cast<zamber::facebook::DefaultAudience>(audience)), sdk) << audience;
    }
}

// Without the login screen and without a cached token, open() reports nothing, leaves the SDK
// session as it was and keeps the state CREATED.
TEST_F(SessionTest, OpenWithoutLoginScreenAndWithoutCachedTokenOpensNothing) {
    Session* session = startListening();
    SocialSession* before = SocialSession::getActiveSession();
    session->getImpl()->open(false, {"email"}, zamber::facebook::DefaultAudienceFriends,
                             zamber::facebook::LoginBehaviorWithFallbackToWebView);
    runMainQueue();
    EXPECT_TRUE(_heard.empty());
    EXPECT_EQ(SocialSession::getActiveSession(), before);
    EXPECT_EQ(session->getState(), Session::CREATED);
}

TEST_F(SessionTest, OpeningReportsEveryStateChangeWithoutError) {
    for (bool allowLoginUI : {true, false}) {
        SCOPED_TRACE(allowLoginUI);
        // Each pass starts from a fresh SDK session and an empty record, since the token-cached
        // setting differs between passes.
        SocialSession::reset();
        _heard.clear();
        // Without a login screen only a cached token opens the session.
        SocialSession::setTokenCached(!allowLoginUI);
        Session* session = startListening();
        session->getImpl()->open(allowLoginUI, {"email", "user_friends"}, zamber::facebook::DefaultAudienceEveryone,
                                 zamber::facebook::LoginBehaviorForcingWebView);
        ASSERT_TRUE(SocialSession::getActiveSession());
        // DefaultAudienceEveryone reaches the SDK session as 30.
        EXPECT_EQ(SocialSession::getActiveSession()->getDefaultAudience(), 30);
        runMainQueue();
        // Exactly two reports, OPENING then OPENED, and the opened report carries the requested
        // permissions.
        ASSERT_EQ(_heard.size(), 2u);
        EXPECT_EQ(_heard[0].state, Session::OPENING);
        EXPECT_EQ(_heard[1].state, Session::OPENED);
        EXPECT_FALSE(_heard[0].hadError);
        EXPECT_FALSE(_heard[1].hadError);
        EXPECT_EQ(_heard[1].permissions, (std::list<std::string>{"email", "user_friends"}));
        EXPECT_TRUE(session->isOpened());
    }
}

// A failed login ends in CLOSED_LOGIN_FAILED. Its error value holds "code", "category" and
// "shouldNotifyUser", plus "message" only when the SDK error has a user message, giving 4 keys or
// 3.
TEST_F(SessionTest, FailedLoginReportsTheSDKsErrorClassification) {
    struct Case {
        const char* name;
        SocialError error;
    };
    SocialError withMessage;
    withMessage.code = 190;
    withMessage.category = 4;
    withMessage.shouldNotifyUser = true;
    withMessage.userMessage = "Log in again, s'il vous plaît";
    SocialError withoutMessage;
    withoutMessage.code = 2;
    withoutMessage.category = 1;
    withoutMessage.shouldNotifyUser = false;
    for (const Case& c : {Case{"with message", withMessage}, Case{"without message", withoutMessage}}) {
        SCOPED_TRACE(c.name);
        SocialSession::reset();
        _heard.clear();
        SocialSession::setLoginOutcome(c.error);
        Session* session = startListening();
        session->getImpl()->open(true, {}, zamber::facebook::DefaultAudienceNone,
                                 zamber::facebook::LoginBehaviorWithNoFallbackToWebView);
        runMainQueue();
        ASSERT_EQ(_heard.size(), 2u);
        // The first report, OPENING, carries no error; only the failure does.
        EXPECT_FALSE(_heard[0].hadError);
        const Heard& failed = _heard[1];
        EXPECT_EQ(failed.state, Session::CLOSED_LOGIN_FAILED);
        EXPECT_TRUE(session->isClosed());
        ASSERT_TRUE(failed.hadError);
        using zamber::utils::ValueGetter;
        EXPECT_EQ(ValueGetter::getInt(failed.error, "code"), c.error.code);
        EXPECT_EQ(ValueGetter::getInt(failed.error, "category"), c.error.category);
        EXPECT_EQ(ValueGetter::getBool(failed.error, "shouldNotifyUser"), c.error.shouldNotifyUser);
        const tovik::ValueMap& map = failed.error.asValueMap();
        if (c.error.userMessage) {
            EXPECT_EQ(ValueGetter::getString(failed.error, "message"), *c.error.userMessage);
        } else {
            EXPECT_EQ(map.count("message"), 0u);
        }
        EXPECT_EQ(map.size(), c.error.userMessage ? 4u : 3u);
    }
}

TEST_F(SessionTest, CloseAndPermissionRequestsReachTheMirror) {
    Session* session = startListening();
    session->getImpl()->open(true, {"email"}, zamber::facebook::DefaultAudienceOnlyMe,
                             zamber::facebook::LoginBehaviorUseSystemAccountIfPresent);
    runMainQueue();
    _heard.clear();

    captureLog();
    session->getImpl()->requestPublishPermissions({"publish_actions"});
    session->getImpl()->requestReadPermissions({"user_games_activity"});
    runMainQueue();
    std::vector<std::string> lines = logLines();
    // Publishing is always asked for with the audience friends.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "social: request publish permissions (audience 20)"), lines.end());
    // Both permission requests are sent before the queue drains. The second report is
    // OPENED_TOKEN_UPDATED, with the new permissions added after "email" in the order they were
    // asked for.
    ASSERT_EQ(_heard.size(), 2u);
    EXPECT_EQ(_heard[1].state, Session::OPENED_TOKEN_UPDATED);
    EXPECT_EQ(_heard[1].permissions, (std::list<std::string>{"email", "publish_actions", "user_games_activity"}));

    _heard.clear();
    session->getImpl()->close();
    runMainQueue();
    ASSERT_EQ(_heard.size(), 1u);
    EXPECT_EQ(_heard[0].state, Session::CLOSED);
    // Closing also clears the SDK's cached token.
    EXPECT_FALSE(SocialSession::isTokenCached());
}

TEST_F(SessionTest, UpdateStateTellsOnlyTheCurrentCallback) {
    Session session;
    session.init(Session::CREATED, "app", {});
    // Without a callback, updateState still stores the state.
    session.updateState(Session::OPENING, {"a"}, nullptr);  // no callback: nothing to tell
    EXPECT_EQ(session.getState(), Session::OPENING);

    int first = 0;
    int second = 0;
    SessionError* heardError = nullptr;
    session.setStatusCallback([&](Session*, SessionError*) { ++first; });
    // Setting a callback replaces the previous one, so only the second lambda hears the update.
    session.setStatusCallback([&](Session*, SessionError* error) {
        ++second;
        heardError = error;
    });
    SessionError* error = SessionError::create();
    session.updateState(Session::CLOSED_LOGIN_FAILED, {}, error);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The SessionError pointer reaches the callback unchanged, and the permissions are replaced by
    // the empty list given, so "a" is gone.
    EXPECT_EQ(heardError, error);
    EXPECT_TRUE(session.getPermissions().empty());
}

}  // namespace
}  // namespace services_test
