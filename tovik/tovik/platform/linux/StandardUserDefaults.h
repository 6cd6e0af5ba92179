#pragma once
// The platform's user defaults: a persistent dictionary of property-list objects kept in
// "UserDefaults.plist" in the config directory (PlatformPaths). The file is read on first use;
// changes live in memory until `synchronize` (or `destroyInstance`) writes the file atomically.
// The file is kept as every file the game keeps is (KeptFile): a missing file gives an empty
// store; a damaged one is kept aside and the store starts empty; a link to a file is read and
// saved through; anything else, and a file that can't be opened, is logged and left alone, and
// the store works from empty for this run without saving over it. A save that fails is logged
// and reported by `synchronize`, and the changes stay pending for the next one.
//
// Copies of the game on one home share the file, and none undoes another's change: `synchronize`
// reads the file again under a lock the copies share (KeptFileLock), sets or removes there only
// the keys this store changed since its last save, and saves the result; every other key keeps
// what the file holds now. The store's own values are not reloaded. A file damaged since it was
// read is kept aside and logged as at loading, and the save writes what the store last read or
// saved, with its changes; one that can't be read again is left as it is by that save (logged),
// and the next one tries again. A file another copy saved without the lock while this save was
// held up (Ctrl-Z, a debugger) takes the changes the same way, and is never saved over.
//
// "AppleLanguages" is answered from the preferred languages (PreferredLanguages) unless a value
// was stored under it. Every call is thread-safe: the promotion overlay writes from its own
// thread.

#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "tovik/platform/linux/KeptFile.h"
#include "tovik/platform/linux/PropertyListObject.h"

namespace tovik {

class StandardUserDefaults {
public:
    static constexpr const char* kFileName = "UserDefaults.plist";

    // Created on first use, reading the file.
    static StandardUserDefaults* getInstance();
    // Saves unsaved changes and deletes the instance; the next getInstance reads the file again.
    // No other thread may be using the instance.
    static void destroyInstance();

    std::optional<PropertyListObject> objectForKey(const std::string& key) const;
    void setObject(const std::string& key, PropertyListObject value);
    void removeObjectForKey(const std::string& key);
    // Writes the store when it changed since the last save; true when the file is up to date.
    bool synchronize();

    const std::string& path() const { return _path; }

private:
    explicit StandardUserDefaults(std::string path);

    mutable std::mutex _mutex;
    std::string _path;
    KeptFile _file;
    PropertyListObject::Dictionary _values;
    // What the file held when last read or saved: what a save starts from when the file doesn't
    // read again.
    PropertyListObject::Dictionary _saved;
    // The keys set or removed since the last save.
    std::set<std::string> _changed;
};

}  // namespace tovik
