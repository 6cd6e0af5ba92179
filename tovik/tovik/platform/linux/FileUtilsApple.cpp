/*
 * Resolves file names for the engine's file utilities and converts property lists to and from
 * values. A name starting with "/" is checked on the file system as it stands. Any other name is
 * joined onto the resource directory, after resourcePath refuses ".." components and checks that
 * the file exists. Property lists are read and written through PropertyList, and the two
 * convertInto overloads map one object or value at a time, recursing through dictionaries and
 * arrays via the static converters, which drop whatever has no counterpart.
 */
#include "tovik/platform/linux/FileUtilsApple.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <new>

#include "tovik/platform/linux/PlatformLog.h"
#include "tovik/platform/linux/PlatformPaths.h"
#include "tovik/platform/linux/PropertyList.h"

namespace tovik {

namespace {

// A path in a loop of symbolic links is there, and can't be read: it is found, so that its reader
// names it as it is, rather than taken for missing and looked for further along the search paths
// (where another folder's file of that name, English's for a language's, would stand in for it).
bool pathExists(const std::string& path) {
    struct stat info {};
    // errno is read only when stat failed, since || stops at success; any other failure, such as
    // ENOENT or EACCES, counts as missing.
    return stat(path.c_str(), &info) == 0 || errno == ELOOP;
}

// Resources stay inside the resource directory: a relative name with a ".." component is never
// looked up, so no name can reach the rest of the file system through a relative path.
bool staysInsideResources(const std::string& relativePath) {
    size_t start = 0;
    // Walks each "/"-separated component, including the empty one after a trailing slash. "a/../b"
    // fails on its second component, while "..." or "a..b" pass, since only a component of exactly
    // two dots is refused.
    while (start <= relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos) end = relativePath.size();
        if (relativePath.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// The full path of a resource directory + file inside the resources, or "" when there is none.
std::string resourcePath(const std::string& directory, const std::string& file) {
    // A separator is added only when the directory lacks one: "fonts" and "fonts/" with "a.ttf"
    // both give "fonts/a.ttf"; an empty directory leaves the file name alone.
    const std::string relative = directory.empty() ? file : directory + (directory.back() == '/' ? "" : "/") + file;
    // An empty file name, as from a path ending in "/", never resolves.
    if (file.empty() || !staysInsideResources(relative)) return "";
    const std::string full = PlatformPaths::resourceDirectory() + "/" + relative;
    return pathExists(full) ? full : "";
}

bool convertInto(const PropertyListObject& object, Value& value) {
    switch (object.kind()) {
        case PropertyListObject::Kind::String:
            value = Value(object.text());
            return true;
        case PropertyListObject::Kind::Boolean:
            value = Value(object.booleanValue());
            return true;
        case PropertyListObject::Kind::Integer: {
            // Values hold 32-bit integers: a wider one reads as the nearest that fits, and the log
            // says so, rather than as whatever its low 32 bits happen to be.
            const int64_t wide = object.integerValue();
            // Example: 5000000000 clamps to 2147483647 and -3000000000 to -2147483648, each
            // logged; values inside the range pass unchanged.
            const int64_t clamped = std::min<int64_t>(std::max<int64_t>(wide, INT32_MIN), INT32_MAX);
            if (clamped != wide) {
                platformLog("property list: the integer %lld is beyond the 32-bit range of a value and reads as %lld",
                            static_cast<long long>(wide), static_cast<long long>(clamped));
            }
            value = Value(static_cast<int>(clamped));
            return true;
        }
        case PropertyListObject::Kind::Real:
            // Only the type code 'f' gives a float value; any other code gives a double, so the
            // writer's 'f' or 'd' code round-trips.
            value = object.typeCode() == 'f' ? Value(static_cast<float>(object.realValue())) : Value(object.realValue());
            return true;
        case PropertyListObject::Kind::Dictionary:
            value = Value(FileUtilsApple::valueMapFromDictionary(object));
            return true;
        case PropertyListObject::Kind::Array:
            value = Value(FileUtilsApple::valueVectorFromArray(object));
            return true;
        case PropertyListObject::Kind::Date:
        case PropertyListObject::Kind::Data:
            // Returning false makes the callers skip the entry rather than store an empty value.
            return false;
    }
    return false;
}

bool convertInto(const Value& value, PropertyListObject& object) {
    switch (value.getType()) {
        case Value::Type::FLOAT:
            // The 'f' code marks the real as single precision, so reading it back yields a float
            // value again.
            object = PropertyListObject::real(value.asFloat(), 'f');
            return true;
        case Value::Type::DOUBLE:
            object = PropertyListObject::real(value.asDouble(), 'd');
            return true;
        case Value::Type::BOOLEAN:
            object = PropertyListObject::boolean(value.asBool());
            return true;
        case Value::Type::INTEGER:
            object = PropertyListObject::integer(value.asInt());
            return true;
        case Value::Type::STRING:
            object = PropertyListObject::string(value.asString());
            return true;
        case Value::Type::VECTOR:
            object = FileUtilsApple::arrayFromValueVector(value.asValueVector());
            return true;
        case Value::Type::MAP:
            object = FileUtilsApple::dictionaryFromValueMap(value.asValueMap());
            return true;
        case Value::Type::NONE:
        case Value::Type::BYTE:
        case Value::Type::INT_KEY_MAP:
            // These have no property-list form and are dropped from the written dictionary or
            // array.
            return false;
    }
    return false;
}

}  // namespace

void FileUtilsApple::resourceDirectoryChanged() {
    if (s_sharedFileUtils != nullptr) {
        s_sharedFileUtils->purgeCachedEntries();
    }
}

FileUtils* FileUtils::getInstance() {
    if (s_sharedFileUtils == nullptr) {
        // With nothrow, a failed allocation leaves the pointer null and null is returned. A failed
        // init deletes the instance, so a later call tries again.
        s_sharedFileUtils = new (std::nothrow) FileUtilsApple();
        if (s_sharedFileUtils != nullptr && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtilsApple::~FileUtilsApple() = default;

// Ends in "/" so that a file name can be appended directly.
std::string FileUtilsApple::getWritablePath() const { return PlatformPaths::documentsDirectory() + "/"; }

bool FileUtilsApple::isFileExistInternal(const std::string& path) const {
    if (path.empty()) return false;
    if (path[0] == '/') return pathExists(path);
    // Split at the last slash: "img/a.png" is looked up as directory "img/" and file "a.png"; a
    // name without a slash goes in with no directory.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return !resourcePath("", path).empty();
    return !resourcePath(path.substr(0, slash + 1), path.substr(slash + 1)).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    // Only an absolute directory skips the resource check; a relative or empty one goes through
    // resourcePath and its ".." refusal.
    if (!directory.empty() && directory[0] == '/') {
        // Joined as given: search paths keep their trailing "/".
        const std::string path = directory + filename;
        return pathExists(path) ? path : "";
    }
    return resourcePath(directory, filename);
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
    PropertyListObject root;
    // An unreadable file and a root that isn't a dictionary give the same empty map as an empty
    // dictionary would.
    if (!PropertyList::readFile(fullPathForFilename(filename), root) ||
        root.kind() != PropertyListObject::Kind::Dictionary) {
        return ValueMap();
    }
    return valueMapFromDictionary(root);
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
    PropertyListObject root;
    // Likewise, a failed read or a non-array root gives an empty vector.
    if (!PropertyList::readFile(fullPathForFilename(filename), root) || root.kind() != PropertyListObject::Kind::Array) {
        return ValueVector();
    }
    return valueVectorFromArray(root);
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    return PropertyList::writeFile(fullPath, dictionaryFromValueMap(dict));
}

ValueMap FileUtilsApple::valueMapFromDictionary(const PropertyListObject& dictionary) {
    ValueMap map;
    for (const auto& [key, object] : dictionary.entries()) {
        Value value;
        // Unconvertible entries such as dates and data are left out rather than failing the whole
        // map.
        if (convertInto(object, value)) map.emplace(key, std::move(value));
    }
    return map;
}

ValueVector FileUtilsApple::valueVectorFromArray(const PropertyListObject& array) {
    ValueVector vector;
    // Reserved for the full source size. Skipped items make the result shorter and shift
    // positions: [1, date, 3] becomes [1, 3].
    vector.reserve(array.items().size());
    for (const auto& object : array.items()) {
        Value value;
        if (convertInto(object, value)) vector.push_back(std::move(value));
    }
    return vector;
}

PropertyListObject FileUtilsApple::dictionaryFromValueMap(const ValueMap& map) {
    PropertyListObject::Dictionary entries;
    for (const auto& [key, value] : map) {
        PropertyListObject object;
        // A value with no property-list form leaves its key out of the written dictionary.
        if (convertInto(value, object)) entries.emplace(key, std::move(object));
    }
    return PropertyListObject::dictionary(std::move(entries));
}

PropertyListObject FileUtilsApple::arrayFromValueVector(const ValueVector& vector) {
    PropertyListObject::Array items;
    items.reserve(vector.size());
    for (const auto& value : vector) {
        PropertyListObject object;
        if (convertInto(value, object)) items.push_back(std::move(object));
    }
    return PropertyListObject::array(std::move(items));
}

}  // namespace tovik
