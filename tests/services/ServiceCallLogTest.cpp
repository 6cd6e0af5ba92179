// The service log keeps one line per call whatever the text it is given: a pushed item or other
// outside text can't forge a line of its own. What it keeps is no secret.

#include "services/ServiceCallLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServicesFixture.h"
#include "services/OfferWallClient.h"

namespace services_test {
namespace {

class ServiceCallLogTest : public ServicesFixture {};

TEST_F(ServiceCallLogTest, OutsideTextIsEscapedOntoItsOwnLine) {
    const struct {
        std::string item;
        std::string written;
    } cases[] = {
        {"284882215\nshell applicationWillTerminate", "284882215\\nshell applicationWillTerminate"},
        {"a\r\nb", "a\\r\\nb"},
        {"tab\there", "tab\\there"},
        {"esc\x1b[2Jbell\x07" "del\x7f", "esc\\x1b[2Jbell\\x07del\\x7f"},
        {"back\\nslash", "back\\\\nslash"},
        {"plain text, kept as it is: 100% \xc3\xa9", "plain text, kept as it is: 100% \xc3\xa9"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        ServiceCallLog::record("push", "launchedFromPush", c.item);
        expected.push_back("push launchedFromPush " + c.written);
    }
    EXPECT_EQ(ServiceCallLog::readLines(), expected);
}

// A secret never reaches the log: the offer wall's connection names its application and its
// options, never its secret key.
TEST_F(ServiceCallLogTest, TheOfferWallsConnectionNamesItsApplicationButNeverItsSecret) {
    OfferWallClient::connect("app-7", "s3cr3t-Key", {{OfferWallClient::kLoggingOption, "on"}});
    EXPECT_EQ(ServiceCallLog::readLines(), std::vector<std::string>{"offerwall connect app-7 logging=on"});
}

}  // namespace
}  // namespace services_test
