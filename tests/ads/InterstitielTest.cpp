/*
 * Drives the promotion overlay end to end. A launch creates it through the root view controller, a
 * background thread fetches the device's feed and picture from a local HTTP server, and the main
 * run loop turns until the fetch is finished. Entries are chosen against records kept in the user
 * defaults under "ad_" plus the entry's Id: displays are counted against the stored Repeat, and
 * entries without a link or whose application the opener reports as installed are skipped. Other
 * tests cover the layout per device, the fades in virtual time, the store sheet and in-app page
 * opened by the picture, and quitting mid-fetch. Each fixture test gets its own scratch home, so
 * the defaults file starts empty.
 */
#include "fixtures/RecordingURLOpener.h"
#include "promo/Interstitiel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "LocalHttpServer.h"
#include "RootViewController.h"
#include "ads/Ads.h"
#include "platform/ScratchDirectory.h"
#include "promo/AdWebViewController.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerCustom.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/DeviceProfile.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/StandardUserDefaults.h"
#include "tovik/platform/linux/VirtualClock.h"
#include "views/PlatformViewController.h"
#include "zamber/utils/StoreUtilsApple.h"
#include "zamber/utils/URLOpener.h"

using tovik::PropertyListObject;
using tovik::StandardUserDefaults;

namespace {

using PromoOpener = RecordingURLOpener;

// Builds one feed line of "Key:value;" fields in the order the feed uses, ending in a newline. An
// empty argument still leaves its field present, with no value.
std::string record(const std::string& id, const std::string& repeat, const std::string& link,
                   const std::string& itunesId, const std::string& image, const std::string& appName) {
    return "Id:" + id + ";Repeat:" + repeat + ";Link:" + link + ";Itunesid:" + itunesId + ";Image:" + image +
           ";Appname:" + appName + ";\n";
}

std::string storedText(const std::string& id, const char* key) {
    std::optional<PropertyListObject> entry = StandardUserDefaults::getInstance()->objectForKey("ad_" + id);
    if (!entry) return "<none>";
    const PropertyListObject* value = entry->find(key);
    return value ? value->text() : "<missing>";
}

// Which of the two feeds a launch asks for follows the current device profile, as the requested
// paths in the layout test show.
const char* const kPhoneFeed = "/iphone/pushnotification/interstitiel/interstitiel.xml?app=vantrel";
const char* const kTabletFeed = "/iphone/pushnotification/interstitiel/interstitiel_ipad.xml?app=vantrel";

class InterstitielThreadWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // The home directory is set and the defaults instance destroyed before anything reads the
        // defaults, so the singleton reloads from this test's empty home.
        ASSERT_FALSE(_home.path().empty()) << "no scratch directory";
        tovik::PlatformPaths::setHomeDirectory(_home.path());
        StandardUserDefaults::destroyInstance();
        tovik::Clock::setCurrent(&clock);
        tovik::DeviceProfile::setCurrent("phone-4.7");
        root = PlatformViewController::create({0, 0, 375, 667});
        PlatformViewController::setRoot(root);
        URLOpener::setCurrent(&opener);
        // With true the store sheet loads and is presented. With false, as the store test sets
        // later, nothing is presented and the link goes to the opener instead.
        StoreProductViewController::setLoadBehaviour(true, 0.5);
        StoreUtilsApple::setStoreHost("store.example.com");

        tovik::EventDispatcher* dispatcher = tovik::Director::getInstance()->getEventDispatcher();
        _dispatcherWasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
        _listener = tovik::EventListenerCustom::create(AdsWillPresentFullScreenNotification,
                                                       [this](tovik::EventCustom*) { ++fullScreenEvents; });
        dispatcher->addEventListenerWithFixedPriority(_listener, 1);
    }

    void TearDown() override {
        if (overlay) overlay->release();
        // Two seconds of virtual time let pending fades and timers finish. The pool is then
        // drained both before and after the root is cleared, so objects the root held are also
        // freed.
        runFor(2);
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        PlatformViewController::setRoot(nullptr);
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        tovik::Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
        tovik::Director::getInstance()->getEventDispatcher()->setEnabled(_dispatcherWasEnabled);
        URLOpener::setCurrent(nullptr);
        Interstitiel::setServerAddress("");
        StandardUserDefaults::destroyInstance();
        tovik::PlatformPaths::setHomeDirectory("");
        tovik::DeviceProfile::setCurrent("phone-4.7");
        tovik::Clock::setCurrent(nullptr);
    }

    void runFor(double seconds) {
        const long passes = std::lround(seconds * tovik::Clock::kRefreshRate);
        for (long i = 0; i < passes; ++i) tovik::RunLoop::getMain()->runOnce();
    }

    // A launch: the root view controller creates the overlay, which fetches from `server`; the
    // run loop turns until the fetching thread is done (bounded in wall time).
    void launch(const std::string& server) {
        // Each launch replaces the previous overlay. Releasing here gives back the reference the
        // fixture took last time.
        if (overlay) overlay->release();
        Interstitiel::setServerAddress(server);
        RootViewController* shell = RootViewController::create();
        shell->retain();
        shell->createPromotionOverlay();
        overlay = shell->getPromotionOverlay();
        // The fixture's own reference keeps the overlay alive after the shell is released and the
        // pool drained below.
        overlay->retain();
        // The fetching thread posts its results to the main queue, so only running posted work can
        // finish it. The 20-second wall-clock bound turns a stuck fetch into a failed assertion
        // rather than a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!overlay->isFetchFinished() && std::chrono::steady_clock::now() < deadline) {
            tovik::RunLoop::getMain()->runPostedWork();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(overlay->isFetchFinished());
        shell->release();
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A launch whose feed holds the entry `id`, linked, with a 700 x 400 picture.
    void launchWithPicture(testhttp::LocalHttpServer& server, const std::string& id) {
        // The picture's address contains the server's base URL, so the server must exist before
        // this answer is set. Repeat 5 lets the entry show on its first launch.
        server.setAnswer(kPhoneFeed, {200,
                                          record(id, "5", "https://promo.example.com/" + id, "",
                                                 server.baseURL() + "/" + id + ".png", "nowhere"),
                                          ""});
        // On the 375-point phone the picture is laid out 25 points narrower than the screen
        // whatever its pixel width. This one therefore shows at 350 x 200 points.
        server.setAnswer("/" + id + ".png", {200, pngOfWidth(700, 400), ""});
        launch(server.baseURL());
    }

    // The next launch reads the user defaults from their file again.
    void relaunch(const std::string& server) {
        // Destroying the singleton forces the next read from the defaults file, so display counts
        // must have been saved to disk to survive.
        StandardUserDefaults::destroyInstance();
        launch(server);
    }

    // On screen means attached directly to the root's view.
    bool overlayOnScreen() const { return overlay->getSuperview() == root->getView(); }

    // Written in this test's own home: test processes run side by side, and one of them must
    // never read the picture another has just written under the same name.
    std::string pngOfWidth(int width, int height) const {
        // Four bytes per pixel, computed in size_t so the product cannot overflow int. Only the
        // size matters to the tests, not the colour.
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0x80);
        auto* image = new tovik::Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8);
        const std::string path = _home / "promo-image.png";
        image->saveToFile(path, false);
        image->release();
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    tovik::VirtualClock clock;
    PlatformViewController* root = nullptr;
    Interstitiel* overlay = nullptr;
    PromoOpener opener;
    int fullScreenEvents = 0;

private:
    // Its path is empty when no directory could be made, which SetUp asserts against before using
    // it.
    tovik::testing::ScratchDirectory _home;
    tovik::EventListenerCustom* _listener = nullptr;
    bool _dispatcherWasEnabled = false;
};

// The first entry's application is reported as installed, so it is skipped and leaves no record.
// The second is stored with Display 1 and copies of its Repeat and Itunesid, and showing it raises
// one full-screen event.
TEST_F(InterstitielThreadWorld, ChoosesTheFirstEntryWhoseApplicationIsMissingAndShowsIt) {
    opener.installed = {"installedapp"};
    testhttp::LocalHttpServer server({
        {kPhoneFeed, {200,
                      record("one", "3", "https://promo.example.com/one", "111", "", "installedapp") +
                          record("two", "3", "https://promo.example.com/two", "222", "", "missingapp"),
                      ""}},
    });
    launch(server.baseURL());

    EXPECT_TRUE(overlay->isOpenAd());
    // Both entries have an empty Image, so the feed is the only request.
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{kPhoneFeed});
    EXPECT_EQ(storedText("one", "Id"), "<none>");
    EXPECT_EQ(storedText("two", "Display"), "1");
    EXPECT_EQ(storedText("two", "Repeat"), "3");
    EXPECT_EQ(storedText("two", "Itunesid"), "222");
    EXPECT_TRUE(overlayOnScreen());
    EXPECT_EQ(fullScreenEvents, 1);
    EXPECT_EQ(overlay->getDelegate(), nullptr);
    // The container fades in; the backdrop is translucent black.
    EXPECT_FLOAT_EQ(overlay->getGeneralView()->getAlpha(), 1);
    EXPECT_FLOAT_EQ(overlay->getBackgroundView()->getAlpha(), 0.8f);
    EXPECT_EQ(overlay->getAdButtonAction(), Interstitiel::ButtonAction::OpenAd);
    // After showing, the validate corner image is visible and the loading indicator stays hidden
    // until a tap.
    EXPECT_FALSE(overlay->getValidateImage()->isHidden());
    EXPECT_TRUE(overlay->getLoadingAlert()->isHidden());
}

// Quitting while the server still hasn't answered: the fetch gives up at once, its thread is
// joined, and what it posted on its way out only gives its reference back.
TEST_F(InterstitielThreadWorld, QuittingMidFetchEndsTheThreadBeforeTheServerAnswers) {
    // The 5-second delay keeps the server from answering before stopAll runs, so a clean stop
    // proves the thread did not wait for the answer.
    testhttp::Answer slow{500, "busy", ""};
    slow.delayMs = 5000;
    testhttp::LocalHttpServer server({{kPhoneFeed, slow}});
    Interstitiel::setServerAddress(server.baseURL());
    RootViewController* shell = RootViewController::create();
    shell->retain();
    shell->createPromotionOverlay();
    overlay = shell->getPromotionOverlay();
    overlay->retain();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The main loop is deliberately not run here. The wait ends once the server has received the
    // request, so the thread is known to be inside the fetch.
    while (server.requestedPaths().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(server.requestedPaths().size(), 1u);

    // stopAll returns how many threads it stopped, at least the fetch thread. An answeredCount of
    // zero shows the thread returned before the server wrote anything.
    EXPECT_GE(tovik::BackgroundThread::stopAll(), 1u);
    EXPECT_EQ(server.answeredCount(), 0);
    EXPECT_EQ(tovik::BackgroundThread::runningCount(), 0u);
    // The thread's last post is still queued after the join. Only running it marks the fetch
    // finished, and with nothing fetched nothing is shown and no event is raised.
    EXPECT_FALSE(overlay->isFetchFinished());
    tovik::RunLoop::getMain()->runPostedWork();
    EXPECT_TRUE(overlay->isFetchFinished());
    EXPECT_FALSE(overlay->isOpenAd());
    EXPECT_FALSE(overlayOnScreen());
    EXPECT_EQ(fullScreenEvents, 0);
    shell->release();
    tovik::PoolManager::getInstance()->getCurrentPool()->clear();
}

// With Repeat 2 the first two launches show the entry, counting Display 1 and then 2. On the third
// launch Display equals the stored Repeat, so nothing shows.
TEST_F(InterstitielThreadWorld, CountsDisplaysUpToTheStoredRepeat) {
    std::string feed = record("twice", "2", "https://promo.example.com/t", "", "", "nowhere");
    testhttp::LocalHttpServer first({{kPhoneFeed, {200, feed, ""}}});
    launch(first.baseURL());
    EXPECT_TRUE(overlay->isOpenAd());
    EXPECT_EQ(storedText("twice", "Display"), "1");

    relaunch(first.baseURL());
    EXPECT_TRUE(overlay->isOpenAd());
    EXPECT_EQ(storedText("twice", "Display"), "2");
    // Each showing raises one full-screen event. The third launch below adds none.
    EXPECT_EQ(fullScreenEvents, 2);

    // The feed's later Repeat does not reach an entry already stored.
    testhttp::LocalHttpServer raised(
        {{kPhoneFeed, {200, record("twice", "9", "https://promo.example.com/t", "", "", "nowhere"), ""}}});
    relaunch(raised.baseURL());
    EXPECT_FALSE(overlay->isOpenAd());
    EXPECT_EQ(storedText("twice", "Display"), "2");
    EXPECT_EQ(storedText("twice", "Repeat"), "2");
    EXPECT_EQ(fullScreenEvents, 2);
}

// Calls chooseEntry directly, with no thread or views, against a fresh defaults file in a scratch
// home.
TEST(InterstitielChoice, NewEntriesQualifyOnceAndEntriesWithoutLinksNever) {
    const tovik::testing::ScratchDirectory home;
    ASSERT_FALSE(home.path().empty()) << "no scratch directory";
    tovik::PlatformPaths::setHomeDirectory(home.path());
    StandardUserDefaults::destroyInstance();
    StandardUserDefaults& defaults = *StandardUserDefaults::getInstance();
    auto nothingInstalled = [](const std::string&) { return false; };

    const std::string feed = record("nolink", "5", "", "1", "", "a") + record("zero", "0", "https://e.com/z", "", "", "b");
    // "nolink" is passed over. "zero", new and with Repeat 0, is chosen once and stored with
    // Display 1. A second call on the same feed finds "zero" used up and "nolink" still
    // unqualified, so it returns nothing.
    auto chosen = Interstitiel::chooseEntry(feed, defaults, nothingInstalled);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->at("Id").text(), "zero");
    EXPECT_EQ(chosen->at("Display").text(), "1");
    // A skipped entry leaves no record, so it is judged afresh on every call.
    EXPECT_FALSE(defaults.objectForKey("ad_nolink"));
    EXPECT_FALSE(Interstitiel::chooseEntry(feed, defaults, nothingInstalled));

    // An empty Repeat is shown once, as 0 is.
    const std::string blank = record("blank", "", "https://e.com/b", "", "", "d");
    chosen = Interstitiel::chooseEntry(blank, defaults, nothingInstalled);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->at("Id").text(), "blank");
    EXPECT_FALSE(Interstitiel::chooseEntry(blank, defaults, nothingInstalled));

    // A stored entry tampered with on disk counts as its leading digits and cannot show forever.
    defaults.setObject("ad_odd", PropertyListObject::dictionary({{"Id", PropertyListObject::string("odd")},
                                                                 {"Repeat", PropertyListObject::string("x7")},
                                                                 {"Display", PropertyListObject::string("0")}}));
    // The stored record outranks the feed's Repeat of 3. "x7" has no leading digits, so it counts
    // as 0, and with Display 0 the entry is not chosen.
    EXPECT_FALSE(Interstitiel::chooseEntry(record("odd", "3", "https://e.com/o", "", "", "c"), defaults,
                                           nothingInstalled));

    // This test is not a fixture, so it restores the global defaults and home itself.
    StandardUserDefaults::destroyInstance();
    tovik::PlatformPaths::setHomeDirectory("");
}

// Covers a 500 status carrying a valid entry, an empty server address, an unreachable port and a
// non-HTTP scheme. None of them shows anything or stores a record, even though the 500 body holds
// a well-formed entry.
TEST_F(InterstitielThreadWorld, FetchFailuresShowNothing) {
    testhttp::LocalHttpServer server({
        {kPhoneFeed, {500, record("a", "1", "https://e.com/a", "", "", "x"), ""}},
    });
    for (const std::string& address : {server.baseURL(), std::string(""), std::string("http://127.0.0.1:1"),
                                       std::string("ftp://127.0.0.1")}) {
        launch(address);
        EXPECT_FALSE(overlay->isOpenAd()) << address;
        EXPECT_FALSE(overlayOnScreen()) << address;
        // The container is built only when an entry is shown, so it stays null after a failed
        // fetch.
        EXPECT_EQ(overlay->getGeneralView(), nullptr) << address;
    }
    EXPECT_EQ(fullScreenEvents, 0);
    EXPECT_EQ(storedText("a", "Id"), "<none>");
}

TEST_F(InterstitielThreadWorld, LaysTheImageOutForTheDevice) {
    struct Case {
        const char* device;
        const char* feedPath;
        int pixelWidth;
        int pixelHeight;
        ViewRect button;
        double cornerY;  // of both corner images
    };
    // Worked case for the first row: 1050 x 600 pixels on the 375 x 667 phone become 350 points
    // wide and, at the same aspect, 200 high. Centred, that gives (375 − 350) / 2 = 12.5 and (667
    // − 200) / 2 = 233.5. The corners sit at trunc(433.5 − 29) = 404.
    const std::vector<Case> cases = {
        // Wider phones: 25 points narrower than the screen.
        {"phone-4.7", kPhoneFeed, 1050, 600, {12.5, 233.5, 350, 200}, 404},
        // 320-point phones and tablets: half the pixel size.
        {"phone-4", kPhoneFeed, 1050, 600, {-102.5, 134, 525, 300}, 405},
        {"tablet", kTabletFeed, 1050, 600, {121.5, 362, 525, 300}, 633},
        // Taller than the screen: the corners stay 5 points above its bottom.
        {"phone-4.7", kPhoneFeed, 700, 2000, {12.5, -166.5, 350, 1000}, 638},
        // No picture: the corners meet at the centre.
        {"phone-4.7", kPhoneFeed, 0, 0, {187.5, 333.5, 0, 0}, 304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.pixelWidth));
        tovik::DeviceProfile::setCurrent(c.device);
        const tovik::DeviceProfile& device = tovik::DeviceProfile::current();
        root->getView()->setFrame({0, 0, device.widthPoints, device.heightPoints});
        StandardUserDefaults::destroyInstance();
        // The file is removed as well as the instance. Otherwise entry "x", shown with Repeat 1 in
        // the previous case, would already be used up.
        std::filesystem::remove(tovik::PlatformPaths::configDirectory() + "/" + StandardUserDefaults::kFileName);

        // Starts empty so that its base URL can go into the feed's Image field.
        testhttp::LocalHttpServer server(std::map<std::string, testhttp::Answer>{});
        server.setAnswer(c.feedPath, {200, record("x", "1", "https://promo.example.com/x", "", server.baseURL() + "/image.png", "nowhere"), ""});
        // With width 0 the picture answer is not an image. The pixel width is then 0 and the
        // button shrinks to a point at the screen's centre, yet the entry is still shown.
        server.setAnswer("/image.png", {200, c.pixelWidth ? pngOfWidth(c.pixelWidth, c.pixelHeight) : "not an image", ""});
        launch(server.baseURL());
        ASSERT_TRUE(overlay->isOpenAd());
        EXPECT_EQ(server.requestedPaths(), (std::vector<std::string>{c.feedPath, "/image.png"}));
        EXPECT_EQ(overlay->getImagePixelWidth(), c.pixelWidth);

        const ViewRect& button = overlay->getAdButton()->getFrame();
        EXPECT_DOUBLE_EQ(button.x, c.button.x);
        EXPECT_DOUBLE_EQ(button.y, c.button.y);
        EXPECT_DOUBLE_EQ(button.width, c.button.width);
        EXPECT_DOUBLE_EQ(button.height, c.button.height);
        const ViewRect& validate = overlay->getValidateImage()->getFrame();
        const ViewRect& close = overlay->getCloseButton()->getFrame();
        // The validate image sits 29 points in from the picture's right edge and the close button
        // 5 points in from its left, both truncated. For example, 12.5 + 350 − 29 = 333.5 becomes
        // 333, and 12.5 + 5 becomes 17.
        EXPECT_DOUBLE_EQ(validate.x, std::trunc(c.button.x + c.button.width - 29));
        EXPECT_DOUBLE_EQ(close.x, std::trunc(c.button.x + 5));
        // The rows follow trunc(min(picture bottom, screen height) − 29). The tall picture's
        // bottom at 833.5 exceeds 667, giving 667 − 29 = 638.
        EXPECT_DOUBLE_EQ(validate.y, c.cornerY);
        EXPECT_DOUBLE_EQ(close.y, c.cornerY);
        // Removed so the next case's overlay is not stacked on this one. The fixture's reference
        // keeps it until the next launch releases it.
        overlay->removeFromSuperview();
    }
}

TEST_F(InterstitielThreadWorld, OpensTheStoreSheetOrTheLinkWhenTheSheetFails) {
    testhttp::LocalHttpServer server(
        {{kPhoneFeed, {200, record("s", "5", "https://promo.example.com/s", "4242", "", "nowhere"), ""}}});
    launch(server.baseURL());
    ASSERT_TRUE(overlayOnScreen());

    // With a store id, the tap starts the loading indicator and asks for the store sheet, which is
    // presented only after its load completes in virtual time.
    overlay->tapAdButton();
    EXPECT_TRUE(overlay->isLoadingAlertAnimating());
    runFor(1);
    auto* sheet = dynamic_cast<StoreProductViewController*>(root->getPresentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getItemIdentifier(), "4242");
    // Closing the sheet leaves nothing presented and stops the indicator, while the overlay stays
    // up.
    sheet->close();
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    EXPECT_FALSE(overlay->isLoadingAlertAnimating());
    EXPECT_TRUE(overlayOnScreen());

    StoreProductViewController::setLoadBehaviour(false, 0.5);
    // The sheet's load fails this time, so the entry's link goes to the opener instead.
    overlay->tapAdButton();
    runFor(1);
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://promo.example.com/s"});

    // Closing fades the overlay out, then takes it away.
    overlay->tapCloseButton();
    // The model alpha drops to 0 at once while the drawn fade runs. The overlay stays attached
    // until the 0.5-second fade ends, which runFor(0.6) covers.
    EXPECT_FLOAT_EQ(overlay->getAlpha(), 0);
    EXPECT_TRUE(overlayOnScreen());
    runFor(0.6);
    EXPECT_FALSE(overlayOnScreen());
}

// With an empty Itunesid the tap opens the in-app page on the overlay, at full screen width, and
// the page's first load goes to the opener.
TEST_F(InterstitielThreadWorld, OpensTheInAppPageWithoutAStoreId) {
    testhttp::LocalHttpServer server(
        {{kPhoneFeed, {200, record("w", "5", "https://promo.example.com/w", "", "", "nowhere"), ""}}});
    launch(server.baseURL());
    overlay->tapAdButton();
    AdWebViewController* page = overlay->getWebPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getSuperview(), overlay);
    EXPECT_EQ(page->getLoadedURL(), "https://promo.example.com/w");
    EXPECT_DOUBLE_EQ(page->getFrame().width, 375);

    // Store links inside the page open the store sheet for the item their first piece names.
    EXPECT_TRUE(page->shouldStartLoad("https://promo.example.com/other"));
    // The page refuses to load store links itself. The store sheet comes instead, after virtual
    // time passes, with the item identifier taken from the escaped id.
    EXPECT_FALSE(page->shouldStartLoad("https://store.example.com/app?id=%3123&mt=8"));
    runFor(1);
    auto* sheet = dynamic_cast<StoreProductViewController*>(root->getPresentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getItemIdentifier(), "123");
    sheet->close();
    // A store link naming no number opens nothing.
    EXPECT_FALSE(page->shouldStartLoad("https://store.example.com/app?id=12;rm -rf&x=1"));
    runFor(1);
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    // The page itself went to the browser; nothing else was opened.
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://promo.example.com/w"});

    // goBack takes only the page off the overlay. The overlay itself stays on screen.
    page->goBack();
    EXPECT_EQ(page->getSuperview(), nullptr);
    EXPECT_TRUE(overlayOnScreen());
}

// The fades are drawn frame by frame at an even pace: the container in over 0.5 s, the in-app
// page in over 0.3 s, the whole overlay out over 0.5 s on close, then it goes.
TEST_F(InterstitielThreadWorld, FadesInAndOutFrameByFrame) {
    testhttp::LocalHttpServer server(
        {{kPhoneFeed, {200, record("f", "5", "https://promo.example.com/f", "", "", "nowhere"), ""}}});
    launch(server.baseURL());
    ASSERT_TRUE(overlayOnScreen());
    struct Frame {
        int ticks;  // 1/60 s each, since the step before
        float alpha;
    };
    // Checks the presentation alpha, the value drawn at that moment. The model alpha jumps to its
    // final value at once, as the close tap shows.
    auto expectFrames = [this](PlatformView* view, const std::vector<Frame>& frames, const char* what) {
        for (const Frame& frame : frames) {
            runFor(frame.ticks / 60.0);
            EXPECT_NEAR(view->getPresentationAlpha(), frame.alpha, 1e-4) << what << " after " << frame.ticks;
        }
    };
    PlatformView* container = overlay->getGeneralView();
    // Ticks add up, so the container's steps land at 6, 15, 24 and 30 of the 30 ticks in 0.5
    // seconds. That gives a linear 0.2, 0.5, 0.8 and 1.
    expectFrames(container, {{0, 0}, {6, 0.2f}, {9, 0.5f}, {9, 0.8f}, {6, 1}, {6, 1}}, "fading in");

    overlay->tapAdButton();
    AdWebViewController* page = overlay->getWebPage();
    ASSERT_NE(page, nullptr);
    // 0.3 seconds is 18 ticks, so 9 ticks give 0.5.
    expectFrames(page, {{0, 0}, {9, 0.5f}, {9, 1}}, "the page");
    page->goBack();

    overlay->tapCloseButton();
    EXPECT_FLOAT_EQ(overlay->getAlpha(), 0) << "taps no longer reach it";
    // 0.5 seconds is 30 ticks: 15 ticks give 0.5 and 27 give 1 − 27/30 = 0.1. Three more ticks
    // finish the fade, and the overlay is removed.
    expectFrames(overlay, {{0, 1}, {15, 0.5f}, {12, 0.1f}}, "fading out");
    EXPECT_TRUE(overlayOnScreen());
    runFor(3 / 60.0);
    EXPECT_FALSE(overlayOnScreen());
}

// A delegate that puts the overlay on screen each time it is told, as the root view controller
// does the first time, and counts.
struct ShowingDelegate : InterstitielDelegate {
    PlatformViewController* root = nullptr;
    int loads = 0;
    void interstitielDidLoad(Interstitiel* interstitiel) override {
        ++loads;
        // Attaching the overlay on each call lets the test tell each completed load by the overlay
        // reappearing.
        root->getView()->addSubview(interstitiel);
    }
};

// createAd fetches and chooses again (another display counted); hasAd shows the chosen entry
// again with its picture downloaded anew, the new views replacing the old ones, and says whether
// there is one.
TEST_F(InterstitielThreadWorld, CreateAdFetchesAgainAndHasAdShowsTheChosenEntryAgain) {
    // Created empty; launchWithPicture sets both answers.
    testhttp::LocalHttpServer server(std::map<std::string, testhttp::Answer>{});
    launchWithPicture(server, "h");
    ASSERT_TRUE(overlayOnScreen());
    ShowingDelegate delegate;
    delegate.root = root;
    overlay->setDelegate(&delegate);
    // Loads are reported through work posted from the fetching thread. This runs the main queue
    // until the count is reached, bounded by 20 seconds of wall time.
    auto waitForLoads = [&](int loads) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (delegate.loads < loads && std::chrono::steady_clock::now() < deadline) {
            tovik::RunLoop::getMain()->runPostedWork();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(delegate.loads, loads);
    };

    // Taken off screen first, so only the delegate's call can put it back.
    overlay->removeFromSuperview();
    PlatformView* before = overlay->getGeneralView();
    // Returns true at once for the entry chosen at launch. The showing itself completes later,
    // through the delegate.
    EXPECT_TRUE(overlay->hasAd());
    waitForLoads(1);
    EXPECT_TRUE(overlayOnScreen());
    // Showing again requests only the picture, not the feed.
    EXPECT_EQ(server.requestedPaths(), (std::vector<std::string>{kPhoneFeed, "/h.png", "/h.png"}));
    EXPECT_EQ(storedText("h", "Display"), "1") << "showing again counts no display";
    ASSERT_NE(overlay->getGeneralView(), before);
    EXPECT_EQ(overlay->getSubviews().front(), overlay->getGeneralView()) << "the old container went";
    EXPECT_EQ(overlay->getSubviews().size(), 2u) << "the container and the indicator";
    EXPECT_EQ(overlay->getImagePixelWidth(), 700);
    EXPECT_FLOAT_EQ(overlay->getGeneralView()->getPresentationAlpha(), 0) << "fading in again";

    overlay->removeFromSuperview();
    overlay->createAd();
    waitForLoads(2);
    EXPECT_TRUE(overlayOnScreen());
    EXPECT_EQ(storedText("h", "Display"), "2");
    // createAd asks for the feed and the picture again, two more requests for five in all, and
    // counts a second display.
    EXPECT_EQ(server.requestedPaths().size(), 5u);

    // Nothing chosen: hasAd says so and shows nothing.
    server.setAnswer(kPhoneFeed, {200, "", ""});
    relaunch(server.baseURL());
    EXPECT_FALSE(overlay->hasAd());
    runFor(0.5);
    // The relaunch's empty feed makes the sixth request and chooses nothing. hasAd then requests
    // nothing further, even after half a second.
    EXPECT_EQ(server.requestedPaths().size(), 6u);
}

// updateView lays the overlay out again for a new frame: the backdrop fills it, the picture is
// centred in it at its size, the corner images follow, and the open page takes the frame.
TEST_F(InterstitielThreadWorld, UpdateViewLaysTheViewsOutForTheNewFrame) {
    testhttp::LocalHttpServer server(std::map<std::string, testhttp::Answer>{});
    launchWithPicture(server, "u");
    ASSERT_TRUE(overlayOnScreen());
    overlay->tapAdButton();
    ASSERT_NE(overlay->getWebPage(), nullptr);

    // In the 667 x 375 frame the picture is centred at ((667 − 350) / 2, (375 − 200) / 2) =
    // (158.5, 87.5). The corners sit at y trunc(287.5 − 29) = 258 and at x trunc(479.5) = 479 and
    // trunc(163.5) = 163. The 37-point indicator is centred at (315, 169).
    overlay->updateView({0, 0, 667, 375});
    auto expectFrame = [](PlatformView* view, const ViewRect& expected, const char* what) {
        const ViewRect& frame = view->getFrame();
        EXPECT_DOUBLE_EQ(frame.x, expected.x) << what;
        EXPECT_DOUBLE_EQ(frame.y, expected.y) << what;
        EXPECT_DOUBLE_EQ(frame.width, expected.width) << what;
        EXPECT_DOUBLE_EQ(frame.height, expected.height) << what;
    };
    expectFrame(overlay, {0, 0, 667, 375}, "overlay");
    expectFrame(overlay->getGeneralView(), {0, 0, 667, 375}, "container");
    expectFrame(overlay->getBackgroundView(), {0, 0, 667, 375}, "backdrop");
    // Still 350 x 200 points, as the screen's width chose.
    expectFrame(overlay->getAdButton(), {158.5, 87.5, 350, 200}, "picture");
    expectFrame(overlay->getValidateImage(), {479, 258, 24, 24}, "validate");
    expectFrame(overlay->getCloseButton(), {163, 258, 24, 24}, "close");
    expectFrame(overlay->getLoadingAlert(), {315, 169, 37, 37}, "indicator");
    expectFrame(overlay->getWebPage(), {0, 0, 667, 375}, "page");
}

// An empty link rules the entry out even when it has a store id, and no record is kept.
TEST_F(InterstitielThreadWorld, AnEntryWithAnEmptyLinkIsNeverChosen) {
    testhttp::LocalHttpServer server({{kPhoneFeed, {200, record("e", "5", "", "1", "", "nowhere"), ""}}});
    launch(server.baseURL());
    EXPECT_FALSE(overlay->isOpenAd());
    EXPECT_EQ(storedText("e", "Id"), "<none>");
}

}  // namespace
