/*
 * Checks sharing. Twitter::tweet and zamber::ios::_tweet present either a compose sheet for one
 * service or an activity sheet on the fixture's root view controller, depending on the service,
 * the system version and the accounts set in ShareSheetSettings. Sent shares are written to
 * ShareOutbox as numbered plist entries, and outbox() reads them back for comparison. SetUp sets
 * all three accounts and system version 9.3, and uses Answer::Wait so sheets stay up until the
 * test calls send() or cancel(). It also writes a 4x4 grey PNG snapshot under the home directory
 * and keeps its bytes as the expected image.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include <jpeglib.h>

#include "ServicesFixture.h"
#include "fixtures/KilledSave.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/PropertyList.h"
#include "zamber/twitter/ActivityViewController.h"
#include "zamber/twitter/ComposeViewController.h"
#include "zamber/twitter/PlatformImage.h"
#include "zamber/twitter/ShareOutbox.h"
#include "zamber/twitter/ShareSheetSettings.h"
#include "zamber/twitter/TwitterApple.h"
#include "zamber/twitter/Twitter.h"

namespace services_test {
namespace {

using zamber::twitter::ServiceType;
using zamber::twitter::Twitter;

// One delivered share, as read back from the outbox.
struct Delivered {
    std::string service;
    // Left empty when the entry has no "text" key, so a share without text is told apart from
    // empty text.
    std::optional<std::string> text;
    std::string imageBytes;  // empty: no image
};

// Reads each outbox entry's plist. The "image" key names a file inside the outbox directory, which
// is read in full, and an unreadable or empty image fails the test.
std::vector<Delivered> outbox() {
    std::vector<Delivered> delivered;
    for (const std::string& path : ShareOutbox::entries()) {
        tovik::PropertyListObject entry;
        EXPECT_TRUE(tovik::PropertyList::readFile(path, entry)) << path;
        Delivered share;
        if (const auto* service = entry.find("service")) share.service = service->text();
        if (const auto* text = entry.find("text")) share.text = text->text();
        if (const auto* image = entry.find("image")) {
            share.imageBytes = tovik::testing::readFile(ShareOutbox::directory() + "/" + image->text());
            EXPECT_FALSE(share.imageBytes.empty()) << image->text();
        }
        delivered.push_back(share);
    }
    return delivered;
}

// A grey JPEG of the given size, made with the platform's encoder.
std::string encodeJpeg(int width, int height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 1;
    // One grey channel, so each row is width bytes, all set to 0x80.
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(width), 0x80);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

class SharingTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        ShareOutbox::setDirectory("");
        ShareSheetSettings::setAccounts({"twitter", "sinaweibo", "tencentweibo"});
        ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Wait);
        zamber::ios::setSystemVersion("9.3");
        _snapshot = _home / "tmp/snapshot.png";
        std::filesystem::create_directories(_home / "tmp");
        // 4 * 4 * 4 gives 64 bytes: a 4x4 image at four bytes per pixel.
        const std::vector<uint8_t> grey(4 * 4 * 4, 0x80);
        auto* image = new tovik::Image();
        ASSERT_TRUE(image->initWithRawData(grey.data(), static_cast<ssize_t>(grey.size()), 4, 4, 8));
        const bool saved = image->saveToFile(_snapshot, false);
        // The image is released before saved is asserted, so a failed save does not leave it
        // allocated.
        image->release();
        ASSERT_TRUE(saved);
        _snapshotBytes = tovik::testing::readFile(_snapshot);
    }
    void TearDown() override {
        ServicesFixture::TearDown();
        zamber::ios::setSystemVersion("");
    }

    ViewController* presented() const { return _root->getPresentedViewController(); }
    // dynamic_cast yields null when nothing is presented or when the other kind of sheet is up,
    // which lets each helper double as a check of which sheet appeared.
    ComposeViewController* composeSheet() const { return dynamic_cast<ComposeViewController*>(presented()); }
    ActivityViewController* activitySheet() const { return dynamic_cast<ActivityViewController*>(presented()); }

    std::string _snapshot;
    std::string _snapshotBytes;
};

TEST_F(SharingTest, SheetFollowsTheServiceTheSystemAndTheAccounts) {
    struct Case {
        int type;
        const char* systemVersion;
        std::set<std::string> accounts;
        const char* composeService;  // null: the activity sheet
    };
    // Types 0, 1 and 2 get a compose sheet for their service. Type 2 gets one on 7.0 but not on
    // 6.1.3, and types 3 and -1 always fall back to the activity sheet. So does any service
    // without its account, as in the last two cases.
    const Case cases[] = {
        {0, "9.3", {"twitter", "sinaweibo", "tencentweibo"}, "twitter"},
        {1, "9.3", {"twitter", "sinaweibo", "tencentweibo"}, "sinaweibo"},
        {2, "7.0", {"twitter", "sinaweibo", "tencentweibo"}, "tencentweibo"},
        {2, "6.1.3", {"twitter", "sinaweibo", "tencentweibo"}, nullptr},
        {3, "9.3", {"twitter", "sinaweibo", "tencentweibo"}, nullptr},
        {-1, "9.3", {"twitter", "sinaweibo", "tencentweibo"}, nullptr},
        {0, "9.3", {"sinaweibo"}, nullptr},
        {1, "9.3", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " on " + c.systemVersion);
        zamber::ios::setSystemVersion(c.systemVersion);
        ShareSheetSettings::setAccounts(c.accounts);
        Twitter::tweet(static_cast<ServiceType>(c.type), "Score 12", _snapshot, 0.5f, 0.5f);
        if (c.composeService != nullptr) {
            ComposeViewController* sheet = composeSheet();
            ASSERT_NE(sheet, nullptr);
            EXPECT_EQ(sheet->getServiceType(), c.composeService);
            EXPECT_EQ(sheet->getInitialText(), "Score 12");
            ASSERT_NE(sheet->getImage(), nullptr);
            EXPECT_EQ(sheet->getImage()->getBytes(), _snapshotBytes);
            EXPECT_TRUE(sheet->wasAnimated());
            sheet->cancel();
        } else {
            ActivityViewController* sheet = activitySheet();
            ASSERT_NE(sheet, nullptr);
            // The activity sheet gets two items, the text first and the image second.
            ASSERT_EQ(sheet->getItems().size(), 2u);
            EXPECT_EQ(sheet->getItems()[0].text, "Score 12");
            ASSERT_NE(sheet->getItems()[1].image, nullptr);
            sheet->cancel();
        }
        EXPECT_EQ(presented(), nullptr);
    }
    // Cancelling a sheet writes nothing to the outbox.
    EXPECT_TRUE(ShareOutbox::entries().empty());
}

TEST_F(SharingTest, ComposeSheetAnswersReachTheCallback) {
    std::vector<int> results;
    auto callback = [&](int result) { results.push_back(result); };

    zamber::ios::_tweet(SLServiceTypeTwitter, "sent", _snapshot, callback, 0, 0);
    ASSERT_NE(composeSheet(), nullptr);
    // With Answer::Wait the compose sheet stays up until send() or cancel() is called.
    EXPECT_TRUE(results.empty()) << "the callback waits for the player";
    composeSheet()->send();
    EXPECT_EQ(presented(), nullptr);

    // An empty image path still opens the compose sheet.
    zamber::ios::_tweet(SLServiceTypeSinaWeibo, "not sent", "", callback, 0, 0);
    ASSERT_NE(composeSheet(), nullptr);
    composeSheet()->cancel();

    // No account: the activity sheet takes over and the callback hears so at once.
    ShareSheetSettings::setAccounts({});
    zamber::ios::_tweet(SLServiceTypeTwitter, "fallback", "", callback, 0, 0);
    EXPECT_NE(activitySheet(), nullptr);

    EXPECT_EQ(results, (std::vector<int>{zamber::ios::ShareResultSent, zamber::ios::ShareResultCancelled,
                                         zamber::ios::ShareResultActivitySheet}));
    const std::vector<Delivered> delivered = outbox();
    // Only the share that was sent reaches the outbox; cancelled and fallback shares leave no
    // entry.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].service, "twitter");
    EXPECT_EQ(delivered[0].text, "sent");
    EXPECT_EQ(delivered[0].imageBytes, _snapshotBytes);
}

// With Answer::Send or Answer::Cancel the sheet answers on its own once the main queue runs, so
// each step drains the queue before checking that nothing is presented.
TEST_F(SharingTest, AutomaticAnswersComeOnTheMainQueue) {
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Send);
    std::vector<int> results;
    zamber::ios::_tweet(SLServiceTypeTwitter, "one", _snapshot, [&](int result) { results.push_back(result); }, 0, 0);
    ASSERT_NE(composeSheet(), nullptr);
    clearPool();  // the presented sheet lives on, retained by the root
    runMainQueue();
    EXPECT_EQ(presented(), nullptr);

    ShareSheetSettings::setAccounts({});
    // Twitter::tweet takes no callback: this share adds nothing to results. Because no account is
    // set, it goes through the activity sheet and is stored as an "activity" entry.
    Twitter::tweet(ServiceType::Twitter, "two", _snapshot, 0, 0);
    runMainQueue();
    EXPECT_EQ(presented(), nullptr);

    ShareSheetSettings::setAccounts({"twitter"});
    ShareSheetSettings::setAnswer(ShareSheetSettings::Answer::Cancel);
    // A cancelled sheet adds ShareResultCancelled and writes no outbox entry.
    zamber::ios::_tweet(SLServiceTypeTwitter, "three", "", [&](int result) { results.push_back(result); }, 0, 0);
    runMainQueue();
    EXPECT_EQ(presented(), nullptr);

    EXPECT_EQ(results, (std::vector<int>{zamber::ios::ShareResultSent, zamber::ios::ShareResultCancelled}));
    const std::vector<Delivered> delivered = outbox();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].service, "twitter");
    EXPECT_EQ(delivered[0].text, "one");
    EXPECT_EQ(delivered[1].service, "activity");
    EXPECT_EQ(delivered[1].text, "two");
    EXPECT_EQ(delivered[1].imageBytes, _snapshotBytes);
}

// The outbox path is a regular file. Sending then cannot deliver, so the callback hears Cancelled
// rather than Sent, and the file keeps its "x".
TEST_F(SharingTest, UndeliverablePostIsNotReportedAsSent) {
    const std::string notADirectory = _home.write("not-a-directory", "x");
    ShareOutbox::setDirectory(notADirectory);
    std::vector<int> results;
    zamber::ios::_tweet(SLServiceTypeTwitter, "lost", _snapshot, [&](int result) { results.push_back(result); }, 0, 0);
    captureLog();
    composeSheet()->send();
    // The outbox in the file's place is named, and so is the share that couldn't be delivered.
    const std::vector<std::string> lines = logLines();
    // Delivery logs two lines, the first naming the file that stands where the directory should
    // be.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "stored directory " + notADirectory +
                            " is a regular file: nothing is written in it, it is left as it is");
    EXPECT_EQ(tovik::testing::readFile(notADirectory), "x");
    EXPECT_EQ(results, std::vector<int>{zamber::ios::ShareResultCancelled});
    EXPECT_EQ(presented(), nullptr);
}

// On the 768x1024 root, the share point (0.5, 0.25) gives x = 0.5 * 768 = 384 and y = (1 - 0.25) *
// 1024 = 768, so y is measured up from the bottom. The anchor is a 1x1 rectangle there, with the
// arrow pointing down.
TEST_F(SharingTest, PopoverPointsDownAtTheSharePosition) {
    ShareSheetSettings::setAccounts({});
    Twitter::tweet(ServiceType::Twitter, "t", "", 0.5f, 0.25f);
    ActivityViewController* sheet = activitySheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->hasPopoverAnchor());
    const ActivityViewController::PopoverAnchor& anchor = sheet->getPopoverAnchor();
    EXPECT_EQ(anchor.sourceController, _root);
    EXPECT_FLOAT_EQ(anchor.x, 384);
    EXPECT_FLOAT_EQ(anchor.y, 768);
    EXPECT_FLOAT_EQ(anchor.width, 1);
    EXPECT_FLOAT_EQ(anchor.height, 1);
    EXPECT_EQ(anchor.permittedArrowDirections, ActivityViewController::ArrowDown);
    sheet->cancel();

    // Before 8.0 the sheet is not a popover.
    zamber::ios::setSystemVersion("7.1");
    Twitter::tweet(ServiceType::Twitter, "t", "", 0.5f, 0.25f);
    ASSERT_NE(activitySheet(), nullptr);
    EXPECT_FALSE(activitySheet()->hasPopoverAnchor());
}

TEST_F(SharingTest, ImagesThatCantBeReadAreLeftOut) {
    const std::string notAnImage = _home.write("tmp/snapshot-text.png", "this is not a picture");
    std::string truncated = _snapshotBytes.substr(0, _snapshotBytes.size() - 20);
    const std::string truncatedPath = _home.write("tmp/truncated.png", truncated);
    ShareSheetSettings::setAccounts({});
    // Five paths that give no image: an empty path, a missing file, text in a .png file, a PNG
    // missing its last 20 bytes, and a directory. Each leaves only the text item on the sheet.
    for (const std::string& path : {std::string(), _home / "tmp/missing.png", notAnImage, truncatedPath, _home.path()}) {
        SCOPED_TRACE(path);
        Twitter::tweet(ServiceType::Twitter, "text alone", path, 0, 0);
        ActivityViewController* sheet = activitySheet();
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->getItems().size(), 1u);
        EXPECT_EQ(sheet->getItems()[0].image, nullptr);
        EXPECT_EQ(sheet->getItems()[0].text, "text alone");
        sheet->cancel();
    }
}

TEST_F(SharingTest, JpegImagesAreTakenAsTheyAre) {
    const std::string bytes = encodeJpeg(8, 8);
    ASSERT_FALSE(bytes.empty());
    const std::string path = _home.write("photo.jpg", bytes);
    PlatformImage* image = PlatformImage::imageWithContentsOfFile(path);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getExtension(), "jpg");
    // JPEG bytes are kept exactly as read, with the "jpg" extension, while a file of only its
    // first 10 bytes yields no image.
    EXPECT_EQ(image->getBytes(), bytes);
    EXPECT_EQ(PlatformImage::imageWithContentsOfFile(_home.write("cut.jpg", bytes.substr(0, 10))), nullptr);
}

TEST_F(SharingTest, RelativeImagePathsComeFromTheDocumentationDirectory) {
    // In the documents directory only: not found.
    std::filesystem::copy_file(_snapshot, tovik::PlatformPaths::documentsDirectory() + "/shot.png");
    // A relative image path is looked up in the documentation directory only, so a copy in the
    // documents directory is not found.
    zamber::ios::_tweet(SLServiceTypeTwitter, "t", "shot.png", {}, 0, 0);
    ASSERT_NE(composeSheet(), nullptr);
    EXPECT_EQ(composeSheet()->getImage(), nullptr);
    composeSheet()->cancel();

    const std::string documentation = zamber::ios::documentationDirectory();
    std::filesystem::create_directories(documentation);
    std::filesystem::copy_file(_snapshot, documentation + "/shot.png");
    zamber::ios::_tweet(SLServiceTypeTwitter, "t", "shot.png", {}, 0, 0);
    ASSERT_NE(composeSheet(), nullptr);
    ASSERT_NE(composeSheet()->getImage(), nullptr);
    EXPECT_EQ(composeSheet()->getImage()->getBytes(), _snapshotBytes);
    composeSheet()->cancel();
}

TEST_F(SharingTest, ActivitySheetOpensWithWhateverItemsThereAre) {
    // With neither text nor image the sheet still opens with no items, and send() succeeds without
    // writing an outbox entry.
    zamber::ios::shareSheet(nullptr, nullptr, 0.5f, 0.5f);
    ASSERT_NE(activitySheet(), nullptr);
    EXPECT_TRUE(activitySheet()->getItems().empty());
    EXPECT_TRUE(activitySheet()->send());
    EXPECT_EQ(presented(), nullptr);
    EXPECT_TRUE(ShareOutbox::entries().empty()) << "nothing to deliver";

    PlatformImage* image = PlatformImage::imageWithContentsOfFile(_snapshot);
    ASSERT_NE(image, nullptr);
    // An image with no text produces an entry that has no "text" key at all.
    zamber::ios::shareSheet(nullptr, image, 0.5f, 0.5f);
    ASSERT_EQ(activitySheet()->getItems().size(), 1u);
    EXPECT_TRUE(activitySheet()->send());
    const std::vector<Delivered> delivered = outbox();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].service, "activity");
    EXPECT_FALSE(delivered[0].text.has_value());
    EXPECT_EQ(delivered[0].imageBytes, _snapshotBytes);
}

// A share whose save was killed half-way took no number: the next share takes it.
TEST_F(SharingTest, OutboxNumbersEntriesInOrder) {
    std::filesystem::create_directories(ShareOutbox::directory());
    // The killed save leaves the image for number 000001 but no plist for it. The next write still
    // takes 000001, alongside the existing .png.
    ASSERT_TRUE(leaveKilledSave(ShareOutbox::directory() + "/000001-twitter.png", _snapshotBytes));
    PlatformImage* image = PlatformImage::imageWithContentsOfFile(_snapshot);
    const std::string text = "a <b> & \"c\"";
    ASSERT_TRUE(ShareOutbox::write("twitter", &text, image));
    ASSERT_TRUE(ShareOutbox::write("sinaweibo", &text, nullptr));
    const std::vector<std::string> entries = ShareOutbox::entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(std::filesystem::path(entries[0]).filename(), "000001-twitter.plist");
    EXPECT_EQ(std::filesystem::path(entries[1]).filename(), "000002-sinaweibo.plist");
    EXPECT_TRUE(std::filesystem::exists(ShareOutbox::directory() + "/000001-twitter.png"));
    // Text with markup characters and quotes reads back unchanged through the plist.
    EXPECT_EQ(outbox()[1].text, text);
}

// Past 999999 the numbers take a seventh digit; such names still count, so each later share gets
// a number of its own (none overwrites another) and the list stays in number order.
TEST_F(SharingTest, OutboxNumbersGoOnPastSixDigits) {
    const std::string text = "late";
    std::filesystem::create_directories(ShareOutbox::directory());
    // A hand-written entry at the last six-digit number, from which the next writes continue.
    std::ofstream(ShareOutbox::directory() + "/999999-twitter.plist") << "<plist/>";
    ASSERT_TRUE(ShareOutbox::write("twitter", &text, nullptr));
    ASSERT_TRUE(ShareOutbox::write("twitter", &text, nullptr));
    ASSERT_TRUE(ShareOutbox::write("twitter", &text, nullptr));
    std::vector<std::string> names;
    for (const std::string& path : ShareOutbox::entries()) names.push_back(std::filesystem::path(path).filename());
    EXPECT_EQ(names, (std::vector<std::string>{"999999-twitter.plist", "1000000-twitter.plist",
                                               "1000001-twitter.plist", "1000002-twitter.plist"}));
}

// Numbers have no limit: past fifteen digits, and far past what a machine word holds, each share
// still gets a number of its own, the next one, and none overwrites another.
TEST_F(SharingTest, OutboxNumbersHaveNoLimit) {
    const std::string text = "later";
    const struct {
        std::string last;
        std::string next;
        std::string afterNext;
    } cases[] = {
        {"999999999999999", "1000000000000000", "1000000000000001"},
        {"18446744073709551615", "18446744073709551616", "18446744073709551617"},
        {"999999999999999999999999999999", "1000000000000000000000000000000", "1000000000000000000000000000001"},
    };
    const std::string keptText = "<plist version=\"1.0\"><dict><key>service</key><string>kept</string></dict></plist>";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        // The directory is emptied for each case, so the only existing entry is that case's one.
        std::filesystem::remove_all(ShareOutbox::directory());
        std::filesystem::create_directories(ShareOutbox::directory());
        const std::string kept = ShareOutbox::directory() + "/" + c.last + "-twitter.plist";
        std::ofstream(kept) << keptText;
        ASSERT_TRUE(ShareOutbox::write("twitter", &text, nullptr));
        ASSERT_TRUE(ShareOutbox::write("sinaweibo", &text, nullptr));
        std::vector<std::string> names;
        for (const std::string& path : ShareOutbox::entries()) names.push_back(std::filesystem::path(path).filename());
        EXPECT_EQ(names, (std::vector<std::string>{c.last + "-twitter.plist", c.next + "-twitter.plist",
                                                   c.afterNext + "-sinaweibo.plist"}));
        // The kept entry's contents are unchanged after the writes, so no later share replaced it.
        EXPECT_EQ(tovik::testing::readFile(kept), keptText);
    }
}

}  // namespace
}  // namespace services_test
