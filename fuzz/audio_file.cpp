// Both audio readers over arbitrary bytes. The bytes go into an anonymous in-memory file, reached
// by path as the readers expect.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tovik/audio/linux/AOAudioFile.h"

namespace {

void readBoth(const std::string& path) {
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei frequency = 0;
    for (auto reader : {tovik::AOloadWaveAudioData, tovik::AOloadCafAudioData}) {
        void* data = reader(path.c_str(), &size, &format, &frequency);
        if (data) {
            // Touch every byte the reader claims to have produced.
            volatile unsigned char sum = 0;
            for (ALsizei i = 0; i < size; ++i) sum += static_cast<unsigned char*>(data)[i];
            std::free(data);
        }
    }
}

}  // namespace

// The sound file library's Ogg Vorbis reader leaks its stream header state on some malformed
// files (allocated inside libvorbis); that is not ours to fix, and every handle we open is
// closed by the readers' own guard.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = memfd_create("audio_fuzz", 0);
    if (fd < 0) return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0) break;
        written += size_t(n);
    }
    readBoth("/proc/self/fd/" + std::to_string(fd));
    close(fd);
    return 0;
}
