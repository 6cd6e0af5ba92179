#pragma once
// The platform half of the file utilities. A relative path is a resource inside the resource
// directory (PlatformPaths::resourceDirectory, the application's read-only files), an absolute
// one a path in the file system; the writable path is the documents directory. Property lists are
// read and written through the platform's reader and writer (PropertyList) and converted between
// its objects and values here.

#include <string>

#include "tovik/base/Value.h"
#include "tovik/platform/FileUtils.h"
#include "tovik/platform/linux/PropertyListObject.h"

namespace tovik {

class FileUtilsApple : public FileUtils {
public:
    ~FileUtilsApple() override;

    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    // Writes the map as an XML property list, atomically; false when it can't be written.
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    // Platform objects to values: strings, booleans, integers (beyond 32 bits: the nearest 32-bit
    // one, logged), reals (a float
    // or a double by their type code), dictionaries and arrays; dates and data are left out.
    // The resource directory changed: every full path resolved so far may point into the old
    // one, so the instance (when there is one) forgets them.
    static void resourceDirectoryChanged();

    static ValueMap valueMapFromDictionary(const PropertyListObject& dictionary);
    static ValueVector valueVectorFromArray(const PropertyListObject& array);
    // Values to platform objects; none, byte and integer-key-map values are left out.
    static PropertyListObject dictionaryFromValueMap(const ValueMap& map);
    static PropertyListObject arrayFromValueVector(const ValueVector& vector);

protected:
    bool isFileExistInternal(const std::string& path) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;
};

}  // namespace tovik
