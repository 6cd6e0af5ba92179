// Store pages and other applications: the URLs built, what may be opened, the in-game store
// sheet, and xdg-open spawned without a shell.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "fixtures/RecordingURLOpener.h"
#include "AdsTestSupport.h"
#include "platform/ScratchDirectory.h"
#include "zamber/utils/StoreProductViewController.h"
#include "zamber/utils/StoreUtilsApple.h"
#include "zamber/utils/URLOpener.h"
#include "zamber/utils/StoreUtils.h"

namespace {

using adstest::AdsWorld;

using RecordingOpener = RecordingURLOpener;

class StoreUtilsTest : public AdsWorld {
protected:
    void SetUp() override {
        AdsWorld::SetUp();
        URLOpener::setCurrent(&opener);
        StoreUtilsApple::setStoreHost("store.test");
        StoreProductViewController::setLoadBehaviour(true, 1);
    }
    void TearDown() override {
        root->dismissViewController(false);
        URLOpener::setCurrent(nullptr);
        AdsWorld::TearDown();
    }
    StoreProductViewController* presentedSheet() const {
        return dynamic_cast<StoreProductViewController*>(root->getPresentedViewController());
    }

    RecordingOpener opener;
};

TEST_F(StoreUtilsTest, TheStorePageOpensOnTheStoreHostForNumericIdentifiersOnly) {
    zamber::utils::StoreUtils::openStore("123456");
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"http://store.test/us/app/id123456?mt=8"}));
    for (const char* bad : {"", "12a", "1/../2", "123 456", "-1"}) zamber::utils::StoreUtils::openStore(bad);
    EXPECT_EQ(opener.opened.size(), 1u);
    StoreUtilsApple::setStoreHost("bad host/");  // ignored
    EXPECT_EQ(StoreUtilsApple::getStoreHost(), "store.test");
}

TEST_F(StoreUtilsTest, AnInstalledApplicationOpensThroughItsSchemeAndNoSheetShows) {
    opener.installed = {"otherapp"};
    zamber::utils::StoreUtils::openAppOrInGameStore("otherapp", "987");
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"otherapp://"}));
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    EXPECT_FALSE(StoreUtilsApple::isAppInstalled("other app"));  // no valid scheme
    EXPECT_FALSE(StoreUtilsApple::isAppInstalled(""));
}

TEST_F(StoreUtilsTest, WithoutTheApplicationTheSheetIsUpAtOnceAndLoadsLater) {
    zamber::utils::StoreUtils::openAppOrInGameStore("otherapp", "987");
    EXPECT_TRUE(opener.opened.empty());
    StoreProductViewController* sheet = presentedSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(root->wasLastTransitionAnimated());
    EXPECT_EQ(sheet->getItemIdentifier(), "987");
    EXPECT_FALSE(sheet->isProductLoaded());
    EXPECT_TRUE(sheet->prefersStatusBarHidden());
    EXPECT_EQ(sheet->getView()->getSuperview(), root->getView());
    EXPECT_DOUBLE_EQ(sheet->getView()->getFrame().height, 667);
    runFor(1);
    EXPECT_TRUE(sheet->isProductLoaded());

    sheet->close();  // the root view controller dismisses it, animated
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    EXPECT_TRUE(root->getView()->getSubviews().empty());
}

TEST_F(StoreUtilsTest, AFailedLoadIsLoggedAndTheEmptySheetStays) {
    StoreProductViewController::setLoadBehaviour(false, 0.5);
    StoreUtilsApple::openInGameStore("987");
    testing::internal::CaptureStderr();
    runFor(0.5);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Error StoreErrorDomain Code=0 with User Info {"), std::string::npos) << log;
    EXPECT_NE(log.find("}.\n"), std::string::npos) << log;
    ASSERT_NE(presentedSheet(), nullptr);
    EXPECT_FALSE(presentedSheet()->isProductLoaded());
}

TEST_F(StoreUtilsTest, ASecondSheetWhileOneIsUpIsNotPresented) {
    StoreUtilsApple::openInGameStore("1");
    StoreProductViewController* first = presentedSheet();
    StoreUtilsApple::openInGameStore("2");
    EXPECT_EQ(presentedSheet(), first);
    EXPECT_EQ(root->getView()->getSubviews().size(), 1u);
}

TEST(URLOpenerTest, OnlyPlainHttpAndHttpsURLsCountAsWebURLs) {
    struct Case {
        const char* url;
        bool web;
    };
    const Case cases[] = {
        {"http://store.test/us/app/id1?mt=8", true},
        {"https://a-b.example:8443/x;y?q=$1&r=(2)#f", true},
        {"http://localhost", true},
        {"ftp://store.test/", false},
        {"file:///etc/passwd", false},
        {"otherapp://", false},
        {"HTTP://store.test/", false},
        {"http://", false},
        {"http://-flag.example/", false},
        {"http://user@host/", false},
        {"http://host:/", false},
        {"http://host:123456/", false},
        {"http://host/a b", false},
        {"http://host/\"quoted\"", false},
        {"http://host/a\nb", false},
        {"http://host/`cmd`", false},
        {"http://host/\xc3\xa9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(URLOpener::isWebURL(c.url), c.web) << c.url;
}

// xdg-open's stand-in: a script that writes its arguments, one per line, to a file.
TEST(XdgOpenLauncherTest, SpawnsTheProgramWithTheURLAsItsOnlyArgumentAndNoShell) {
    tovik::testing::ScratchDirectory scratch;
    const std::string script = scratch / "fake-xdg-open";
    const std::string record = scratch / "arguments";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record << ".tmp\nmv " << record
            << ".tmp " << record << "\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    XdgOpenLauncher launcher(script);

    EXPECT_FALSE(launcher.openURL("otherapp://"));
    EXPECT_FALSE(launcher.canOpenURL("otherapp://"));
    const std::string url = "http://store.test/a;touch$IFS" + scratch.path() + "/pwned?x=$(id)&y=1";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(launcher.openURL(url));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("open " + url), std::string::npos);

    std::string arguments;
    for (int i = 0; i < 500 && arguments.empty(); ++i) {
        std::ifstream in(record);
        std::stringstream content;
        content << in.rdbuf();
        arguments = content.str();
        if (arguments.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(arguments, url + "\n");
    struct stat info;
    EXPECT_NE(stat((scratch / "pwned").c_str(), &info), 0);

    XdgOpenLauncher missing(scratch / "no-such-program");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(missing.openURL("http://store.test/"));
    testing::internal::GetCapturedStderr();
}

}  // namespace
