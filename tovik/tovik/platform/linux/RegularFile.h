#pragma once
// Reading the files the engine and the game read, whatever the desktop put in their place. The
// open never waits (a FIFO or a device opened for reading could block the launch for ever), and
// only a regular file is read: anything else at the path is refused and logged by name as what it
// is. A file longer than the caller's cap is refused whole, before any of it is read. AtomicFile
// is the writing side.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovik {

class RegularFile {
public:
    enum class Outcome {
        Read,        // a regular file within the cap, opened or read
        Missing,     // nothing at the path (not logged: a first start)
        NotRegular,  // a FIFO, a directory, a device or a socket (logged)
        TooLarge,    // longer than the cap (logged)
        Unreadable,  // there, but it can't be opened or read (logged with the reason)
    };
    static constexpr size_t kNoCap = SIZE_MAX;

    // The descriptor (close-on-exec) of the regular file at path, of at most maxBytes, with its
    // length in *length; -1 otherwise, with why in *outcome when given.
    static int openForReading(const std::string& path, size_t maxBytes, size_t* length,
                              Outcome* outcome = nullptr);
    // The whole regular file at path, of at most maxBytes, in bytes (left empty otherwise); the
    // file read as fstat saw it opened in *read, when given.
    static Outcome read(const std::string& path, size_t maxBytes, std::string& bytes, struct stat* read = nullptr);
    // Reads up to `length` bytes from the descriptor into buffer (through interruptions and short
    // reads); how many were read.
    static size_t readInto(int descriptor, void* buffer, size_t length);

    // For libraries that open a file by its name themselves: Read when path names a regular
    // file (links followed) of at most maxBytes, else why not, logged as above. Checked just
    // before they open it.
    static Outcome check(const std::string& path, size_t maxBytes = kNoCap);
    // Why read() of path with the cap would find no file, in the words the log uses, to follow
    // the file's name: "is missing", "is a FIFO, not a regular file", "is larger than N bytes" or
    // "can't be read: " and the system's reason; empty when it would read it. Not logged.
    static std::string whyNotReadable(const std::string& path, size_t maxBytes = kNoCap);
    // Nothing, or a regular file, at path (links followed; a path stat can't reach counts as
    // nothing), for a file about to be appended to:
    // something else in its place is for the caller to leave alone, and its mode is in *found.
    // Not logged.
    static bool isRegularOrAbsent(const std::string& path, mode_t* found = nullptr);

    // What a file of this mode is, for messages: "a FIFO", "a directory", "a device", ...
    static const char* describe(mode_t mode);
};

}  // namespace tovik
