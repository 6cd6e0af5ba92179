// The game's persistent settings over real files: defaults, the best score rule, the theme rule,
// files whose values have the wrong kind, two copies of the game on one file, and a settings file
// that is a link, not a file, or can't be opened.

#include "settings/Settings.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GameTestSupport.h"
#include "platform/ScratchDirectory.h"
#include "scene/utils/GameRandom.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/FileUtils.h"

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(tovik::FileUtils::getInstance(), nullptr); }
    void TearDown() override { tovik::PoolManager::getInstance()->getCurrentPool()->clear(); }
    Settings* make() {
        auto* settings = new Settings(_path);
        settings->autorelease();
        return settings;
    }
    tovik::testing::ScratchDirectory _scratch;
    const std::string _path = _scratch / "settings.plist";
};

TEST_F(SettingsTest, FirstStartReadsZerosAndTheFirstSaveMakesTheFile) {
    Settings* settings = make();
    EXPECT_EQ(settings->getScore(), 0);
    EXPECT_EQ(settings->getBackground(), 0);
    EXPECT_EQ(settings->getReadyShowCount(), 0);
    EXPECT_EQ(settings->getReadyRetry(), 0);
    settings->increaseReadyShowCount();
    settings->setReadyRetry(1);
    EXPECT_FALSE(std::ifstream(_path).good()) << "only a new best score saves by itself";
    ASSERT_TRUE(settings->save());

    Settings* reread = make();
    EXPECT_EQ(reread->getReadyShowCount(), 1);
    EXPECT_EQ(reread->getReadyRetry(), 1);
}

TEST_F(SettingsTest, OnlyABetterScoreIsStoredAndSavedAtOnce) {
    Settings* settings = make();
    EXPECT_TRUE(settings->updateScore(42));
    const std::string saved = contents(_path);
    EXPECT_NE(saved.find("<key>score</key>"), std::string::npos);
    EXPECT_NE(saved.find("<string>42</string>"), std::string::npos) << "the best score is kept as decimal text";

    settings->setReadyRetry(3);  // in memory only
    EXPECT_FALSE(settings->updateScore(42)) << "an equal score is no new best";
    EXPECT_FALSE(settings->updateScore(7));
    EXPECT_EQ(contents(_path), saved) << "nothing was written";
    EXPECT_EQ(settings->getScore(), 42);

    EXPECT_TRUE(settings->updateScore(43));
    EXPECT_EQ(make()->getScore(), 43);
    EXPECT_EQ(make()->getReadyRetry(), 3) << "a new best score saves everything held";
}

// From every stored theme only the two others come; from a value outside the themes any of the
// three can.
TEST_F(SettingsTest, NewThemeIsNeverTheStoredOne) {
    GameRandom::seed(11);
    for (int from = 0; from < 3; ++from) {
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            write(_path, game_testing::plistOf({{"background", "<integer>" + std::to_string(from) + "</integer>"}}));
            Settings* settings = make();
            settings->setBackground();
            seen.insert(settings->getBackground());
        }
        std::set<int> others = {0, 1, 2};
        others.erase(from);
        EXPECT_EQ(seen, others) << "from theme " << from;
    }
    // However wide the stored number, it is outside the themes; 3 is the first past the last.
    for (const char* stored : {"3", "7", "-1", "4294967296", "99999999999", "-99999999999"}) {
        SCOPED_TRACE(stored);
        const std::string text =
            game_testing::plistOf({{"background", std::string("<integer>") + stored + "</integer>"}});
        write(_path, text);
        Settings* settings = make();
        EXPECT_EQ(settings->getBackground(), 0) << "a theme without scenery reads as the first";
        EXPECT_EQ(settings->getStoredBackground(), std::stol(stored))
            << "but the draw, and a replay's log, see what is stored";
        std::set<int> seen;
        for (int i = 0; i < 200; ++i) {
            write(_path, text);
            settings = make();
            settings->setBackground();
            seen.insert(settings->getBackground());
        }
        EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    }
}

// What a save doesn't change is written back as it was read: an integer stays an integer with
// the same digits, however wide, wherever it is.
TEST_F(SettingsTest, WhatTheGameDoesntChangeIsSavedAsItWasRead) {
    const std::vector<std::pair<std::string, std::string>> kept = {
        {"ReadyShowCount", "<integer>2147483648</integer>"},
        {"ReadyRetry", "<integer>-99999999999</integer>"},
        {"other", "<dict><key>wide</key><integer>99999999999</integer></dict>"},
        {"list", "<array><integer>-2147483649</integer><integer>5</integer></array>"},
        // Beyond what 64 bits hold, too.
        {"huge", "<integer>18446744073709551616</integer>"},
        {"justOver", "<integer>9223372036854775808</integer>"},
        {"justUnder", "<integer>-9223372036854775809</integer>"},
        {"deep", "<dict><key>n</key><integer>-99999999999999999999999</integer></dict>"},
    };
    std::vector<std::pair<std::string, std::string>> entries = kept;
    entries.emplace_back("background", "<integer>1</integer>");
    write(_path, game_testing::plistOf(entries));
    Settings* settings = make();
    settings->setBackground();
    ASSERT_TRUE(settings->save());
    std::string saved = contents(_path);
    saved.erase(std::remove_if(saved.begin(), saved.end(), [](char c) { return c == '\n' || c == '\t'; }),
                saved.end());
    for (const auto& [key, element] : kept) {
        EXPECT_NE(saved.find("<key>" + key + "</key>" + element), std::string::npos) << key << " in " << saved;
    }
}

// Values of the wrong kind, and best scores no round can make, read as that key's default;
// the other keys keep their values and reading never rewrites the file.
TEST_F(SettingsTest, ValuesOfTheWrongKindReadAsDefaults) {
    const struct {
        const char* key;
        std::string element;
    } cases[] = {
        {"score", "<integer>-120</integer>"},
        {"score", "<string>-5</string>"},
        {"score", "<string>99999999999999999999999</string>"},
        {"score", "<string>3000000000</string>"},
        // Out of range is out of range whatever the form: no best score a round can't beat.
        {"score", "<string>99999999999</string>"},
        {"score", "<integer>99999999999</integer>"},
        {"score", "<integer>2147483648</integer>"},
        {"score", "<integer>-99999999999</integer>"},
        {"score", "<real>99999999999</real>"},
        {"score", "<string>12abc</string>"},
        {"score", "<string></string>"},
        {"score", "<array><string>1</string></array>"},
        {"background", "<string>2</string>"},
        {"background", "<integer>-1</integer>"},
        {"background", "<integer>4294967297</integer>"},
        {"background", "<real>1.0</real>"},
        {"background", "<dict><key>a</key><integer>1</integer></dict>"},
        {"ReadyShowCount", "<string>12</string>"},
        {"ReadyRetry", "<true/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.element);
        std::vector<std::pair<std::string, std::string>> entries = {{"score", "<string>17</string>"},
                                                                    {"background", "<integer>1</integer>"},
                                                                    {"ReadyShowCount", "<integer>4</integer>"},
                                                                    {"ReadyRetry", "<integer>1</integer>"}};
        for (auto& entry : entries) {
            if (entry.first == c.key) entry.second = c.element;
        }
        const std::string text = game_testing::plistOf(entries);
        write(_path, text);
        Settings* settings = make();
        const std::string key = c.key;
        EXPECT_EQ(settings->getScore(), key == "score" ? 0 : 17);
        EXPECT_EQ(settings->getBackground(), key == "background" ? 0 : 1);
        EXPECT_EQ(settings->getReadyShowCount(), key == "ReadyShowCount" ? 0 : 4);
        EXPECT_EQ(settings->getReadyRetry(), key == "ReadyRetry" ? 0 : 1);
        EXPECT_EQ(contents(_path), text);
    }
    // The largest score a round can make still reads back.
    write(_path, game_testing::plistOf({{"score", "<string>2147483647</string>"}}));
    EXPECT_EQ(make()->getScore(), 2147483647);
}

// A best score kept as a number, as an older or hand-edited file holds it, is the best score:
// no round below it replaces it, and a better one is saved as decimal text.
TEST_F(SettingsTest, ABestScoreStoredAsANumberKeepsItsValue) {
    for (const auto& [element, best] : std::vector<std::pair<std::string, long>>{
             {"<integer>120</integer>", 120}, {"<real>120.75</real>", 120}, {"<integer>0</integer>", 0}}) {
        SCOPED_TRACE(element);
        const std::string text = game_testing::plistOf({{"score", element}});
        write(_path, text);
        Settings* settings = make();
        EXPECT_EQ(settings->getScore(), best);
        if (best > 0) {
            EXPECT_FALSE(settings->updateScore(best - 20));
            EXPECT_EQ(contents(_path), text) << "a lower score writes nothing";
        }
        EXPECT_TRUE(settings->updateScore(best + 1));
        EXPECT_NE(contents(_path).find("<string>" + std::to_string(best + 1) + "</string>"), std::string::npos);
    }
}

// The best score on disk is read again before a new best is kept: one out of range there, stored
// in any form since this copy loaded, is no score either, and a round's better one replaces it.
TEST_F(SettingsTest, AStoredBestOutOfRangeIsNoScoreWhenReadAgain) {
    for (const std::string element : {"<string>99999999999</string>", "<integer>99999999999</integer>",
                                      "<real>99999999999</real>"}) {
        SCOPED_TRACE(element);
        write(_path, game_testing::plistOf({{"score", "<string>17</string>"}}));
        Settings* settings = make();
        write(_path, game_testing::plistOf({{"score", element}}));
        EXPECT_TRUE(settings->updateScore(18));
        EXPECT_EQ(make()->getScore(), 18);
        ASSERT_TRUE(settings->save());
        EXPECT_EQ(make()->getScore(), 18);
    }
}

// A copy of the game in a process of its own over the same settings file, driven through pipes:
// each command runs in the child and is answered once done.
class GameCopy {
public:
    explicit GameCopy(const std::string& path) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        _pid = fork();
        if (_pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            serve(path, toChild[0], fromChild[1]);
        }
        close(toChild[0]);
        close(fromChild[1]);
        _commands = toChild[1];
        _answers = fromChild[0];
        char ready = 0;
        _running = _pid > 0 && ::read(_answers, &ready, 1) == 1;
    }
    ~GameCopy() {
        if (_running) ask('q', 0);
        if (_commands >= 0) close(_commands);
        if (_answers >= 0) close(_answers);
        int status = 0;
        if (_pid > 0) waitpid(_pid, &status, 0);
    }
    GameCopy(const GameCopy&) = delete;
    GameCopy& operator=(const GameCopy&) = delete;

    bool running() const { return _running; }
    // The round's end: true for a new best.
    bool roundScored(long score) { return ask('u', score) == 1; }
    void setReadyRetry(int value) { ask('r', value); }
    // The save on the way out.
    void quit() {
        ask('s', 0);
        ask('q', 0);
        _running = false;
    }

private:
    struct Command {
        char what;
        long value;
    };

    [[noreturn]] static void serve(const std::string& path, int commands, int answers) {
        auto* settings = new Settings(path);
        char answer = 1;
        if (::write(answers, &answer, 1) != 1) _exit(1);
        Command command{};
        while (::read(commands, &command, sizeof command) == sizeof command) {
            answer = 1;
            if (command.what == 'u') answer = settings->updateScore(command.value) ? 1 : 0;
            if (command.what == 'r') settings->setReadyRetry(static_cast<int>(command.value));
            if (command.what == 's') answer = settings->save() ? 1 : 0;
            if (::write(answers, &answer, 1) != 1 || command.what == 'q') break;
        }
        _exit(0);
    }

    int ask(char what, long value) {
        const Command command{what, value};
        char answer = -1;
        if (::write(_commands, &command, sizeof command) != sizeof command || ::read(_answers, &answer, 1) != 1) return -1;
        return answer;
    }

    pid_t _pid = -1;
    int _commands = -1;
    int _answers = -1;
    bool _running = false;
};

// Two players on one home, taking turns: A scores 1, 4, 4 and B 2, 3, 1, then both quit, B last.
// B's 3 beats the best B holds (2) but not the 4 on disk: no new best, and the file keeps the
// best of all, 4; B's exit save still writes its own other settings.
TEST_F(SettingsTest, TwoCopiesOfTheGameNeverLowerTheStoredBest) {
    GameCopy a(_path);
    GameCopy b(_path);
    ASSERT_TRUE(a.running() && b.running());
    EXPECT_TRUE(a.roundScored(1));
    EXPECT_TRUE(b.roundScored(2));
    EXPECT_TRUE(a.roundScored(4));
    EXPECT_FALSE(b.roundScored(3)) << "4 is on disk already";
    EXPECT_EQ(make()->getScore(), 4);
    EXPECT_FALSE(a.roundScored(4));
    EXPECT_FALSE(b.roundScored(1));
    b.setReadyRetry(1);
    a.quit();
    b.quit();
    Settings* settings = make();
    EXPECT_EQ(settings->getScore(), 4);
    EXPECT_EQ(settings->getReadyRetry(), 1);
}

// Text written to standard error while body runs.
template <typename Body>
std::string loggedBy(Body body) {
    ::testing::internal::CaptureStderr();
    body();
    return ::testing::internal::GetCapturedStderr();
}

// A settings file that is a link to a regular file is read and saved through, and the link stays.
TEST_F(SettingsTest, ALinkToAFileIsReadAndSavedThrough) {
    _scratch.write("kept/real.plist", game_testing::plistOf({{"score", "<string>98765</string>"}}));
    ASSERT_EQ(symlink("kept/real.plist", _path.c_str()), 0);
    Settings* settings = make();
    EXPECT_EQ(settings->getScore(), 98765);
    ASSERT_TRUE(settings->updateScore(98766));
    ASSERT_TRUE(std::filesystem::is_symlink(_path));
    EXPECT_EQ(std::filesystem::read_symlink(_path), "kept/real.plist");
    EXPECT_EQ(make()->getScore(), 98766);
    EXPECT_EQ(std::filesystem::directory_iterator(_scratch / "kept")->path().filename(), "real.plist")
        << "nothing else beside the real file";
}

// What isn't a file, or leads to none, is named in the log as what it is; the run uses the
// defaults and its saves leave it as it was.
TEST_F(SettingsTest, WhatIsNoFileIsLoggedAndLeftAsItIs) {
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* logged;
    } cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "is a FIFO"},
        {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }, "is a directory"},
        {"dangling link", [](const std::string& path) { ASSERT_EQ(symlink("gone.plist", path.c_str()), 0); },
         "is a symbolic link that leads to no file"},
        {"link to a FIFO",
         [this](const std::string& path) {
             ASSERT_EQ(mkfifo((_scratch / "pipe").c_str(), 0600), 0);
             ASSERT_EQ(symlink("pipe", path.c_str()), 0);
         },
         "which is a FIFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_path);
        std::filesystem::remove(_scratch / "pipe");
        c.make(_path);
        const auto before = std::filesystem::symlink_status(_path).type();
        const std::string target = std::filesystem::is_symlink(_path) ? std::filesystem::read_symlink(_path).string() : "";
        Settings* settings = nullptr;
        const std::string loaded = loggedBy([&] { settings = make(); });
        EXPECT_NE(loaded.find(_path), std::string::npos) << loaded;
        EXPECT_NE(loaded.find(c.logged), std::string::npos) << loaded;
        EXPECT_EQ(settings->getScore(), 0);
        const std::string saved = loggedBy([&] {
            settings->updateScore(5);
            EXPECT_FALSE(settings->save());
        });
        EXPECT_NE(saved.find(_path), std::string::npos) << saved;
        EXPECT_EQ(std::filesystem::symlink_status(_path).type(), before) << "left as it was";
        if (!target.empty()) {
            EXPECT_EQ(std::filesystem::read_symlink(_path), target);
        }
        EXPECT_FALSE(std::filesystem::exists(_scratch / "gone.plist"));
    }
}

// A settings file that can't be opened isn't damaged: the log gives the reason, the run uses the
// defaults, and the file is neither moved aside nor saved over. Tests run as root, whom file
// modes don't stop: the loading runs in a child that drops to the unprivileged "nobody" first,
// in a directory it may write (so a rename would succeed if tried).
TEST_F(SettingsTest, AFileThatCantBeOpenedIsLeftAsItIs) {
    const std::string text = game_testing::plistOf({{"score", "<string>98765</string>"}});
    write(_path, text);
    ASSERT_EQ(chmod(_path.c_str(), 0), 0);
    ASSERT_EQ(chmod(_scratch.path().c_str(), 0777), 0);
    const std::string log = _scratch / "child.log";
    const pid_t child = fork();
    if (child == 0) {
        const int logFile = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (logFile < 0 || dup2(logFile, STDERR_FILENO) < 0) _exit(10);
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                               setresuid(65534, 65534, 65534) != 0)) {
            _exit(11);
        }
        auto* settings = new Settings(_path);
        int result = settings->getScore() == 0 ? 0 : 12;
        settings->updateScore(5);
        if (settings->save()) result = 13;
        _exit(result);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10, 11: the child couldn't start; 12: it read a score; 13: it saved";
    ASSERT_EQ(chmod(_path.c_str(), 0600), 0);
    EXPECT_EQ(contents(_path), text);
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(_scratch.path())) names.insert(entry.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"settings.plist", "child.log"})) << "nothing moved aside or written beside";
    const std::string logged = contents(log);
    EXPECT_NE(logged.find("can't open stored file " + _path + " (Permission denied)"), std::string::npos) << logged;
    EXPECT_EQ(logged.find("damaged"), std::string::npos) << logged;
}

}  // namespace
