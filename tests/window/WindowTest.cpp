// The game as a player uses it: the built program in a window on a virtual X server, driven
// from outside by XTest's mouse and keyboard, the window resized, unfocused and closed as a
// window manager would, and watched through the X server's own framebuffer, the game's files and
// its service log. Each state's picture is kept in <build>/window-pictures to be looked at.

#include <GLES2/gl2.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "GameInWindow.h"
#include "VirtualDisplay.h"
#include "fixtures/GameProcess.h"
#include "tovik/platform/Image.h"
#include "tovik/platform/linux/EGLSurfacelessHost.h"
#include "tovik/platform/linux/PropertyList.h"
#include "tovik/platform/linux/PropertyListObject.h"

namespace {

using namespace window_testing;
using Clock = std::chrono::steady_clock;

// Places on the frame, as fractions of its width and height.
struct Place {
    double x;
    double y;
};
constexpr Place kPlay{0.5, 0.5};
// The play button's green face, left of its white arrow.
constexpr Place kPlayFace{0.44, 0.5};
// Where a finger goes to play: low in the sky, clear of every button.
constexpr Place kPlayfield{0.5, 0.8};
// The pause menu's two buttons (left of each one's icon); the result panel, its retry and share buttons.
constexpr Place kPausedHome{0.36, 0.5};
constexpr Place kResume{0.545, 0.5};
constexpr Place kResultPanel{0.15, 0.45};
constexpr Place kRetry{0.33, 0.627};
constexpr Place kShare{0.733, 0.768};

struct Colour {
    int r, g, b;
};
constexpr Colour kButtonGreen{107, 194, 74};
constexpr Colour kButtonOrange{247, 158, 58};
constexpr Colour kPanelCream{247, 235, 214};

// A box of the title screen's golden picture (half the frame's size): a button's face.
struct GoldenBox {
    const char* name;
    int x0, y0, x1, y1;
};
constexpr GoldenBox kTitleButtons[] = {
    {"play", 163, 308, 213, 358}, {"sound", 32, 402, 60, 430}, {"rate", 314, 402, 342, 430}};

const std::string kTitleGolden = std::string(TOVIK_TEST_DATA_DIR) + "/golden/round/launch-title-en.png";

std::string testName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

// --- What a picture shows --------------------------------------------------------------------

struct Seen {
    const Picture& picture;
    FrameRect frame;

    const uint8_t* at(Place place) const {
        const int x = std::clamp(frame.x + static_cast<int>(place.x * frame.width), 0, picture.width - 1);
        const int y = std::clamp(frame.y + static_cast<int>(place.y * frame.height), 0, picture.height - 1);
        return picture.at(x, y);
    }
    bool shows(Place place, Colour colour, int tolerance = 24) const {
        const uint8_t* p = at(place);
        return std::abs(p[0] - colour.r) <= tolerance && std::abs(p[1] - colour.g) <= tolerance &&
               std::abs(p[2] - colour.b) <= tolerance;
    }
    bool paused() const { return shows(kPausedHome, kButtonOrange) && shows(kResume, kButtonGreen); }
    bool resultPanel() const { return shows(kResultPanel, kPanelCream) && shows(kRetry, kButtonGreen); }
};

// The player's yellow body: where it is in the left part of the frame, where the player stands
// and jumps once a round is under way (on the title screen the logo is yellow too), and its
// bounding box (in the frame). Seen through the pause's tint it is another colour, and none of
// it is found.
using Places = std::vector<std::pair<int, int>>;

Places playerPlaces(const Picture& picture, const FrameRect& frame) {
    Places places;
    const int x0 = frame.x + frame.width * 15 / 100, x1 = frame.x + frame.width * 48 / 100;
    const int y0 = frame.y + frame.height * 5 / 100, y1 = frame.y + frame.height * 85 / 100;
    for (int y = std::max(0, y0); y < std::min(picture.height, y1); ++y) {
        for (int x = std::max(0, x0); x < std::min(picture.width, x1); ++x) {
            const uint8_t* p = picture.at(x, y);
            if (p[0] > 235 && p[1] > 185 && p[1] < 225 && p[2] < 90) places.emplace_back(x, y);
        }
    }
    return places;
}

struct PlayerBox {
    int pixels = 0;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
    bool operator==(const PlayerBox& other) const {
        return pixels == other.pixels && top == other.top && bottom == other.bottom && left == other.left &&
               right == other.right;
    }
};

PlayerBox playerBox(const Picture& picture, const FrameRect& frame) {
    PlayerBox box;
    box.top = frame.height;
    box.left = frame.width;
    for (const auto& [x, y] : playerPlaces(picture, frame)) {
        ++box.pixels;
        box.top = std::min(box.top, y - frame.y);
        box.bottom = std::max(box.bottom, y - frame.y);
        box.left = std::min(box.left, x - frame.x);
        box.right = std::max(box.right, x - frame.x);
    }
    return box;
}

// How many of `places` stand out in a picture from what it shows beside them, on the same row,
// `apart` pixels to the left and to the right alike: a body there, not the sky.
size_t standingOut(const Picture& picture, const Places& places, int apart) {
    size_t count = 0;
    for (const auto& [x, y] : places) {
        const uint8_t* here = picture.at(x, y);
        auto differs = [&](int beside) {
            return beside < 0 || beside >= picture.width || !std::equal(here, here + 3, picture.at(beside, y));
        };
        count += differs(x - apart) && differs(x + apart) ? 1 : 0;
    }
    return count;
}

// The title screen's buttons against the headless golden picture of the same screen, each box
// compared with the frame halved (each pixel the mean of a 2 x 2 block), as the goldens are made.
// Clouds and birds pass behind and the filtering differs a little: most pixels must match closely.
::testing::AssertionResult titleButtonsMatchGolden(const Picture& picture, const FrameRect& frame) {
    static tovik::Image* golden = [] {
        auto* image = new tovik::Image();
        image->initWithImageFile(kTitleGolden);
        return image;
    }();
    if (golden->getWidth() * 2 != frame.width || golden->getHeight() * 2 != frame.height) {
        return ::testing::AssertionFailure() << "the frame is " << frame.width << " x " << frame.height
                                             << ", the golden picture half of another size";
    }
    const int channels = golden->hasAlpha() ? 4 : 3;
    for (const GoldenBox& box : kTitleButtons) {
        int close = 0, all = 0;
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                const uint8_t* expected = golden->getData() + (y * golden->getWidth() + x) * channels;
                bool matches = true;
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int d = 0; d < 4; ++d) {
                        sum += picture.at(frame.x + 2 * x + d % 2, frame.y + 2 * y + d / 2)[c];
                    }
                    matches = matches && std::abs((sum + 2) / 4 - expected[c]) <= 12;
                }
                close += matches ? 1 : 0;
                ++all;
            }
        }
        if (close * 100 < all * 95) {
            return ::testing::AssertionFailure()
                   << "the " << box.name << " button differs from the golden picture: " << close << " of " << all
                   << " pixels close";
        }
    }
    return ::testing::AssertionSuccess();
}

// The frame alone is drawn; everything around it is black. Compares the box of the window's
// non-black pixels with where the frame should sit.
::testing::AssertionResult barsAround(const Picture& picture, const FrameRect& frame) {
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.at(x, y);
            if (p[0] + p[1] + p[2] > 24) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const bool fits = std::abs(left - frame.x) <= 2 && std::abs(top - frame.y) <= 2 &&
                      std::abs(right + 1 - (frame.x + frame.width)) <= 2 &&
                      std::abs(bottom + 1 - (frame.y + frame.height)) <= 2;
    if (fits) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the picture spans (" << left << ", " << top << ") to (" << right + 1 << ", "
                                         << bottom + 1 << ") in a " << picture.width << " x " << picture.height
                                         << " window; the frame should span (" << frame.x << ", " << frame.y
                                         << ") to (" << frame.x + frame.width << ", " << frame.y + frame.height << ")";
}

// A number stored in a property list file under `key` (as a string or an integer), or -1.
long storedNumber(const std::string& path, const std::string& key) {
    tovik::PropertyListObject root;
    if (!tovik::PropertyList::readFile(path, root)) return -1;
    const tovik::PropertyListObject* value = root.find(key);
    if (value == nullptr) return -1;
    if (value->kind() == tovik::PropertyListObject::Kind::Integer) return static_cast<long>(value->integerValue());
    return std::strtol(value->text().c_str(), nullptr, 10);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How many scores have been reported (each one a dictionary with a "score" key).
int reportedScores(const std::string& leaderboards) {
    const std::string text = fileText(leaderboards);
    int count = 0;
    for (size_t at = text.find("<key>score</key>"); at != std::string::npos; at = text.find("<key>score</key>", at + 1)) {
        ++count;
    }
    return count;
}

// A private virtual X server for each test.
class VirtualDisplayTest : public GameProcessTest {
protected:
    void SetUp() override {
        GameProcessTest::SetUp();
        // Room for the frame at its own size: a picture of the window is one of the frame.
        _display = std::make_unique<VirtualDisplay>(1600, 1500);
        ASSERT_TRUE(_display->ready()) << _display->error();
    }

    std::unique_ptr<VirtualDisplay> _display;
};

class WindowTest : public VirtualDisplayTest {
protected:
    void SetUp() override {
        VirtualDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        _game = std::make_unique<GameInWindow>(*_display);
        std::string error;
        ASSERT_TRUE(_game->start(&error)) << error;
    }
    void TearDown() override {
        if (HasFailure() && _game) std::fprintf(stderr, "the game's output:\n%s\n", _game->output().c_str());
        _game.reset();
        _display.reset();
    }

    // The game started again on a display of its own.
    void startOnAnotherDisplay() {
        _game.reset();
        _display = std::make_unique<VirtualDisplay>(1600, 1500);
        ASSERT_TRUE(_display->ready()) << _display->error();
        _game = std::make_unique<GameInWindow>(*_display);
        std::string error;
        ASSERT_TRUE(_game->start(&error)) << error;
    }

    Picture waitFor(const std::function<bool(const Seen&)>& state, const std::string& what, bool* reached) {
        Picture last;
        *reached = _game->waitForPicture([&](const Picture& p) { return state(Seen{p, _game->frame()}); }, &last);
        keep(last, what);
        return last;
    }
    void keep(const Picture& picture, const std::string& what) { GameInWindow::keep(picture, testName() + "-" + what); }

    // The title screen after the launch, its buttons where the golden picture has them.
    void waitForTitle() {
        Picture last;
        const bool up = _game->waitForPicture(
            [&](const Picture& p) { return titleButtonsMatchGolden(p, _game->frame()); }, &last);
        keep(last, "title");
        ASSERT_TRUE(up) << titleButtonsMatchGolden(last, _game->frame()).message();
    }

    // The player standing still at the left of the frame: the round is ready for a finger.
    // Also returns (with `still` false) once the round is over, when the player is gone.
    // `belowTheLogo`: while the title's yellow logo fades, as the round starts, only yellow
    // below it counts (the first column is always low). Later columns can stand the player
    // higher than that. Still is alike over three frames drawn: on a busy machine the game may
    // draw more slowly than it is looked at, and one frame seen again says nothing (the player
    // scrolling in, looked at so, would seem to stand, and the round would not be ready).
    PlayerBox waitUntilPlayerStill(bool* still, bool belowTheLogo, Picture* last = nullptr) {
        PlayerBox previous;
        Picture previousPicture;
        int same = 0;
        _game->waitForPicture([&](const Picture& p) {
            if (p.rgb == previousPicture.rgb) return roundOver();
            previousPicture = p;
            const PlayerBox box = playerBox(p, _game->frame());
            const bool standing =
                box.pixels > 500 && (!belowTheLogo || box.top > _game->frame().height * 38 / 100);
            same = standing && box == previous ? same + 1 : 0;
            previous = box;
            return same >= 3 || roundOver();
        }, last);
        *still = same >= 3;
        return previous;
    }
    bool roundOver() const { return reportedScores(_game->leaderboardsPath()) > 0; }

    // Play clicked on the title screen: the title goes, the world scrolls in and the player
    // stands ready on the first column at the left.
    PlayerBox startRound() {
        _game->click(kPlay.x, kPlay.y);
        bool gone = false;
        waitFor([](const Seen& seen) { return !seen.shows(kPlayFace, kButtonGreen); }, "title-gone", &gone);
        EXPECT_TRUE(gone) << "the title screen stayed after Play was clicked";
        bool still = false;
        const PlayerBox ready = waitUntilPlayerStill(&still, true);
        EXPECT_TRUE(still) << "the round never became ready after Play was clicked";
        return ready;
    }

    // A finger held for `seconds` and let go: a jump as high as the spring was compressed.
    void jump(double seconds) {
        _game->press(kPlayfield.x, kPlayfield.y);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        _game->release(kPlayfield.x, kPlayfield.y);
    }

    // Waits for the player to rise clearly above where it stood: in the air.
    bool waitUntilInTheAir(const PlayerBox& standing, std::chrono::seconds deadline = kStateDeadline) {
        return _game->waitForPicture(
            [&](const Picture& p) {
                const PlayerBox box = playerBox(p, _game->frame());
                return box.pixels > 0 && box.bottom < standing.bottom - 12;
            },
            nullptr, deadline);
    }

    std::unique_ptr<GameInWindow> _game;
};

TEST_F(WindowTest, TitleScreenComesUpAndPlayStartsTheScrollIn) {
    waitForTitle();
    // The window is the frame's own size: no bars.
    const FrameRect frame = _game->frame();
    EXPECT_EQ(frame.width, kFrameWidth);
    EXPECT_EQ(frame.height, kFrameHeight);

    // The title fades and the world scrolls left until the player stands at the left of the frame.
    const PlayerBox ready = startRound();
    keep(_game->picture(), "ready");
    EXPECT_GT(ready.pixels, 500);
    EXPECT_LT(ready.bottom, kFrameHeight * 85 / 100);
}

TEST_F(WindowTest, HoldCompressesReleaseJumpsAndARoundEndsWithTheBestScoreOnThePanel) {
    waitForTitle();
    const PlayerBox ready = startRound();
    ASSERT_GT(ready.pixels, 500);

    // Held: the spring compresses and the player sinks with it.
    _game->press(kPlayfield.x, kPlayfield.y);
    Picture held;
    const bool sank = _game->waitForPicture(
        [&](const Picture& p) { return playerBox(p, _game->frame()).bottom >= ready.bottom + 8; }, &held);
    keep(held, "held");
    // A little longer: a jump that barely leaves its column scores nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    _game->release(kPlayfield.x, kPlayfield.y);
    EXPECT_TRUE(sank) << "the player didn't sink on the held spring";
    // Let go: the player jumps.
    Picture inTheAir;
    const bool rose = _game->waitForPicture(
        [&](const Picture& p) {
            const PlayerBox box = playerBox(p, _game->frame());
            return box.pixels > 0 && box.bottom < ready.bottom - 40;
        },
        &inTheAir);
    keep(inTheAir, "jump");
    EXPECT_TRUE(rose) << "the player didn't leave the column when the button was let go";

    // More jumps, of every length, until one misses: by mouse alone, to game over.
    const double holds[] = {0.5, 0.8, 1.1, 0.35, 0.65, 0.95};
    const auto deadline = Clock::now() + std::chrono::seconds(150);
    int jumps = 1;
    while (!roundOver() && Clock::now() < deadline) {
        bool still = false;
        Picture last;
        const PlayerBox standing = waitUntilPlayerStill(&still, false, &last);
        if (roundOver()) break;
        if (!still) keep(last, "stopped");
        ASSERT_TRUE(still) << "the round stopped moving without a game over";
        jump(holds[jumps++ % 6]);
        // A jump too short to see ends on its column; the next one goes on from there.
        waitUntilInTheAir(standing, std::chrono::seconds(10));
    }
    ASSERT_EQ(reportedScores(_game->leaderboardsPath()), 1) << "no game over after " << jumps << " jumps";
    bool reached = false;
    waitFor([](const Seen& seen) { return seen.resultPanel(); }, "result", &reached);
    ASSERT_TRUE(reached) << "no result panel after the game over";

    // The panel's score goes out with a share; it is the best score the settings keep (the
    // first round in a fresh home is the best), and the score reported.
    _game->click(kShare.x, kShare.y);
    const std::string shared = _game->outboxPath() + "/000001-twitter.plist";
    ASSERT_TRUE(_game->waitForFile(shared)) << "the share button sent nothing";
    tovik::PropertyListObject share;
    ASSERT_TRUE(tovik::PropertyList::readFile(shared, share));
    const tovik::PropertyListObject* text = share.find("text");
    ASSERT_NE(text, nullptr);
    const std::string message = text->text();
    const size_t scored = message.find("I scored ");
    ASSERT_NE(scored, std::string::npos) << message;
    const long panelScore = std::strtol(message.c_str() + scored + 9, nullptr, 10);
    // A round of no points stores no best score: the settings then read 0.
    const long best = panelScore > 0 || std::filesystem::exists(_game->settingsPath())
                          ? storedNumber(_game->settingsPath(), "score")
                          : 0;
    EXPECT_EQ(best, panelScore) << fileText(_game->settingsPath());
    tovik::PropertyListObject leaderboards;
    ASSERT_TRUE(tovik::PropertyList::readFile(_game->leaderboardsPath(), leaderboards));
    const tovik::PropertyListObject* reported = leaderboards.find("Vantrel.Scores");
    ASSERT_TRUE(reported != nullptr && reported->items().size() == 1) << fileText(_game->leaderboardsPath());
    const tovik::PropertyListObject* reportedScore = reported->items().front().find("score");
    ASSERT_NE(reportedScore, nullptr);
    EXPECT_EQ(reportedScore->integerValue(), panelScore);
    std::printf("round of %d jumps ended with %ld points\n", jumps, panelScore);
}

TEST_F(WindowTest, EscapePausesTheRoundAndResumeGoesOn) {
    waitForTitle();
    startRound();
    _display->tapKey(XK_Escape);
    bool reached = false;
    waitFor([](const Seen& seen) { return seen.paused(); }, "paused", &reached);
    ASSERT_TRUE(reached) << "Escape didn't pause the round";
    _game->click(kResume.x, kResume.y);
    waitFor([](const Seen& seen) { return !seen.paused(); }, "resumed", &reached);
    EXPECT_TRUE(reached) << "the resume button didn't end the pause";
}

TEST_F(WindowTest, FocusLostMidJumpPausesUntilResumeIsClicked) {
    waitForTitle();
    const PlayerBox ready = startRound();
    // The spring fully compressed: the longest jump, the most time in the air.
    jump(1.2);
    ASSERT_TRUE(waitUntilInTheAir(ready)) << "no jump";
    _display->focusElsewhere();
    ASSERT_TRUE(_game->waitForLogLine("shell applicationDidEnterBackground")) << "the focus loss sent nothing";
    // Nothing is drawn in the background: the window keeps the last frame, the player in the air
    // where it is to hang through the pause.
    const Picture unfocused = _game->picture();
    keep(unfocused, "unfocused");
    const Places body = playerPlaces(unfocused, _game->frame());
    ASSERT_GT(body.size(), 500u) << "the player isn't in the window's last frame";

    _display->focus(_game->window());
    ASSERT_TRUE(_game->waitForLogLine("shell applicationWillEnterForeground")) << "the focus came back unnoticed";
    // The round is paused, seen through the pause's tint, and the frames run again (the display
    // link restarted: the clouds drift on).
    Picture paused;
    const bool pausedSeen = _game->waitForPicture([&](const Picture& p) { return Seen{p, _game->frame()}.paused(); },
                                                  &paused);
    keep(paused, "refocused");
    ASSERT_TRUE(pausedSeen) << "the round wasn't paused when the focus came back";
    // The player hangs where it was, all through the pause: its body's place stands out from the
    // sky beside it in every picture (had the jump gone on, the sky would be there). Not its
    // exact pixels: what the body was doing as the focus went (its stretch after the spring's
    // release) ends in the first frames, and a bird may pass in front of it.
    const PlayerBox inTheAir = playerBox(unfocused, _game->frame());
    const int apart = inTheAir.right - inTheAir.left + 20;
    EXPECT_GT(standingOut(paused, body, apart) * 2, body.size()) << "the player left its place as the pause began";
    const auto end = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < end) {
        const Picture now = _game->picture();
        ASSERT_TRUE((Seen{now, _game->frame()}.paused())) << "the pause ended by itself";
        if (standingOut(now, body, apart) * 2 <= body.size()) {
            keep(now, "moved");
            FAIL() << "the player moved while paused";
        }
    }

    // Resumed, the jump goes on: the player leaves the place where it hung, which no longer stands
    // out from what is beside it (the sky, or the result panel once the round is over). Judged
    // against that place, not from picture to picture: a busy machine may look at the window only
    // once or twice before the jump ends, and the player may be gone by then (a full spring can
    // overshoot, and the round ends).
    _game->click(kResume.x, kResume.y);
    const bool movesOn = _game->waitForPicture([&](const Picture& p) {
        return !Seen{p, _game->frame()}.paused() && standingOut(p, body, apart) * 2 <= body.size();
    });
    keep(_game->picture(), "resumed");
    EXPECT_TRUE(movesOn) << "the jump didn't go on after resume";
}

TEST_F(WindowTest, OddWindowShapesKeepTheFrameAndItsButtons) {
    waitForTitle();
    struct Shape {
        const char* name;
        int width, height;
    };
    for (const Shape shape : {Shape{"wide", 1400, 500}, Shape{"one-pixel", 1, 1}, Shape{"back", 750, 1334},
                              Shape{"narrow", 400, 1300}}) {
        _display->resize(_game->window(), shape.width, shape.height);
        Picture last;
        const bool fits = _game->waitForPicture(
            [&](const Picture& p) {
                if (shape.width == 1) return p.width == 1 && p.height == 1;
                return p.width == shape.width && p.height == shape.height && barsAround(p, _game->frame()) &&
                       Seen{p, _game->frame()}.shows(kPlayFace, kButtonGreen);
            },
            &last);
        keep(last, shape.name);
        if (shape.width == 1) {
            // Too small for any frame: nothing drawn, nothing broken.
            EXPECT_TRUE(_game->running()) << "the game ended in a 1 x 1 window";
            continue;
        }
        EXPECT_TRUE(fits) << shape.name << ": " << barsAround(last, _game->frame()).message();
        if (shape.width == kFrameWidth) {
            EXPECT_TRUE(titleButtonsMatchGolden(last, _game->frame()));
        }
    }
    // In the narrow window, with bars above and below, Play is where it shows.
    _game->click(kPlay.x, kPlay.y);
    bool reached = false;
    waitFor([](const Seen& seen) { return !seen.shows(kPlayFace, kButtonGreen); }, "narrow-played", &reached);
    EXPECT_TRUE(reached) << "the click on Play in the narrow window missed it";
}

TEST_F(WindowTest, CloseButtonEndsTheGameWithStatusZeroAndTheSettingsSaved) {
    waitForTitle();
    // Play counts the times the ready hint was shown, kept in memory until the settings are saved.
    startRound();
    ASSERT_FALSE(std::filesystem::exists(_game->settingsPath())) << "nothing should have saved the settings yet";
    _display->askToClose(_game->window());
    const int status = _game->waitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << "the game didn't end by itself (wait status " << status << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(_game->logLineCount("shell applicationWillTerminate"), 1);
    EXPECT_EQ(storedNumber(_game->settingsPath(), "ReadyShowCount"), 1) << fileText(_game->settingsPath());
}

TEST_F(WindowTest, StoppedMidJumpAndContinuedTheGameGoesOn) {
    waitForTitle();
    const PlayerBox ready = startRound();
    // The spring fully compressed: the longest jump, the most time in the air.
    jump(1.2);
    ASSERT_TRUE(waitUntilInTheAir(ready)) << "no jump";
    keep(_game->picture(), "stopped");
    const pid_t pid = _game->pid();
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    // The stop itself: a long pause of the process as a debugger or a suspended session makes.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    // The jump ends (landed, still, or in the result panel) and the game still answers Escape.
    bool settled = false;
    const auto deadline = Clock::now() + kStateDeadline;
    while (!settled && _game->running() && Clock::now() < deadline) {
        if (roundOver()) {
            waitFor([](const Seen& seen) { return seen.resultPanel(); }, "continued", &settled);
        } else {
            bool still = false;
            waitUntilPlayerStill(&still, false);
            settled = still && !roundOver();
            if (settled) {
                keep(_game->picture(), "continued");
                _display->tapKey(XK_Escape);
                bool reached = false;
                waitFor([](const Seen& seen) { return seen.paused(); }, "paused-after", &reached);
                EXPECT_TRUE(reached) << "Escape didn't pause after the stop";
            }
        }
    }
    if (!_game->running()) {
        const int status = _game->waitForExit();
        FAIL() << "the game ended after it was continued: "
               << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                       : "exit status " + std::to_string(WEXITSTATUS(status)));
    }
    EXPECT_TRUE(settled);
    _display->askToClose(_game->window());
    const int status = _game->waitForExit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// The ways a display goes away under a game: the X server ends (a logout, a crash), a window
// manager's force-close has the server close the game's connection, or another client destroys
// the window.
enum class Loss { ServerEnded, ConnectionKilled, WindowDestroyed };

void lose(VirtualDisplay& display, Window window, Loss loss) {
    switch (loss) {
        case Loss::ServerEnded:
            display.endServer();
            break;
        case Loss::ConnectionKilled:
            display.killClientOf(window);
            break;
        case Loss::WindowDestroyed:
            display.destroy(window);
            break;
    }
}

// Generous for a busy machine; a game that never ends (spinning in the GL driver) fails it.
constexpr std::chrono::seconds kEndDeadline{30};

std::string describe(int status) {
    if (status == -1) return "still running " + std::to_string(kEndDeadline.count()) + " s later";
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

// Ends as a close does: status 0, the end of the run logged once, the settings saved on the way
// out and, when the display went away, the display named on the error stream.
void expectEndedAsAtAClose(GameInWindow& game, const std::string& displayName, bool displayLost) {
    const int status = game.waitForExit(kEndDeadline);
    ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n"
                                                                               << game.output();
    EXPECT_EQ(game.logLineCount("shell applicationWillTerminate"), 1);
    EXPECT_TRUE(std::filesystem::exists(game.settingsPath())) << "saved on the way out";
    if (displayLost) {
        EXPECT_NE(game.output().find("display " + displayName + " "), std::string::npos) << game.output();
    }
}

TEST_F(WindowTest, ADisplayGoneMidRoundEndsTheRunAsACloseDoes) {
    const std::pair<const char*, Loss> losses[] = {{"window destroyed", Loss::WindowDestroyed},
                                                   {"connection killed", Loss::ConnectionKilled},
                                                   {"server ended", Loss::ServerEnded}};
    for (size_t i = 0; i < std::size(losses); ++i) {
        SCOPED_TRACE(losses[i].first);
        // The first plays the game the fixture started; each loss takes its display with it.
        if (i > 0) {
            ASSERT_NO_FATAL_FAILURE(startOnAnotherDisplay());
        }
        waitForTitle();
        // Play counts the times the ready hint was shown, kept in memory until the settings are saved.
        startRound();
        ASSERT_FALSE(std::filesystem::exists(_game->settingsPath())) << "nothing should have saved the settings yet";
        const std::string displayName = _display->name();
        lose(*_display, _game->window(), losses[i].second);
        expectEndedAsAtAClose(*_game, displayName, true);
        EXPECT_EQ(storedNumber(_game->settingsPath(), "ReadyShowCount"), 1) << fileText(_game->settingsPath());
    }
}

// Games ended while the launch image shows: during the game's launch and its hold, before the
// first frame. Each has a display of its own, as one of them ends it.
using LaunchImageWindowTest = GameProcessTest;

// Ends at once, as at any other moment: the hold is cut short and no frame is drawn.
TEST_F(LaunchImageWindowTest, ClosedSignalledOrItsDisplayGoneTheGameEndsAtOnce) {
    struct Ending {
        const char* name;
        int signal;                // 0 and no loss: the window's close button
        std::optional<Loss> loss;
        std::chrono::milliseconds after;  // from the window's coming
    };
    using std::chrono::milliseconds;
    // The hold ends 3.5 s after the window came at the earliest: the latest ending leaves a
    // wide margin for a busy machine.
    const Ending endings[] = {
        {"closed at once", 0, {}, milliseconds(0)},
        {"closed in the hold", 0, {}, milliseconds(1000)},
        {"SIGTERM", SIGTERM, {}, milliseconds(500)},
        {"SIGINT", SIGINT, {}, milliseconds(0)},
        {"SIGHUP", SIGHUP, {}, milliseconds(1000)},
        {"server ended", 0, Loss::ServerEnded, milliseconds(500)},
        {"connection killed", 0, Loss::ConnectionKilled, milliseconds(1000)},
        {"window destroyed", 0, Loss::WindowDestroyed, milliseconds(0)},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        VirtualDisplay display(1600, 1500);
        ASSERT_TRUE(display.ready()) << display.error();
        GameInWindow game(display);
        std::string error;
        ASSERT_TRUE(game.start(&error)) << error;
        std::this_thread::sleep_for(ending.after);
        // The hold is logged as it ends, just before the first frame.
        ASSERT_EQ(fileText(game.servicesLogPath()).find("shell launchHeld"), std::string::npos)
            << "the launch was over before the game was ended";
        const std::string displayName = display.name();
        if (ending.loss) {
            lose(display, game.window(), *ending.loss);
        } else if (ending.signal != 0) {
            ASSERT_EQ(kill(game.pid(), ending.signal), 0);
        } else {
            display.askToClose(game.window());
        }
        expectEndedAsAtAClose(game, displayName, ending.loss.has_value());
        EXPECT_EQ(fileText(game.servicesLogPath()).find("shell launchHeld"), std::string::npos)
            << "the hold went on to its end and the first frame";
    }
}

// What GL can draw into, asked of the driver the game draws with: its viewport's and its
// renderbuffers' limits.
::testing::AssertionResult drawableLimits(int* width, int* height) {
    tovik::EGLSurfacelessHost gl;
    std::string error;
    if (!gl.init(&error)) return ::testing::AssertionFailure() << "no OpenGL ES 2.0 context: " << error;
    GLint viewport[2] = {0, 0};
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    *width = std::min(viewport[0], renderbuffer);
    *height = std::min(viewport[1], renderbuffer);
    return ::testing::AssertionSuccess();
}

// Sized by a window manager beyond what GL can draw while the launch image shows, the window is
// sized back to the largest GL draws, and the game goes on. As the window opens, the GL context
// is being made; on the launch image, frames are being drawn.
TEST_F(LaunchImageWindowTest, AWindowSizedBeyondWhatGLDrawsIsSizedBackToItsLimits) {
    int maxWidth = 0, maxHeight = 0;
    ASSERT_TRUE(drawableLimits(&maxWidth, &maxHeight));
    constexpr int kHuge = 32767;  // the largest size X gives a window
    ASSERT_LT(std::min(maxWidth, maxHeight), kHuge) << "the driver draws into any window";
    for (const bool onTheImage : {false, true}) {
        SCOPED_TRACE(onTheImage ? "on the launch image" : "as the window opens");
        VirtualDisplay display(1600, 1500);
        ASSERT_TRUE(display.ready()) << display.error();
        GameInWindow game(display);
        std::string error;
        ASSERT_TRUE(game.start(&error)) << error;
        if (onTheImage) {
            const bool shown = game.waitForPicture([&](const Picture& p) {
                const FrameRect frame = game.frame();
                const uint8_t* centre = p.at(frame.x + frame.width / 2, frame.y + frame.height / 2);
                return centre[0] + centre[1] + centre[2] > 24;
            });
            ASSERT_TRUE(shown) << "no launch image\n" << game.output();
            ASSERT_EQ(fileText(game.servicesLogPath()).find("shell launchHeld"), std::string::npos)
                << "the launch was over before the window was resized";
        }
        display.resize(game.window(), kHuge, kHuge);
        int x = 0, y = 0, width = kHuge, height = kHuge;
        const auto deadline = Clock::now() + kStateDeadline;
        while (game.running() && Clock::now() < deadline &&
               display.geometry(game.window(), &x, &y, &width, &height) && width == kHuge && height == kHuge) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(game.running()) << describe(game.waitForExit()) << "\n" << game.output();
        EXPECT_EQ(width, std::min(kHuge, maxWidth));
        EXPECT_EQ(height, std::min(kHuge, maxHeight));

        // Back at the frame's size, the title screen comes up as ever.
        display.resize(game.window(), kFrameWidth, kFrameHeight);
        Picture last;
        const bool up =
            game.waitForPicture([&](const Picture& p) { return titleButtonsMatchGolden(p, game.frame()); }, &last);
        GameInWindow::keep(last, testName() + (onTheImage ? "-title-after-the-image" : "-title-after-the-opening"));
        ASSERT_TRUE(up) << titleButtonsMatchGolden(last, game.frame()).message() << "\n"
                        << (game.running() ? std::string() : describe(game.waitForExit()) + "\n") << game.output();
        display.askToClose(game.window());
        expectEndedAsAtAClose(game, display.name(), false);
    }
}

// A display is set and answers, but no window can be made on it: the run would show nothing,
// so it doesn't start.
TEST_F(VirtualDisplayTest, AWindowThatCantBeMadeOnTheDisplayEndsTheLaunchWithSDLsReason) {
    GameInWindow game(*_display);
    std::string error;
    // SDL opens windows through EGL on X11: without the library, no window.
    ASSERT_TRUE(game.launch(&error, {"SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so.1"})) << error;
    const int status = game.waitForExit(kEndDeadline);
    ASSERT_TRUE(status != -1 && WIFEXITED(status)) << describe(status) << "\n" << game.output();
    EXPECT_EQ(WEXITSTATUS(status), 1) << game.output();
    EXPECT_NE(game.output().find("no window on the display " + _display->name() + " (SDL can't open a window: "),
              std::string::npos)
        << game.output();
}

}  // namespace
