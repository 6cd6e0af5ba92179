#pragma once
// zamber: the game's own framework between the engine and the platform.
//  - data: this store, one map of values addressed by slash-separated key paths, whose changes
//    are written to a property-list file when its owner asks;
//  - utils: the key-path arithmetic (ValueGetter, ValueSetter), file paths, string helpers and
//    the promotion hooks;
//  - facebook and twitter: the social layer and sharing, as the game calls them;
//  - base: the time-span type.
// Nothing here reaches the shell. The platform parts (the social SDK's session
// and requests, the share and store sheets, the temporary directory, conversions between
// platform property-list objects and values) are the shell's, in the same places under its own
// zamber/ (zamber/facebook/SessionApple.h beside this tree's zamber/facebook/Session.h), and
// reach the fronts here through the parts the shell installs at launch.
//
// A store owns its map and nothing else; whoever creates it owns it. Loading happens once, in
// the file-bound constructor; nothing reaches the file until save(), and destroying a store
// drops unsaved changes. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tovik/base/Ref.h"
#include "tovik/base/Value.h"

namespace tovik {
class KeptFile;
class PropertyListObject;
}

namespace zamber {
namespace data {

class Data : public tovik::Ref {
public:
    // A store that lives only in memory, empty or holding a copy of values.
    Data();
    explicit Data(const tovik::ValueMap& values);
    // A store bound to the file at path, loaded from it when it exists and kept the way every
    // file the game keeps is (tovik::KeptFile). values fills a store whose file doesn't exist,
    // one whose file is damaged (it doesn't read as a property-list dictionary, or is far too
    // large: kept aside under a ".damaged-" name, and the next save writes a new file beside
    // it), and one whose file is left alone for this run (something other than a file, a link
    // leading nowhere or to something other than a file, a file that can't be opened: logged by
    // name, never renamed or saved over). A symbolic link to a regular file is read and saved
    // through, keeping the link. An integer too wide for a value reads as the nearest value that
    // fits; getLong and getString give it whole, getWideInteger tells it apart, and it is saved
    // back as it was read until its key is set or cleared.
    Data(const tovik::ValueMap& values, const std::string& path);
    ~Data() override;

    // Writes the store's changes to its own file. Copies of the game on one home share the file,
    // so under a lock they share (tovik::KeptFileLock) the file is read again, the key paths set
    // or cleared since the last save take this store's values (or what their save rule gives),
    // every other key keeps what the file holds now (another copy's change, or what this store
    // read, as it was read), and the result replaces the file atomically. Should another copy
    // have saved the file in the meantime without the lock (this one held up, Ctrl-Z, a
    // debugger), the changes are put on that copy's file the same way instead (tovik::KeptFile).
    // A file damaged since (one that doesn't read again as a dictionary) is kept aside and named
    // in the log as at loading, and replaced by what this store last read or saved, with its
    // changes. False when the store has no file, when its file is left alone for this run, or by
    // this save because it can't be read again (logged), or when the write failed: the changes
    // are then kept for the next save.
    virtual bool save();
    // Writes what the store last read or saved, with its changes, as one property-list dictionary
    // to the file at path, replacing it atomically. A write that fails (read-only directory, full
    // disk) is logged, returns false and leaves the old file as it was.
    virtual bool save(const std::string& path);

    // What a save writes at a key path set since the last one, given what the file holds there
    // now (a null value for nothing; an integer too wide for a value as the nearest that fits,
    // with storedIsWide) and the value the store holds: another copy of the game may have saved
    // there since this store read it (a best score not to lower, a count to add to). The store
    // holds what was saved once the save is done. Without a rule, the store's value is saved.
    using SaveRule =
        std::function<tovik::Value(const tovik::Value& stored, bool storedIsWide, const tovik::Value& held)>;
    void setSaveRule(const std::string& key, SaveRule rule);

    // False when the path can't be made without discarding a stored value that isn't a map.
    virtual bool set(const std::string& key, const tovik::Value& value);
    // The value at the key path, or ValueGetter::NonConstNull when it isn't there.
    virtual const tovik::Value& get(const std::string& key);
    virtual void clear(const std::string& key);

    int getInt(const std::string& key);
    long getLong(const std::string& key);
    std::string getString(const std::string& key);
    bool getBool(const std::string& key);
    // The integer at the key path as the file holds it when it is too wide for a value (get()
    // gives the nearest value that fits) and the key hasn't been set or cleared since; nothing
    // otherwise.
    std::optional<int64_t> getWideInteger(const std::string& key) const;

    bool set(const std::string& key, int value);
    // Kept as the number's decimal text.
    bool set(const std::string& key, long value);
    bool set(const std::string& key, bool value);
    bool set(const std::string& key, const std::string& value);
    bool set(const std::string& key, const char* value);

    const std::string& getPath() const { return _path; }
    // The file reads and saves go through: the path, or the file a link there leads to; empty
    // when the store's file is left alone for this run.
    const std::string& getFilePath() const { return _filePath; }
    // True when the file was there but damaged, so the store started from its defaults.
    bool wasDamaged() const { return _damaged; }
    // Where the damaged file was kept; empty when none was (or it couldn't be moved).
    const std::string& getKeptAsidePath() const;

    // The value at the key path as the store's file holds it now, read again (another copy of
    // the game may have saved since this store loaded); none when the file doesn't read. An
    // integer too wide for a value reads as in the store, and is put whole in *wideInteger when
    // given (reset otherwise).
    tovik::Value readStored(const std::string& key, std::optional<int64_t>* wideInteger = nullptr) const;

private:
    using KeyPath = std::vector<std::string>;

    // Records a successful set or clear of key; returns done.
    bool changed(const std::string& key, bool done);
    // entries with the key paths changed since the last save taking this store's values, or what
    // their rules give, which go in ruled when given.
    tovik::PropertyListObject withChanges(tovik::PropertyListObject entries,
                                          std::map<std::string, tovik::Value>* ruled = nullptr) const;

    std::string _path;
    std::string _filePath;
    std::unique_ptr<tovik::KeptFile> _file;
    bool _damaged = false;
    tovik::Value _root;
    // The dictionary last read from the file or saved to it, as it was written.
    std::unique_ptr<tovik::PropertyListObject> _saved;
    // The key paths set or cleared since the last save.
    std::set<KeyPath> _changed;
    // The integers too wide for a value that were read, by key path, while their keys are unchanged.
    std::map<KeyPath, int64_t> _wideIntegers;
    std::map<std::string, SaveRule> _saveRules;
};

}  // namespace data
}  // namespace zamber
