/*
 * Checks the Request layer against answers scripted on SocialGraph. Each test scripts an answer or
 * a failure for a method and path, builds a Request through a factory or the constructor, and
 * calls execute(). It then drains the main queue so the callback runs, and reads
 * SocialGraph::sent() to see what went out. SetUp and TearDown reset SocialGraph so scripted
 * answers and the sent list never carry over between tests. TearDown also demands an empty request
 * registry, so every executed request must have finished by the end of its test. The last test
 * covers GraphObject value handling on its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "ServicesFixture.h"
#include "zamber/facebook/SocialSDK.h"
#include "zamber/facebook/GraphScore.h"
#include "zamber/facebook/GraphUser.h"
#include "zamber/facebook/Request.h"
#include "zamber/utils/ValueGetter.h"

namespace services_test {
namespace {

using tovik::PropertyListObject;
using zamber::facebook::GraphObject;
using zamber::facebook::GraphScore;
using zamber::facebook::GraphUser;
using zamber::facebook::Request;
using zamber::ios::SocialError;
using zamber::ios::SocialGraph;
using zamber::utils::ValueGetter;

// Shorthand that wraps a string as a property-list string, used both in scripted answers and in
// expected parameters.
PropertyListObject text(const std::string& value) { return PropertyListObject::string(value); }

class RequestTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        SocialGraph::reset();
    }
    void TearDown() override {
        ServicesFixture::TearDown();
        // This runs after ServicesFixture::TearDown has drained the main queue and cleared the
        // pool, so a request still registered here is one whose answer never reached it.
        EXPECT_TRUE(Request::getRequests().empty());
        SocialGraph::reset();
    }

    // The code and user message are filled in only to show that callbacks never see them: every
    // failure reaches a callback as error 1.
    static SocialError serverError() {
        SocialError error;
        error.code = 5;
        error.userMessage = "Server down";
        return error;
    }
};

TEST_F(RequestTest, ProfileRequestHandsBackTheUser) {
    SocialGraph::setResponse("GET", "me", PropertyListObject::dictionary({{"id", text("42")}, {"name", text("Ann")}}));
    int calls = 0;
    Request* request = Request::requestForMe([&](int error, GraphUser* user) {
        ++calls;
        EXPECT_EQ(error, 0);
        ASSERT_TRUE(user);
        EXPECT_EQ(ValueGetter::getString(*user->getValue(), GraphUser::ID), "42");
        EXPECT_EQ(ValueGetter::getString(*user->getValue(), GraphUser::NAME), "Ann");
    });
    EXPECT_EQ(request->getGraphPath(), "me");
    EXPECT_EQ(request->getMethod(), Request::GET);
    // Executing registers the request; the callback has not been checked to have run until the
    // main queue is drained below.
    request->execute();
    // In flight the registry keeps it: the pool giving back its reference does not end it.
    ASSERT_EQ(Request::getRequests().size(), 1);
    EXPECT_EQ(Request::getRequests().at(0), request);
    // Dropping the autorelease reference here is safe only because the registry still holds the
    // request until its answer is handled.
    clearPool();
    runMainQueue();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Request::getRequests().empty());
    ASSERT_EQ(SocialGraph::sent().size(), 1u);
    EXPECT_EQ(SocialGraph::sent()[0].path, "me");
    EXPECT_EQ(SocialGraph::sent()[0].method, "GET");
    // A profile request for "me" carries no parameters.
    EXPECT_TRUE(SocialGraph::sent()[0].parameters.entries().empty());
}

TEST_F(RequestTest, FailuresReachCallbacksOnlyAsTheFlag) {
    // No answer at all (no network) and a server error look the same to the caller.
    SocialGraph::setFailure("GET", "me/score", serverError());
    SocialGraph::setFailure("POST", "me/scores", serverError());
    int calls = 0;
    Request::requestForMe([&](int error, GraphUser* user) {
        ++calls;
        EXPECT_EQ(error, 1);
        EXPECT_FALSE(user);
    })->execute();
    Request::requestForMyScore([&](int error, const tovik::Vector<GraphScore*>& scores) {
        ++calls;
        EXPECT_EQ(error, 1);
        EXPECT_TRUE(scores.empty());
    })->execute();
    Request::requestForPostScore(10, [&](int error, bool succeeded) {
        ++calls;
        EXPECT_EQ(error, 1);
        EXPECT_FALSE(succeeded);
    })->execute();
    // All three stay registered until their answers are delivered by draining the queue.
    EXPECT_EQ(Request::getRequests().size(), 3);
    runMainQueue();
    EXPECT_EQ(calls, 3);
}

// The scores come from the "data" list: an integer 120 and the text "80" both read as numbers. A
// missing "data" key, or a "data" that is not a list, gives an empty list with error 0, not a
// failure.
TEST_F(RequestTest, ScoreLookupReadsTheDataList) {
    struct Case {
        const char* name;
        PropertyListObject answer;
        std::vector<long> scores;
    };
    const Case cases[] = {
        {"two scores",
         PropertyListObject::dictionary(
             {{"data",
               PropertyListObject::array({PropertyListObject::dictionary({{"score", PropertyListObject::integer(120)}}),
                                          PropertyListObject::dictionary({{"score", text("80")}})})}}),
         {120, 80}},
        {"no data", PropertyListObject::dictionary({{"paging", text("x")}}), {}},
        {"data not a list", PropertyListObject::dictionary({{"data", text("120")}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocialGraph::setResponse("GET", "me/score", c.answer);
        std::vector<long> heard;
        int calls = 0;
        Request::requestForMyScore([&](int error, const tovik::Vector<GraphScore*>& scores) {
            ++calls;
            EXPECT_EQ(error, 0);
            for (std::ptrdiff_t i = 0; i < scores.size(); ++i) heard.push_back(scores.at(i)->getScore());
        })->execute();
        runMainQueue();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(heard, c.scores);
    }
}

TEST_F(RequestTest, PostScoreSendsTheScoreAsText) {
    SocialGraph::setResponse("POST", "me/scores", PropertyListObject::dictionary({{"success", text("1")}}));
    int calls = 0;
    // 9876543210 does not fit in 32 bits; the parameter check below shows it goes out as its full
    // decimal text.
    Request* request = Request::requestForPostScore(9876543210L, [&](int error, bool succeeded) {
        ++calls;
        EXPECT_EQ(error, 0);
        EXPECT_TRUE(succeeded);
    });
    EXPECT_EQ(request->getMethod(), Request::POST);
    request->execute();
    runMainQueue();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(SocialGraph::sent().size(), 1u);
    const SocialGraph::Sent& sent = SocialGraph::sent()[0];
    EXPECT_EQ(sent.path, "me/scores");
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.parameters, PropertyListObject::dictionary({{"score", text("9876543210")}}));
}

TEST_F(RequestTest, MethodsAndRequestsWithoutCallback) {
    const std::pair<int, const char*> cases[] = {
        {Request::GET, "GET"}, {Request::POST, "POST"}, {Request::DELETE, "DELETE"}, {7, ""}};
    for (const auto& [method, name] : cases) {
        auto* request = new Request("me/permissions");
        request->setMethod(static_cast<Request::Method>(method));
        EXPECT_FALSE(request->getCallback());
        request->execute();
        // The caller gives up its reference straight after execute(); the request must still
        // complete and leave the registry once the queue runs.
        request->release();
        runMainQueue();
        EXPECT_TRUE(Request::getRequests().empty());
        ASSERT_FALSE(SocialGraph::sent().empty());
        EXPECT_EQ(SocialGraph::sent().back().method, name);
    }
    // The factories install no callback when the caller gives none.
    EXPECT_FALSE(Request::requestForMe(nullptr)->getCallback());
    EXPECT_FALSE(Request::requestForPostScore(1, nullptr)->getCallback());
}

// castTo gives the user its own copy of the value: setting "name" on the user leaves the original
// object's map without it.
TEST_F(RequestTest, GraphObjectsCopyTheirValues) {
    tovik::ValueMap map;
    map["id"] = tovik::Value("7");
    GraphObject* object = GraphObject::create(tovik::Value(map));
    GraphUser* user = object->castTo<GraphUser>();
    user->set(GraphUser::NAME, std::string("Bo"));
    EXPECT_EQ(ValueGetter::getString(*user->getValue(), "id"), "7");
    EXPECT_EQ(object->getValue()->asValueMap().count("name"), 0u);

    // Both a missing key and a key whose value is not a list ("id" holds a string) give an empty
    // list rather than failing.
    EXPECT_TRUE(object->getPropertyAsList<GraphScore>("missing").empty());
    EXPECT_TRUE(object->getPropertyAsList<GraphScore>("id").empty());
    // A value that is not a map takes no keys.
    GraphObject* scalar = GraphObject::create(tovik::Value(3));
    EXPECT_FALSE(scalar->set("score", 1));
}

}  // namespace
}  // namespace services_test
