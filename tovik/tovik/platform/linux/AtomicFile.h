#pragma once
// Whole-file writes that never leave half a file behind: the bytes go to a new temporary file in
// the same directory, are flushed to disk, and the file is renamed over the old one.

#include <cstddef>
#include <string>

namespace tovik {

class AtomicFile {
public:
    // True when the file at `path` now holds exactly the bytes; on failure the old file, if any,
    // is unchanged, no temporary file is left and errno tells why.
    static bool write(const std::string& path, const void* bytes, size_t size);
};

}  // namespace tovik
