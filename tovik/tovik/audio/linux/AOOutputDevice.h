#pragma once
// Where the audio engine's sound goes: the system's default OpenAL device, or a loopback device
// whose mix the caller pulls with `render`, sample-exact and with no real-time wait (tests and
// benchmarks). Effects and music open their contexts on the one device the sound engine opens.

#define AL_ALEXT_PROTOTYPES
#include <AL/alc.h>
#include <AL/alext.h>

namespace tovik {

class AOOutputDevice {
public:
    // From now on `open` gives a loopback device mixing float stereo at `frequency`, with no
    // output limiter and no head-related filtering.
    static void useLoopback(int frequency);
    // From now on `open` gives the default device (the default).
    static void useDefaultDevice();
    static bool isLoopback();

    // Null when no device can be opened.
    static ALCdevice* open();
    // Attributes for every context made on a device from `open` (null for the default device).
    static const ALCint* contextAttributes();
    // Mixes `frames` frames of float stereo (interleaved) from a loopback device.
    static void render(ALCdevice* device, float* interleavedStereo, int frames);
};

}  // namespace tovik
