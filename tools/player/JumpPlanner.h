#pragma once
// Chooses how long to hold for a jump, from the game's own spring and jump curve: each hold of
// 0 to 0.6 s in whole frames is flown frame by frame as a round flies it (curve first, then the
// world scrolls, then the column is tested), and the one that lands nearest the middle of the
// next column wins.

class MainScene;

namespace player_tool {

class JumpPlanner {
public:
    static constexpr int kLongestHold = 36;

    // The hold in frames that lands on the next column, -1 when none does.
    static int holdToReach(MainScene* scene);
    // A hold in frames that lands on no column (the round ends), -1 when every hold lands.
    static int holdToMiss(MainScene* scene);
};

}  // namespace player_tool
