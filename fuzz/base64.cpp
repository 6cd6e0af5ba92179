// Base64 text from the console: any bytes decode or fail cleanly, and never produce more than
// three bytes per four characters.
#include <cstdint>
#include <cstdlib>

#include "tovik/base/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    unsigned char* out = nullptr;
    const int length = tovik::base64Decode(data, static_cast<unsigned int>(size), &out);
    if (length < 0 || static_cast<size_t>(length) > size / 4 * 3 + 2) std::abort();
    if (out != nullptr) {
        // Every byte produced is initialised.
        volatile unsigned sum = 0;
        for (int i = 0; i < length; ++i) sum = sum + out[i];
    }
    std::free(out);
    return 0;
}
