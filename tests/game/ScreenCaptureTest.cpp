// The round's snapshot under real frames: the director draws the running scene on the virtual
// clock, the capture fills its render texture in that frame's draw pass, and the save writes
// the picture from there.
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "GameDrawTest.h"
#include "platform/ScratchDirectory.h"
#include "tovik/2d/Sprite.h"
#include "tovik/base/Log.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "utils/ScreenCapture.h"
#include "zamber/utils/FileUtils.h"

namespace {

using game_testing::kFrameSize;
using tovik::Color4B;
using tovik::PlatformPaths;

// Three distinct solid colours, so each pixel check can tell sky, ground and character apart.
const Color4B kSky(40, 80, 200, 255);
const Color4B kGround(30, 160, 60, 255);
const Color4B kCharacter(230, 40, 40, 255);
// Heights counted from the bottom: the character stands at 12, in the ground half, and is lifted
// to 44, in the sky half, only for the picture.
constexpr float kCharacterY = 12;
constexpr float kCharacterPictureY = 44;

// Log lines collected through the console hook; cleared in SetUp and scanned by the failed-write
// test.
std::vector<std::string> s_logged;
void keepLogLine(const char* line) { s_logged.push_back(line); }

// Reads the whole file as bytes; a file that can't be opened yields an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

// The RGBA of (x, y) of an image, y counted from its top row.
Color4B imagePixel(tovik::Image* image, int x, int y) {
    // Pixels are stored row-major from the top row, 3 or 4 bytes each. For example, in a 64-wide
    // RGBA image, (2, 1) starts at byte (1 × 64 + 2) × 4 = 264; a 3-channel pixel reads as opaque.
    const size_t channels = image->hasAlpha() ? 4 : 3;
    const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * channels;
    return Color4B(p[0], p[1], p[2], channels == 4 ? p[3] : 255);
}

::testing::AssertionResult sameColour(Color4B actual, Color4B expected, int tolerance = 2) {
    // Each channel may differ by up to the tolerance; a failure reports the actual colour for the
    // message.
    if (std::abs(actual.r - expected.r) > tolerance || std::abs(actual.g - expected.g) > tolerance ||
        std::abs(actual.b - expected.b) > tolerance || std::abs(actual.a - expected.a) > tolerance) {
        return ::testing::AssertionFailure() << "(" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                             << ", " << int(actual.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

class ScreenCaptureTest : public game_testing::GameDrawTest<ScreenCaptureTest> {
public:
    // The render texture lives as long as the process would; it belongs to this suite's context.
    static void releaseDrawingState() {
        // Releases the static render texture ScreenCapture keeps between captures and nulls it, so
        // a later capture can't use a released object.
        if (ScreenCapture::_renderTexture != nullptr) {
            ScreenCapture::_renderTexture->release();
            ScreenCapture::_renderTexture = nullptr;
        }
    }

protected:
    void SetUp() override {
        GameDrawTest::SetUp();
        PlatformPaths::setHomeDirectory(_scratch / "home");
        // The game writes its snapshots where the platform's temporary directory is.
        zamber::utils::FileUtils::installPlatform({temporaryPath});
        tovik::FileUtils::destroyInstance();
        // Clears any pending snapshot left by a previous test: the first member flags a pending
        // capture, the second holds its name.
        ScreenCapture::_snapshot = {false, ""};
        s_logged.clear();
        tovik::setLogConsoleHook(keepLogLine);
        buildScene();
    }
    void TearDown() override {
        tovik::setLogConsoleHook(nullptr);
        // The temporary directory is removed so files written by one test can't satisfy fileExists
        // in the next.
        PlatformPaths::removeTemporaryDirectory();
        tovik::FileUtils::destroyInstance();
        PlatformPaths::setHomeDirectory("");
        GameDrawTest::TearDown();
    }

    // Sky over ground, and the character standing low on the ground.
    void buildScene() {
        // The 1 × 1 textures, anchored at their corner and scaled, fill the frame: sky the upper
        // half, ground the lower. The 8 × 8 character is centred at x 32.
        sky = tovik::Sprite::createWithTexture(solidTexture("sky", kSky, 1, 1));
        sky->setAnchorPoint(tovik::Vec2::ZERO);
        sky->setScale(kFrameSize, kFrameSize / 2);
        sky->setPosition(0, kFrameSize / 2);
        scene->addChild(sky);
        auto* ground = tovik::Sprite::createWithTexture(solidTexture("ground", kGround, 1, 1));
        ground->setAnchorPoint(tovik::Vec2::ZERO);
        ground->setScale(kFrameSize, kFrameSize / 2);
        scene->addChild(ground);
        character = tovik::Sprite::createWithTexture(solidTexture("character", kCharacter, 8, 8));
        character->setPosition(32, kCharacterY);
        scene->addChild(character);
    }

    // The game's capture at the end of a round: the character is lifted for the picture only.
    void captureRound(const std::string& name) {
        // The first hook runs before the picture is taken and lifts the character; the second runs
        // afterwards and puts it back at its standing height.
        ScreenCapture::capture(
            scene, name, [this] { character->setPositionY(kCharacterPictureY); },
            [this] { character->setPositionY(kCharacterY); });
    }

    static std::string temporaryPath(const std::string& name) { return PlatformPaths::temporaryDirectory() + "/" + name; }

    tovik::testing::ScratchDirectory _scratch;
    tovik::Sprite* sky = nullptr;
    tovik::Sprite* character = nullptr;
};

TEST_F(ScreenCaptureTest, RoundSnapshotIsWrittenInTheDrawPassWithTheHooksApplied) {
    drawFrame();  // the round is on screen
    captureRound("snapshot.png");
    EXPECT_EQ(character->getPositionY(), kCharacterY) << "the after hook put the character back";
    EXPECT_TRUE(ScreenCapture::_snapshot.first);
    EXPECT_EQ(ScreenCapture::_snapshot.second, "snapshot.png");

    int calls = 0;
    ScreenCapture::saveLastSnapshot([&] { ++calls; });
    // saveLastSnapshot clears the pending flag at once but writes the file and calls back only
    // during the next draw pass.
    EXPECT_EQ(calls, 0) << "the file is written in the next draw pass, not now";
    EXPECT_FALSE(ScreenCapture::_snapshot.first);
    const std::string path = temporaryPath("snapshot.png");
    EXPECT_FALSE(fileExists(path));

    drawFrame();
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(fileExists(path));
    // The screen shows the character where it stands; the picture shows it lifted.
    EXPECT_TRUE(sameColour(framePixel(32, static_cast<int>(kCharacterY)), kCharacter));
    EXPECT_TRUE(sameColour(framePixel(32, static_cast<int>(kCharacterPictureY)), kSky));

    auto* snapshot = new tovik::Image();
    ASSERT_TRUE(snapshot->initWithImageFile(path));
    ASSERT_EQ(snapshot->getWidth(), kFrameSize);
    ASSERT_EQ(snapshot->getHeight(), kFrameSize);
    // Image rows run from the top, so a bottom-up y maps to row kFrameSize − 1 − y; with a
    // 64-pixel frame, height 44 is row 19.
    EXPECT_TRUE(sameColour(imagePixel(snapshot, 32, kFrameSize - 1 - static_cast<int>(kCharacterPictureY)), kCharacter));
    EXPECT_TRUE(sameColour(imagePixel(snapshot, 32, kFrameSize - 1 - static_cast<int>(kCharacterY)), kGround));
    EXPECT_TRUE(sameColour(imagePixel(snapshot, 2, 2), kSky)) << "the top row comes first";
    EXPECT_TRUE(sameColour(imagePixel(snapshot, 2, kFrameSize - 3), kGround));

    // The whole picture against the reference, looked at when it was made.
    const std::string golden = std::string(TOVIK_TEST_DATA_DIR) + "/golden/snapshot_round.png";
    // A missing reference is written from this run's picture only when TOVIK_UPDATE_GOLDEN is set;
    // otherwise the assertion below fails on the missing file.
    if (!fileExists(golden) && std::getenv("TOVIK_UPDATE_GOLDEN") != nullptr) {
        std::ofstream(golden, std::ios::binary) << readFile(path);
    }
    auto* reference = new tovik::Image();
    ASSERT_TRUE(reference->initWithImageFile(golden)) << "no reference " << golden;
    ASSERT_EQ(reference->getWidth(), kFrameSize);
    ASSERT_EQ(reference->getHeight(), kFrameSize);
    int mismatches = 0;
    // Every pixel is compared within the tolerance, and the mismatches are counted so the failure
    // reports how many differ.
    for (int y = 0; y < kFrameSize; ++y) {
        for (int x = 0; x < kFrameSize; ++x) {
            if (!sameColour(imagePixel(snapshot, x, y), imagePixel(reference, x, y))) {
                ++mismatches;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    reference->release();
    snapshot->release();
}

TEST_F(ScreenCaptureTest, NothingPendingCallsBackAtOnceAndWritesNothing) {
    int calls = 0;
    // With nothing pending, the callback runs immediately and nothing is written; a null callback
    // is accepted.
    ScreenCapture::saveLastSnapshot([&] { ++calls; });
    EXPECT_EQ(calls, 1);
    ScreenCapture::saveLastSnapshot(nullptr);  // no callback: nothing to call

    captureRound("snapshot.png");
    ScreenCapture::saveLastSnapshot([&] { ++calls; });
    // The first save cleared the pending flag, so this second save calls back at once (+10) and
    // the first save's +1 arrives in the next draw.
    ScreenCapture::saveLastSnapshot([&] { calls += 10; });
    EXPECT_EQ(calls, 11) << "the second save finds nothing pending and calls back at once";
    drawFrame();
    EXPECT_EQ(calls, 12) << "the first calls back from the draw pass";
    EXPECT_TRUE(fileExists(temporaryPath("snapshot.png")));
}

TEST_F(ScreenCaptureTest, LaterCaptureReplacesThePendingOne) {
    captureRound("first.png");
    // Hiding the character makes the second picture distinguishable, so the file can only have
    // come from the later capture.
    character->setVisible(false);
    captureRound("second.png");
    EXPECT_EQ(ScreenCapture::_snapshot.second, "second.png");
    ScreenCapture::saveLastSnapshot(nullptr);
    drawFrame();

    EXPECT_FALSE(fileExists(temporaryPath("first.png")));
    auto* snapshot = new tovik::Image();
    ASSERT_TRUE(snapshot->initWithImageFile(temporaryPath("second.png")));
    EXPECT_TRUE(sameColour(imagePixel(snapshot, 32, kFrameSize - 1 - static_cast<int>(kCharacterPictureY)), kSky))
        << "the second picture, without the character";
    snapshot->release();
}

// A relative name is written in the temporary directory, while an absolute path is used as given.
TEST_F(ScreenCaptureTest, NamesAreWrittenInTheTemporaryDirectoryUnlessAbsolute) {
    struct Case {
        const char* name;
        std::string pending;
        std::function<std::string()> expectedPath;
    };
    const std::string absolute = _scratch / "shared/picture.png";
    std::filesystem::create_directories(_scratch / "shared");
    const std::vector<Case> cases = {
        {"relative", "snapshot.png", [this] { return temporaryPath("snapshot.png"); }},
        {"absolute", absolute, [&] { return absolute; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        captureRound(c.pending);
        ScreenCapture::saveLastSnapshot(nullptr);
        drawFrame();
        EXPECT_TRUE(fileExists(c.expectedPath()));
    }
}

TEST_F(ScreenCaptureTest, CaptureThatSavesAtOnceLeavesThePendingSnapshotAlone) {
    captureRound("pending.png");
    // A capture that saves at once leaves the pending name unchanged; with false, the new name
    // replaces the pending one. pending.png is never written because nothing asked to save it.
    EXPECT_TRUE(ScreenCapture::capture(scene, "now.png", true));
    EXPECT_EQ(ScreenCapture::_snapshot, std::make_pair(true, std::string("pending.png")));
    drawFrame();
    EXPECT_TRUE(fileExists(temporaryPath("now.png")));
    EXPECT_FALSE(fileExists(temporaryPath("pending.png")));

    EXPECT_TRUE(ScreenCapture::capture(scene, "later.png", false));
    EXPECT_EQ(ScreenCapture::_snapshot, std::make_pair(true, std::string("later.png")));
}

// A write that fails (here the file size limit stops it midway) is logged, still calls back,
// and leaves the earlier snapshot at the path whole.
TEST_F(ScreenCaptureTest, FailedWriteIsLoggedAndKeepsTheEarlierFile) {
    const std::string path = _scratch / "kept/snapshot.png";
    std::filesystem::create_directories(_scratch / "kept");
    const std::string earlier = "earlier snapshot";
    std::ofstream(path, std::ios::binary) << earlier;

    captureRound(path);
    int calls = 0;
    ScreenCapture::saveLastSnapshot([&] { ++calls; });

    // A 32-byte file size limit stops the write partway. SIGXFSZ is ignored for the draw so that
    // exceeding the limit fails the write instead of ending the process; the limit and the handler
    // are restored right after.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 32;
    auto* previousHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tiny);
    drawFrame();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(calls, 1);
    // The path still holds the earlier bytes, so the failed write left the existing file as it
    // was.
    EXPECT_EQ(readFile(path), earlier);
    bool reported = false;
    // Some log line must name the file's path.
    for (const std::string& line : s_logged) {
        reported = reported || line.find(path) != std::string::npos;
    }
    EXPECT_TRUE(reported) << "the failure names the file in the log";

    // A directory that doesn't exist fails the same way.
    captureRound(_scratch / "missing/snapshot.png");
    // A directory that doesn't exist fails the write too; the callback still runs and no file
    // appears.
    ScreenCapture::saveLastSnapshot([&] { ++calls; });
    drawFrame();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(fileExists(_scratch / "missing/snapshot.png"));
}

}  // namespace
