/*
 * Checks the Linux HTTP client against a local server. Plain and redirected GETs return the body.
 * A body over the size limit fails. Redirects to a file address, a redirect loop, an error status,
 * a missing path, non-HTTP schemes and an unreachable port all fail with an empty body and a
 * non-empty error text.
 */
#include "tovik/platform/linux/HttpClient.h"

#include <gtest/gtest.h>

#include "LocalHttpServer.h"

using tovik::HttpClient;
using tovik::HttpLimits;

TEST(HttpClient, GetsBodiesAndRefusesWhatItShouldNot) {
    testhttp::LocalHttpServer server({
        {"/feed", {200, "Id:1;", ""}},
        {"/big", {200, std::string(5000, 'x'), ""}},
        {"/moved", {302, "", "Location: /feed\r\n"}},
        {"/to-file", {302, "", "Location: file:///etc/passwd\r\n"}},
        {"/loop", {302, "", "Location: /loop\r\n"}},
        {"/broken", {500, "oops", ""}},
    });
    const std::string base = server.baseURL();

    tovik::HttpResponse feed = HttpClient::get(base + "/feed");
    EXPECT_TRUE(feed.ok) << feed.error;
    EXPECT_EQ(feed.status, 200);
    EXPECT_EQ(feed.body, "Id:1;");

    EXPECT_EQ(HttpClient::get(base + "/moved").body, "Id:1;");

    HttpLimits small;
    small.maxBodyBytes = 1000;
    // With maxBodyBytes at 1000, the 5000-byte body fails, and no partial body is handed back.
    tovik::HttpResponse big = HttpClient::get(base + "/big", small);
    EXPECT_FALSE(big.ok);
    EXPECT_TRUE(big.body.empty());

    for (const std::string& url : {base + "/to-file", base + "/loop", base + "/broken", base + "/missing",
                                   std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/"),
                                   std::string("http://127.0.0.1:1/")}) {
        tovik::HttpResponse response = HttpClient::get(url);
        EXPECT_FALSE(response.ok) << url;
        EXPECT_TRUE(response.body.empty()) << url;
        EXPECT_FALSE(response.error.empty()) << url;
    }
}
