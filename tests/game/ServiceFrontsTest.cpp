// The game's service fronts over whatever platform part they were handed, and over none: the game
// links no platform, so each front must forward to the part it was given and stay harmless
// without one.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/Ads.h"
#include "tovik/base/PoolManager.h"
#include "zamber/facebook/Request.h"
#include "zamber/utils/StoreUtils.h"

namespace {

using zamber::facebook::Request;
using zamber::facebook::RequestImpl;
using zamber::utils::StoreUtils;

// Clearing the pool releases autoreleased requests and banners; that release is what destroys a
// request's part.
void clearPool() { tovik::PoolManager::getInstance()->getCurrentPool()->clear(); }

// Everything the recording parts below heard, in order.
std::vector<std::string>& calls() {
    // Shared across every test in the process, so SetUp clears it before each test.
    static std::vector<std::string> s_calls;
    return s_calls;
}

// A graph request part that answers every request at once with success, and counts its lives.
int s_liveRequestParts = 0;
// The live count lets a test check that a part is created with its request and destroyed with it.
class AnsweringRequestPart : public RequestImpl {
public:
    AnsweringRequestPart() { ++s_liveRequestParts; }
    ~AnsweringRequestPart() override { --s_liveRequestParts; }
    // Calls back before returning, so the test sees the result as soon as execute returns.
    void execute(Request* request) override {
        calls().push_back("execute " + request->getGraphPath());
        request->getCallback()(0, nullptr);
    }
};
// Installed as the request factory, so each new request gets its own part from here.
RequestImpl* createAnsweringPart() { return new AnsweringRequestPart(); }

class RecordingBanner : public Ads {
public:
    // The banner is autoreleased, so it lives only while something retains it or until the pool is
    // cleared.
    static Ads* create(int type, const std::string& unitId) {
        auto* banner = new RecordingBanner();
        banner->init(type, unitId);
        banner->autorelease();
        return banner;
    }
    void show() override { calls().push_back("show " + _unitId); }
    void hide() override { calls().push_back("hide " + _unitId); }
    void setVisible(bool) override {}
    // Stores the unit id that getUnitId reports, which shows which showBannerAd call made the
    // banner.
    bool init(int type, const std::string& unitId) override {
        _type = type;
        _unitId = unitId;
        return true;
    }
};
void recordInterstitial(const std::string& unitId) { calls().push_back("interstitial " + unitId); }

// Sets what the recording store's isAppInstalled callback returns, and so which branch
// openAppOrInGameStore takes.
bool s_appInstalled = false;
const zamber::utils::StoreUtilsPlatform kRecordingStore = {
    [](const std::string& appId) { calls().push_back("openStore " + appId); },
    [](const std::string& scheme) {
        calls().push_back("isAppInstalled " + scheme);
        return s_appInstalled;
    },
    [](const std::string& scheme) { calls().push_back("openApp " + scheme); },
    [](const std::string& appId) { calls().push_back("openInGameStore " + appId); },
};

class ServiceFrontsTest : public ::testing::Test {
protected:
    void SetUp() override { calls().clear(); }
    // Each platform is replaced by an empty one, so the next test starts with no platform, as the
    // game does.
    void TearDown() override {
        Ads::hideBannerAds();
        Ads::installPlatform({});
        Request::installPlatform({});
        StoreUtils::installPlatform({});
        clearPool();
    }
};

TEST_F(ServiceFrontsTest, RequestWithoutAPlatformFailsAtOnceAndLeavesTheRegistry) {
    int heardError = -1;
    bool heardSuccess = true;
    // No platform is installed, so no part exists to send this request.
    Request* request = Request::requestForPostScore(120, [&](int error, bool succeeded) {
        heardError = error;
        heardSuccess = succeeded;
    });
    request->execute();
    EXPECT_EQ(heardError, 1);
    EXPECT_FALSE(heardSuccess);
    // A request that failed at once is not left in the registry.
    EXPECT_EQ(Request::getRequests().size(), 0u);
    clearPool();
}

TEST_F(ServiceFrontsTest, RequestsSendThroughTheirOwnPartWhichGoesWithThem) {
    Request::installPlatform({createAnsweringPart});
    int heardError = -1;
    Request* request = Request::requestForPostScore(7, [&](int error, bool) { heardError = error; });
    // The part is created when the request is made, before execute.
    EXPECT_EQ(s_liveRequestParts, 1);
    request->execute();
    // A score post goes to the graph path "me/scores".
    EXPECT_EQ(calls(), std::vector<std::string>{"execute me/scores"});
    EXPECT_EQ(heardError, 0);
    EXPECT_EQ(Request::getRequests().size(), 0u);
    clearPool();
    // The pool released the request, and its part went with it.
    EXPECT_EQ(s_liveRequestParts, 0);
}

TEST_F(ServiceFrontsTest, StoreFrontOpensTheInstalledAppOrTheSheetThroughThePlatform) {
    struct Case {
        bool installed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, {"isAppInstalled other", "openApp other"}},
        {false, {"isAppInstalled other", "openInGameStore 42"}},
    };
    StoreUtils::installPlatform(kRecordingStore);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        calls().clear();
        s_appInstalled = c.installed;
        // The scheme is checked first; an installed app is opened by scheme, otherwise the in-game
        // store opens with the id.
        StoreUtils::openAppOrInGameStore("other", "42");
        EXPECT_EQ(calls(), c.expected);
    }
    calls().clear();
    StoreUtils::openStore("42");
    EXPECT_EQ(calls(), std::vector<std::string>{"openStore 42"});

    // With an empty platform neither front calls anything.
    StoreUtils::installPlatform({});
    calls().clear();
    StoreUtils::openStore("42");
    StoreUtils::openAppOrInGameStore("other", "42");
    EXPECT_TRUE(calls().empty());
}

TEST_F(ServiceFrontsTest, BannerComesFromThePlatformOnceAndNotWithoutOne) {
    // Without a platform no banner is created and nothing is recorded.
    Ads::showBannerAd("unit");
    EXPECT_EQ(Ads::getBannerAds(), nullptr);

    Ads::installPlatform({RecordingBanner::create, recordInterstitial});
    Ads::showBannerAd("unit");
    // A second show with another unit id neither creates a new banner nor records a show.
    Ads::showBannerAd("other");
    ASSERT_NE(Ads::getBannerAds(), nullptr);
    EXPECT_EQ(Ads::getBannerAds()->getUnitId(), "unit");
    Ads::hideBannerAds();
    EXPECT_EQ(Ads::getBannerAds(), nullptr);
    EXPECT_EQ(calls(), (std::vector<std::string>{"show unit", "hide unit"}));
}

TEST_F(ServiceFrontsTest, InterstitialRequestsReachThePlatformOnTheCountingRule) {
    Ads::installPlatform({RecordingBanner::create, recordInterstitial});
    // The counter lives for the process: start from the next multiple of 7.
    while (Ads::getInterstitialCounter() % 7 != 0) Ads::checkAndShowInterstitial("skip", 0, true, false);
    calls().clear();
    // Counting from a multiple of 7, eight checks reach the platform exactly twice.
    for (int i = 0; i < 8; ++i) Ads::checkAndShowInterstitial("unit", 0, true, false);
    EXPECT_EQ(calls(), (std::vector<std::string>{"interstitial unit", "interstitial unit"}));
}

}  // namespace
