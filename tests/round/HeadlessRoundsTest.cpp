// The executable played as a person plays it: the player program plays 20 rounds from one seed
// and writes the touches down; the game replayed from that script must end on the very same
// frame, report every round's score, keep the highest as the best score and share the round's
// snapshot at every game over. And the launch itself: the fade from black, and the clear stop
// when a resource it needs is missing or broken.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "fixtures/ImageFixtures.h"
#include "platform/ScratchDirectory.h"
#include "settings/Settings.h"
#include "tovik/base/StringUtils.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/PropertyListObject.h"
#include "fixtures/GameProcess.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuild = TOVIK_BUILD_DIR;

using Outcome = GameProcessOutcome;

Outcome run(const std::string& command) { return runGameProcess(kWithoutExitLeakCheck + command); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<int64_t> reportedScores(const std::string& home) {
    std::vector<int64_t> scores;
    tovik::PropertyListObject root;
    if (!tovik::PropertyList::readFile(home + "/documents/leaderboards.plist", root)) return scores;
    const tovik::PropertyListObject* board = root.find("Vantrel.Scores");
    if (board == nullptr) return scores;
    for (const tovik::PropertyListObject& report : board->items()) {
        if (const tovik::PropertyListObject* score = report.find("score")) scores.push_back(score->integerValue());
    }
    return scores;
}

// The PNG with the size in its header replaced, and the header's checksum made good again, so
// that only the size is wrong.
std::string withHeaderSize(fixtures::Bytes png, uint32_t width, uint32_t height) {
    // The signature (8 bytes), then IHDR's length and type (8), its width and height (8 more).
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<unsigned char>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    return std::string(png.begin(), png.end());
}

std::string encodedPng(int width, int height, int colorType, int bitDepth, const fixtures::Bytes& rows) {
    const fixtures::Bytes png = fixtures::encodePng(width, height, colorType, bitDepth, rows);
    return std::string(png.begin(), png.end());
}

size_t sharedPictures(const std::string& home) {
    size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(home + "/documents/outbox", error)) {
        count += entry.path().extension() == ".png" && entry.file_size() > 0 ? 1 : 0;
    }
    return count;
}

class HeadlessRoundsTest : public GameProcessTest {};

TEST_F(HeadlessRoundsTest, TwentyScriptedRoundsReplayToTheSameFrame) {
    tovik::testing::ScratchDirectory dir;
    const std::string script = dir.path() + "/rounds.touches";
    const std::string common = " --device phone-3.5";
    // No ad fills: the banner and the interstitials would take the player's taps on the buttons
    // under them, and this test is about the rounds.
    const std::string noAds =
        "VANTREL_ADS='audience-banner=fail;network-banner=fail;audience-interstitial=fail;network-interstitial=fail' ";
    const Outcome played = run(noAds + kBuild + "/vantrel-player --seed 11 --rounds 20 --out " + script + common + " --home " +
                           dir.path() + "/played --screenshot " + dir.path() + "/played.png");
    ASSERT_EQ(played.status, 0) << played.output;
    unsigned long long frames = 0;
    const size_t at = played.output.find("frames ");
    ASSERT_NE(at, std::string::npos) << played.output;
    ASSERT_EQ(std::sscanf(played.output.c_str() + at, "frames %llu", &frames), 1);

    const std::string home = dir.path() + "/replayed";
    const Outcome replayed = run(noAds + kBuild + "/vantrel --headless --touches " + script + " --frames " +
                             std::to_string(frames) + common + " --home " + home + " --screenshot " + dir.path() +
                             "/replayed.png");
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    const std::string last = readFile(dir.path() + "/replayed.png");
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last, readFile(dir.path() + "/played.png"));

    const std::vector<int64_t> scores = reportedScores(home);
    ASSERT_EQ(scores.size(), 20u);
    for (int64_t score : scores) EXPECT_GT(score, 0);
    Settings settings(home + "/documents/settings.plist");
    EXPECT_EQ(settings.getScore(), *std::max_element(scores.begin(), scores.end()));
    EXPECT_EQ(sharedPictures(home), 20u);
}

// The player reads its numbers as the game reads its options: digits alone, within range, or a
// usage error before anything runs (never a wrapped count or seed).
TEST_F(HeadlessRoundsTest, PlayerRefusesRoundsAndSeedsThatArentWholeNumbersInRange) {
    tovik::testing::ScratchDirectory dir;
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--rounds 0", "--rounds must be at least 1"},
        {"--rounds -1", "--rounds needs a whole number"},
        {"--rounds ' 3'", "--rounds needs a whole number"},
        {"--rounds +3", "--rounds needs a whole number"},
        {"--rounds 2147483648", "--rounds needs a whole number"},
        {"--rounds", "--rounds needs a whole number"},
        {"--seed 12345678901234567890123", "--seed needs a whole number"},
        {"--seed 4294967296", "--seed needs a whole number"},
        {"--seed -1", "--seed needs a whole number"},
        {"--seed ' 7'", "--seed needs a whole number"},
    };
    for (const auto& c : cases) {
        const Outcome refused = run("timeout -k 5 300 " + kBuild + "/vantrel-player --out " + dir.path() + "/out.touches --home " +
                                    dir.path() + "/home " + c.arguments);
        EXPECT_EQ(refused.status, 2) << c.arguments << ": " << refused.output;
        EXPECT_NE(refused.output.find(c.message), std::string::npos) << c.arguments << ": " << refused.output;
        EXPECT_NE(refused.output.find("usage:"), std::string::npos) << c.arguments;
        EXPECT_FALSE(fs::exists(dir.path() + "/out.touches")) << c.arguments;
    }
}

TEST_F(HeadlessRoundsTest, LaunchFadesFromBlackIntoTheTitleScreen) {
    tovik::testing::ScratchDirectory dir;
    const Outcome launched = run(kBuild + "/vantrel --headless --frames 40 --home " + dir.path() + "/home --screenshot 2:" +
                             dir.path() + "/early.png --screenshot 40:" + dir.path() + "/late.png");
    ASSERT_EQ(launched.status, 0) << launched.output;
    // PNG sizes tell a near-black frame from a full one well enough: the title screen has
    // far more detail than the start of the fade.
    const size_t early = readFile(dir.path() + "/early.png").size();
    const size_t late = readFile(dir.path() + "/late.png").size();
    EXPECT_GT(early, 0u);
    EXPECT_GT(late, 4 * early);
}

TEST_F(HeadlessRoundsTest, MissingOrBrokenResourcesStopTheLaunchNamingTheFile) {
    enum class Damage { Removed, Junk, Fifo, Oversized, OtherSheet, Edited, Cut, Written, Rewritten };
    struct Case {
        const char* file;   // under the resources
        Damage damage;
        const char* named;  // in the message
        const char* other = nullptr;  // OtherSheet: the whole sheet put in the file's place
        // Edited: the first match of the pattern (ECMAScript) replaced ($1 is its first group).
        const char* pattern = nullptr;
        const char* replacement = nullptr;
        std::string written = {};  // Written: the bytes put in the file's place
        // Rewritten: the file's bytes made from what it held.
        std::function<std::string(const std::string&)> rewrite = {};
        const char* language = "en";  // the run's --lang
    };
    auto written = [](const char* file, const char* named, std::string bytes) {
        Case c{file, Damage::Written, named};
        c.written = std::move(bytes);
        return c;
    };
    auto rewritten = [](const char* file, const char* named, const char* language,
                        std::function<std::string(const std::string&)> rewrite) {
        Case c{file, Damage::Rewritten, named};
        c.rewrite = std::move(rewrite);
        c.language = language;
        return c;
    };
    // The text as UTF-16, little-endian with its byte-order mark, as an editor may save it.
    auto inUtf16 = [](const std::string& text) {
        std::u16string units;
        EXPECT_TRUE(tovik::StringUtils::UTF8ToUTF16(text, units));
        std::string bytes = "\xff\xfe";
        for (char16_t unit : units) {
            bytes += static_cast<char>(unit & 0xff);
            bytes += static_cast<char>(unit >> 8);
        }
        return bytes;
    };
    auto randomBytes = [](const std::string& text) {
        std::mt19937 generator(56);
        std::string bytes(text.size(), '\0');
        for (char& byte : bytes) byte = static_cast<char>(generator() & 0xff);
        return bytes;
    };
    // The value under `key` in the dictionary of the sheet's frame `frame`.
    auto frameValue = [](const std::string& frame, const std::string& key) {
        return "(<key>" + frame + "</key>[\\s\\S]*?<key>" + key + "</key>\\s*<string>)[^<]*";
    };
    const std::string characterSource = frameValue("than3\\.png", "sourceSize");
    const std::string hugeOffset = frameValue("b0\\.png", "offset");
    const std::string outsideRect = frameValue("1column\\.png", "frame");
    const fixtures::Bytes onePixel = fixtures::encodePng(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {0, 0, 0, 0});
    const Case cases[] = {
        {"750x1334/UI.plist", Damage::Removed, "UI.plist"},
        {"750x1334/Object.png", Damage::Removed,
         "can't load the sprite sheet Object.plist: its texture 750x1334/Object.png is missing"},
        // A language's sheet is named in its language's folder.
        {"750x1334/en/lang.png", Damage::Removed,
         "can't load the sprite sheet lang.plist: its texture 750x1334/en/lang.png is missing"},
        // Textures the image decoders refuse, each with the decoder's reason.
        written("750x1334/Object.png", "750x1334/Object.png isn't an image the engine decodes: Image width is zero",
                withHeaderSize(onePixel, 0, 0)),
        written("750x1334/Object.png", "750x1334/Object.png isn't an image the engine decodes: Image width exceeds",
                encodedPng(16385, 8, PNG_COLOR_TYPE_GRAY, 8, fixtures::Bytes(16385 * 8, 0))),
        // A few kilobytes that would unpack to 64 million pixels.
        written("750x1334/Object.png", "750x1334/Object.png isn't an image the engine decodes: its 8192 x 8192 pixels",
                encodedPng(8192, 8192, PNG_COLOR_TYPE_GRAY, 1, fixtures::Bytes(size_t(1024) * 8192, 0))),
        {"750x1334/Object.png", Damage::Cut, "750x1334/Object.png isn't an image the engine decodes: the file ends"},
        // A whole, valid sheet with the wrong frames: what the scenes ask it for isn't there.
        {"750x1334/Object.plist", Damage::OtherSheet, "can't load the sprite sheet Object.plist", "750x1334/UI.plist"},
        {"750x1334/UI.plist", Damage::OtherSheet, "can't load the sprite sheet UI.plist", "750x1334/Object.plist"},
        {"fonts/manteka.ttf", Damage::Junk, "fonts/manteka.ttf"},
        {"750x1334/manteka.fnt", Damage::Removed, "manteka.fnt"},
        // A FIFO in a sheet's, a font's or an image's place is refused without waiting for a
        // writer that never comes.
        {"750x1334/UI.plist", Damage::Fifo, "UI.plist is a FIFO"},
        {"fonts/manteka.ttf", Damage::Fifo, "fonts/manteka.ttf is a FIFO"},
        {"750x1334/Object.png", Damage::Fifo, "Object.png is a FIFO"},
        // Far larger than any image: refused before any of it is read (sparse, so it costs no disk).
        {"750x1334/Object.png", Damage::Oversized, "Object.png is larger than"},
        // Frames that don't fit their texture: the terrain and the birds are placed by their sizes.
        {"750x1334/Object.plist", Damage::Edited, "Object.plist has a frame than3.png that doesn't fit", nullptr,
         characterSource.c_str(), "$1{2000000000,2000000000}"},
        {"750x1334/Object.plist", Damage::Edited, "Object.plist has a frame than3.png that doesn't fit", nullptr,
         characterSource.c_str(), "$1{1200,126}"},
        {"750x1334/Object.plist", Damage::Edited, "Object.plist has a frame b0.png that doesn't fit", nullptr,
         hugeOffset.c_str(), "$1{0,1000000000}"},
        {"750x1334/Object.plist", Damage::Edited, "Object.plist has a frame 1column.png that doesn't fit", nullptr,
         outsideRect.c_str(), "$1{{1950,2},{180,1080}}"},
        {"750x1334/manteka.fnt", Damage::Edited, "manteka.fnt", nullptr, "lineHeight=\\d+", "lineHeight=2147483647"},
        {"750x1334/manteka.fnt", Damage::Edited, "manteka.fnt", nullptr, "lineHeight=\\d+", "lineHeight=-2147483648"},
        // A font without a line height makes no label: the score couldn't be shown.
        {"750x1334/manteka.fnt", Damage::Edited,
         "can't load the font manteka.fnt: 750x1334/manteka.fnt gives no line height", nullptr, "lineHeight=\\d+",
         "lineHeight=0"},
        {"750x1334/manteka.fnt", Damage::Edited,
         "can't load the font manteka.fnt: 750x1334/manteka.fnt gives no line height", nullptr, "lineHeight=\\d+",
         "lineHeight=abc"},
        {"750x1334/manteka.fnt", Damage::Edited,
         "can't load the font manteka.fnt: 750x1334/manteka.fnt gives no line height", nullptr, "common [^\\n]*\\n",
         ""},
        // A language's sheet that doesn't read is named in its language's folder, with why.
        rewritten("750x1334/fr/lang.plist",
                  "can't load the sprite sheet lang.plist: 750x1334/fr/lang.plist isn't a property list the engine "
                  "reads: its XML doesn't parse at line",
                  "fr", [](const std::string& text) { return text.substr(0, 700); }),
        rewritten("750x1334/fr/lang.plist",
                  "can't load the sprite sheet lang.plist: 750x1334/fr/lang.plist isn't a property list the engine "
                  "reads: its XML doesn't parse at line 1 (XML_ERROR_PARSING): it is text in UTF-16 or UTF-32, not "
                  "UTF-8",
                  "fr", inUtf16),
        rewritten("750x1334/fr/lang.plist",
                  "can't load the sprite sheet lang.plist: 750x1334/fr/lang.plist isn't a property list the engine "
                  "reads: its XML doesn't parse",
                  "fr", randomBytes),
        rewritten("750x1334/fr/lang.plist",
                  "can't load the sprite sheet lang.plist: 750x1334/fr/lang.plist lists no frames", "fr",
                  [](const std::string&) {
                      return std::string("<plist version=\"1.0\"><dict><key>frames</key><dict/></dict></plist>");
                  }),
        // A frame of no size is allowed by the sheet's format, but the game draws every frame it
        // asks for.
        {"750x1334/Object.plist", Damage::Edited, "sprite sheet Object.plist has an empty frame 1column.png", nullptr,
         "(<key>1column\\.png</key>\\s*<dict>)[\\s\\S]*?(</dict>)",
         "$1<key>frame</key><string>{{0,0},{0,0}}</string><key>offset</key><string>{0,0}</string>"
         "<key>rotated</key><false/><key>sourceSize</key><string>{0,0}</string>$2"},
        // The score's font must hold every digit the score can show, on its page image.
        {"750x1334/manteka.fnt", Damage::Edited,
         "can't load the font manteka.fnt: 750x1334/manteka.fnt has no letter \"7\"", nullptr, "char id=55 [^\\n]*\\n",
         ""},
        written("750x1334/manteka.png",
                "manteka.fnt: its page image 750x1334/manteka.png of 1 x 1 pixels doesn't hold its letter",
                std::string(onePixel.begin(), onePixel.end())),
    };
    for (const Case& c : cases) {
        tovik::testing::ScratchDirectory dir;
        const std::string resources = dir.path() + "/Resources";
        fs::copy(kBuild + "/Resources", resources, fs::copy_options::recursive);
        const std::string damaged = resources + "/" + c.file;
        if (c.damage == Damage::Junk) {
            std::ofstream(damaged, std::ios::trunc) << "not a font";
        } else if (c.damage == Damage::Oversized) {
            fs::resize_file(damaged, 300u * 1024 * 1024);
        } else if (c.damage == Damage::Cut) {
            fs::resize_file(damaged, fs::file_size(damaged) / 2);
        } else if (c.damage == Damage::Written) {
            std::ofstream(damaged, std::ios::binary | std::ios::trunc) << c.written;
        } else if (c.damage == Damage::Rewritten) {
            const std::string bytes = c.rewrite(readFile(damaged));
            std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
        } else if (c.damage == Damage::OtherSheet) {
            fs::copy_file(resources + "/" + c.other, damaged, fs::copy_options::overwrite_existing);
        } else if (c.damage == Damage::Edited) {
            const std::string text = readFile(damaged);
            const std::regex pattern(c.pattern);
            ASSERT_TRUE(std::regex_search(text, pattern)) << c.file << ": " << c.pattern;
            std::ofstream(damaged, std::ios::trunc)
                << std::regex_replace(text, pattern, c.replacement, std::regex_constants::format_first_only);
        } else {
            fs::remove(damaged);
            if (c.damage == Damage::Fifo) {
                ASSERT_EQ(mkfifo(damaged.c_str(), 0644), 0) << damaged;
            }
        }
        // A launch that waits on the FIFO is ended by `timeout` and fails here.
        const Outcome launched =
            run("timeout -k 5 300 " + kBuild + "/vantrel --headless --lang " + c.language + " --frames 5 --home " +
                dir.path() + "/home --resources " + resources + " --screenshot " + dir.path() + "/shot.png");
        EXPECT_EQ(launched.status, 1) << c.file << ", " << c.named;
        EXPECT_NE(launched.output.find(c.named), std::string::npos) << c.file << ": " << launched.output;
        EXPECT_FALSE(fs::exists(dir.path() + "/shot.png")) << c.file << ", " << c.named;
    }
}

}  // namespace
