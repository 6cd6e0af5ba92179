/*
 * Resolves resource names to full paths and reads files. A name is first mapped through the lookup
 * dictionary, then tried under each search path with each resolution directory in turn, and the
 * first existing file wins. Hits are cached in _fullPathCache, and the setters of the dictionary,
 * the search paths and the resolution order clear that cache. Plain files are opened through
 * RegularFile, which bounds their size by kMaxFileSize, while zip members are read with minizip's
 * unzip. init seeds the default root as the only search path and one empty resolution entry.
 */
#include "tovik/platform/FileUtils.h"

#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tovik/platform/linux/RegularFile.h"

namespace tovik {

// Null until an instance is set; destroyInstance deletes it and resets the pointer.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Stored and returned by setPopupNotify/isPopupNotify; nothing else reads it.
bool s_popupNotify = true;

// Reads a whole regular file of at most kMaxFileSize into a Data (anything else is refused, and
// logged, without waiting on it or reading it); text mode adds a NUL after the bytes read (not
// counted).
Data readWholeFile(const std::string& fullPath, bool asText) {
    Data result;
    size_t length = 0;
    const int file = RegularFile::openForReading(fullPath, FileUtils::kMaxFileSize, &length);
    if (file < 0) return result;
    // Text mode allocates one byte more than the file's length to hold the terminating NUL.
    auto* buffer = static_cast<unsigned char*>(std::malloc(length + (asText ? 1 : 0)));
    if (buffer == nullptr) {
        close(file);
        return result;
    }
    const size_t read = RegularFile::readInto(file, buffer, length);
    close(file);
    // The NUL goes after the bytes actually read, which may be fewer than the length reported at
    // open.
    if (asText) buffer[read] = '\0';
    // A file that yields no bytes frees the buffer and gives the null Data; otherwise the malloc'd
    // buffer is handed to the Data and not freed here.
    if (read > 0) {
        result.fastSet(buffer, static_cast<ssize_t>(read));
    } else {
        std::free(buffer);
    }
    return result;
}

void appendSlashIfMissing(std::string& path) {
    // An empty path stays empty, so an empty resolution entry adds no directory level.
    if (!path.empty() && path.back() != '/') path += '/';
}

}  // namespace

void FileUtils::destroyInstance() {
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

bool FileUtils::init() {
    // The empty resolution entry makes files directly under a search path findable.
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

// Afterwards, every name is looked up on disk again the next time it is resolved.
void FileUtils::purgeCachedEntries() { _fullPathCache.clear(); }

std::string FileUtils::getStringFromFile(const std::string& filename) {
    if (filename.empty()) return "";
    const Data data = readWholeFile(fullPathForFilename(filename), true);
    // A missing or empty file both give "".
    if (data.isNull()) return "";
    // The text ends at its first NUL.
    return std::string(reinterpret_cast<const char*>(data.getBytes()));
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    // An empty name gives an explicit null Data; read failures give readWholeFile's empty result.
    if (filename.empty()) return Data(Data::Null);
    return readWholeFile(fullPathForFilename(filename), false);
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    // Zeroing the size first means every failure below reports 0 bytes.
    if (size != nullptr) *size = 0;
    if (filename.empty() || mode == nullptr || size == nullptr) return nullptr;
    size_t length = 0;
    const int file = RegularFile::openForReading(fullPathForFilename(filename), kMaxFileSize, &length);
    if (file < 0) return nullptr;
    // At least 1 byte is allocated, so an empty file still returns a non-null malloc'd buffer with
    // size 0.
    auto* buffer = static_cast<unsigned char*>(std::malloc(std::max<size_t>(length, 1)));
    if (buffer == nullptr) {
        close(file);
        return nullptr;
    }
    *size = static_cast<ssize_t>(RegularFile::readInto(file, buffer, length));
    close(file);
    return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    if (size != nullptr) *size = 0;
    if (zipFilePath.empty() || size == nullptr) return nullptr;
    // Only a path that RegularFile reads as a regular file is handed to unzOpen.
    if (RegularFile::check(zipFilePath) != RegularFile::Outcome::Read) return nullptr;
    unzFile zip = unzOpen(zipFilePath.c_str());
    if (zip == nullptr) return nullptr;

    unsigned char* buffer = nullptr;
    unz_file_info info{};
    char memberName[260];
    constexpr int kCaseSensitive = 1;
    if (unzLocateFile(zip, filename.c_str(), kCaseSensitive) == UNZ_OK &&
        unzGetCurrentFileInfo(zip, &info, memberName, sizeof memberName, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.uncompressed_size <= kMaxZipMemberSize && unzOpenCurrentFile(zip) == UNZ_OK) {
        const unsigned length = static_cast<unsigned>(info.uncompressed_size);
        buffer = static_cast<unsigned char*>(std::malloc(std::max(length, 1u)));
        // unzReadCurrentFile returns the byte count, or a negative value on error; -1 stands in
        // for a failed allocation.
        const int read = buffer != nullptr ? unzReadCurrentFile(zip, buffer, length) : -1;
        // Closing checks the CRC: a member that is short or corrupt gives nothing rather than a
        // buffer with a tail of garbage.
        const int closed = unzCloseCurrentFile(zip);
        if (read == static_cast<int>(length) && closed == UNZ_OK) {
            *size = static_cast<ssize_t>(length);
        } else {
            std::free(buffer);
            buffer = nullptr;
        }
    }
    // The archive is closed on every path after a successful open.
    unzClose(zip);
    return buffer;
}

std::string FileUtils::getNewFilename(const std::string& filename) const {
    const auto it = _filenameLookupDict.find(filename);
    // Names missing from the dictionary pass through unchanged.
    return it == _filenameLookupDict.end() ? filename : it->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    std::string file = filename;
    std::string directoryPart;
    const size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        directoryPart = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    // The resolution directory goes between the name's own folder and its file: "ui/btn.png" under
    // "res/" with "hd/" probes "res/ui/hd/btn.png".
    return getFullPathForDirectoryAndFilename(searchPath + directoryPart + resolutionDirectory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    std::string path = directory;
    appendSlashIfMissing(path);
    path += filename;
    // An empty result means the probe missed.
    return isFileExistInternal(path) ? path : "";
}

std::string FileUtils::fullPathForFilename(const std::string& filename) {
    if (filename.empty()) return "";
    // Absolute paths are returned without checking that they exist.
    if (isAbsolutePath(filename)) return filename;
    // The cache is keyed by the caller's name, not by the dictionary-mapped one.
    if (const auto cached = _fullPathCache.find(filename); cached != _fullPathCache.end()) return cached->second;

    const std::string newFilename = getNewFilename(filename);
    // All resolutions of one search path are tried before the next search path.
    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            const std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                _fullPathCache[filename] = fullPath;
                return fullPath;
            }
        }
    }
    // Not cached: the file may appear later.
    return filename;
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // The cached paths were resolved through the old dictionary, so they are dropped.
    _fullPathCache.clear();
    _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;
    const ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty()) return;
    const auto metadata = dict.find("metadata");
    // The file must carry a metadata map with version 1 and a filenames map; any mismatch keeps
    // the current dictionary.
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) return;
    const ValueMap& metadataMap = metadata->second.asValueMap();
    const auto version = metadataMap.find("version");
    if (version == metadataMap.end() || version->second.asInt() != 1) return;
    const auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) return;
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) {
    const size_t slash = relativeFile.find_last_of('/');
    const std::string directory = slash == std::string::npos ? "" : relativeFile.substr(0, slash + 1);
    // Uses relativeFile's folder with its slash, so "a/b.plist" and "c.png" give "a/c.png", with
    // no existence check and no search paths.
    return directory + getNewFilename(filename);
}

// True only for a relative name with no ".." component whose last component is neither empty nor
// ".": "ui/btn.png" passes, while "ui/../x" and "ui/" fail.
bool FileUtils::namesAFileInItsFolder(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return false;
        // The last component decides the result, since no slash follows it.
        if (end == name.size()) return end > start && name.compare(start, end - start, ".") != 0;
        start = end + 1;
    }
    return false;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    bool hasEmptyEntry = false;
    // Each entry gets a trailing slash; if no empty entry is given, one is appended last, so
    // {"hd"} becomes {"hd/", ""}.
    for (std::string order : searchResolutionsOrder) {
        if (order.empty()) hasEmptyEntry = true;
        appendSlashIfMissing(order);
        _searchResolutionsOrderArray.push_back(order);
    }
    if (!hasEmptyEntry) _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string entry = order;
    appendSlashIfMissing(entry);
    if (front) {
        // With front set, the entry is tried before every existing one; the list's empty entry is
        // left as it is.
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), entry);
    } else {
        _searchResolutionsOrderArray.push_back(entry);
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const { return _searchResolutionsOrderArray; }

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    _fullPathCache.clear();
    _searchPathArray.clear();
    bool hasDefaultRoot = false;
    for (const auto& searchPath : searchPaths) {
        // Relative paths are prefixed with the default root, and the root itself is appended last
        // if absent: with root "/r/", {"x"} becomes {"/r/x/", "/r/"}.
        std::string path = isAbsolutePath(searchPath) ? searchPath : _defaultResRootPath + searchPath;
        appendSlashIfMissing(path);
        if (path == _defaultResRootPath) hasDefaultRoot = true;
        _searchPathArray.push_back(path);
    }
    if (!hasDefaultRoot) _searchPathArray.push_back(_defaultResRootPath);
}

const std::vector<std::string>& FileUtils::getSearchPaths() const { return _searchPathArray; }

bool FileUtils::isFileExist(const std::string& filename) const {
    // Absolute paths are probed directly and not cached.
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    if (_fullPathCache.count(filename) > 0) return true;
    const std::string newFilename = getNewFilename(filename);
    for (const auto& searchPath : _searchPathArray) {
        for (const auto& resolution : _searchResolutionsOrderArray) {
            const std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                // Misses are not cached, so a file that appears later is still found.
                _fullPathCache[filename] = fullPath;
                return true;
            }
        }
    }
    return false;
}

// Only a leading slash makes a path absolute.
bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() const { return s_popupNotify; }

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/) { return ValueMap(); }

bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/) { return false; }

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/) { return ValueVector(); }

}  // namespace tovik
