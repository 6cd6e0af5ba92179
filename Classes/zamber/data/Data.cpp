#include "zamber/data/Data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/FileUtilsApple.h"
#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/StoredPropertyList.h"
#include "zamber/utils/ValueGetter.h"
#include "zamber/utils/ValueSetter.h"

namespace zamber {
namespace data {

using utils::ValueGetter;
using utils::ValueSetter;

namespace {

// What a file that isn't a regular one is, for the log.
const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

// The regular file that reads and saves of the store file at path go through: path itself, or
// the file a symbolic link there leads to (saved through, so the link stays); path too when
// nothing is there yet. Empty, and logged, when the store must leave what is there alone for
// this run: something other than a file, a link leading nowhere or to something other than a
// file, or a file that can't be opened (permission denied). None of those is damaged, so none
// is moved aside or saved over.
std::string storeFile(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return path;
        tovik::platformLog("can't look at stored file %s (%s): defaults used for this run, the file is left as it is",
                           path.c_str(), std::strerror(errno));
        return "";
    }
    std::string file = path;
    if (S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path.c_str(), resolved) == nullptr) {
            tovik::platformLog(
                "stored file %s is a symbolic link that leads to no file (%s): defaults used for this run, the link "
                "is left as it is",
                path.c_str(), std::strerror(errno));
            return "";
        }
        if (stat(resolved, &info) != 0) {
            tovik::platformLog("can't look at %s, where stored file %s leads (%s): defaults used for this run",
                               resolved, path.c_str(), std::strerror(errno));
            return "";
        }
        if (!S_ISREG(info.st_mode)) {
            tovik::platformLog(
                "stored file %s is a symbolic link to %s, which is %s: defaults used for this run, both are left as "
                "they are",
                path.c_str(), resolved, kindOf(info.st_mode));
            return "";
        }
        file = resolved;
    } else if (!S_ISREG(info.st_mode)) {
        tovik::platformLog("stored file %s is %s: defaults used for this run, it is left as it is", path.c_str(),
                           kindOf(info.st_mode));
        return "";
    }
    // Non-blocking, so that a FIFO put there since the look above can't hold the launch.
    const int descriptor = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        tovik::platformLog("can't open stored file %s (%s): defaults used for this run, the file is left as it is",
                           file.c_str(), std::strerror(errno));
        return "";
    }
    close(descriptor);
    return file;
}

}  // namespace

Data::Data() : _root(tovik::ValueMap()) {}

Data::Data(const tovik::ValueMap& values) : _root(values) {}

Data::Data(const tovik::ValueMap& values, const std::string& path) : _path(path) {
    if (path.empty() || path[0] != '/') {
        // A name the file utilities resolve (among the resources): read-only application data,
        // never moved aside.
        tovik::FileUtils* files = tovik::FileUtils::getInstance();
        const bool found = files != nullptr && !path.empty() && files->isFileExist(path);
        _root = found ? tovik::Value(files->getValueMapFromFile(path)) : tovik::Value(values);
        _filePath = path;
        return;
    }
    _filePath = storeFile(path);
    if (_filePath.empty()) {
        _root = tovik::Value(values);
        return;
    }
    tovik::PropertyListObject::Dictionary stored;
    const tovik::StoredPropertyList::Load load = tovik::StoredPropertyList::readDictionary(_filePath, stored);
    _keptAsidePath = load.keptAsidePath;
    _damaged = load.outcome == tovik::StoredPropertyList::Outcome::KeptAside ||
               load.outcome == tovik::StoredPropertyList::Outcome::Damaged;
    if (load.outcome == tovik::StoredPropertyList::Outcome::Loaded) {
        _root = tovik::Value(tovik::FileUtilsApple::valueMapFromDictionary(
            tovik::PropertyListObject::dictionary(std::move(stored))));
    } else {
        _root = tovik::Value(values);
    }
}

Data::~Data() = default;

bool Data::save() {
    if (_path.empty()) return false;
    if (_filePath.empty()) {
        tovik::platformLog("%s isn't saved: it was left as it is at loading", _path.c_str());
        return false;
    }
    return save(_filePath);
}

bool Data::save(const std::string& path) {
    if (path.empty()) return false;
    return tovik::StoredPropertyList::writeDictionary(
        path, tovik::FileUtilsApple::dictionaryFromValueMap(_root.asValueMap()).entries());
}

bool Data::set(const std::string& key, const tovik::Value& value) { return ValueSetter::set(_root, key, value); }

const tovik::Value& Data::get(const std::string& key) { return ValueGetter::get(_root, key); }

void Data::clear(const std::string& key) { ValueSetter::clear(_root, key); }

int Data::getInt(const std::string& key) { return ValueGetter::getInt(_root, key); }

long Data::getLong(const std::string& key) { return ValueGetter::getLong(_root, key); }

std::string Data::getString(const std::string& key) { return ValueGetter::getString(_root, key); }

bool Data::getBool(const std::string& key) { return ValueGetter::getBool(_root, key); }

bool Data::set(const std::string& key, int value) { return ValueSetter::set(_root, key, value); }

bool Data::set(const std::string& key, long value) { return ValueSetter::set(_root, key, value); }

bool Data::set(const std::string& key, bool value) { return ValueSetter::set(_root, key, value); }

bool Data::set(const std::string& key, const std::string& value) { return ValueSetter::set(_root, key, value); }

bool Data::set(const std::string& key, const char* value) { return ValueSetter::set(_root, key, value); }

}  // namespace data
}  // namespace zamber
