// A fresh machine gets its packages from the README's commands: `make run` and `make test`
// install what tools/packages.txt lists, and nothing else. Every program the game runs must come
// from one of those packages, or it is missing wherever the game is first built.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "fixtures/GameProcess.h"
#include "zamber/utils/URLOpener.h"

namespace {

// The packages the list names, read as tools/install-deps.sh reads them: '#' starts a comment,
// white space is dropped and empty lines are skipped.
std::set<std::string> listedPackages() {
    std::set<std::string> packages;
    std::ifstream in(std::string(TOVIK_SOURCE_DIR) + "/tools/packages.txt");
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        std::string name;
        for (char c : line) {
            if (c != ' ' && c != '\t' && c != '\r') name += c;
        }
        if (!name.empty()) packages.insert(name);
    }
    return packages;
}

// The Debian package that installed the program found on PATH under `program` (through its
// symbolic links when needed), or "" when none did; `path` is where it was found.
std::string owningPackage(const std::string& program, std::string* path) {
    const GameProcessOutcome found = runGameProcess("command -v '" + program + "'");
    *path = found.status == 0 ? found.output.substr(0, found.output.find('\n')) : "";
    if (path->empty()) return "";
    for (const std::string& file : {"'" + *path + "'", "\"$(readlink -f '" + *path + "')\""}) {
        // "package: /path", or "package:architecture: /path".
        const GameProcessOutcome owner = runGameProcess("dpkg-query -S " + file);
        if (owner.status != 0) continue;
        const std::string package = owner.output.substr(0, owner.output.find(": "));
        return package.substr(0, package.find(':'));
    }
    return "";
}

TEST(PackageListTest, TheProgramThatOpensWebPagesComesFromAListedPackage) {
    const XdgOpenLauncher launcher;
    std::string path;
    const std::string package = owningPackage(launcher.program(), &path);
    ASSERT_FALSE(path.empty()) << launcher.program() << " isn't installed: the store pages, Rate and the promotion "
                               << "page can't open (tools/install-deps.sh installs the listed packages)";
    ASSERT_FALSE(package.empty()) << path << " belongs to no Debian package";
    const std::set<std::string> listed = listedPackages();
    ASSERT_FALSE(listed.empty()) << "tools/packages.txt doesn't read";
    EXPECT_EQ(listed.count(package), 1u) << path << " comes from " << package << ", which tools/packages.txt doesn't list";
}

}  // namespace
