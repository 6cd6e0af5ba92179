#pragma once
// The engine's small persistent store of booleans, kept in the user defaults
// (StandardUserDefaults).
//
// An older form of the store kept its values in "UserDefault.xml" in the caches directory (a
// root element with one child element per key, holding "true" or another text). Every access
// first moves a key still found in that file into the user defaults, and deletes it from the
// file only once the user defaults hold it on disk: while they can't be saved, the entry stays
// for a later run, and the value in the user defaults (moved, or set since) is the one read.
// Once the file has no entries left, the next access deletes the file. The file is saved as
// every kept file is (KeptFile): through a symbolic link, which stays. One that can't be read (a
// link that leads nowhere, a file its user may not read, text that isn't XML with a root
// element) is named in the log with why and left as it is.
//
// One instance, made on first use and deleted by the director's purge. Main thread only.

#include <string>

namespace tovik {

class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();

    // The stored boolean, or defaultValue when nothing is stored under key.
    bool getBoolForKey(const char* key, bool defaultValue = false);
    // Stored at once for later reads; saved to disk by the next flush, or at once when it
    // replaces an entry of the legacy file.
    void setBoolForKey(const char* key, bool value);
    // Saves the user defaults now.
    void flush();

    // Whether the legacy file is there, a regular file that can be opened for reading; something
    // else in its place (a FIFO, a directory) is logged and never opened.
    static bool isXMLFileExist();

private:
    UserDefault() = default;
    // Computes the legacy file's path, once per process.
    static void initXMLFilePath();
};

}  // namespace tovik
