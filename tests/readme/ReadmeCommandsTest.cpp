// The README's commands as a reader pastes them: each block of commands, taken from the README
// itself, runs in a shell at the top of a clone whose programs are built, and must run to its end
// and leave the files it names; a block whose runs report rounds in homes of their own (the
// player and the replay of its touch script) plays the same rounds in each. `make` only shows
// what it would do there (in the source tree): the whole build, test and benchmark runs are not
// this test's to start again, but a target the Makefile doesn't have fails.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/GameProcess.h"

namespace {

namespace fs = std::filesystem;

struct CommandBlock {
    int line = 0;  // where it starts in the README, counted from 1
    std::string text;
};

// Whether a code line is a command a reader pastes, rather than a line of a list of options,
// settings or modules: `make`, `export`, a program under ./, or a shell variable set from a
// command's output.
bool isCommand(const std::string& line) {
    static const std::regex command(R"(\s*(make|export)\s.*|\s*\./\S.*|\s*[a-z_][a-z0-9_]*=\$\(.*)");
    return std::regex_match(line, command);
}

// The README's code blocks (lines indented by four spaces after a blank line) that start with a
// command, without their indentation.
std::vector<CommandBlock> commandBlocks(const std::string& readmePath) {
    std::vector<std::string> lines;
    std::ifstream in(readmePath);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::vector<CommandBlock> blocks;
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool opens = lines[i].rfind("    ", 0) == 0 && (i == 0 || lines[i - 1].empty());
        if (!opens) continue;
        CommandBlock block;
        block.line = static_cast<int>(i) + 1;
        for (; i < lines.size() && (lines[i].empty() || lines[i].rfind("    ", 0) == 0); ++i) {
            block.text += (lines[i].empty() ? "" : lines[i].substr(4)) + "\n";
        }
        if (isCommand(block.text.substr(0, block.text.find('\n')))) blocks.push_back(block);
    }
    return blocks;
}

// The files a block's commands write: the player's --out and the screenshots.
std::vector<std::string> namedOutputs(const std::string& text) {
    static const std::regex output(R"(--(out|screenshot)\s+(\d+:|launch:)?([^\s;|&)]+))");
    std::vector<std::string> files;
    for (std::sregex_iterator it(text.begin(), text.end(), output), end; it != end; ++it) files.push_back((*it)[3]);
    return files;
}

// The scores a home's leaderboard file holds, in the order they were reported; empty when it
// holds none.
std::vector<int> reportedScores(const fs::path& home) {
    std::ifstream in(home / "documents" / "leaderboards.plist");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    static const std::regex score(R"(<key>score</key>\s*<integer>(\d+)</integer>)");
    std::vector<int> scores;
    for (std::sregex_iterator it(text.begin(), text.end(), score), end; it != end; ++it) {
        scores.push_back(std::stoi((*it)[1]));
    }
    return scores;
}

class ReadmeCommandsTest : public GameProcessFolderTest {};

TEST_F(ReadmeCommandsTest, EveryCommandBlockRunsAsPastedAndLeavesTheFilesItNames) {
    const std::string source = TOVIK_SOURCE_DIR;
    const std::vector<CommandBlock> blocks = commandBlocks(source + "/README.md");
    bool runsAProgram = false;
    for (const CommandBlock& block : blocks) runsAProgram = runsAProgram || block.text.find("./build/") != std::string::npos;
    ASSERT_TRUE(runsAProgram) << "no block of the README runs a built program: the blocks aren't found";

    // The clone: the README's relative paths start here, its build is the one under test. The
    // reader's home and temporary directory are this test's, so that nothing lands in the user's.
    const fs::path clone = _dir / "clone";
    const fs::path home = _dir / "home";
    const fs::path temporary = _dir / "tmp";
    for (const fs::path& directory : {clone, home, temporary}) fs::create_directories(directory);
    fs::create_directory_symlink(TOVIK_BUILD_DIR, clone / "build");

    bool comparedRounds = false;
    for (const CommandBlock& block : blocks) {
        SCOPED_TRACE("README.md:" + std::to_string(block.line) + ":\n" + block.text);
        // The homes a block makes with mktemp land in the reader's temporary directory: emptied
        // first, so that what is there afterwards is this block's.
        fs::remove_all(temporary);
        fs::create_directories(temporary);
        const fs::path script = _dir / ("block-" + std::to_string(block.line) + ".sh");
        std::ofstream(script) << "set -eo pipefail\n"
                              << "make() { command make --dry-run --no-print-directory -C '" << source
                              << "' \"$@\" > /dev/null; }\n"
                              << "export " << kWithoutExitLeakCheck << "\n"
                              << "cd '" << clone.string() << "'\n"
                              << block.text;
        // The reader's environment: no variable that the tests set for themselves, so OpenAL
        // chooses its audio backend as on a desktop.
        const GameProcessOutcome ran = runGameProcess(
            "env -u XDG_DATA_HOME -u XDG_CACHE_HOME -u XDG_CONFIG_HOME -u ALSOFT_DRIVERS HOME='" + home.string() +
            "' TMPDIR='" + temporary.string() + "' bash '" + script.string() + "'");
        const std::string tail = ran.output.size() > 3000 ? ran.output.substr(ran.output.size() - 3000) : ran.output;
        ASSERT_EQ(ran.status, 0) << tail;
        for (const std::string& file : namedOutputs(block.text)) {
            std::error_code error;
            EXPECT_GT(fs::file_size(clone / file, error), 0u) << file << " wasn't written";
        }
        std::vector<std::pair<fs::path, std::vector<int>>> rounds;
        for (const auto& entry : fs::directory_iterator(temporary)) {
            std::vector<int> scores = reportedScores(entry.path());
            if (!scores.empty()) rounds.emplace_back(entry.path(), std::move(scores));
        }
        for (size_t i = 1; i < rounds.size(); ++i) {
            EXPECT_EQ(rounds[i].second, rounds[0].second)
                << rounds[i].first << " and " << rounds[0].first << " report other rounds";
        }
        comparedRounds = comparedRounds || rounds.size() >= 2;
    }
    EXPECT_TRUE(comparedRounds) << "no block plays rounds twice: the player's example isn't found";
}

}  // namespace
