/*
 * Tests the director's console by calling each command's callback directly with one end of a Unix
 * socket pair and reading what it wrote from the other end. SetUp ends any director left by
 * earlier tests, builds a fresh one with its own console, and gives it a surfaceless EGL view made
 * from a 320 x 480 frame at factor 2. Commands that change director state post work to the
 * scheduler, so tests call drain before checking the effect. Reads never block, so answer returns
 * only what has already been sent. Upload and readBytes tests first write their input into the
 * socket themselves.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "../platform/ScratchDirectory.h"
#include "tovik/2d/Node.h"
#include "tovik/2d/Scene.h"
#include "tovik/director/Console.h"
#include "tovik/director/Director.h"
#include "tovik/base/EventDispatcher.h"
#include "tovik/base/EventListenerTouchAllAtOnce.h"
#include "tovik/base/Log.h"
#include "tovik/base/PoolManager.h"
#include "tovik/base/Scheduler.h"
#include "tovik/base/Touch.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/GLView.h"
#include "tovik/platform/linux/EGLSurfacelessHost.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/TKDirectorCaller.h"
#include "tovik/platform/linux/TKEAGLView.h"
#include "tovik/platform/linux/VirtualClock.h"

namespace tovik {
namespace {

// The director's console driven over a connected socket pair: commands answer on one end, the
// test reads the other. The GL view is 640 x 960 pixels with a design size to match.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The home must be set before the new director exists, so that its writable path lands
        // inside this test's scratch directory.
        PlatformPaths::setHomeDirectory(_scratch.path());
        Clock::setCurrent(&_clock);
        // The console keeps the writable path of the home it was made under: a director that an
        // earlier test made (a node made outside a director makes one) would answer uploads into
        // that test's home. Every test here starts with a director, and so a console, of its own.
        Director* earlier = Director::getInstance();
        // Ending only takes effect when mainLoop runs. After both calls, getInstance below yields
        // a director made under the scratch home.
        earlier->end();
        earlier->mainLoop();
        // Releases autoreleased objects left over from the old director now, rather than during
        // this test.
        PoolManager::getInstance()->getCurrentPool()->clear();
        _director = static_cast<DisplayLinkDirector*>(Director::getInstance());
        _console = _director->getConsole();
        ASSERT_NE(_console, nullptr);
        int pair[2];
        // _socket is the console's end of the pair and _peer is the test's end. Bytes sent on one
        // end can be read from the other.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        _peer = pair[0];
        _socket = pair[1];
        std::string error;
        // The EGL host must be ready before the view below is created from it.
        ASSERT_TRUE(_host.init(&error)) << error;
        _director->setOpenGLView(GLView::createWithEAGLView(TKEAGLView::viewWithFrame(&_host, 320, 480, 2)));
    }
    void TearDown() override {
        // ExitClosesTheConnection sets _socket to -1 after the console has closed it, so it is not
        // closed twice here.
        if (_peer >= 0) close(_peer);
        if (_socket >= 0) close(_socket);
        _director->end();
        _director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
        // The director is ended, its pool is drained and its caller is destroyed. The global clock
        // and home are then reset, so later tests see neither of them.
        TKDirectorCaller::destroy();
        Clock::setCurrent(nullptr);
        PlatformPaths::setHomeDirectory("");
    }

    // Bypasses any line parsing and calls the callback directly. An ASSERT failure here returns
    // only from this helper, not from the test.
    void run(const std::string& name, const std::string& arguments) {
        const Console::Command* command = _console->findCommand(name);
        ASSERT_NE(command, nullptr) << name;
        command->callback(_socket, arguments);
    }
    // Runs what the commands posted, as the end of a frame's update would.
    void drain() { _director->getScheduler()->update(0); }
    // Everything sent so far.
    std::string answer() {
        std::string bytes;
        char buffer[4096];
        for (;;) {
            // MSG_DONTWAIT makes recv return -1 at once when nothing is queued, and 0 once the
            // console end is closed. Either way the loop stops.
            const ssize_t n = recv(_peer, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }
    // Drain runs before reading because posted work may write its own answer, as the touch and
    // resolution commands do.
    std::string ask(const std::string& name, const std::string& arguments) {
        run(name, arguments);
        drain();
        return answer();
    }
    // Puts input on the console's socket for the commands that read from it, such as upload and
    // readBytes.
    void sendToConsole(const std::string& bytes) {
        ASSERT_EQ(send(_peer, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }
    std::string writablePath() const { return FileUtils::getInstance()->getWritablePath(); }

    testing::ScratchDirectory _scratch;
    VirtualClock _clock;
    EGLSurfacelessHost _host;
    DisplayLinkDirector* _director = nullptr;
    Console* _console = nullptr;
    int _peer = -1;
    int _socket = -1;
};

// Node's constructor is for subclasses; the scene-graph listing needs only plain nodes.
class PlainNode : public Node {
public:
    // Autoreleased, so nodes not retained by a parent are freed when SetUp or TearDown clears the
    // pool.
    static PlainNode* make() {
        auto* node = new PlainNode();
        node->autorelease();
        return node;
    }
};

// The explicit length keeps the trailing NUL byte, so the prompt is three bytes: "> " followed by
// NUL.
const std::string kPrompt("> \0", 3);

TEST_F(ConsoleTest, HelpListsEveryCommandInOrderAlignedOnTabStops) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"config", "Print the Configuration object"},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]"},
        {"director", "director commands, type -h or [director help] to list supported directives"},
        {"exit", "Close connection to the console"},
        {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] "},
        {"fps", "Turn on / off the FPS. Args: [on | off] "},
        {"help", "Print this message"},
        {"projection", "Change or print the current projection. Args: [2d | 3d]"},
        {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]"},
        {"scenegraph", "Print the scene graph"},
        {"texture", "Flush or print the TextureCache info. Args: [flush | ] "},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives"},
        {"upload", "upload file. Args: [filename base64_encoded_data]"},
        {"version", "print version string "},
    };
    // The header is 21 visible bytes plus a NUL, which gives the length of 22.
    std::string expected("\nAvailable commands:\n\0", 22);
    for (const auto& row : table) {
        // Names shorter than 8 characters get three tabs and longer ones two. For example,
        // "config" has 6 characters and gets three, while "debugmsg" has 8 and gets two.
        expected += "\t" + row.first + (row.first.size() < 8 ? "\t\t\t" : "\t\t") + row.second + "\n";
    }
    EXPECT_EQ(ask("help", ""), expected);
    // Equal counts show that no command exists beyond those in the table.
    EXPECT_EQ(_console->getCommands().size(), table.size());
}

TEST_F(ConsoleTest, UnknownNamesFindNoCommand) {
    // Lookup is by exact name. Case differences, a trailing space and a name with arguments
    // attached all miss.
    for (const char* name : {"", "bogus", "HELP", "help ", "touch tap"}) {
        EXPECT_EQ(_console->findCommand(name), nullptr) << "'" << name << "'";
    }
    ASSERT_NE(_console->findCommand("version"), nullptr);
    EXPECT_EQ(_console->findCommand("version")->name, "version");
}

TEST_F(ConsoleTest, FixedTextAnswers) {
    EXPECT_EQ(ask("version", ""), "tovik 3.2\n");
    const std::string director = ask("director", "help");
    // The sizes pin the full help text without spelling it out. "-h" must give the same text as
    // "help".
    EXPECT_EQ(director.size(), 329u);
    EXPECT_EQ(director.rfind("available director directives:\n\tpause,", 0), 0u);
    EXPECT_EQ(ask("director", "-h"), director);
    const std::string touch = ask("touch", "help");
    EXPECT_EQ(touch.size(), 132u);
    EXPECT_EQ(touch.rfind("available touch directives:\n\ttap x y:", 0), 0u);
    EXPECT_EQ(ask("touch", "-h"), touch);
}

// Answers to arguments a command does not take; the argument text is echoed, never formatted.
TEST_F(ConsoleTest, InvalidArgumentsAreAnsweredNotActedOn) {
    struct Case {
        const char* command;
        const char* arguments;
        std::string expected;
    };
    const std::string invalidTouch = "touch: invalid arguments.\n";
    const std::string resolutionUsage = "usage: resolution [width height resolution_policy | ]\n";
    // "%s%n" comes back literally, which shows the argument is never used as a format string. fps
    // with "" or "ON" only reports the state, because only exact "on"/"off" act. touch rejects a
    // wrong field count, a doubled space (an empty field), non-numbers, inf, nan and 1e30.
    // resolution needs exactly three whole numbers that fit.
    const Case cases[] = {
        {"fileutils", "%s%n", "Unsupported argument: '%s%n'. Supported arguments: 'flush' or nothing"},
        {"texture", "all", "Unsupported argument: 'all'. Supported arguments: 'flush' or nothing"},
        {"projection", "4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"debugmsg", "maybe", "Debug message is: off\n"},
        {"fps", "", "FPS is: off\n"},
        {"fps", "ON", "FPS is: off\n"},
        {"director", "reboot", ""},
        {"touch", "", ""},
        {"touch", "poke 1 2", ""},
        {"touch", "tap 10", invalidTouch},
        {"touch", "tap a b", invalidTouch},
        {"touch", "tap 1 2 3", invalidTouch},
        {"touch", "tap  1 2", invalidTouch},
        {"touch", "tap 1 inf", invalidTouch},
        {"touch", "swipe 0 0 1", invalidTouch},
        {"touch", "swipe 0 0 nan 1", invalidTouch},
        {"touch", "swipe 0 0 0 1e30", invalidTouch},
        {"resolution", "640 960", resolutionUsage},
        {"resolution", "640 x 2", resolutionUsage},
        {"resolution", "640 960 2 7", resolutionUsage},
        {"resolution", "640.5 960 2", resolutionUsage},
        {"resolution", "640 960 2x", resolutionUsage},
        {"resolution", "99999999999 960 2", resolutionUsage},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.command, c.arguments), c.expected) << c.command << " '" << c.arguments << "'";
    }
    // None of the rejected inputs changed the projection, the stats display or the design width.
    EXPECT_EQ(_director->getProjection(), Director::Projection::_3D);
    EXPECT_FALSE(_director->isDisplayStats());
    EXPECT_EQ(_director->getOpenGLView()->getDesignResolutionSize().width, 640);
}

TEST_F(ConsoleTest, AnOverlongArgumentIsCutInTheAnswer) {
    const std::string answerText = ask("projection", std::string(20000, 'x'));
    // 20000 characters are asked for but only 16385 come back, so a formatted answer is cut at
    // that size.
    EXPECT_EQ(answerText.size(), 16385u) << "one formatted answer is at most 16385 bytes";
    EXPECT_EQ(answerText.rfind("Unsupported argument: 'xxx", 0), 0u);
    // A 20000-digit coordinate is rejected rather than overflowing.
    EXPECT_EQ(ask("touch", "tap " + std::string(20000, '1') + " 2"), "touch: invalid arguments.\n")
        << "a number too large for a coordinate";
}

TEST_F(ConsoleTest, ProjectionIsReportedAndChangedOnTheMainThread) {
    EXPECT_EQ(ask("projection", ""), "Current projection: 3d\n");
    run("projection", "2d");
    EXPECT_EQ(_director->getProjection(), Director::Projection::_3D) << "posted, not applied at once";
    drain();
    EXPECT_EQ(ask("projection", ""), "Current projection: 2d\n");
    _director->setProjection(Director::Projection::CUSTOM);
    // A projection set outside the console is reported as "custom".
    EXPECT_EQ(ask("projection", ""), "Current projection: custom\n");
    // ask drains after running, so unlike run the change to 3d has already been applied when it
    // returns.
    ask("projection", "3d");
    EXPECT_EQ(_director->getProjection(), Director::Projection::_3D);
}

TEST_F(ConsoleTest, FpsSwitchIsPostedAndReported) {
    run("fps", "on");
    EXPECT_FALSE(_director->isDisplayStats());
    drain();
    EXPECT_TRUE(_director->isDisplayStats());
    // "?" is neither on nor off, so the command only reports the current state.
    EXPECT_EQ(ask("fps", "?"), "FPS is: on\n");
    ask("fps", "off");
    EXPECT_FALSE(_director->isDisplayStats());
}

TEST_F(ConsoleTest, ResolutionIsPrintedAndChanged) {
    // Before any change, points, pixels and design size all read 640 x 960, and the policy is
    // printed as a number.
    EXPECT_EQ(ask("resolution", ""),
              "Window Size:\n\t640 x 960 (points)\n\t640 x 960 (pixels)\n\t640 x 960 (design resolution)\n"
              "Resolution Policy: 5\nVisible Rect:\n\torigin: 0 x 0\n\tsize: 640 x 960\n");
    // A valid change answers nothing. The next listing shows the new size and policy 2.
    EXPECT_EQ(ask("resolution", "320 480 2"), "");
    EXPECT_EQ(ask("resolution", ""),
              "Window Size:\n\t320 x 480 (points)\n\t320 x 480 (pixels)\n\t320 x 480 (design resolution)\n"
              "Resolution Policy: 2\nVisible Rect:\n\torigin: 0 x 0\n\tsize: 320 x 480\n");
}

TEST_F(ConsoleTest, ResolutionNumbersAreTheGLViewsToJudge) {
    // A zero side: the view keeps what it had, policy included.
    EXPECT_EQ(ask("resolution", "0 960 2"), "");
    EXPECT_EQ(_director->getOpenGLView()->getResolutionPolicy(), ResolutionPolicy::Unset);
    EXPECT_EQ(_director->getOpenGLView()->getDesignResolutionSize().width, 640);
    // A policy the view doesn't name: taken, with the scales left independent.
    EXPECT_EQ(ask("resolution", "320 960 9"), "");
    EXPECT_EQ(static_cast<int>(_director->getOpenGLView()->getResolutionPolicy()), 9);
    EXPECT_FLOAT_EQ(_director->getOpenGLView()->getScaleX(), 2);
    EXPECT_FLOAT_EQ(_director->getOpenGLView()->getScaleY(), 1);
}

TEST_F(ConsoleTest, DirectorDirectives) {
    // pause and stop are posted and take effect on drain. resume and start act inside the call.
    // None of the four writes an answer.
    run("director", "pause");
    EXPECT_FALSE(_director->isPaused()) << "pause is posted";
    drain();
    EXPECT_TRUE(_director->isPaused());
    run("director", "resume");
    EXPECT_FALSE(_director->isPaused()) << "resume acts at once";
    run("director", "stop");
    EXPECT_FALSE(_director->isAnimationStopped());
    drain();
    EXPECT_TRUE(_director->isAnimationStopped());
    run("director", "start");
    EXPECT_FALSE(_director->isAnimationStopped()) << "start acts at once";
    EXPECT_EQ(answer(), "");
}

TEST_F(ConsoleTest, ListingsEndWithThePrompt) {
    const std::string config = ask("config", "");
    ASSERT_GE(config.size(), kPrompt.size());
    EXPECT_EQ(config.substr(config.size() - 3), kPrompt);

    const std::string texture = ask("texture", "");
    EXPECT_EQ(texture.substr(texture.size() - 3), kPrompt);
    // A flush answers nothing and has no prompt.
    EXPECT_EQ(ask("texture", "flush"), "");

    // A search path plus a failed lookup gives the fileutils listing some content and fills the
    // path cache that the flush below must empty.
    FileUtils::getInstance()->setSearchPaths({"assets"});
    FileUtils::getInstance()->fullPathForFilename("missing.png");
    const std::string files = ask("fileutils", "");
    EXPECT_EQ(files.rfind("\nSearch Paths:\n", 0), 0u);
    EXPECT_NE(files.find("\nWriteble Path:\n" + writablePath() + "\n"), std::string::npos);
    EXPECT_EQ(files.substr(files.size() - 3), kPrompt);
    EXPECT_EQ(ask("fileutils", "flush"), "");
    EXPECT_TRUE(FileUtils::getInstance()->getFullPathCache().empty());
}

TEST_F(ConsoleTest, SceneGraphListsEveryNodeByDepth) {
    // Without a running scene, only the total and the prompt are sent.
    EXPECT_EQ(ask("scenegraph", ""), "\nTotal Nodes: 0\n" + kPrompt) << "no running scene";
    Scene* root = Scene::create();
    Node* child = PlainNode::make();
    child->setTag(7);
    root->addChild(child);
    Node* grandchild = PlainNode::make();
    child->addChild(grandchild);
    root->addChild(PlainNode::make());
    _director->runWithScene(root);
    // Makes the scene passed to runWithScene the running one without waiting for a frame.
    _director->setNextScene();
    const std::string tree = ask("scenegraph", "");
    // Both untagged plain nodes are expected to describe themselves the same way, so one string
    // serves for each.
    const std::string plain = " " + grandchild->getDescription() + "\n";
    // Depth is shown by dashes and the walk is depth-first: the grandchild ("--") comes before the
    // root's second child ("-"). The total of 4 counts the root.
    EXPECT_EQ(tree, "\n " + root->getDescription() + "\n" + "-" + " " + child->getDescription() + "\n" + "--" +
                        plain + "-" + plain + "Total Nodes: 4\n" + kPrompt);
}

// Records the touches the director's event dispatcher delivers: phase, slot id, view position.
struct TouchRecorder {
    // The listener has fixed priority 1 and receives every phase from the director's dispatcher.
    // Its lambdas capture this, so the recorder must outlive the dispatch.
    explicit TouchRecorder(EventDispatcher* dispatcher) {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        listener->onTouchesBegan = [this](const std::vector<Touch*>& t, Event*) { record('b', t); };
        listener->onTouchesMoved = [this](const std::vector<Touch*>& t, Event*) { record('m', t); };
        listener->onTouchesEnded = [this](const std::vector<Touch*>& t, Event*) { record('e', t); };
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    void record(char phase, const std::vector<Touch*>& touches) {
        for (Touch* touch : touches) {
            // int() truncates, so a tap at 30.5 is recorded as 30.
            text += phase + std::to_string(touch->getId()) + "(" + std::to_string(int(touch->getLocationInView().x)) +
                    "," + std::to_string(int(touch->getLocationInView().y)) + ") ";
        }
    }
    std::string text;
};

TEST_F(ConsoleTest, TapDeliversBeginAndEndInOnePostedFunction) {
    TouchRecorder recorder(_director->getEventDispatcher());
    EXPECT_EQ(ask("touch", "tap 10 20"), "");
    // A single ask records both begin and end, because the tap posts both in one function.
    EXPECT_EQ(recorder.text, "b0(10,20) e0(10,20) ");
    ask("touch", "tap 30.5 40");
    // The second tap reuses slot 0 because the first finger has already been lifted.
    EXPECT_EQ(recorder.text, "b0(10,20) e0(10,20) b0(30,40) e0(30,40) ") << "the first finger was lifted";
}

TEST_F(ConsoleTest, SwipeMovesOnePointPerStepAlongTheLongerSide) {
    TouchRecorder recorder(_director->getEventDispatcher());
    ask("touch", "swipe 0 0 0 4");
    // From (0,0) to (0,4), the longer side is 4. That gives moves at 1, 2 and 3, then the end at
    // 4.
    EXPECT_EQ(recorder.text, "b0(0,0) m0(0,1) m0(0,2) m0(0,3) e0(0,4) ");
    recorder.text.clear();
    ask("touch", "swipe 10 5 6 5");
    // A decreasing x steps downward: 10 to 6 gives moves at 9, 8 and 7.
    EXPECT_EQ(recorder.text, "b0(10,5) m0(9,5) m0(8,5) m0(7,5) e0(6,5) ");
}

TEST_F(ConsoleTest, DebugMessagesAreKeptOnlyWhileTheSwitchIsOn) {
    // Messages logged while the switch is off are not kept.
    log("before %d", 1);
    EXPECT_TRUE(_console->takeDebugMessages().empty());
    EXPECT_EQ(ask("debugmsg", "on"), "");
    EXPECT_EQ(ask("debugmsg", ""), "Debug message is: on\n");
    log("during %d", 2);
    // Each kept message gains a trailing newline.
    EXPECT_EQ(_console->takeDebugMessages(), std::vector<std::string>{"during 2\n"});
    ask("debugmsg", "off");
    log("after %d", 3);
    EXPECT_TRUE(_console->takeDebugMessages().empty());
}

TEST_F(ConsoleTest, ForgottenDebugMessagesStayBounded) {
    ask("debugmsg", "on");
    const size_t total = Console::kMaxPendingDebugMessages + 10;
    // With 10 more messages than the cap, the 10 oldest ("0" to "9") are dropped. The first kept
    // message is "10" and the last is total - 1.
    for (size_t i = 0; i < total; ++i) _console->log(std::to_string(i).c_str());
    const std::vector<std::string> kept = _console->takeDebugMessages();
    ASSERT_EQ(kept.size(), Console::kMaxPendingDebugMessages);
    EXPECT_EQ(kept.front(), "10") << "the oldest go first";
    EXPECT_EQ(kept.back(), std::to_string(total - 1));
}

TEST_F(ConsoleTest, SplitAndIsFloat) {
    EXPECT_EQ(split("tap 1 2", ' '), (std::vector<std::string>{"tap", "1", "2"}));
    EXPECT_EQ(split("tap  1", 'x'), (std::vector<std::string>{"tap", "", "1"}));
    EXPECT_EQ(split("tap ", ' '), std::vector<std::string>{"tap"});
    EXPECT_TRUE(split("", ' ').empty());
    // isFloat needs the whole string to be a number, with no surrounding spaces, no trailing
    // letters and no lone point.
    for (const char* text : {"2.5", "-3", "1e3"}) EXPECT_TRUE(isFloat(text)) << text;
    for (const char* text : {"", " 2", "2x", "2 ", "."}) EXPECT_FALSE(isFloat(text)) << "'" << text << "'";
}

TEST_F(ConsoleTest, ReadBytesStopsAtNewlineEndOrLimit) {
    char buffer[8] = {};
    bool more = true;
    sendToConsole("ab\ncdefgh");
    // The read stops at the newline and returns 2, not counting the newline. more is false because
    // the line ended.
    EXPECT_EQ(Console::readBytes(_socket, buffer, sizeof buffer, &more), 2);
    EXPECT_FALSE(more);
    // With a limit of 4, "cdef" is read and more is true, because the line continues past the
    // limit.
    EXPECT_EQ(Console::readBytes(_socket, buffer, 4, &more), 4);
    EXPECT_TRUE(more) << "an overlong line stops at the limit";
    EXPECT_EQ(std::string(buffer, 4), "cdef");
    // With the peer's write side shut, the next read returns 0.
    shutdown(_peer, SHUT_WR);
    EXPECT_EQ(Console::readBytes(_socket, buffer, sizeof buffer, &more), 0) << "the rest, then the end";
}

TEST_F(ConsoleTest, UploadWritesDecodedDataIntoTheWritableDirectory) {
    // The file name and data come from the socket, not from the command's arguments, which are
    // ignored.
    sendToConsole("note.txt aGVsbG8gd29ybGQ=\n");
    EXPECT_EQ(ask("upload", "ignored"), "");
    EXPECT_EQ(testing::readFile(writablePath() + "note.txt"), "hello world");
    // A second upload replaces the file whole; no temporary file stays behind.
    sendToConsole("note.txt QUJD\n");
    ask("upload", "");
    EXPECT_EQ(testing::readFile(writablePath() + "note.txt"), "ABC");
    size_t files = 0;
    // Exactly one entry shows the second upload replaced the file and left nothing else behind.
    for (const auto& entry : std::filesystem::directory_iterator(writablePath())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

TEST_F(ConsoleTest, UploadRefusesUnsafeOrOverlongNames) {
    // Both refusals end with a NUL byte, which is why they are built with explicit lengths of 28
    // and 20.
    const std::string invalid("upload: invalid file name!\n\0", 28);
    const std::string cannotCreate("can't create file!\n\0", 20);
    struct Case {
        std::string input;
        std::string expected;
    };
    // A path separator, a backslash, an embedded NUL, "..", or an empty name is refused as
    // invalid. A 600-character name passes that check but cannot be created.
    const Case cases[] = {
        {"../escape QUJD\n", invalid},
        {"sub/name QUJD\n", invalid},
        {"a\\b QUJD\n", invalid},
        {std::string("nul\0x QUJD\n", 11), invalid},
        {".. QUJD\n", invalid},
        {" QUJD\n", invalid},
        {std::string(600, 'a') + " QUJD\n", cannotCreate},
    };
    for (const Case& c : cases) {
        sendToConsole(c.input);
        EXPECT_EQ(ask("upload", ""), c.expected) << c.input.substr(0, 20);
        // Discards anything else already sent to the peer before the next case.
        answer();
        // Whatever the refused upload left unread is not the next test's business.
        char drop[1024];
        // Empties the console end of any input the refused upload left unread.
        while (recv(_socket, drop, sizeof drop, MSG_DONTWAIT) > 0) {
        }
    }
    // Nothing was written, neither in the writable directory nor beside the scratch home.
    EXPECT_TRUE(std::filesystem::is_empty(writablePath()));
    EXPECT_FALSE(std::filesystem::exists(_scratch.path() + "/escape"));
}

TEST_F(ConsoleTest, ExitClosesTheConnection) {
    run("exit", "");
    char byte = 0;
    // A return of 0 from recv means the console closed its end. _socket is then marked closed for
    // TearDown.
    EXPECT_EQ(recv(_peer, &byte, 1, 0), 0) << "the peer sees the end of the connection";
    _socket = -1;
}

}  // namespace
}  // namespace tovik
