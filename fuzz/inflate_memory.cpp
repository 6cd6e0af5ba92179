// gzip and zlib streams as found in image files: any input inflates or fails cleanly, and the
// result never exceeds the cap. A tiny first buffer exercises the growth path.
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

#include "tovik/base/ZipUtils.h"

using tovik::ZipUtils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const ssize_t hint : {ssize_t(16), ssize_t(256 * 1024)}) {
        unsigned char* out = nullptr;
        const ssize_t length = ZipUtils::inflateMemoryWithHint(data, static_cast<ssize_t>(size), &out, hint);
        if ((length == 0) != (out == nullptr) || length > ZipUtils::kMaxInflatedSize) std::abort();
        std::free(out);
    }
    ZipUtils::isGZipBuffer(data, static_cast<ssize_t>(size));
    return 0;
}
