#include "tovik/base/Base64.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace tovik {

namespace {

// The six-bit value of a character of the standard alphabet, or -1.
int sextetOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (in == nullptr && inLength > 0) return 0;

    // Four characters give at most three bytes. Sized in integers: a floating-point estimate
    // rounds below the true need for long texts.
    const size_t capacity = static_cast<size_t>(inLength) / 4 * 3 + 3;
    if (capacity > static_cast<size_t>(INT_MAX)) return 0;
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (buffer == nullptr) return 0;

    uint32_t bits = 0;
    int pending = 0;
    size_t produced = 0;
    bool padded = false;
    for (unsigned int i = 0; i < inLength; ++i) {
        if (in[i] == '=') {
            padded = true;
            break;
        }
        const int sextet = sextetOf(in[i]);
        if (sextet < 0) continue;
        bits = (bits << 6) | static_cast<uint32_t>(sextet);
        if (++pending == 4) {
            buffer[produced++] = static_cast<unsigned char>(bits >> 16);
            buffer[produced++] = static_cast<unsigned char>(bits >> 8);
            buffer[produced++] = static_cast<unsigned char>(bits);
            bits = 0;
            pending = 0;
        }
    }
    if (padded) {
        if (pending == 1) {
            std::free(buffer);
            return 0;
        }
        if (pending == 3) {  // 18 bits: two bytes and two padding bits
            buffer[produced++] = static_cast<unsigned char>(bits >> 10);
            buffer[produced++] = static_cast<unsigned char>(bits >> 2);
        } else if (pending == 2) {  // 12 bits: one byte and four padding bits
            buffer[produced++] = static_cast<unsigned char>(bits >> 4);
        }
    }
    *out = buffer;
    return static_cast<int>(produced);
}

}  // namespace tovik
