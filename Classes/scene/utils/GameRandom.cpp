#include "scene/utils/GameRandom.h"

#include <array>

namespace {

// Each draw adds the word kSeparation places back to the current one; the result is the sum
// without its lowest bit, the least random.
constexpr int kDegree = 31;
constexpr int kSeparation = 3;
// Draws thrown away after seeding: the first ones still show the seed's linear start.
constexpr int kWarmUpDraws = 10 * kDegree;

struct State {
    std::array<uint32_t, kDegree> words{};
    int front = kSeparation;
    int rear = 0;

    int draw() {
        words[front] += words[rear];
        const int result = static_cast<int>(words[front] >> 1);
        front = (front + 1) % kDegree;
        rear = (rear + 1) % kDegree;
        return result;
    }

    void seed(uint32_t seed) {
        if (seed == 0) seed = 1;
        // The start words: seed * 16807^i mod (2^31 - 1), the seed taken as a signed 32-bit
        // value, by Schrage's method so that nothing overflows.
        int32_t word = static_cast<int32_t>(seed);
        words[0] = seed;
        for (int i = 1; i < kDegree; ++i) {
            const int64_t high = word / 127773;
            const int64_t low = word % 127773;
            word = static_cast<int32_t>(16807 * low - 2836 * high);
            if (word < 0) word += 2147483647;
            words[i] = static_cast<uint32_t>(word);
        }
        front = kSeparation;
        rear = 0;
        for (int i = 0; i < kWarmUpDraws; ++i) draw();
    }

    State() { seed(1); }
};

State& state() {
    static State s;
    return s;
}

}  // namespace

void GameRandom::seed(uint32_t seed) { state().seed(seed); }

int GameRandom::next() { return state().draw(); }
