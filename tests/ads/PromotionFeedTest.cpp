/*
 * Checks PromotionFeed, which walks a text feed one record at a time. nextRecord finds the next
 * record and exposes its currentId, and readFields then fills a PromotionRecord from the keys that
 * follow, returning false when the record cannot be read whole or a value is refused. acceptedIds
 * drives the usual loop of nextRecord then readFields. record builds a record that every check
 * accepts, with each field overridable, so a case can change one value against a known-good
 * record. The tests cover reading values past stray text and whitespace, the rules that refuse
 * ids, numbers and addresses, and stepping past a record with nextRecord alone.
 */
#include "promo/PromotionFeed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Walks the feed as a launch with nothing stored does: every record read whole. Gives the Ids
// of the records accepted, in order.
std::vector<std::string> acceptedIds(const std::string& text) {
    PromotionFeed feed(text);
    std::vector<std::string> ids;
    // readFields runs on every record found, and a false result drops only that record, so the
    // loop goes on to the next Id.
    while (feed.nextRecord()) {
        PromotionRecord record;
        if (feed.readFields(record)) ids.push_back(record.id);
    }
    return ids;
}

// The defaults pass every rule, so a case overrides one argument to test that rule alone; for
// example, record("a", "-1") differs from an accepted record only in Repeat.
std::string record(const std::string& id, const std::string& repeat = "1", const std::string& link = "https://e.com/p",
                   const std::string& itunesId = "123", const std::string& image = "https://e.com/i.png",
                   const std::string& appName = "other") {
    return "Id:" + id + ";Repeat:" + repeat + ";Link:" + link + ";Itunesid:" + itunesId + ";Image:" + image +
           ";Appname:" + appName + ";";
}

}  // namespace

TEST(PromotionFeed, ReadsRecordsWithTheirValues) {
    // Leading junk, CRLF, a newline and a tab between fields show that each key is found wherever
    // it sits, and the empty Itunesid shows that an empty value is kept as "" rather than refused.
    PromotionFeed feed("garbage before\r\nId:first;\n Repeat:3;\tLink:https://promo.example.com/a?b=1;"
                       "Itunesid:;Image:http://promo.example.com/a.png;Appname:firstapp;\nId:second;Repeat:1;");
    ASSERT_TRUE(feed.nextRecord());
    EXPECT_EQ(feed.currentId(), "first");
    PromotionRecord first;
    ASSERT_TRUE(feed.readFields(first));
    EXPECT_EQ(first.repeat, "3");
    EXPECT_EQ(first.link, "https://promo.example.com/a?b=1");
    EXPECT_EQ(first.itunesId, "");
    EXPECT_EQ(first.image, "http://promo.example.com/a.png");
    EXPECT_EQ(first.appName, "firstapp");
    // The second record stops after Repeat: it is there by its Id, but cannot be read whole.
    ASSERT_TRUE(feed.nextRecord());
    EXPECT_EQ(feed.currentId(), "second");
    PromotionRecord second;
    EXPECT_FALSE(feed.readFields(second));
    // Once a record has failed to read, the rest of the text holds no further Id, so nextRecord
    // reports the end.
    EXPECT_FALSE(feed.nextRecord());
}

TEST(PromotionFeed, SkipsMalformedAndHostileRecords) {
    // Appending this good record after a bad one shows that the bad one is skipped without ending
    // the walk.
    const std::string good = record("good");
    struct Case {
        const char* name;
        std::string feed;
        std::vector<std::string> ids;
    };
    // Each case gives the Ids acceptedIds must return in order, and an empty list means nothing in
    // the feed is accepted.
    const std::vector<Case> cases = {
        {"empty feed", "", {}},
        {"no Id", "Repeat:1;Link:https://e.com;", {}},
        {"Id without ;", "Id:abc", {}},
        {"a value without its ; ends the feed", good + "Id:a;Repeat:1;Link:https://e.com/", {"good"}},
        // A value runs to the next ";", wherever that is: here into the next record.
        {"a value runs to the next ;", "Id:a;Repeat:1;Link:https://e.com/" + good, {"a"}},
        // Each key is searched for onwards: a missing one is taken from the next record.
        {"missing key borrows the next record's", "Id:a;Repeat:1;Itunesid:;Image:;Appname:x;" + good, {"a"}},
        {"missing last key", "Id:a;Repeat:1;Link:;Itunesid:;Image:;", {}},
        {"text between fields is passed over",
         "Id:a;Repeat:1;junk\n Link:https://e.com;<b>Itunesid:;Image:;Appname:x;" + good, {"a", "good"}},
        {"empty repeat allowed", record("a", "") + good, {"a", "good"}},
        {"keys are case-sensitive", "id:a;repeat:1;" + good, {"good"}},
        {"non-digit store id", record("a", "1", "https://e.com", "12a") + good, {"good"}},
        {"non-digit repeat", record("a", "-1") + good, {"good"}},
        {"repeat too large", record("a", "99999999999") + good, {"good"}},
        {"script link", record("a", "1", "javascript:alert(1)") + good, {"good"}},
        {"link with a space", record("a", "1", "https://e.com/a b") + good, {"good"}},
        {"file image", record("a", "1", "https://e.com", "", "file:///etc/passwd") + good, {"good"}},
        {"bad scheme", record("a", "1", "https://e.com", "", "", "x y") + good, {"good"}},
        {"huge value", record("a", "1", "https://e.com/" + std::string(5000, 'a')) + good, {"good"}},
        {"huge id", record(std::string(500, 'i')) + good, {"good"}},
        {"control character in id", record("a\x01") + good, {"good"}},
        {"empty id", record("") + good, {"good"}},
        {"empty link and store id allowed", record("a", "0", "", "", "") + good, {"a", "good"}},
    };
    // The case name goes into the failure message so that a mismatch names its case.
    for (const Case& c : cases) EXPECT_EQ(acceptedIds(c.feed), c.ids) << c.name;
}

TEST(PromotionFeed, PassingOverARecordByItsIdFindsTheNext) {
    // Only nextRecord is called on the first record, as when its Id is already stored, and the
    // second call must still land on "next" rather than stopping inside the unread fields.
    PromotionFeed feed(record("stored") + "\n" + record("next"));
    ASSERT_TRUE(feed.nextRecord());
    EXPECT_EQ(feed.currentId(), "stored");
    ASSERT_TRUE(feed.nextRecord());
    EXPECT_EQ(feed.currentId(), "next");
    PromotionRecord next;
    EXPECT_TRUE(feed.readFields(next));
}
