#pragma once
// The files the game keeps for the player (settings, the social session, the user defaults,
// reported scores): property-list dictionaries read once and rewritten whole.
//
// What the player stored is never thrown away without a word. A stored file that exists but
// doesn't read as a dictionary (truncated, garbage, another root, larger than
// PropertyList::kMaxFileBytes) is moved aside, renamed with ".damaged-" and the time, and logged
// with both names; the caller starts from its defaults and its next save writes a new file beside
// the kept one. A save that can't be written is logged with the reason and reported to the
// caller; the old file stays as it was.

#include <ctime>
#include <string>

#include "tovik/platform/linux/PropertyListObject.h"

namespace tovik {

class StoredPropertyList {
public:
    enum class Outcome {
        Loaded,     // the file's dictionary is in `entries`
        Missing,    // no file: a first start
        KeptAside,  // damaged, renamed to keptAsidePath
        Damaged,    // damaged and left where it is: it couldn't be renamed, or isn't a regular file
    };
    struct Load {
        Outcome outcome = Outcome::Missing;
        std::string keptAsidePath;
    };

    // Reads the dictionary stored at path into entries (left empty unless Loaded).
    static Load readDictionary(const std::string& path, PropertyListObject::Dictionary& entries);
    // Replaces the file with the dictionary atomically; false, and logged, when it can't.
    static bool writeDictionary(const std::string& path, const PropertyListObject::Dictionary& entries);

    // The name a damaged file at path is kept under when found at `when`:
    // path + ".damaged-" + the UTC time as YYYYMMDD-HHMMSS.
    static std::string keptAsideName(const std::string& path, std::time_t when);

    // Removes what interrupted atomic writes left in directory: files named like AtomicFile's
    // temporaries ("NAME.tmp-" and six characters). Returns how many went. Run at launch, before
    // anything saves.
    static int removeStaleTemporaryFiles(const std::string& directory);
};

}  // namespace tovik
