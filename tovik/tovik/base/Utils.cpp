#include "tovik/base/Utils.h"

#include <cstdlib>
#include <cstring>

namespace tovik {

namespace utils {

namespace {
constexpr size_t kMaxNumberText = 255;
constexpr size_t kMaxDecimals = 7;
}  // namespace

double atof(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    char copy[kMaxNumberText + 1];
    size_t length = strnlen(text, kMaxNumberText);
    std::memcpy(copy, text, length);
    copy[length] = '\0';

    // Extra decimals only add float noise to what is read; they are dropped before conversion.
    if (char* point = std::strchr(copy, '.')) {
        size_t decimals = std::strlen(point + 1);
        if (decimals > kMaxDecimals) {
            point[1 + kMaxDecimals] = '\0';
        }
    }
    return std::atof(copy);
}

}  // namespace utils

int tkNextPOT(int x) {
    if (x <= 0 || x > (1 << 30)) {
        return 0;
    }
    // Smear the highest set bit of x - 1 into every lower bit, then step to the next power.
    unsigned int v = static_cast<unsigned int>(x) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1);
}

}  // namespace tovik
