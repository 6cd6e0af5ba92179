#pragma once
// Finding and reading the application's files. Short resource names ("UI.plist",
// "fonts/manteka.ttf") become full paths by trying every search path, and in each every
// resolution directory, in order; every name resolved is remembered until the search paths
// change or the cache is purged. Whole files read into `Data` or text; property lists read into
// and write from values.
//
// One instance per process, made on first use by the platform (FileUtilsApple on this one) and
// torn down by the director's purge. Main thread only: the instance and its cache take no locks.

#include <string>
#include <unordered_map>
#include <vector>

#include "tovik/base/Data.h"
#include "tovik/base/Value.h"

namespace tovik {

class FileUtils {
public:
    // The instance, created and initialised on first use; null when initialising fails.
    static FileUtils* getInstance();
    static void destroyInstance();

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    // Whole-file reads take only a regular file of at most kMaxFileSize: a longer one is refused
    // (and logged) before any of it is read.
    //
    // The file as text up to its first NUL; "" when it can't be read.
    virtual std::string getStringFromFile(const std::string& filename);
    // The whole file; empty when it can't be read.
    virtual Data getDataFromFile(const std::string& filename);
    // The whole file in a new malloc'ed buffer the caller frees, its length in *size; null with
    // *size 0 when it can't be read.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One member of a zip archive, in a new malloc'ed buffer the caller frees; null with *size 0
    // when the archive or member can't be read (or the member claims more than kMaxZipMemberSize).
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // The full path of a name; the name itself when it is found nowhere.
    virtual std::string fullPathForFilename(const std::string& filename);

    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The directory part of relativeFile (with its "/") followed by the looked-up name.
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);
    // Whether a name read relative to a file's folder names a file of that folder or of one below
    // it: not an absolute name, nor one that goes up a level at any point, nor one that names a
    // folder (empty, or whose last part is empty or "."). A file named beside another (a sheet's
    // texture, a font's page) is that one's, and a name that leads out of its folder reaches
    // another's (another language's): their readers refuse such a name.
    static bool namesAFileInItsFolder(const std::string& name);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    // Every name resolved so far and its full path, for the debug console's listing.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

    // The directory where the application may write, with a trailing "/".
    virtual std::string getWritablePath() const = 0;

    virtual bool isFileExist(const std::string& filename) const;
    virtual bool isAbsolutePath(const std::string& path) const;

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists: the base reads and writes nothing.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    // The largest file read whole: above any image the decoders take (MAX_PIXELS at four bytes
    // each, in a format that stores them raw), any font or sound the game ships.
    static constexpr size_t kMaxFileSize = 128UL * 1024 * 1024;
    // The largest member getFileDataFromZip unpacks.
    static constexpr unsigned long kMaxZipMemberSize = kMaxFileSize;

protected:
    FileUtils();

    virtual bool init();
    // The lookup dictionary's replacement for a name, or the name itself.
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& path) const = 0;
    // searchPath + the name's directory part + resolutionDirectory, then the file part.
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;

    static FileUtils* s_sharedFileUtils;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    // Mutable: testing a name remembers where it was found.
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
};

}  // namespace tovik
