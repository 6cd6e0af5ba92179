#pragma once
// Chooses how long to hold for a jump, from the game's own spring and jump curve: each hold of
// 0 to 0.6 s in whole frames is flown frame by frame as a round flies it (curve first, then the
// world scrolls, then the column is tested), and the one that lands nearest the middle of the
// next column wins.

#include "tovik/math/Rect.h"

class Column;
class MainScene;
class Terrain;

namespace player_tool {

// Where a jump with `holdFrames` frames of compression, by a character of size (pw, ph)
// standing centred at x on a column top `fromTop`, meets the column `target` (its box): the
// number of frames until it lands on it, or -1 when it hits the column's side or misses it.
// Built from the game's own spring and jump curve, stepped frame by frame as a round steps them
// (curve first, then the world scrolls, then the column is tested). Where it lands (x in the
// column's frame) goes to `landedAt` when given.
int framesToLand(float x, float fromTop, const tovik::Rect& target, int holdFrames, float pw, float ph,
                 float* landedAt = nullptr);

// The first column the character hasn't passed: the next one to jump to.
Column* nextColumn(const Terrain& terrain);

class JumpPlanner {
public:
    static constexpr int kLongestHold = 36;

    // The hold in frames that lands on the next column, -1 when none does.
    static int holdToReach(MainScene* scene);
    // A hold in frames that lands on no column (the round ends), -1 when every hold lands.
    static int holdToMiss(MainScene* scene);
};

}  // namespace player_tool
