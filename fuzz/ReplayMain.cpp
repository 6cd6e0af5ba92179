// Replays every file in the folders given on the command line through the fuzz target's entry
// point. Each folder named must exist and hold at least one input: a replay that finds nothing
// to replay (a seed folder renamed, moved or never checked in) has tested nothing, and fails.
// Otherwise it exits non-zero only by crashing (or a sanitizer).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER...\n", argv[0]);
        return 2;
    }
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (!fs::is_directory(argv[i], ec)) {
            std::fprintf(stderr, "replay: no input folder %s\n", argv[i]);
            return 1;
        }
        size_t inFolder = 0;
        for (const auto& entry : fs::recursive_directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            ++inFolder;
        }
        if (inFolder == 0) {
            std::fprintf(stderr, "replay: no inputs in %s\n", argv[i]);
            return 1;
        }
        replayed += inFolder;
    }
    std::printf("replayed %zu inputs\n", replayed);
    return 0;
}
