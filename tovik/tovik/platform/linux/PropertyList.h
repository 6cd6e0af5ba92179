#pragma once
// The platform's property-list reader and writer: XML property lists
// (<plist version="1.0"> around one object of <dict>, <array>, <string>, <integer>, <real>,
// <true/>, <false/>, <date> and <data>), parsed with tinyxml2.
//
// What is read may come from anywhere: anything malformed (an unknown element, a key without a
// value, a number that doesn't parse, containers nested deeper than kMaxNestingDepth) fails the
// whole read. Files are written atomically (AtomicFile).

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
    // longer than kMaxFileBytes.
    static bool parse(const char* bytes, size_t length, PropertyListObject& root);
    // Reads and parses a regular file of at most kMaxFileBytes.
    static bool readFile(const std::string& path, PropertyListObject& root);

    // The XML text of root; false when it nests too deep.
    static bool serialize(const PropertyListObject& root, std::string& xml);
    // Serializes root and replaces the file at path with it atomically.
    static bool writeFile(const std::string& path, const PropertyListObject& root);
};

}  // namespace tovik
