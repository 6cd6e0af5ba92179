#pragma once
// Plays the game the way a person would, through the platform view's touch entry point, and
// writes down every touch as a touch-script line, so that `vantrel --touches` replays the same
// game. From one seed it draws how many jumps each round aims for (a round then ends on a jump
// chosen to miss) and how long the player waits before each jump. After each game over it
// shares the result and retries, until the rounds asked for are played.

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tovik/platform/linux/GLHost.h"

namespace tovik {
class TKEAGLView;
class Node;
}  // namespace tovik

class MainScene;

namespace player_tool {

class RoundPlayer {
public:
    RoundPlayer(uint32_t seed, int rounds);

    // Where the touches go: the same way as the window's and the script's, so the views over
    // the game see them first and a replay of the script meets the same game.
    using TouchSink = std::function<void(tovik::EventTouch::EventCode, const std::vector<tovik::PlatformTouch>&)>;

    // Chooses the touches due before `tick` and delivers them through `sink`.
    void beforeTick(uint64_t tick, tovik::TKEAGLView* view, const TouchSink& sink);

    bool finished() const { return _finished; }
    // The last tick the script needs: the run must go at least this far.
    uint64_t lastTick() const { return _lastTick; }
    int roundsPlayed() const { return _roundsPlayed; }
    const std::vector<std::string>& script() const { return _script; }

private:
    void touch(uint64_t tick, tovik::TKEAGLView* view, const char* phase, float x, float y);
    // Presses the node's centre now and lets go two ticks later.
    void tap(uint64_t tick, tovik::TKEAGLView* view, tovik::Node* node);
    void play(uint64_t tick, tovik::TKEAGLView* view, MainScene* scene);

    std::mt19937 _random;
    int _rounds;
    int _roundsPlayed = 0;
    bool _finished = false;
    uint64_t _lastTick = 0;
    std::vector<std::string> _script;
    const TouchSink* _sink = nullptr;  // while beforeTick runs

    MainScene* _scene = nullptr;  // the scene the counters below belong to (not retained)
    uint64_t _sceneTicks = 0;
    uint64_t _overTicks = 0;
    bool _shared = false;
    bool _retried = false;
    int _jumpsLeft = 0;
    int _wait = 0;
    // A finger that is down: where, and when it goes up.
    bool _holding = false;
    uint64_t _releaseAt = 0;
    float _holdX = 0;
    float _holdY = 0;
};

}  // namespace player_tool
