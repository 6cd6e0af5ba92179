#pragma once
// Whole-file writes that never leave half a file behind: the bytes go to a new temporary file in
// the same directory (NAME + ".tovik-save-" + six letters and digits), are flushed to disk, and
// the file is renamed over the old one, whose permissions it keeps (a new file is its maker's
// alone, 0600). That name is the saver's own: nothing else is taken for a temporary file, so a
// clean-up never removes a file a person named.
//
// A save in progress holds an exclusive lock (flock) on its temporary file from the moment it is
// made until it has taken its final name or gone. A launch's clean-up removes only the temporary
// files nobody holds locked: those of saves that were killed, never those of a copy of the game
// saving beside it. The kernel drops the lock of a process that dies, so a killed save's file is
// always removable.

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>

namespace tovik {

class AtomicFile {
public:
    // True when the file at `path` now holds exactly the bytes; on failure the old file, if any,
    // is unchanged, no temporary file is left and errno tells why.
    static bool write(const std::string& path, const void* bytes, size_t size);
    // As write, but only where nothing is at `path` yet: what is there is never replaced (false,
    // errno EEXIST).
    static bool create(const std::string& path, const void* bytes, size_t size);

    // Removes what interrupted saves left in directory: temporary files that no running save
    // holds, of any file there, or only of the file named `of` when it isn't empty. Returns how
    // many went, each logged. Run at launch.
    static int removeStaleTemporaryFiles(const std::string& directory, const std::string& of = "");
    // True for a name that is exactly one a save gives its temporary file: a file's name, the
    // marker and six letters and digits.
    static bool isTemporaryName(const std::string& name);

    // A save kept open: the temporary file is made and locked here, written by append, and takes
    // its name at commit. One that is dropped before its commit leaves nothing behind.
    explicit AtomicFile(const std::string& path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False when the temporary file couldn't be made (errno tells why).
    bool isOpen() const { return _descriptor >= 0; }
    const std::string& temporaryPath() const { return _temporary; }
    bool append(const void* bytes, size_t size);
    // Flushes the bytes to disk and gives the file its name: replacing what is there, or, with
    // replace false, only where nothing is. mayName, when given, is asked once the bytes are on
    // disk, just before the naming, whether the save may still take its place: false abandons
    // it, with the errno it sets. False, with errno, when any step failed; the temporary file is
    // gone either way.
    bool commit(bool replace = true, const std::function<bool()>& mayName = nullptr);
    // As commit, but the new file and the file at the path swap names in one step (renameat2's
    // RENAME_EXCHANGE), so that the caller can tell exactly which file the save replaced, as it
    // was the moment it went. That file then has the temporary name and is open at replaced(),
    // locked as a save's temporary file is, so that no launch's clean-up takes it, until
    // dropReplaced() removes it or putBack() gives it its name again; the object's end removes
    // it. False, with errno, when nothing was exchanged: ENOENT when nothing is at the path,
    // EINVAL where the file system can't exchange names (the bytes then stay, for a commit);
    // otherwise the temporary file is gone, as after a failed commit.
    bool commitExchanging(const std::function<bool()>& mayName = nullptr);
    // After commitExchanging: the replaced file, open for reading; -1 when it couldn't be opened
    // (it isn't a regular file, or a directory).
    int replaced() const { return _replaced; }
    // Ends an exchange: the replaced file goes.
    void dropReplaced();
    // Undoes an exchange: the replaced file takes its name back, and the new one goes. False, with
    // errno EEXIST, when another save had named its own file at the path in the meantime: that
    // file, the latest, goes back to the path instead. False, with errno, when the replaced file
    // couldn't be given its name back.
    bool putBack();

    // The new file as it was once its bytes were on disk, after a commit or an exchange.
    const struct stat& written() const { return _written; }

private:
    static bool save(const std::string& path, const void* bytes, size_t size, bool replace);
    // Gives the new file the permissions of the one it replaces (with replace), flushes it to
    // disk and notes what it is; false, with errno, when any of it fails.
    bool flush(bool replace);
    void abandon();
    void closeAll();

    std::string _path;
    std::string _temporary;
    int _descriptor = -1;
    int _error = 0;
    // Between commitExchanging and dropReplaced or putBack.
    bool _exchanged = false;
    int _replaced = -1;
    struct stat _written {};
};

}  // namespace tovik
