#pragma once
// A file the game keeps for the player (the settings, the social session, the user defaults, the
// reported scores, the device token, the shares in the outbox), read whole and replaced whole.
//
// What the player stored is never lost or replaced without a word. What is at the path decides:
//  - nothing: a first start; the first save makes the file;
//  - a regular file, or a symbolic link that leads to one: read, and saved through the link (the
//    file it leads to is replaced, and the link stays);
//  - anything else (a directory, a FIFO, a device, a socket, a link that leads nowhere, into a
//    loop or to anything but a regular file), and a file that can't be opened (permission
//    denied): logged by name, as what it is or with the reason, and left alone. The caller works
//    from its defaults, and no save through this object renames or replaces it.
// A file that is read but whose contents the caller refuses, or that is larger than the caller's
// cap, is damaged: the file that was read (not whatever its name holds by then) is kept beside
// itself as NAME.damaged-YYYYMMDD-HHMMSS (UTC), never over anything there, logged with both
// names, and the next save writes a new file. The path's own file is renamed so; the file a link
// leads to stays in place, kept under the second name too, so that the link still leads to a
// file the next save writes through. One that can't be kept aside is left alone.
// A save is atomic (AtomicFile): one that fails is logged with the reason, reported, and leaves
// the old file as it was.
//
// A save never undoes another copy of the game's: one held up (Ctrl-Z, a debugger) while it holds
// the folder's lock (KeptFileLock) may find, when it goes on, that another copy, gone on without
// the lock, has saved the file since this object read it. The new file takes its name in one
// step that hands back the file it replaced (AtomicFile::commitExchanging), compared with the
// one read: another copy's file takes its name back, the caller's merge adds this save's change
// to it, and that is saved instead, logged. Without a merge, the other copy's file stays and this
// save isn't made, logged. Where the file system can't exchange names, what is at the name is
// compared just before the rename instead, which leaves a moment for a save to slip in.
//
// Nothing is waited on: a FIFO or a device put in the file's place never holds the caller.

#include <sys/stat.h>

#include <ctime>
#include <functional>
#include <string>

#include "tovik/platform/linux/PropertyListObject.h"
#include "tovik/platform/linux/RegularFile.h"

namespace tovik {

class KeptFile {
public:
    enum class Outcome {
        Loaded,     // read, and its contents taken
        Missing,    // nothing at the path: a first start
        KeptAside,  // damaged, and kept aside at keptAsidePath()
        Damaged,    // damaged, and it couldn't be moved aside: left alone (logged)
        LeftAlone,  // not read, and never saved over (logged): defaults for this run
    };

    // Looks at what is at path (an absolute path); what is to be left alone is logged here.
    explicit KeptFile(std::string path);

    // Reads the file, of at most maxBytes, and hands its bytes to accept, which takes them and
    // returns true, or returns false for contents that are damaged; `expected` names what it
    // takes, for the log ("a device token").
    Outcome load(size_t maxBytes, const char* expected, const std::function<bool(const std::string& bytes)>& accept);
    // Reads the file as it is, of at most maxBytes (RegularFile::read: what isn't a regular file
    // within the cap is refused and logged, and nothing is kept aside), for a caller that judges
    // the bytes itself. The next save tells another copy's file from the one read, as after load.
    RegularFile::Outcome readAsItIs(size_t maxBytes, std::string& bytes);
    // Loads a property-list dictionary (of at most PropertyList::kMaxFileBytes) into entries,
    // left empty unless Loaded: another root, or text that isn't a property list, is damaged.
    Outcome loadDictionary(PropertyListObject::Dictionary& entries);

    // The dictionary the file holds now, read again for an update made under its lock
    // (KeptFileLock), so that what another copy of the game saved since the load is built on.
    // It is read as loadDictionary reads it: a file damaged since is kept aside and logged, and
    // the save writes a new file. One that can't be read now, something other than a file in its
    // place, or a damaged file that can't be kept aside is logged, and the next save leaves it
    // alone (false, logged); the save after that looks again. False when there is nothing to
    // build on: the file is missing, damaged, left alone, or still the damaged file this object
    // kept aside (logged once already). The caller then builds on what it last read or saved.
    bool readDictionaryAgain(PropertyListObject::Dictionary& entries);

    // What a save writes instead when another copy of the game has saved the file since this
    // object last read or saved it: given the bytes of that copy's file, sets bytes to them with
    // this save's change added, and returns true; false when they can't take it (they don't read
    // as what the caller keeps).
    using Merge = std::function<bool(const std::string& found, std::string& bytes)>;
    // The same for a dictionary: the entries to save, given those of the other copy's file.
    using DictionaryMerge = std::function<PropertyListObject::Dictionary(PropertyListObject::Dictionary found)>;

    // Replaces the file with bytes atomically. False, and logged, when it is left alone (for this
    // save only, when it didn't read again just before), when something other than a regular
    // file has taken its place since, or when the write fails. Another copy's save made since
    // this object last read or saved the file is merged with (merge) and never replaced; without
    // a merge, or one its file can't take, this save isn't made (false, logged). A file this
    // object hasn't read is replaced as it is.
    bool save(const std::string& bytes, const Merge& merge = nullptr);
    // Saves entries as a property-list dictionary; another copy's dictionary, saved meanwhile,
    // goes through merge.
    bool saveDictionary(const PropertyListObject::Dictionary& entries, const DictionaryMerge& merge = nullptr);
    // Writes a new file, atomically, only where nothing is yet: false, with errno EEXIST and
    // nothing logged, when something is there (another copy of the game may just have made it);
    // false, and logged, when the write fails.
    bool create(const std::string& bytes);

    // Removes what killed saves left (AtomicFile::removeStaleTemporaryFiles) in a directory of
    // kept files and, for each symbolic link there to a file, beside the file it leads to: only
    // the temporary files of saves of that file. Returns how many went, each logged. Run at
    // launch.
    static int removeStaleTemporaryFiles(const std::string& directory);

    // A directory of kept files (the outbox), looked at the same way: the directory itself, made
    // when missing, or the one a symbolic link there leads to. Empty, and logged by name, when
    // anything else is there: nothing is written in it, and it is left as it is.
    static std::string directory(const std::string& path);

    const std::string& path() const { return _path; }
    // The file reads and saves go through: the path, or the file a link there leads to; empty
    // when it is left alone.
    const std::string& file() const { return _file; }
    bool isLeftAlone() const { return _file.empty(); }
    // Where a damaged file was kept; empty when none was.
    const std::string& keptAsidePath() const { return _keptAsidePath; }

    // The name a damaged file at path is kept under when found at `when`:
    // path + ".damaged-" + the UTC time as YYYYMMDD-HHMMSS.
    static std::string keptAsideName(const std::string& path, std::time_t when);

private:
    // What was at the file's name when this object last read or saved it, to tell another save's
    // file from it: nothing, or a file as stat saw it.
    struct Seen {
        bool present = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        struct timespec modified {};
    };
    static Seen seenAs(const struct stat& info);
    bool isAsSeen(const struct stat& info) const;
    // One try at a save. Replaced: another copy's save is at the name (its bytes in found, and
    // _seen describes it); Retry: nothing is at the name any more.
    enum class Try { Saved, Failed, Replaced, Retry };
    Try saveOnce(const std::string& bytes, std::string& found);
    // Reads what is at the name now, for a merge.
    Try readNamed(std::string& found);
    // Reads another copy's file, open at descriptor, into found; false, logged, when it can't.
    bool readOthers(int descriptor, const struct stat& info, std::string& found);
    bool serialize(const PropertyListObject::Dictionary& entries, std::string& xml) const;
    void leaveAlone() { _file.clear(); }
    // Keeps the damaged file open at descriptor aside.
    Outcome keepAside(int descriptor, const char* why);
    // Notes what the file read was, for the next save to tell another copy's file from it.
    void noteRead(Outcome outcome, const struct stat& read);
    // What the caller works from when the file isn't taken, for the log: at loading its defaults;
    // when a save reads the file again, what the game holds.
    const char* keptAsideNow() const { return _readingAgain ? "the save writes what the game holds" : "defaults used"; }
    const char* leftAloneNow() const { return _readingAgain ? "not saved this time" : "defaults used for this run"; }

    std::string _path;
    std::string _file;
    std::string _keptAsidePath;
    // The file didn't read again and is left as it is by the next save.
    bool _leftAloneBySave = false;
    // Within readDictionaryAgain.
    bool _readingAgain = false;
    // Known once the file has been read (or found missing) or saved; until then a save replaces
    // whatever is there.
    bool _seenKnown = false;
    Seen _seen;
    // The cap of the last load, for reading another copy's file.
    size_t _maxBytes = 0;
};

}  // namespace tovik
