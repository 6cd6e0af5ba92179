/*
 * Reads and writes the stored property-list dictionaries and clears leftovers of interrupted
 * writes. readDictionary sorts a file into missing, loaded, kept aside or damaged. A damaged file
 * is renamed under a UTC-stamped name instead of being overwritten. writeDictionary and the reader
 * log each failure with its reason.
 */
#include "tovik/platform/linux/StoredPropertyList.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/PropertyList.h"

namespace tovik {

namespace {

// lstat does not follow links, so a link counts as existing even when its target is gone.
bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// Gives the part after the last slash, or the whole path when there is none, so the log names the
// kept file briefly.
std::string fileName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Example: "UserDefaults.plist.tmp-a1B2c3" has its marker at 18 and size 29 = 18 + 5 + 6. A name
// that is only ".tmp-" and six characters is refused by the marker == 0 test.
bool isTemporaryName(const std::string& name) {
    // AtomicFile's pattern: NAME + ".tmp-" + six characters from mkstemp.
    const size_t marker = name.rfind(".tmp-");
    if (marker == std::string::npos || marker == 0 || name.size() != marker + 5 + 6) return false;
    for (size_t i = marker + 5; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

}  // namespace

// UTC keeps the name independent of the local time zone. The 15-character stamp fits the 32-byte
// buffer.
std::string StoredPropertyList::keptAsideName(const std::string& path, std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return path + ".damaged-" + stamp;
}

StoredPropertyList::Load StoredPropertyList::readDictionary(const std::string& path,
                                                            PropertyListObject::Dictionary& entries) {
    // Cleared first, so every outcome but Loaded leaves entries empty.
    entries.clear();
    Load load;
    struct stat info {};
    // Any lstat failure, not only a missing file, is reported as Missing.
    if (lstat(path.c_str(), &info) != 0) return load;
    if (!S_ISREG(info.st_mode)) {
        // Not a file we wrote (a directory, a device): nothing of the player's to keep aside, and
        // the next save reports that it can't replace it.
        load.outcome = Outcome::Damaged;
        return load;
    }
    PropertyListObject root;
    // A file that fails to parse, and one whose root is not a dictionary, both go to be kept
    // aside.
    if (PropertyList::readFile(path, root) && root.kind() == PropertyListObject::Kind::Dictionary) {
        entries = std::move(root.entries());
        load.outcome = Outcome::Loaded;
        return load;
    }
    // Kept, never overwritten: a second damaged file found in the same second gets a number.
    std::string aside = keptAsideName(path, std::time(nullptr));
    // Tries suffixes -2 to -999, reading the clock again each pass. If all are taken, the next
    // test finds the name existing and the file stays as Damaged.
    for (int n = 2; exists(aside) && n < 1000; ++n)
        aside = keptAsideName(path, std::time(nullptr)) + "-" + std::to_string(n);
    // Checked because rename would silently replace an existing kept file.
    if (!exists(aside) && std::rename(path.c_str(), aside.c_str()) == 0) {
        load.outcome = Outcome::KeptAside;
        load.keptAsidePath = aside;
        platformLog("stored file %s doesn't read as a property-list dictionary: kept as %s, defaults used",
                    path.c_str(), fileName(aside).c_str());
    } else {
        load.outcome = Outcome::Damaged;
        platformLog(
            "stored file %s doesn't read as a property-list dictionary and can't be moved aside (%s): "
            "defaults used",
            path.c_str(), std::strerror(errno));
    }
    return load;
}

bool StoredPropertyList::writeDictionary(const std::string& path, const PropertyListObject::Dictionary& entries) {
    // Cleared so that a failure which sets no errno gets the generic reason instead of a stale
    // one.
    errno = 0;
    if (PropertyList::writeFile(path, PropertyListObject::dictionary(entries))) return true;
    // Captured before platformLog, which may change errno.
    const int error = errno;
    platformLog("can't save %s: %s; the previous file is unchanged", path.c_str(),
                error != 0 ? std::strerror(error) : "it can't be written as a property list");
    return false;
}

int StoredPropertyList::removeStaleTemporaryFiles(const std::string& directory) {
    DIR* listing = opendir(directory.c_str());
    // A directory that can't be opened counts as nothing removed.
    if (listing == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name)) continue;
        const std::string path = directory + "/" + name;
        struct stat info {};
        // Only regular files go; links and directories with matching names are left.
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // An unlink that fails is neither counted nor logged.
        if (unlink(path.c_str()) == 0) {
            ++removed;
            platformLog("removed %s, left by an interrupted save", path.c_str());
        }
    }
    closedir(listing);
    return removed;
}

}  // namespace tovik
