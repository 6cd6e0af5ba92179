// The views the services put over the game, drawn by the engine after the scene and tapped
// before it: golden images of each over a simple scene, and their close and link areas.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "RootViewController.h"
#include "WorldGolden.h"
#include "ads/Ads.h"
#include "ads/AdStandIn.h"
#include "ads/AudienceNetworkInterstitial.h"
#include "ads/LocalHttpServer.h"
#include "platform/ScratchDirectory.h"
#include "promo/AdWebViewController.h"
#include "promo/Interstitiel.h"
#include "renderer/GLTestContext.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/Scene.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/StandardUserDefaults.h"
#include "views/OverlayRenderer.h"
#include "views/OverlayTouchRouter.h"
#include "views/PlatformViewController.h"
#include "gamecenter/LeaderboardStore.h"
#include "gamecenter/LeaderboardViewController.h"
#include "zamber/ActivityViewController.h"
#include "zamber/ComposeViewController.h"
#include "zamber/PlatformImage.h"
#include "zamber/ShareSheetSettings.h"
#include "zamber/ShareSheetView.h"
#include "zamber/StoreProductViewController.h"
#include "zamber/URLOpener.h"

namespace {

using tovik::PlatformTouch;
using tovik::EventTouch;
using tovik::testing::GLTestContext;
using tovik::testing::ScratchDirectory;

// A 320 x 480-point phone at scale 2: the frame is 640 x 960 pixels, the world goldens' size.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 960;
// The overlay's pictures are flat colours and text; text edges may round differently.
constexpr int kTolerance = 24;

class RecordingOpener : public URLOpener {
public:
    bool canOpenURL(const std::string& url) override { return isWebURL(url); }
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class OverlayTest : public ::testing::Test {
protected:
    static GLTestContext& context() {
        static GLTestContext s_context;
        return s_context;
    }
    static void SetUpTestSuite() {
        std::string error;
        s_ready = context().setUp(kFrameWidth, kFrameHeight, &error);
        if (!s_ready) std::fprintf(stderr, "no OpenGL ES 2.0 context: %s\n", error.c_str());
    }
    static void TearDownTestSuite() {
        if (s_ready) context().tearDown();
        s_ready = false;
    }

    void SetUp() override {
        ASSERT_TRUE(s_ready);
        ASSERT_TRUE(context().attach());
        tovik::PlatformPaths::setHomeDirectory(home.path());
        tovik::DeviceProfile::setCurrent("phone-3.5");
        _searchPaths = tovik::FileUtils::getInstance()->getSearchPaths();
        tovik::FileUtils::getInstance()->setSearchPaths({std::string(TOVIK_BUILD_DIR) + "/Resources/640x960"});
        URLOpener::setCurrent(&opener);
        StoreProductViewController::setLoadBehaviour(true, 1);
        std::string error;
        ASSERT_TRUE(AdStandIn::configure("", &error)) << error;

        shell = RootViewController::create();
        shell->retain();
        root = shell->makeRootView(320, 480);
        PlatformViewController::setRoot(root);
        overlay = std::make_unique<OverlayRenderer>(std::string(TOVIK_BUILD_DIR) + "/Resources/fonts/manteka.ttf");
        tovik::Director* director = tovik::Director::getInstance();
        _listener = tovik::EventListenerCustom::create(tovik::Director::EVENT_AFTER_DRAW, [this](tovik::EventCustom*) {
            overlay->drawOver(root->getView());
        });
        _dispatcherWasEnabled = director->getEventDispatcher()->isEnabled();
        director->getEventDispatcher()->setEnabled(true);
        director->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);

        // A simple scene: sky, a ground and a column.
        tovik::Scene* scene = tovik::Scene::create();
        scene->addChild(tovik::LayerColor::create(tovik::Color4B(110, 180, 235, 255), kFrameWidth, kFrameHeight));
        scene->addChild(tovik::LayerColor::create(tovik::Color4B(70, 140, 60, 255), kFrameWidth, 220));
        tovik::LayerColor* column = tovik::LayerColor::create(tovik::Color4B(120, 90, 60, 255), 120, 260);
        column->setPosition(260, 220);
        scene->addChild(column);
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        director->setNextScene();
    }

    void TearDown() override {
        Ads::hideBannerAds();
        runFor(3);
        tovik::Director* director = tovik::Director::getInstance();
        director->getEventDispatcher()->removeEventListener(_listener);
        director->getEventDispatcher()->setEnabled(_dispatcherWasEnabled);
        root->dismissViewController(false);
        shell->dismissViewControllerAnimated(false);
        PlatformViewController::setRoot(nullptr);
        shell->release();
        overlay.reset();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        URLOpener::setCurrent(nullptr);
        Interstitiel::setServerAddress("");
        tovik::StandardUserDefaults::destroyInstance();
        tovik::FileUtils::getInstance()->setSearchPaths(_searchPaths);
        tovik::DeviceProfile::setCurrent("phone-4.7");
        tovik::PlatformPaths::setHomeDirectory("");
    }

    // Turns the main run loop (timers, posted work) for `seconds` of virtual time.
    void runFor(double seconds) {
        const long passes = std::lround(seconds * tovik::Clock::kRefreshRate);
        for (long i = 0; i < passes; ++i) tovik::RunLoop::getMain()->runOnce();
    }

    // One frame drawn by the director, the overlay after the scene, read back.
    void drawFrame() {
        tovik::Director* director = tovik::Director::getInstance();
        const auto before = director->getTotalFrames();
        for (int attempt = 0; attempt < 3 && director->getTotalFrames() == before; ++attempt) {
            context().clock().waitForNextRefresh();
            context().beginFrame();
            director->drawScene();
        }
        ASSERT_NE(director->getTotalFrames(), before);
        context().renderFrame();
    }

    // A tap at (x, y) in view points; returns whether the scene got its touches.
    bool tapAt(double x, double y) {
        static intptr_t s_identity = 100;
        const PlatformTouch touch{++s_identity, static_cast<float>(x), static_cast<float>(y)};
        const bool beganForScene = !router.route(root->getView(), EventTouch::EventCode::BEGAN, {touch}).empty();
        const bool endedForScene = !router.route(root->getView(), EventTouch::EventCode::ENDED, {touch}).empty();
        EXPECT_EQ(beganForScene, endedForScene);
        return beganForScene;
    }

    tovik::Color4B pixelAtPoint(double x, double y) const {
        // Points to pixels, y up.
        return context().pixel(static_cast<int>(x * 2), kFrameHeight - 1 - static_cast<int>(y * 2));
    }

    // The promotion server's feed with one entry and its picture; the overlay fetched and shown.
    Interstitiel* showPromotion(testhttp::LocalHttpServer& server, const std::string& link, const std::string& storeId) {
        server.setAnswer("/iphone/pushnotification/interstitiel/interstitiel.xml?app=vantrel",
                         {200, "Id:7;Repeat:3;Link:" + link + ";Itunesid:" + storeId + ";Image:" + server.baseURL() +
                                   "/promo.png;Appname:otherapp;\n",
                          ""});
        server.setAnswer("/promo.png", {200, promotionPicture(), ""});
        Interstitiel::setServerAddress(server.baseURL());
        RootViewController* shell = RootViewController::create();
        shell->retain();
        shell->createPromotionOverlay();
        Interstitiel* promotion = shell->getPromotionOverlay();
        promotion->retain();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!promotion->isFetchFinished() && std::chrono::steady_clock::now() < deadline) {
            tovik::RunLoop::getMain()->runPostedWork();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        shell->release();
        promotion->autorelease();
        EXPECT_TRUE(promotion->isOpenAd());
        runFor(1);  // the fade in
        return promotion;
    }

    // A 590 x 300 picture: orange with a white band across its middle.
    static std::string promotionPicture() {
        constexpr int width = 590;
        constexpr int height = 300;
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                const bool band = y >= 120 && y < 180;
                p[0] = 255;
                p[1] = band ? 255 : 140;
                p[2] = band ? 255 : 0;
                p[3] = 255;
            }
        }
        auto* image = new tovik::Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8);
        const std::string path = std::string(::testing::TempDir()) + "/overlay-promotion.png";
        image->saveToFile(path, false);
        image->release();
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    static bool s_ready;
    ScratchDirectory home;
    RecordingOpener opener;
    RootViewController* shell = nullptr;
    PlatformViewController* root = nullptr;  // the shell's root view
    std::unique_ptr<OverlayRenderer> overlay;
    OverlayTouchRouter router;

private:
    std::vector<std::string> _searchPaths;
    tovik::EventListenerCustom* _listener = nullptr;
    bool _dispatcherWasEnabled = false;
};

bool OverlayTest::s_ready = false;

TEST_F(OverlayTest, TheBannerSitsAtTheBottomOverTheSceneAndOnlyItsAreaIsTaken) {
    Ads::showBannerAd("unit");
    runFor(4);
    ASSERT_FALSE(root->getView()->getSubviews().empty()) << "a banner on screen";
    drawFrame();
    EXPECT_TRUE(game_testing::matchesWorldGolden(context(), "overlay_banner", kTolerance));
    // The sky stays the scene's above the banner.
    const tovik::Color4B sky = pixelAtPoint(20, 100);
    EXPECT_EQ(sky.b, 235);
    EXPECT_TRUE(tapAt(160, 100)) << "above the banner, the scene gets the touch";
    EXPECT_FALSE(tapAt(160, 470)) << "on the banner, the banner takes it";
}

TEST_F(OverlayTest, AnInterstitialCoversTheGameUntilItsCloseButtonIsTapped) {
    AudienceNetworkInterstitial* ad = AudienceNetworkInterstitial::create("placement");
    ad->loadAd();
    runFor(2);
    ASSERT_TRUE(ad->showAdFromRootViewController(root));
    drawFrame();
    EXPECT_TRUE(game_testing::matchesWorldGolden(context(), "overlay_interstitial", kTolerance));

    EXPECT_FALSE(tapAt(160, 240)) << "the ad takes every touch";
    EXPECT_TRUE(ad->isShowing());
    EXPECT_FALSE(tapAt(320 - 8 - 22, 8 + 22)) << "the close button";
    EXPECT_FALSE(ad->isShowing());
    EXPECT_TRUE(root->getView()->getSubviews().empty());
    EXPECT_TRUE(tapAt(160, 240)) << "with the ad gone, the scene gets touches again";
}

TEST_F(OverlayTest, ThePromotionOverlayShowsItsPictureAndButtons) {
    testhttp::LocalHttpServer server({});
    Interstitiel* promotion = showPromotion(server, "https://promo.example.com/app", "");
    drawFrame();
    EXPECT_TRUE(game_testing::matchesWorldGolden(context(), "overlay_promotion", kTolerance));

    // Outside the picture and its buttons the overlay takes the touch and does nothing.
    EXPECT_FALSE(tapAt(10, 10));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_EQ(promotion->getSuperview(), root->getView());

    // The picture is the link.
    const ViewRect& picture = promotion->getAdButton()->getFrame();
    EXPECT_FALSE(tapAt(picture.x + picture.width / 2, picture.y + 10));
    runFor(1);
    // With no store id, the in-app page opens over the overlay and hands the link to the browser.
    ASSERT_NE(promotion->getWebPage(), nullptr);
    EXPECT_EQ(promotion->getWebPage()->getSuperview(), promotion);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://promo.example.com/app"});
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
}

TEST_F(OverlayTest, ThePromotionsCloseButtonFadesItOut) {
    testhttp::LocalHttpServer server({});
    Interstitiel* promotion = showPromotion(server, "https://promo.example.com/app", "");
    const ViewRect& close = promotion->getCloseButton()->getFrame();
    EXPECT_FALSE(tapAt(close.x + close.width / 2, close.y + close.height / 2));
    runFor(1);
    EXPECT_EQ(promotion->getSuperview(), nullptr);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(tapAt(160, 240));
}

TEST_F(OverlayTest, TheStoreSheetNamesItsProductAndDoneDismissesIt) {
    StoreProductViewController* sheet = StoreProductViewController::create();
    sheet->setDelegate(shell);
    root->presentViewController(sheet, true);
    sheet->loadProductWithParameters("284882215", nullptr);
    runFor(2);
    drawFrame();
    EXPECT_TRUE(game_testing::matchesWorldGolden(context(), "overlay_store_sheet", kTolerance));

    EXPECT_FALSE(tapAt(160, 300)) << "the sheet takes every touch";
    EXPECT_EQ(root->getPresentedViewController(), sheet);
    const ViewRect done = StoreProductViewController::kDoneButtonFrame;
    EXPECT_FALSE(tapAt(done.x + done.width / 2, done.y + done.height / 2));
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
}

// The leaderboard screen lists the best scores first; Done tells the root view controller,
// which dismisses it and takes its panel away.
TEST_F(OverlayTest, TheLeaderboardListsTheBestScoresAndDoneClosesIt) {
    for (int64_t score : {120, 4520, 87, 1999}) ASSERT_TRUE(LeaderboardStore::addScore("best", score));
    LeaderboardViewController* board = LeaderboardViewController::create();
    ASSERT_NE(board, nullptr);
    board->setGameCenterDelegate(shell);
    board->setLeaderboardCategory("best");
    ASSERT_TRUE(shell->presentViewController(board, true));
    ASSERT_EQ(root->getView()->getSubviews().size(), 1u);
    drawFrame();
    EXPECT_TRUE(game_testing::matchesWorldGolden(context(), "overlay_leaderboard", kTolerance));

    EXPECT_FALSE(tapAt(160, 300)) << "the panel takes every touch";
    EXPECT_EQ(shell->getPresentedViewController(), board);
    const ViewRect done = LeaderboardViewController::kDoneButtonFrame;
    EXPECT_FALSE(tapAt(320 - 8 - done.width / 2, done.y + done.height / 2));
    EXPECT_EQ(shell->getPresentedViewController(), nullptr);
    EXPECT_TRUE(root->getView()->getSubviews().empty());
}

// The share sheet shows the text and the picture; Cancel answers cancelled, Post sends.
TEST_F(OverlayTest, TheShareSheetShowsItsTextAndPictureAndItsButtonsAnswer) {
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Wait);
    const std::string picturePath = std::string(::testing::TempDir()) + "/overlay-share.png";
    {
        std::ofstream out(picturePath, std::ios::binary);
        out << promotionPicture();
    }
    struct Case {
        bool post;
        ComposeViewController::Result expected;
    } cases[] = {{false, ComposeViewController::ResultCancelled}, {true, ComposeViewController::ResultDone}};
    for (const Case& c : cases) {
        ComposeViewController* sheet = ComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
        ASSERT_NE(sheet, nullptr);
        sheet->setInitialText("I jumped 42 columns!");
        sheet->addImage(PlatformImage::imageWithContentsOfFile(picturePath));
        int answers = 0;
        ComposeViewController::Result result = ComposeViewController::ResultCancelled;
        sheet->setCompletionHandler([&](ComposeViewController::Result r) {
            ++answers;
            result = r;
        });
        ASSERT_TRUE(shell->presentViewController(sheet, true));
        if (!c.post) {
            drawFrame();
            EXPECT_TRUE(game_testing::matchesWorldGolden(context(), "overlay_share_sheet", kTolerance));
        }
        EXPECT_FALSE(tapAt(5, 5)) << "the dimmed game takes no touch";
        EXPECT_EQ(answers, 0);
        const ViewRect card = ShareSheetView::cardFrame(320, 480);
        const double buttonX = c.post ? card.x + card.width - 8 - ShareSheetView::kButtonWidth / 2
                                      : card.x + 8 + ShareSheetView::kButtonWidth / 2;
        EXPECT_FALSE(tapAt(buttonX, card.y + 4 + ShareSheetView::kButtonHeight / 2));
        runFor(0.5);
        EXPECT_EQ(answers, 1) << (c.post ? "post" : "cancel");
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(shell->getPresentedViewController(), nullptr);
        EXPECT_TRUE(root->getView()->getSubviews().empty());
    }
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Send);
}

// A touch that begins on a button and ends off it is no tap; one moved back onto it is.
TEST_F(OverlayTest, ATapMustEndOnTheViewItBeganOn) {
    int taps = 0;
    PlatformView* button = PlatformView::create({100, 100, 50, 50});
    button->setTapHandler([&taps] { ++taps; });
    root->getView()->addSubview(button);
    const PlatformTouch on{1, 120, 120};
    const PlatformTouch off{1, 10, 10};
    EXPECT_TRUE(router.route(root->getView(), EventTouch::EventCode::BEGAN, {on}).empty());
    EXPECT_TRUE(router.route(root->getView(), EventTouch::EventCode::MOVED, {off}).empty())
        << "the views keep their touch";
    EXPECT_TRUE(router.route(root->getView(), EventTouch::EventCode::ENDED, {off}).empty());
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(router.route(root->getView(), EventTouch::EventCode::BEGAN, {on}).empty());
    EXPECT_TRUE(router.route(root->getView(), EventTouch::EventCode::CANCELLED, {on}).empty());
    EXPECT_EQ(taps, 0);
    button->setHidden(true);
    EXPECT_TRUE(tapAt(120, 120)) << "a hidden view takes nothing";
    button->setHidden(false);
    EXPECT_FALSE(tapAt(120, 120));
    EXPECT_EQ(taps, 1);
}

}  // namespace
