#pragma once
// The game's random helpers and its frame-animation builder. Every random choice of the
// gameplay (idle timing, column gaps and heights, bird timing and flight, scenery) goes through
// these or through the game's generator directly.
//
// They take one draw of the game's generator (GameRandom) per result, and never seed it: the
// launch does. Animations are built from the frames already in the sprite-frame cache. No state
// of their own.

#include <string>

namespace tovik {
class Animation;
}

class UtilsGame {
public:
    // (draw mod n) + lo with n = hi - lo + 1 truncated to a 32-bit integer: for whole lo and
    // hi a whole number from lo to hi inclusive. An empty or unrepresentable range gives lo.
    static float makeRand(float lo, float hi);
    // One of steps + 1 evenly spaced values from lo to hi, both included. Fewer than one step
    // gives lo.
    static float makeRandStep(float lo, float hi, int steps);
    // draw mod n: from 0 to n - 1. An empty range (n of 0) gives 0.
    static int makeRandTo(int n);
    // An autoreleased animation of the cached frames "<prefix><i>.png" for i from `from` to `to`
    // inclusive (counting down when to < from), each shown for one unit of `delay`. A name the
    // cache doesn't hold is left out.
    static tovik::Animation* createAnimation(int from, int to, std::string prefix, float delay);
};
