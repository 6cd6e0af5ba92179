/*
 * Tests the Facebook front against stubbed social sessions and graph answers, and checks what it
 * keeps in its property-list store. Each test resets the SocialSession and SocialGraph stubs,
 * starts a Session, and counts login-status notifications through a listener. `facebook()` builds
 * the front lazily and `store()` reaches its Data. Tests drive logins and logouts with
 * `changeSession`, then drain queued graph answers with `runMainQueue`, so a status can be checked
 * both before and after an answer lands. Persisted results are read back from facebook.plist,
 * either through `readStore` or through a fresh Data on the same path.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "ServicesFixture.h"
#include "facebook/Facebook.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/platform/linux/PropertyList.h"
#include "zamber/facebook/SocialSDK.h"
#include "zamber/data/Data.h"
#include "zamber/facebook/Request.h"
#include "zamber/facebook/Session.h"
#include "zamber/utils/FileUtils.h"

namespace services_test {
namespace {

using tovik::PropertyListObject;
using zamber::facebook::__Facebook;
using zamber::facebook::Request;
using zamber::facebook::Session;
using zamber::ios::SocialError;
using zamber::ios::SocialGraph;
using zamber::ios::SocialSession;

// Profile fields such as the score are stored as strings, not integers, so expected values are
// built as string leaves.
PropertyListObject text(const std::string& value) { return PropertyListObject::string(value); }

std::string storePath() { return zamber::utils::FileUtils::getDocumentPath("facebook.plist"); }

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; an unreadable
// file yields an empty root, so the caller's comparison fails as well.
PropertyListObject readStore() {
    PropertyListObject root;
    EXPECT_TRUE(tovik::PropertyList::readFile(storePath(), root));
    return root;
}

class FacebookTest : public ServicesFixture {
protected:
    // The stubs are reset before `Session::start`, so no answers or sent records from an earlier
    // test carry over into this one.
    void SetUp() override {
        ServicesFixture::SetUp();
        SocialSession::reset();
        SocialGraph::reset();
        Session::start();
        _listener = tovik::EventListenerCustom::create(zamber::facebook::FacebookLoginStatusChangedNotification,
                                                       [this](tovik::EventCustom*) { ++_statusEvents; });
        tovik::EventDispatcher* dispatcher = tovik::Director::getInstance()->getEventDispatcher();
        // The dispatcher delivers only once the director has a view; these tests have none.
        _dispatcherWasEnabled = dispatcher->isEnabled();
        // The previous state is kept in `_dispatcherWasEnabled` so that TearDown can put the
        // dispatcher back as it was for later tests.
        dispatcher->setEnabled(true);
        dispatcher->addEventListenerWithFixedPriority(_listener, 1);
    }
    // The listener is removed before the front goes away. Both the test-owned front and the
    // singleton made by `Facebook::start` are destroyed before the fixture's own teardown. The
    // stubs are reset last.
    void TearDown() override {
        tovik::EventDispatcher* dispatcher = tovik::Director::getInstance()->getEventDispatcher();
        dispatcher->removeEventListener(_listener);
        dispatcher->setEnabled(_dispatcherWasEnabled);
        _facebook.reset();
        Facebook::destroyInstance();
        ServicesFixture::TearDown();
        SocialSession::reset();
        SocialGraph::reset();
    }

    // Resetting `_facebook` stands for the front going away, and the next call builds a new one
    // that loads the store again.
    Facebook& facebook() {
        if (!_facebook) _facebook = std::make_unique<Facebook>();
        return *_facebook;
    }
    // Pushes a state into the session started in SetUp, as if the SDK had reported it; the front
    // reacts to that change.
    void changeSession(Session::State state) { Session::getActiveSession()->updateState(state, {}, nullptr); }
    // Changes made through this reach the file only once saved, so a test that needs them on disk
    // calls `save()`.
    zamber::data::Data& store() { return *facebook().getData(); }

    std::unique_ptr<Facebook> _facebook;
    tovik::EventListenerCustom* _listener = nullptr;
    int _statusEvents = 0;
    bool _dispatcherWasEnabled = false;
};

// What the first launch writes under `__local_user__`: the score is the string "0" and `faked` is
// the integer 1.
const PropertyListObject placeholder = PropertyListObject::dictionary({
    {"name", text("Me")},
    {"id", text("__local_user__")},
    {"score", text("0")},
    {"faked", PropertyListObject::integer(1)},
});

TEST_F(FacebookTest, FirstLaunchStoresOnlyThePlaceholderProfile) {
    ASSERT_FALSE(zamber::utils::FileUtils::isFileExist(storePath()));
    Facebook::start();
    ASSERT_TRUE(Facebook::getInstance());
    EXPECT_EQ(Facebook::getInstance(), Facebook::getInstance());
    EXPECT_EQ(readStore(), PropertyListObject::dictionary({{"__local_user__", placeholder}}));
}

TEST_F(FacebookTest, LaterLaunchesLeaveTheStoreUntouched) {
    // Whatever the store holds under the placeholder's key, of any type, stays as it is.
    ASSERT_TRUE(tovik::PropertyList::writeFile(
        storePath(), PropertyListObject::dictionary({{"__local_user__", text("kept")}, {"__user_id__", text("42")}})));
    // Compares raw bytes, so even a rewrite that reformatted the same values would fail here.
    const std::string before = tovik::testing::readFile(storePath());
    facebook();
    // Two constructions in a row stand for two later launches over the same store.
    _facebook.reset();
    facebook();
    EXPECT_EQ(tovik::testing::readFile(storePath()), before);
    EXPECT_EQ(store().getString("__local_user__"), "kept");
}

TEST_F(FacebookTest, LoginFetchesAndKeepsTheProfile) {
    SocialGraph::setResponse(
        "GET", "me",
        PropertyListObject::dictionary({{"id", text("42")}, {"name", text("Ann")}, {"score", text("30")}}));
    // The score already stored for the user wins unless it is 0.
    const std::pair<const char*, const char*> cases[] = {{"0", "30"}, {"500", "500"}, {nullptr, "30"}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored ? stored : "none");
        // Both keys are cleared per case; a `__user_id__` left over from the previous case would
        // skip the profile fetch, as the known-user test shows.
        store().clear("__profiles__");
        store().clear("__user_id__");
        // Slash-separated keys address nested dictionaries, so this sets `score` inside profile
        // 42.
        if (stored) store().set("__profiles__/42/score", std::string(stored));
        _statusEvents = 0;

        // The status changes at once, with exactly one event, while the "me" answer is still
        // queued.
        changeSession(Session::OPENED);
        EXPECT_EQ(facebook().getLoginStatus(), __Facebook::FetchingUserDetail);
        EXPECT_EQ(_statusEvents, 1);
        runMainQueue();
        EXPECT_EQ(facebook().getLoginStatus(), __Facebook::LoggedIn);

        // A fresh Data read from the file proves the profile was persisted and not only held in
        // memory.
        zamber::data::Data saved(tovik::ValueMap(), storePath());
        EXPECT_EQ(saved.getString("__user_id__"), "42");
        EXPECT_EQ(saved.getString("__profiles__/42/name"), "Ann");
        EXPECT_EQ(saved.getString("__profiles__/42/score"), expected);
        EXPECT_TRUE(saved.getBool("__profiles__/42/installed"));
        EXPECT_EQ(saved.getString("__local_user__/name"), "Me");
    }
}

// With a user id already stored, even a token update goes straight to LoggedIn, sends no graph
// request and raises a single event.
TEST_F(FacebookTest, LoginWithAKnownUserFetchesNothing) {
    store().set("__user_id__", std::string("42"));
    changeSession(Session::OPENED_TOKEN_UPDATED);
    EXPECT_EQ(facebook().getLoginStatus(), __Facebook::LoggedIn);
    runMainQueue();
    EXPECT_TRUE(SocialGraph::sent().empty());
    EXPECT_EQ(_statusEvents, 1);
}

TEST_F(FacebookTest, FailedOrUnusableProfileFetchLeavesTheStatusFetching) {
    struct Case {
        const char* name;
        bool fails;
        PropertyListObject answer;
    };
    // Each case must leave the status fetching with nothing stored; the third uses an id
    // containing "/", the separator of Data key paths.
    const Case cases[] = {
        {"request fails", true, PropertyListObject::dictionary()},
        {"no id", false, PropertyListObject::dictionary({{"name", text("Ann")}})},
        {"id with a separator", false, PropertyListObject::dictionary({{"id", text("4/2")}})},
    };
    // One front serves every case; each case reopens the session and drains the queue again.
    facebook();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fails) {
            SocialGraph::setFailure("GET", "me", SocialError());
        } else {
            SocialGraph::setResponse("GET", "me", c.answer);
        }
        changeSession(Session::OPENED);
        runMainQueue();
        EXPECT_EQ(facebook().getLoginStatus(), __Facebook::FetchingUserDetail);
        EXPECT_EQ(store().getString("__user_id__"), "");
        EXPECT_EQ(store().get("__profiles__").getType(), tovik::Value::Type::NONE);
    }
}

TEST_F(FacebookTest, LogoutForgetsTheUserButNotThePlaceholder) {
    store().set("__user_id__", std::string("42"));
    store().set("__profiles__/42/name", std::string("Ann"));
    store().save();
    // The non-purging states come first: once a purging state has cleared the user, a later case
    // expecting "42" could not pass.
    const std::pair<Session::State, bool> cases[] = {{Session::CREATED, false},
                                                     {Session::STATE_NONE, false},
                                                     {Session::CLOSED_LOGIN_FAILED, true},
                                                     {Session::CLOSED, true}};
    for (const auto& [state, purged] : cases) {
        SCOPED_TRACE(state);
        changeSession(state);
        EXPECT_EQ(facebook().getLoginStatus(), __Facebook::NotLoggedIn);
        zamber::data::Data saved(tovik::ValueMap(), storePath());
        EXPECT_EQ(saved.getString("__user_id__"), purged ? "" : "42");
        EXPECT_EQ(saved.getString("__profiles__/42/name"), purged ? "" : "Ann");
        EXPECT_EQ(saved.getString("__local_user__/id"), "__local_user__");
    }
    // Four events, one per state change, whether or not the user was purged.
    EXPECT_EQ(_statusEvents, 4);
}

TEST_F(FacebookTest, PostScoreClearsTheWaitingScoreOnceTheServerHasIt) {
    const PropertyListObject scoresOf400 = PropertyListObject::dictionary(
        {{"data", PropertyListObject::array({PropertyListObject::dictionary({{"score", text("400")}})})}});
    const PropertyListObject noScores = PropertyListObject::dictionary({{"data", PropertyListObject::array()}});
    struct Case {
        const char* name;
        long score;
        std::optional<PropertyListObject> lookup;  // none: the lookup fails
        bool postSucceeds;
        bool posted;
        bool stillWaiting;
    };
    // The POST is sent only when the lookup succeeds and the score beats the server's (401 over
    // 400, or any score when the server has none). The waiting score survives only when the lookup
    // or the post fails.
    const Case cases[] = {
        {"not above the server's", 400, scoresOf400, true, false, false},
        {"above the server's", 401, scoresOf400, true, true, false},
        {"server has none", 5, noScores, true, true, false},
        {"post fails", 401, scoresOf400, false, true, true},
        {"lookup fails", 401, std::nullopt, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case so that sent records and stubbed answers don't leak between cases; the
        // store isn't reset, which is why the waiting score is cleared at the end.
        SocialGraph::reset();
        if (c.lookup) {
            SocialGraph::setResponse("GET", "me/score", *c.lookup);
        } else {
            SocialGraph::setFailure("GET", "me/score", SocialError());
        }
        // When no POST answer is set, the post doesn't succeed; the "post fails" case relies on
        // this.
        if (c.postSucceeds) SocialGraph::setResponse("POST", "me/scores", PropertyListObject::dictionary());
        facebook().postScore(c.score);
        // `postScore` records the waiting score synchronously, before any graph answer arrives.
        EXPECT_EQ(store().getLong("__dirty_score__"), c.score);
        runMainQueue();
        bool posted = false;
        for (const SocialGraph::Sent& sent : SocialGraph::sent()) {
            if (sent.method == "POST") {
                posted = true;
                EXPECT_EQ(sent.parameters, PropertyListObject::dictionary({{"score", text(std::to_string(c.score))}}));
            }
        }
        EXPECT_EQ(posted, c.posted);
        EXPECT_EQ(store().get("__dirty_score__").getType() != tovik::Value::Type::NONE, c.stillWaiting);
        store().clear("__dirty_score__");
    }
}

// Graph answers are stubbed and both a fetch and a score post are queued, then the front is
// destroyed before the queue runs. Nothing may be left pending, and the later CLOSED raises no
// second event; the single event is from the OPENED change.
TEST_F(FacebookTest, AnswersArrivingAfterTheFrontIsGoneAreDropped) {
    SocialGraph::setResponse("GET", "me", PropertyListObject::dictionary({{"id", text("42")}}));
    SocialGraph::setResponse("GET", "me/score", PropertyListObject::dictionary());
    facebook();
    changeSession(Session::OPENED);
    facebook().postScore(3);
    _facebook.reset();
    runMainQueue();
    EXPECT_TRUE(Request::getRequests().empty());
    // The session no longer calls into the deleted front.
    changeSession(Session::CLOSED);
    EXPECT_EQ(_statusEvents, 1);
}

}  // namespace
}  // namespace services_test
