#pragma once
// Shared by the fuzz targets for stored files: a private directory for the process, the input
// written there as the stored file, and the directory emptied after each input (whatever the
// store left beside its file: temporary files, a damaged file kept aside), so that every input
// starts from the same state and the disk use stays bounded.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzing {

// In memory where the system offers it (the stores sync what they write, which on a disk would
// make each input slow); removed when the process exits.
inline const std::string& privateDirectory() {
    // Kept for the whole process, so that the removal at exit still finds it.
    static const std::string* directory = [] {
        std::error_code ec;
        std::string pattern = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        pattern += "/vantrel-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern.data());
        if (made == nullptr) std::abort();
        return new std::string(made);
    }();
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(*directory, ignored);
    }) == 0;
    (void)removedAtExit;
    return *directory;
}

// Writes the bytes as `name` (a path relative to the private directory, made as needed) and
// returns its path.
inline std::string writeStoredFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = privateDirectory() + "/" + name;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) std::abort();
    return path;
}

inline void emptyPrivateDirectory() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(privateDirectory(), ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

}  // namespace fuzzing
