#include "scene/utils/UtilsGame.h"

#include <cstdlib>

float UtilsGame::makeRand(float lo, float hi) {
    const float span = hi - lo + 1.0f;
    // A span outside the 32-bit range (or not a number) has no integer count to draw from;
    // converting it would be undefined.
    if (!(span > -2147483648.0f && span < 2147483648.0f)) return lo;
    const int n = static_cast<int>(span);
    if (n == 0) return lo;
    return static_cast<float>(std::rand() % n) + lo;
}

float UtilsGame::makeRandStep(float lo, float hi, int steps) {
    if (steps < 1) return lo;
    // steps + 1 in 64 bits: the largest int still has a next value.
    const long long choices = static_cast<long long>(steps) + 1;
    const long long pick = static_cast<long long>(std::rand()) % choices;
    return lo + static_cast<float>(pick) * ((hi - lo) / static_cast<float>(steps));
}

int UtilsGame::makeRandTo(int n) {
    if (n == 0) return 0;
    return std::rand() % n;
}
