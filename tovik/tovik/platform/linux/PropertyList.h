#pragma once
// The platform's property-list reader and writer: XML property lists
// (<plist version="1.0"> around one object of <dict>, <array>, <string>, <integer>, <real>,
// <true/>, <false/>, <date> and <data>), parsed with tinyxml2.
//
// What is read may come from anywhere: anything malformed (an unknown element, a key without a
// value, a number that doesn't parse, containers nested deeper than kMaxNestingDepth) fails the
// whole read. Text reads back exactly as written, white space alone included. An integer beyond
// the 64-bit range reads as the nearest 64-bit one, and the log says so, naming its key: once per
// file, key and number, as the kept files are read again at every save; its digits are kept with
// it, and it is written back with them. Files are written atomically (AtomicFile).

#include <cstddef>
#include <string>

#include "tovik/platform/linux/PropertyListObject.h"

namespace tovik {

class PropertyList {
public:
    // Arrays and dictionaries nested deeper than this are refused, on reading and on writing.
    static constexpr int kMaxNestingDepth = 64;
    // Far above any property list the game stores or downloads (a few kilobytes): a larger file
    // or text is refused whole instead of being read into memory.
    static constexpr size_t kMaxFileBytes = 16 * 1024 * 1024;

    // Parses XML text; false (root untouched) when it is not a well-formed property list or is
    // longer than kMaxFileBytes, with why in *why when given ("its XML doesn't parse at line 3
    // (XML_ERROR_MISMATCHED_ELEMENT)", ...). file names the file the text was read from, for the
    // log; empty for text from elsewhere, which is logged every time.
    static bool parse(const char* bytes, size_t length, PropertyListObject& root, const std::string& file = "",
                      std::string* why = nullptr);
    // Reads and parses a regular file of at most kMaxFileBytes (RegularFile: anything else is
    // refused without waiting on it, and logged).
    static bool readFile(const std::string& path, PropertyListObject& root);
    // As readFile, for a file whose root must be a dictionary, and logging nothing of a file that
    // isn't there or isn't a regular file: false, root untouched, with why in *why in words that
    // follow the file's name ("is a directory, not a regular file", "isn't a property list the
    // engine reads: ...", "holds no dictionary"), for the caller to say.
    static bool readDictionary(const std::string& path, PropertyListObject& root, std::string* why);

    // The XML text of root; false when it nests too deep. XML 1.0 can't hold every string: control
    // characters other than tab, line feed and carriage return, U+FFFE, U+FFFF and bytes that
    // aren't UTF-8 are written as U+FFFD (the replacement character), so the file always reads
    // back, here and anywhere; replacedCharacters, when given, receives how many were.
    static bool serialize(const PropertyListObject& root, std::string& xml, size_t* replacedCharacters = nullptr);
    // Serializes root and replaces the file at path with it atomically; replaced characters are
    // logged with the file's name.
    static bool writeFile(const std::string& path, const PropertyListObject& root);
};

}  // namespace tovik
