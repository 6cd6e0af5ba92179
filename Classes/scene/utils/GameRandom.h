#pragma once
// The game's one source of random numbers: the world's themes, columns and birds, the
// character's idle moves and the scenery all draw from it, and nothing else does. The launch
// seeds it once from the run's seed, so that a seed and a stored theme give one world and the
// same touches give the same rounds.
//
// Its state is its own: a library that draws from the C library's shared rand() (an audio
// backend does, a varying number of times, while the launch opens the audio device) can't
// advance it. The numbers are those of the C library's additive feedback generator (random()
// with its default 31-word state): each draw is a whole number from 0 to 2^31 - 1, so
// next() / 2^31 lies in [0, 1) and next() % n takes n values, and a seed gives the sequence
// rand() gave for it. Until seeded it runs as if seeded with 1. Main thread only, like the game.

#include <cstdint>

class GameRandom {
public:
    // Starts the sequence of seed again (0 gives the sequence of 1).
    static void seed(uint32_t seed);
    // The next number, from 0 to 2^31 - 1.
    static int next();
};
