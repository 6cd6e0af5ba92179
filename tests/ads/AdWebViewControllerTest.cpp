// The in-app promotion page: addresses go to the browser, the toolbar's arrows walk the page's
// own history, store links go to the store sheet, and the layout follows the frame.
#include "fixtures/RecordingURLOpener.h"
#include "promo/AdWebViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tovik/base/PoolManager.h"
#include "tovik/platform/linux/RunLoop.h"
#include "zamber/utils/StoreUtilsApple.h"
#include "zamber/utils/URLOpener.h"

namespace {

using RecordingOpener = RecordingURLOpener;

// Every test gets a fresh phone-sized page. The recording opener is installed as the current URL
// opener, so each address the page sends to the browser lands in `opener.opened`. Links on the
// store host set here count as store links.
class AdWebViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the page is created so that even its first load reaches the recording
        // opener. TearDown removes it only after the queued answers have run.
        URLOpener::setCurrent(&opener);
        StoreUtilsApple::setStoreHost("store.example.com");
        page = AdWebViewController::create({0, 0, 375, 667});
        // The extra retain keeps the page alive across pool drains inside a test. TearDown's
        // release gives that reference back.
        page->retain();
    }
    void TearDown() override {
        page->release();
        // Draining the pool after the release drops the page's last reference, so the main queue
        // run next really finds it gone.
        tovik::PoolManager::getInstance()->getCurrentPool()->clear();
        // Answers still on their way find the page gone, and say nothing.
        runMainQueue();
        URLOpener::setCurrent(nullptr);
    }
    static void runMainQueue() {
        // runPostedWork reports how many items it ran. Looping until it reports zero also runs
        // work that the work itself posted.
        while (tovik::RunLoop::getMain()->runPostedWork() > 0) {
        }
    }
    // Loads `url` as a link followed inside the page.
    void follow(const std::string& url) {
        // The address is set first and then loaded. Each such load goes to the opener and, as the
        // history test shows, becomes the newest history entry.
        page->setRequest(url);
        page->displaySite();
    }

    // Its refuse, failure, holdAnswers and held fields steer the answers the page receives and
    // capture them.
    RecordingOpener opener;
    AdWebViewController* page = nullptr;
};

// Every step through the history loads again through the opener. Following a new link after
// stepping back drops every entry ahead of the current one, as a browser's history does.
TEST_F(AdWebViewControllerTest, TheArrowsWalkTheHistoryAndANewLinkDropsWhatWasAhead) {
    EXPECT_FALSE(page->isBackEnabled());
    EXPECT_FALSE(page->isNextEnabled());
    // With an empty history both arrows do nothing, and nothing reaches the opener.
    page->pageBack();
    page->pageNext();
    EXPECT_TRUE(opener.opened.empty()) << "nothing to walk yet";

    follow("https://promo.example.com/a");
    follow("https://promo.example.com/b");
    EXPECT_TRUE(page->isBackEnabled());
    EXPECT_FALSE(page->isNextEnabled());
    page->pageBack();
    EXPECT_EQ(page->getLoadedURL(), "https://promo.example.com/a");
    EXPECT_FALSE(page->isBackEnabled());
    EXPECT_TRUE(page->isNextEnabled());
    page->pageBack();  // at the start: nothing
    page->pageNext();
    EXPECT_EQ(page->getLoadedURL(), "https://promo.example.com/b");
    page->pageBack();
    follow("https://promo.example.com/c");
    EXPECT_FALSE(page->isNextEnabled()) << "b is gone";
    page->pageBack();
    EXPECT_EQ(page->getLoadedURL(), "https://promo.example.com/a");
    // The list reads a, b, back to a, next to b, back to a, c, back to a. The pageBack made at the
    // start of the history added nothing.
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://promo.example.com/a", "https://promo.example.com/b",
                                                       "https://promo.example.com/a", "https://promo.example.com/b",
                                                       "https://promo.example.com/a", "https://promo.example.com/c",
                                                       "https://promo.example.com/a"}));

    // The toolbar's buttons are the same operations.
    page->getNextButton()->handleTap();
    // Next from a lands on c rather than b, which confirms that following c removed b.
    EXPECT_EQ(page->getLoadedURL(), "https://promo.example.com/c");
    page->getBackButton()->handleTap();
    EXPECT_EQ(page->getLoadedURL(), "https://promo.example.com/a");
}

// A refused address is never recorded, and a store link is diverted to the store sheet. That
// leaves b as the only entry, so the back arrow stays off.
TEST_F(AdWebViewControllerTest, ARefusedOrFilteredAddressIsNotRecorded) {
    opener.refuse = true;
    follow("https://promo.example.com/a");
    // The refusal comes back as posted work, so the main queue must run before the loaded address
    // and the failure text can be checked.
    runMainQueue();
    EXPECT_TRUE(page->getLoadedURL().empty());
    EXPECT_TRUE(page->isIndicatorAnimating()) << "a failed load leaves the indicator turning";
    EXPECT_EQ(page->getFailureView()->getText(), std::string("Couldn't open it in your browser: ") + RecordingOpener::kRefusal);
    opener.refuse = false;
    follow("https://store.example.com/app?id=123&mt=8");  // goes to the store sheet instead
    follow("https://promo.example.com/b");
    EXPECT_FALSE(page->isBackEnabled());
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://promo.example.com/b"});
}

// The page says what became of its address: opening until the browser's opener has answered,
// then opened, or couldn't be opened and why. Only the latest address's answer shows: one that
// comes late for an address the page has left says nothing.
TEST_F(AdWebViewControllerTest, ThePageSaysWhatBecameOfItsAddress) {
    // The failure text is appended after a bar only while the failure view is visible. A result
    // beginning with "|" therefore means an empty web view text with the failure showing.
    auto shown = [this] {
        return page->getWebView()->getText() +
               (page->getFailureView()->isHidden() ? "" : "|" + page->getFailureView()->getText());
    };
    follow("https://promo.example.com/a");
    EXPECT_EQ(shown(), "Opening in your browser...");
    EXPECT_TRUE(page->isIndicatorAnimating());
    // The opener's answer is posted work, so the text changes only once the queue runs.
    runMainQueue();
    EXPECT_EQ(shown(), "Opened in your browser");
    EXPECT_FALSE(page->isIndicatorAnimating());

    opener.failure = "xdg-open found no application to open web pages (status 3)";
    follow("https://promo.example.com/b");
    runMainQueue();
    EXPECT_EQ(shown(), "|Couldn't open it in your browser: xdg-open found no application to open web pages (status 3)");
    EXPECT_TRUE(page->getFailureView()->isTextWrapped());
    EXPECT_TRUE(page->isIndicatorAnimating()) << "a failed load leaves the indicator turning";
    EXPECT_TRUE(page->isBackEnabled()) << "the address is the page's all the same";

    // With holdAnswers the opener keeps each answer as a callable in `held` instead of posting it.
    // Running them out of order below checks that only the answer for the current address changes
    // what is shown.
    opener.holdAnswers = true;
    page->pageBack();  // a fails now
    opener.failure.clear();
    page->pageNext();  // b opens
    // There is one held answer per load. a's comes first and fails, since the failure is still set
    // when pageBack loads it. b's comes second.
    ASSERT_EQ(opener.held.size(), 2u);
    opener.held[1]();
    EXPECT_EQ(shown(), "Opened in your browser");
    opener.held[0]();
    EXPECT_EQ(shown(), "Opened in your browser") << "a's answer came after the page left it";
    opener.held.clear();
}

// The cases fix the toolbar height at 45 points, for example 667 − 622 and 1024 − 979. The web
// view gets the rest of the height and never less than zero: a 30-point frame gives 30 − 45, so
// the height is clamped to 0 and the toolbar sits at y 0.
TEST_F(AdWebViewControllerTest, TheToolbarSitsAtTheBottomOfAnyFrame) {
    struct Case {
        ViewRect frame;
        double webHeight;
    } cases[] = {{{0, 0, 375, 667}, 622}, {{0, 0, 768, 1024}, 979}, {{0, 0, 320, 30}, 0}, {{0, 0, 0, 0}, 0}};
    for (const Case& c : cases) {
        page->changeSize(c.frame);
        EXPECT_DOUBLE_EQ(page->getWebView()->getFrame().height, c.webHeight) << c.frame.width;
        const ViewRect& toolbar = page->getToolbar()->getFrame();
        EXPECT_DOUBLE_EQ(toolbar.y, c.webHeight) << c.frame.width;
        EXPECT_DOUBLE_EQ(toolbar.width, c.frame.width);
        EXPECT_DOUBLE_EQ(toolbar.height, AdWebViewController::kToolbarHeight);
        const ViewRect& stop = page->getStopButton()->getFrame();
        // In a zero-width frame the bound falls back to the button's own width, so the check still
        // holds when the button cannot fit.
        EXPECT_LE(stop.x + stop.width, std::max(c.frame.width, stop.width)) << "the stop button stays inside";
    }
}

TEST_F(AdWebViewControllerTest, TheStopButtonClosesThePage) {
    // The page is given a parent view so that closing can be observed as its superview becoming
    // null.
    PlatformView* overlay = PlatformView::create({0, 0, 375, 667});
    overlay->addSubview(page);
    page->getStopButton()->handleTap();
    EXPECT_EQ(page->getSuperview(), nullptr);
}

}  // namespace
