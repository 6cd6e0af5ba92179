// The views the services put over the game, drawn by the engine after the scene and tapped
// before it: golden images of each over the game's own screens (the title screen, a round in play,
// the result panel), and their close and link areas.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/RecordingURLOpener.h"
#include "RootViewController.h"
#include "WorldGolden.h"
#include "ads/Ads.h"
#include "ads/AdStandIn.h"
#include "ads/AudienceNetworkInterstitial.h"
#include "ads/LocalHttpServer.h"
#include "platform/ScratchDirectory.h"
#include "promo/AdWebViewController.h"
#include "promo/Interstitiel.h"
#include "round/RoundTestSupport.h"
#include "scene/GameOver.h"
#include "scene/Objects/Player.h"
#include "scene/utils/GameRandom.h"
#include "settings/ScreenSetting.h"
#include "tovik/2d/Label.h"
#include "tovik/2d/LayerColor.h"
#include "tovik/2d/Scene.h"
#include "tovik/2d/Menu.h"
#include "tovik/2d/Sprite.h"
#include "tovik/2d/TransitionFade.h"
#include "tovik/director/Director.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/StandardUserDefaults.h"
#include "views/OverlayRenderer.h"
#include "views/OverlayTouchRouter.h"
#include "views/PlatformViewController.h"
#include "LaunchImage.h"
#include "gamecenter/LeaderboardStore.h"
#include "gamecenter/LeaderboardViewController.h"
#include "gamecenter/LocalPlayer.h"
#include "gamecenter/SignInViewController.h"
#include "views/WrappedText.h"
#include "zamber/twitter/ActivityViewController.h"
#include "zamber/twitter/ComposeViewController.h"
#include "zamber/twitter/PlatformImage.h"
#include "zamber/twitter/ShareSheetSettings.h"
#include "zamber/twitter/ShareSheetView.h"
#include "zamber/utils/StoreProductViewController.h"
#include "zamber/utils/URLOpener.h"

namespace {

using tovik::PlatformTouch;
using tovik::EventTouch;
using tovik::testing::ScratchDirectory;

// The round's frame is 640 x 960 pixels; the views over it are laid out on a 320 x 480-point
// phone, so a view point is 2 x 2 pixels.
constexpr int kFrameHeight = round_testing::kHeight;
// The overlay's own parts are flat colours and text; text edges may round differently.
constexpr int kTolerance = 24;

using RecordingOpener = RecordingURLOpener;

class OverlayTest : public round_testing::RoundTest {
protected:
    void SetUp() override {
        RoundTest::SetUp();
        if (HasFatalFailure()) return;
        // A banner left by an earlier title screen (the round host's own) goes; each test's title
        // screen puts up its own in this test's root view.
        Ads::hideBannerAds();
        // The display link draws the frames while the run loop turns, as in the running game.
        tovik::Director::getInstance()->startAnimation();
        // Every test keeps its documents (reported scores, the promotion's entries) to itself.
        tovik::PlatformPaths::setHomeDirectory(home.path());
        tovik::DeviceProfile::setCurrent("phone-3.5");
        URLOpener::setCurrent(&opener);
        StoreProductViewController::setLoadBehaviour(true, 1);
        std::string error;
        ASSERT_TRUE(AdStandIn::configure("", &error)) << error;

        makeShell(320, 480);
        overlay = std::make_unique<OverlayRenderer>(std::string(TOVIK_BUILD_DIR) + "/Resources/fonts/manteka.ttf");
        // Over every frame the view presents, as the game draws them.
        overlay->showOver(_shared->context.view());
        // Only the frames a test reads are drawn whole (see drawFrame); the hundreds that bring a
        // screen to its moment go into a framebuffer of one pixel, at the engine's cost alone.
        _shared->context.drawIntoOnePixel(true);
    }

    void TearDown() override {
        if (shell == nullptr) {
            _shared->context.drawIntoOnePixel(false);
            return RoundTest::TearDown();
        }
        Ads::hideBannerAds();
        runFor(3);
        // The frames of the banner's way out are read by no one; the next test draws whole.
        _shared->context.drawIntoOnePixel(false);
        tovik::Director* director = tovik::Director::getInstance();
        overlay->showOver(nullptr);
        dropShell();
        PlatformViewController::setRoot(nullptr);
        overlay.reset();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        URLOpener::setCurrent(nullptr);
        Interstitiel::setServerAddress("");
        tovik::StandardUserDefaults::destroyInstance();
        tovik::DeviceProfile::setCurrent("phone-4.7");
        if (_frameWidth != round_testing::kWidth || _frameHeight != kFrameHeight) {
            // Back to the round's frame and screen, as every other test draws them.
            EXPECT_TRUE(_shared->context.resize(round_testing::kWidth, kFrameHeight));
            ScreenSetting::init(director->getOpenGLView());
        }
        tovik::PlatformPaths::setHomeDirectory(_shared->home->path());
        RoundTest::TearDown();
    }

    // A root view controller whose root view is `width` x `height` points, the services' root.
    void makeShell(double width, double height) {
        shell = RootViewController::create();
        shell->retain();
        root = shell->makeRootView(width, height);
        PlatformViewController::setRoot(root);
    }

    void dropShell() {
        root->dismissViewController(false);
        shell->dismissViewControllerAnimated(false);
        shell->release();
        shell = nullptr;
        root = nullptr;
    }

    // The screen of `device` (its frame in pixels, its resources' content scale and design size)
    // with the views laid out in its points, over a plain scene: the game's sheets are loaded for
    // the round's screen only.
    void onDevice(const std::string& device) {
        ASSERT_TRUE(tovik::DeviceProfile::setCurrent(device));
        const tovik::DeviceProfile& profile = tovik::DeviceProfile::current();
        _frameWidth = profile.pixelWidth();
        _frameHeight = profile.pixelHeight();
        _pixelsPerPoint = profile.contentScale;
        ASSERT_TRUE(_shared->context.resize(_frameWidth, _frameHeight));
        overlay->showOver(_shared->context.view());
        _shared->context.drawIntoOnePixel(true);
        tovik::Director* director = tovik::Director::getInstance();
        ScreenSetting::init(director->getOpenGLView());
        dropShell();
        makeShell(profile.widthPoints, profile.heightPoints);
        tovik::Scene* backdrop = tovik::Scene::create();
        backdrop->addChild(tovik::LayerColor::create(tovik::Color4B(90, 170, 120, 255)));
        director->replaceScene(backdrop);
        frames(1);
    }

    // The title screen in the first theme with the world's randomness fixed, its banner come in.
    MainScene* titleScreen() {
        round_testing::chooseTheme(0);
        GameRandom::seed(5);
        MainScene* scene = start(MainScene::create());
        frames(30);
        runFor(4);
        return scene;
    }

    // A round in play from that title screen: the character stands ready on its first column.
    MainScene* roundInPlay() {
        MainScene* scene = titleScreen();
        scene->startGame();
        for (int i = 0; i < 90 && scene->getState() != MainScene::Playing; ++i) frames(1);
        frames(20);
        EXPECT_EQ(scene->getPlayer()->getState(), Player::Ready);
        return scene;
    }

    // Turns the main run loop (timers, posted work) for `seconds` of virtual time.
    void runFor(double seconds) {
        const long passes = std::lround(seconds * tovik::Clock::kRefreshRate);
        for (long i = 0; i < passes; ++i) tovik::RunLoop::getMain()->runOnce();
    }

    // One frame drawn whole by the director, the overlay after the scene, read back. Every frame
    // is drawn from a clear screen, so it is the frame the whole-size frames before would give.
    void drawFrame() {
        _shared->context.drawIntoOnePixel(false);
        frames(1);
        _shared->context.renderFrame();
        _shared->context.drawIntoOnePixel(true);
    }

    ::testing::AssertionResult looksLike(const std::string& name) {
        return game_testing::matchesHalvedGolden(_shared->context, _frameWidth, _frameHeight, name, kTolerance);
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

    // A finger's tap on a node of the scene, at its centre: the views over the game see it first,
    // the scene gets what they leave.
    void tapNode(tovik::Node* node) {
        const tovik::Vec2 centre = node->convertToWorldSpace(
            tovik::Vec2(node->getContentSize().width / 2, node->getContentSize().height / 2));
        tovik::GLView* glView = tovik::Director::getInstance()->getOpenGLView();
        const tovik::Size design = glView->getDesignResolutionSize();
        const tovik::Rect viewport = glView->getViewPortRect();
        const float x = (centre.x * glView->getScaleX() + viewport.origin.x) / static_cast<float>(_pixelsPerPoint);
        const float y = ((design.height - centre.y) * glView->getScaleY() + viewport.origin.y) /
                        static_cast<float>(_pixelsPerPoint);
        static intptr_t s_identity = 500;
        const PlatformTouch touch{++s_identity, x, y};
        for (const EventTouch::EventCode code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            std::vector<PlatformTouch> forScene = router.route(root->getView(), code, {touch});
            // The test's GL view counts one point a pixel.
            for (PlatformTouch& t : forScene) {
                t.x *= static_cast<float>(_pixelsPerPoint);
                t.y *= static_cast<float>(_pixelsPerPoint);
            }
            if (!forScene.empty()) _shared->context.view()->handleTouches(code, forScene);
        }
    }

    // The banner on the screen (the mediated banner's other view waits below it), or null.
    PlatformView* bannerOnScreen() const {
        for (PlatformView* banner : root->getView()->getSubviews()) {
            if (!banner->isHidden() && banner->getFrame().y < root->getView()->getFrame().height) return banner;
        }
        return nullptr;
    }

    tovik::Color4B pixelAtPoint(double x, double y) const {
        // Points to pixels, y up.
        return _shared->context.pixel(static_cast<int>(x * _pixelsPerPoint),
                                      _frameHeight - 1 - static_cast<int>(y * _pixelsPerPoint));
    }

    // The promotion server's feed with one entry and its picture (by default a part of the launch
    // image); the overlay fetched and shown, faded in unless `fadeIn` is false (it then starts
    // fading in).
    Interstitiel* showPromotion(testhttp::LocalHttpServer& server, const std::string& link, const std::string& storeId,
                                const std::string& picture = "", bool fadeIn = true) {
        const std::string feed = "Id:7;Repeat:3;Link:" + link + ";Itunesid:" + storeId + ";Image:" + server.baseURL() +
                                 "/promo.png;Appname:otherapp;\n";
        // Phones and tablets ask for feeds of their own.
        for (bool tablet : {false, true}) {
            server.setAnswer(std::string(tablet ? Interstitiel::kTabletFeedPath : Interstitiel::kPhoneFeedPath) +
                                 Interstitiel::kAppName,
                             {200, feed, ""});
        }
        server.setAnswer("/promo.png", {200, picture.empty() ? promotionPicture() : picture, ""});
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
        if (fadeIn) runFor(1);
        return promotion;
    }

    // A 590 x 300 promotion picture, the way a game of ours advertises itself: the sky, clouds
    // and logo of the launch image, cut from its upper part.
    std::string promotionPicture() {
        constexpr int width = 590;
        constexpr int height = 300;
        constexpr int left = 25;
        constexpr int top = 180;
        auto* launch = new tovik::Image();
        const bool read = launch->initWithImageFile(std::string(TOVIK_BUILD_DIR) + "/Resources/640x960/launch.png");
        EXPECT_TRUE(read && launch->getWidth() >= left + width && launch->getHeight() >= top + height);
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 255);
        const int channels = launch->hasAlpha() ? 4 : 3;
        for (int y = 0; read && y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned char* from =
                    launch->getData() + (static_cast<size_t>(top + y) * launch->getWidth() + left + x) * channels;
                unsigned char* to = &pixels[(static_cast<size_t>(y) * width + x) * 4];
                for (int c = 0; c < 3; ++c) to[c] = from[c];
            }
        }
        launch->release();
        return pngBytes(pixels, width, height, "overlay-promotion.png");
    }

    // A frame of the scene alone (the game's snapshot has no banner), as the PNG a share carries.
    std::string frameSnapshot() {
        overlay->showOver(nullptr);
        _shared->context.drawIntoOnePixel(false);
        frames(1);
        overlay->showOver(_shared->context.view());
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
        EXPECT_TRUE(_shared->context.view()->readPixels(pixels, width, height));
        _shared->context.drawIntoOnePixel(true);
        return pngBytes(pixels, width, height, "overlay-snapshot.png");
    }

    // The file goes in this test's own folder: test processes run side by side, and one of them
    // must never read the picture another has just written under the same name.
    std::string pngBytes(const std::vector<unsigned char>& rgba, int width, int height, const std::string& name) {
        auto* image = new tovik::Image();
        image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8);
        const std::string path = home.path() + "/" + name;
        image->saveToFile(path, false);
        image->release();
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    ScratchDirectory home;
    RecordingOpener opener;
    RootViewController* shell = nullptr;
    PlatformViewController* root = nullptr;  // the shell's root view
    std::unique_ptr<OverlayRenderer> overlay;
    OverlayTouchRouter router;

private:
    int _frameWidth = round_testing::kWidth;
    int _frameHeight = kFrameHeight;
    double _pixelsPerPoint = 2;
};

// The title screen puts up its banner on its own.
TEST_F(OverlayTest, TheBannerSitsAtTheBottomOfTheTitleScreenAndOnlyItsAreaIsTaken) {
    titleScreen();
    int shown = 0;
    for (PlatformView* banner : root->getView()->getSubviews()) {
        // The mediated banner's other view waits below the screen.
        if (banner->isHidden() || banner->getFrame().y >= 480) continue;
        ++shown;
        EXPECT_EQ(banner->getFrame().y + banner->getFrame().height, 480);
        EXPECT_EQ(banner->getFrame().width, 320);
    }
    ASSERT_EQ(shown, 1) << "a banner on screen";
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_banner"));
    EXPECT_TRUE(tapAt(160, 100)) << "above the banner, the scene gets the touch";
    EXPECT_FALSE(tapAt(160, 470)) << "on the banner, the banner takes it";
}

// The views over the game are drawn into every frame, a scene transition's too: Retry fades the
// round out through the backdrop's colour and the next one in, and the banner stays up, unchanged,
// in every frame of the fade.
TEST_F(OverlayTest, TheBannerStaysUpThroughTheFadeThatRetryStarts) {
    MainScene* scene = roundInPlay();
    scene->gameOver();
    frames(50);  // the result panel is in
    GameOver* over = nullptr;
    for (tovik::Node* child : scene->getChildren()) {
        if (auto* panel = dynamic_cast<GameOver*>(child)) over = panel;
    }
    ASSERT_NE(over, nullptr);
    tovik::Menu* menu = nullptr;
    for (tovik::Node* child : over->getPanel()->getChildren()) {
        if (auto* found = dynamic_cast<tovik::Menu*>(child)) menu = found;
    }
    ASSERT_NE(menu, nullptr);
    const PlatformView* banner = bannerOnScreen();
    ASSERT_NE(banner, nullptr);
    // Points along the banner's middle and near its top edge, its text and its plain ground.
    const ViewRect frame = banner->getFrame();
    std::vector<std::pair<double, double>> points;
    for (double across : {0.03, 0.25, 0.5, 0.75, 0.97}) {
        for (double down : {0.15, 0.5}) points.emplace_back(frame.x + across * frame.width, frame.y + down * frame.height);
    }
    drawFrame();
    std::vector<tovik::Color4B> before;
    for (const auto& at : points) before.push_back(pixelAtPoint(at.first, at.second));

    tapNode(menu->getChildren().at(0));  // Retry
    int fadeFrames = 0;
    for (int frame = 0; frame < 40; ++frame) {
        drawFrame();
        if (dynamic_cast<tovik::TransitionFade*>(tovik::Director::getInstance()->getRunningScene()) == nullptr) continue;
        ++fadeFrames;
        for (size_t i = 0; i < points.size(); ++i) {
            const tovik::Color4B shown = pixelAtPoint(points[i].first, points[i].second);
            EXPECT_NEAR(shown.r, before[i].r, kTolerance) << "frame " << frame << " at " << points[i].first << ", "
                                                          << points[i].second;
            EXPECT_NEAR(shown.g, before[i].g, kTolerance) << "frame " << frame;
            EXPECT_NEAR(shown.b, before[i].b, kTolerance) << "frame " << frame;
        }
    }
    // The 0.5 s fade is 30 frames; every one of them was looked at.
    EXPECT_GE(fadeFrames, 29);
    EXPECT_NE(running(), scene) << "the next round runs";
}

// A promotion that comes with a scene's fade (the launch's, say) fades in over it: each frame of
// the fade shows the overlay at the alpha it has reached. Both scenes are black and so is the
// fade's colour, so a white picture shows exactly the overlay's alpha.
TEST_F(OverlayTest, ThePromotionFadesInOverASceneFade) {
    auto blackScene = [] {
        tovik::Scene* scene = tovik::Scene::create();
        scene->addChild(tovik::LayerColor::create(tovik::Color4B(0, 0, 0, 255)));
        return scene;
    };
    tovik::Director* director = tovik::Director::getInstance();
    director->replaceScene(blackScene());
    frames(1);
    testhttp::LocalHttpServer server({});
    const std::string white = pngBytes(std::vector<unsigned char>(590 * 300 * 4, 255), 590, 300, "white.png");
    Interstitiel* promotion = showPromotion(server, "https://promo.example.com/app", "", white, false);
    director->replaceScene(tovik::TransitionFade::create(0.4f, blackScene()));
    const ViewRect picture = promotion->getAdButton()->getFrame();
    int fadeFrames = 0;
    float alpha = 0;
    for (int frame = 0; frame < 30; ++frame) {
        drawFrame();
        if (dynamic_cast<tovik::TransitionFade*>(director->getRunningScene()) == nullptr) continue;
        ++fadeFrames;
        alpha = promotion->getGeneralView()->getPresentationAlpha();
        const tovik::Color4B shown = pixelAtPoint(picture.x + picture.width / 2, picture.y + picture.height / 4);
        EXPECT_NEAR(shown.r, 255 * alpha, kTolerance) << "frame " << frame;
    }
    EXPECT_GE(fadeFrames, 23) << "the 0.4 s fade's frames";
    EXPECT_GT(alpha, 0.6f) << "the promotion came well into view during the fade";
}

TEST_F(OverlayTest, AnInterstitialCoversTheGameUntilItsCloseButtonIsTapped) {
    roundInPlay();
    const size_t underneath = root->getView()->getSubviews().size();  // the title screen's banner
    AudienceNetworkInterstitial* ad = AudienceNetworkInterstitial::create("placement");
    ad->retain();  // as the root view controller keeps the ads it loads
    ad->loadAd();
    runFor(2);
    ASSERT_TRUE(ad->showAdFromRootViewController(root));
    ASSERT_EQ(root->getView()->getSubviews().size(), underneath + 1);
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_interstitial"));

    EXPECT_FALSE(tapAt(160, 240)) << "the ad takes every touch";
    EXPECT_TRUE(ad->isShowing());
    EXPECT_FALSE(tapAt(320 - 8 - 22, 8 + 22)) << "the close button";
    EXPECT_FALSE(ad->isShowing());
    EXPECT_EQ(root->getView()->getSubviews().size(), underneath);
    EXPECT_TRUE(tapAt(160, 240)) << "with the ad gone, the scene gets touches again";
    ad->release();
}

TEST_F(OverlayTest, ThePromotionOverlayShowsItsPictureAndButtonsOverTheTitleScreen) {
    titleScreen();
    testhttp::LocalHttpServer server({});
    Interstitiel* promotion = showPromotion(server, "https://promo.example.com/app", "");
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_promotion"));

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
    promotion->retain();  // looked at after the root view lets it go
    const ViewRect& close = promotion->getCloseButton()->getFrame();
    EXPECT_FALSE(tapAt(close.x + close.width / 2, close.y + close.height / 2));
    runFor(1);
    EXPECT_EQ(promotion->getSuperview(), nullptr);
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(tapAt(160, 240));
    promotion->release();
}

TEST_F(OverlayTest, TheStoreSheetNamesItsProductAndDoneDismissesIt) {
    titleScreen();
    StoreProductViewController* sheet = StoreProductViewController::create();
    sheet->setDelegate(shell);
    root->presentViewController(sheet, true);
    sheet->loadProductWithParameters("284882215", nullptr);
    runFor(2);
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_store_sheet"));

    EXPECT_FALSE(tapAt(160, 300)) << "the sheet takes every touch";
    EXPECT_EQ(root->getPresentedViewController(), sheet);
    const ViewRect done = StoreProductViewController::kDoneButtonFrame;
    EXPECT_FALSE(tapAt(done.x + done.width / 2, done.y + done.height / 2));
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
}

// The leaderboard screen lists the best scores first; Done tells the root view controller,
// which dismisses it and takes its panel away.
TEST_F(OverlayTest, TheLeaderboardListsTheBestScoresAndDoneClosesIt) {
    titleScreen();
    for (int64_t score : {120, 4520, 87, 1999}) ASSERT_TRUE(LeaderboardStore::addScore("best", score));
    LeaderboardViewController* board = LeaderboardViewController::create();
    ASSERT_NE(board, nullptr);
    board->setGameCenterDelegate(shell);
    board->setLeaderboardCategory("best");
    const size_t underneath = root->getView()->getSubviews().size();  // the title screen's banner
    ASSERT_TRUE(shell->presentViewController(board, true));
    ASSERT_EQ(root->getView()->getSubviews().size(), underneath + 1);
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_leaderboard"));

    EXPECT_FALSE(tapAt(160, 300)) << "the panel takes every touch";
    EXPECT_EQ(shell->getPresentedViewController(), board);
    const ViewRect done = LeaderboardViewController::kDoneButtonFrame;
    EXPECT_FALSE(tapAt(320 - 8 - done.width / 2, done.y + done.height / 2));
    EXPECT_EQ(shell->getPresentedViewController(), nullptr);
    EXPECT_EQ(root->getView()->getSubviews().size(), underneath);
}

// The share sheet, over the result panel it is opened from, shows the text and the picture;
// Cancel answers cancelled, Post sends.
TEST_F(OverlayTest, TheShareSheetShowsItsTextAndPictureAndItsButtonsAnswer) {
    // The panel as a round's end lays it (the score display faded out under it), made directly
    // so that a repeated run draws the same picture.
    Settings::getInstance()->updateScore(42);
    MainScene* scene = roundInPlay();
    scene->getScoreBackground()->setOpacity(0);
    scene->getScoreLabel()->setOpacity(0);
    scene->addChild(GameOver::create(42, true, 4), 12);
    frames(50);
    const size_t underneath = root->getView()->getSubviews().size();  // the title screen's banner
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Wait);
    const std::string picturePath = home.path() + "/overlay-share.png";
    {
        std::ofstream out(picturePath, std::ios::binary);
        out << frameSnapshot();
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
            EXPECT_TRUE(looksLike("overlay_share_sheet"));
        }
        EXPECT_FALSE(tapAt(5, 5)) << "the dimmed game takes no touch";
        EXPECT_EQ(answers, 0);
        const ViewRect card = ShareSheetView::cardFrame(320, 480, "I jumped 42 columns!");
        const double buttonX = c.post ? card.x + card.width - 8 - ShareSheetView::kButtonWidth / 2
                                      : card.x + 8 + ShareSheetView::kButtonWidth / 2;
        EXPECT_FALSE(tapAt(buttonX, card.y + 4 + ShareSheetView::kButtonHeight / 2));
        runFor(0.5);
        EXPECT_EQ(answers, 1) << (c.post ? "post" : "cancel");
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(shell->getPresentedViewController(), nullptr);
        EXPECT_EQ(root->getView()->getSubviews().size(), underneath);
    }
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Send);
}

// A share in Chinese: the overlay's font has Latin letters only, so the text is drawn with a
// system font that has every letter, none left out.
TEST_F(OverlayTest, TheShareSheetDrawsChineseWithAFontThatHasEveryLetter) {
    onDevice("phone-4.7");
    if (HasFatalFailure()) return;
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Wait);
    ComposeViewController* sheet = ComposeViewController::composeViewControllerForServiceType(SLServiceTypeSinaWeibo);
    ASSERT_NE(sheet, nullptr);
    // The game's Chinese share text for a score of 1.
    const std::string text = "\xe6\x88\x91\xe5\x9c\xa8 #Vantrel \xe4\xb8\xad\xe5\xbe\x97\xe4\xba\x86 1 "
                             "\xe5\x88\x86\xef\xbc\x81";
    sheet->setInitialText(text);
    ASSERT_TRUE(shell->presentViewController(sheet, true));
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_share_sheet_zh"));
    const ViewRect card = ShareSheetView::cardFrame(375, 667, text);
    EXPECT_FALSE(tapAt(card.x + 8 + ShareSheetView::kButtonWidth / 2, card.y + 4 + ShareSheetView::kButtonHeight / 2));
    runFor(0.5);
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Send);
}

// A page the browser couldn't open says so, and why, in lines that stay within the page.
TEST_F(OverlayTest, APageTheBrowserCouldntOpenSaysWhyWithinIt) {
    onDevice("phone-4.7");
    if (HasFatalFailure()) return;
    opener.failure = "xdg-open found no application to open web pages (status 3)";
    testhttp::LocalHttpServer server({});
    Interstitiel* promotion = showPromotion(server, "https://promo.example.com/app", "");
    const ViewRect& button = promotion->getAdButton()->getFrame();
    EXPECT_FALSE(tapAt(button.x + button.width * 0.9, button.y + button.height * 0.2));
    runFor(1);
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_web_page_failed_phone47"));
}

// The overlays on the 375-point phone (content scale 1.5) and on the tablet (2), over a plain
// scene: each picture fills its view, as on the 320-point phone.
struct Density {
    const char* device;
    const char* suffix;     // of the golden images' names
    const char* resources;  // the device's resource directory, whose launch image stands for a snapshot
};

class OverlayDensityTest : public OverlayTest, public ::testing::WithParamInterface<Density> {};

TEST_P(OverlayDensityTest, ThePromotionItsPageAndTheShareSheetFillTheirViews) {
    const Density& density = GetParam();
    onDevice(density.device);
    if (HasFatalFailure()) return;
    const std::string suffix = density.suffix;

    testhttp::LocalHttpServer server({});
    Interstitiel* promotion = showPromotion(server, "https://promo.example.com/app", "");
    ASSERT_TRUE(promotion->isOpenAd());
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_promotion_" + suffix));
    // The picture covers its whole button: its far corners and its middle show the picture.
    auto* picture = new tovik::Image();
    const std::string pictureBytes = promotionPicture();
    ASSERT_TRUE(picture->initWithImageData(reinterpret_cast<const unsigned char*>(pictureBytes.data()),
                                           static_cast<ssize_t>(pictureBytes.size())));
    const ViewRect button = promotion->getAdButton()->getFrame();
    for (const auto& at : {std::make_pair(0.97, 0.04), std::make_pair(0.5, 0.5), std::make_pair(0.03, 0.04)}) {
        const int px = static_cast<int>(at.first * picture->getWidth());
        const int py = static_cast<int>(at.second * picture->getHeight());
        const unsigned char* expected =
            picture->getData() + (static_cast<size_t>(py) * picture->getWidth() + px) * (picture->hasAlpha() ? 4 : 3);
        const tovik::Color4B shown =
            pixelAtPoint(button.x + at.first * button.width, button.y + at.second * button.height);
        EXPECT_NEAR(shown.r, expected[0], kTolerance) << at.first << ", " << at.second;
        EXPECT_NEAR(shown.g, expected[1], kTolerance) << at.first << ", " << at.second;
        EXPECT_NEAR(shown.b, expected[2], kTolerance) << at.first << ", " << at.second;
    }
    picture->release();

    // The page with its arrows, faded in over the overlay.
    EXPECT_FALSE(tapAt(button.x + button.width * 0.9, button.y + button.height * 0.2));
    ASSERT_NE(promotion->getWebPage(), nullptr);
    runFor(1);
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_web_page_" + suffix));
    promotion->getWebPage()->goBack();
    promotion->goBack();
    runFor(1);

    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Wait);
    ComposeViewController* sheet = ComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
    ASSERT_NE(sheet, nullptr);
    sheet->setInitialText("I jumped 42 columns!");
    sheet->addImage(PlatformImage::imageWithContentsOfFile(std::string(TOVIK_BUILD_DIR) + "/Resources/" +
                                                           density.resources + "/launch.png"));
    ASSERT_TRUE(shell->presentViewController(sheet, true));
    drawFrame();
    EXPECT_TRUE(looksLike("overlay_share_sheet_" + suffix));
    const ViewRect card = ShareSheetView::cardFrame(root->getView()->getFrame().width, root->getView()->getFrame().height,
                                                    "I jumped 42 columns!");
    EXPECT_FALSE(tapAt(card.x + 8 + ShareSheetView::kButtonWidth / 2, card.y + 4 + ShareSheetView::kButtonHeight / 2));
    runFor(0.5);
    EXPECT_EQ(shell->getPresentedViewController(), nullptr);
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Send);
}

INSTANTIATE_TEST_SUITE_P(Devices, OverlayDensityTest,
                         ::testing::Values(Density{"phone-4.7", "phone47", "750x1334"},
                                           Density{"tablet", "tablet", "1536x2048"}),
                         [](const ::testing::TestParamInfo<Density>& info) { return std::string(info.param.suffix); });

// The game's own share message on every phone, in English and in Chinese, and in Arabic on one: it
// wraps within the card, which grows to hold it, so that nothing of it is drawn outside the card:
// there the frame is the dimmed game, as with no text at all. The Arabic reads from the right,
// its letters joined, with the score and "#Vantrel" in their places.
struct ShareCard {
    const char* device;
    const char* language;
    const char* text;
};

class ShareCardTest : public OverlayTest, public ::testing::WithParamInterface<ShareCard> {
protected:
    // The sheet with `text` and the device's launch image for a snapshot, drawn; dismissed again.
    void drawSheet(const std::string& text) {
        ComposeViewController* sheet = ComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
        ASSERT_NE(sheet, nullptr);
        sheet->setInitialText(text);
        const tovik::DeviceProfile& profile = tovik::DeviceProfile::current();
        sheet->addImage(PlatformImage::imageWithContentsOfFile(LaunchImage::pathFor(
            std::string(TOVIK_BUILD_DIR) + "/Resources", profile.pixelWidth(), profile.pixelHeight())));
        ASSERT_TRUE(shell->presentViewController(sheet, true));
        drawFrame();
    }
};

TEST_P(ShareCardTest, TheMessageWrapsWithinTheCardThatGrowsToHoldIt) {
    const ShareCard& param = GetParam();
    onDevice(param.device);
    if (HasFatalFailure()) return;
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Wait);
    const double width = root->getView()->getFrame().width;
    const double height = root->getView()->getFrame().height;
    const float points = static_cast<float>(ShareSheetView::kTextPoints);

    // The sheet with no text, to compare with: its card is the smallest.
    drawSheet("");
    if (HasFatalFailure()) return;
    std::vector<tovik::Color4B> withoutText;
    for (double y = 1; y < height; y += 2) {
        for (double x = 1; x < width; x += 2) withoutText.push_back(pixelAtPoint(x, y));
    }
    shell->dismissViewControllerAnimated(false);

    // The message, and one twice as long that needs a taller card.
    const std::string message = param.text;
    for (const std::string& text : {message, message + " " + message}) {
        const ViewRect card = ShareSheetView::cardFrame(width, height, text);
        const ViewRect textFrame = ShareSheetView::textFrame(width, height, text);
        const double needed = WrappedText::height(text, points, textFrame.width);
        EXPECT_GE(needed, 2 * WrappedText::height("I", points, textFrame.width)) << "more than one line: " << text;
        EXPECT_GE(textFrame.height, needed) << "the text's view holds every line";
        EXPECT_LE(textFrame.y + textFrame.height + ShareSheetView::kPictureGap + ShareSheetView::kBottomInset,
                  card.height);
        EXPECT_GE(card.y, ShareSheetView::kMargin);
        EXPECT_LE(card.y + card.height, height - ShareSheetView::kMargin);
        if (text != message) {
            EXPECT_GT(card.height, ShareSheetView::kCardHeight) << "the card grew";
        }

        drawSheet(text);
        if (HasFatalFailure()) return;
        if (text == message) {
            EXPECT_TRUE(looksLike(std::string("overlay_share_card_") + param.device + "_" + param.language));
        }
        // Outside the card the frame is the dimmed game, as with no text.
        size_t index = 0;
        size_t differing = 0;
        for (double y = 1; y < height; y += 2) {
            for (double x = 1; x < width; x += 2, ++index) {
                const bool inCard = x >= card.x && x < card.x + card.width && y >= card.y && y < card.y + card.height;
                if (!inCard && pixelAtPoint(x, y) != withoutText[index]) ++differing;
            }
        }
        EXPECT_EQ(differing, 0u) << "pixels outside the card changed by the text: " << text;
        shell->dismissViewControllerAnimated(false);
    }
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Send);
}

// The messages GameOver shares for a score of 42 (its English, Chinese and Arabic texts).
constexpr const char* kEnglishMessage = "I scored 42 points in #Vantrel! Can you beat me? Get it: id1007364521";
constexpr const char* kChineseMessage =
    "\xe6\x88\x91\xe5\x9c\xa8 #Vantrel \xe4\xb8\xad\xe5\xbe\x97\xe4\xba\x86 42 \xe5\x88\x86\xef\xbc\x81"
    "\xe4\xbd\xa0\xe8\x83\xbd\xe8\xb6\x85\xe8\xbf\x87\xe6\x88\x91\xe5\x90\x97\xef\xbc\x9f"
    "\xe4\xb8\x8b\xe8\xbd\xbd\xef\xbc\x9aid1007364521";
constexpr const char* kArabicMessage = "حصلت على 42 نقطة في #Vantrel! هل تستطيع التغلب علي؟ حمّلها: id1007364521";

INSTANTIATE_TEST_SUITE_P(Phones, ShareCardTest,
                         ::testing::Values(ShareCard{"phone-3.5", "en", kEnglishMessage},
                                           ShareCard{"phone-4", "en", kEnglishMessage},
                                           ShareCard{"phone-4.7", "en", kEnglishMessage},
                                           ShareCard{"phone-3.5", "zh", kChineseMessage},
                                           ShareCard{"phone-4", "zh", kChineseMessage},
                                           ShareCard{"phone-4.7", "zh", kChineseMessage},
                                           ShareCard{"phone-4.7", "ar", kArabicMessage}),
                         [](const ::testing::TestParamInfo<ShareCard>& info) {
                             std::string name = std::string(info.param.device) + "_" + info.param.language;
                             for (char& c : name) {
                                 if (c == '-' || c == '.') c = '_';
                             }
                             return name;
                         });

// The sign-in screen: a card over the dimmed game with Cancel and Sign In. Either button
// dismisses it and answers the authentication (Sign In signs the player in), and the game's own
// sheets can be shown again.
TEST_F(OverlayTest, TheSignInScreenIsDrawnAndItsButtonsAnswer) {
    titleScreen();
    LocalPlayer* player = LocalPlayer::localPlayer();
    for (const bool signIn : {false, true}) {
        player->signOut();
        SignInViewController* screen = SignInViewController::create();
        ASSERT_TRUE(shell->presentViewController(screen, true));
        if (!signIn) {
            drawFrame();
            EXPECT_TRUE(looksLike("overlay_sign_in"));
        }
        EXPECT_FALSE(tapAt(5, 5)) << "the dimmed game takes no touch";
        EXPECT_FALSE(tapAt(160, 470)) << "nor does the banner under it";
        EXPECT_EQ(shell->getPresentedViewController(), screen);
        const ViewRect button = signIn ? SignInViewController::signInButtonFrame(320, 480)
                                       : SignInViewController::cancelButtonFrame(320, 480);
        EXPECT_FALSE(tapAt(button.x + button.width / 2, button.y + button.height / 2));
        EXPECT_EQ(shell->getPresentedViewController(), nullptr) << (signIn ? "sign in" : "cancel");
        runFor(0.1);  // the answer comes on the main queue
        EXPECT_EQ(player->isAuthenticated(), signIn);

        ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Wait);
        ComposeViewController* sheet = ComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(shell->presentViewController(sheet, true)) << "a share goes on";
        shell->dismissViewControllerAnimated(false);
        ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Send);
    }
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
