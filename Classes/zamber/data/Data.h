#pragma once
// zamber: the game's own framework between the engine and the platform.
//  - data: this store, one map of values addressed by slash-separated key paths and written
//    whole to a property-list file when its owner asks;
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

#include <memory>
#include <string>

#include "tovik/base/Ref.h"
#include "tovik/base/Value.h"

namespace tovik {
class KeptFile;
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
    // through, keeping the link. An integer too wide for a value is read as its decimal text,
    // the form the store keeps longs in.
    Data(const tovik::ValueMap& values, const std::string& path);
    ~Data() override;

    // Writes the whole map to the store's own file; false when it has none, when its file is left
    // alone for this run (logged), or when the write failed.
    virtual bool save();
    // Writes the whole map as one property-list dictionary, replacing the file atomically. A
    // write that fails (read-only directory, full disk) is logged, returns false and leaves the
    // old file as it was; the map is unchanged, so the next save tries again.
    virtual bool save(const std::string& path);

    // False when the path can't be made without discarding a stored value that isn't a map.
    virtual bool set(const std::string& key, const tovik::Value& value);
    // The value at the key path, or ValueGetter::NonConstNull when it isn't there.
    virtual const tovik::Value& get(const std::string& key);
    virtual void clear(const std::string& key);

    int getInt(const std::string& key);
    long getLong(const std::string& key);
    std::string getString(const std::string& key);
    bool getBool(const std::string& key);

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
    // the game may have saved since this store loaded); none when the file doesn't read.
    tovik::Value readStored(const std::string& key) const;

private:
    std::string _path;
    std::string _filePath;
    std::unique_ptr<tovik::KeptFile> _file;
    bool _damaged = false;
    tovik::Value _root;
};

}  // namespace data
}  // namespace zamber
