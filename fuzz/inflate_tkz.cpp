// TKZ containers: a header that lies about its version, type or length, or a stream that is
// short, long or corrupt, gives -1 and no buffer; a good one gives its declared length.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tovik/base/ZipUtils.h"

using tovik::ZipUtils;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> original(data, data + size);
    if (!ZipUtils::isTKZBuffer(data, static_cast<ssize_t>(size))) return 0;
    unsigned char* out = nullptr;
    const int length = ZipUtils::inflateTKZBuffer(data, static_cast<ssize_t>(size), &out);
    if ((length < 0) != (out == nullptr) || length > ZipUtils::kMaxInflatedSize) std::abort();
    // The input is never deciphered in place.
    if (std::memcmp(original.data(), data, size) != 0) std::abort();
    std::free(out);
    return 0;
}
