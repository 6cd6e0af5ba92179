#pragma once
// Helpers shared by the audio tests: synthesised sound files in a private directory, and the
// loopback device's mix pulled into memory and measured.

#include <sndfile.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ScratchDirectory.h"
#include "tovik/audio/linux/AOOutputDevice.h"

namespace audiotest {

constexpr int kRate = 44100;

// The test's scratch directory, removed with everything in it when the object goes, and the
// full names of the sound files written there.
class TempDir : public tovik::testing::ScratchDirectory {
public:
    std::string file(const std::string& name) const { return *this / name; }
};

// Writes `frames` frames of a sine at `hertz` (every channel the same) at `amplitude` (1 is full
// scale; more goes into the file unclipped where the format can hold it). `bitrateMode`, when not
// negative, is a SF_BITRATE_MODE_* for the lossy encoders.
inline bool writeTone(const std::string& path, int format, int channels, int rate, int frames,
                      double hertz, double amplitude = 0.5, int bitrateMode = -1) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
    // (The library's answer to this command differs between its versions; the tests look at the
    // file written instead.)
    if (bitrateMode >= 0) sf_command(file, SFC_SET_BITRATE_MODE, &bitrateMode, sizeof bitrateMode);
    std::vector<float> samples(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i) * channels + c] = float(amplitude * std::sin(2 * M_PI * hertz * i / rate));
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return true;
}

// Writes a constant value (as a DC level) so that gains read straight off the samples.
inline bool writeLevel(const std::string& path, int channels, int rate, int frames, float level) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<float> samples(size_t(frames) * channels, level);
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return true;
}

// Interleaved float stereo pulled from a loopback device.
struct Mix {
    std::vector<float> samples;
    int frames() const { return int(samples.size() / 2); }
    float at(int frame, int channel) const { return samples[size_t(frame) * 2 + channel]; }
    double rms(int channel, int from = 0, int to = -1) const {
        if (to < 0) to = frames();
        double sum = 0;
        for (int i = from; i < to; ++i) sum += double(at(i, channel)) * at(i, channel);
        return to > from ? std::sqrt(sum / (to - from)) : 0.0;
    }
    double peak(int channel, int from = 0, int to = -1) const {
        if (to < 0) to = frames();
        double best = 0;
        for (int i = from; i < to; ++i) best = std::max(best, double(std::fabs(at(i, channel))));
        return best;
    }
    // Upward zero crossings per second on one channel: twice the... once per period of a sine.
    double frequency(int channel, int from, int to, int rate) const {
        int crossings = 0;
        for (int i = from + 1; i < to; ++i)
            if (at(i - 1, channel) < 0 && at(i, channel) >= 0) ++crossings;
        return crossings * double(rate) / (to - from);
    }
};

inline Mix render(ALCdevice* device, int frames) {
    Mix mix;
    mix.samples.resize(size_t(frames) * 2);
    tovik::AOOutputDevice::render(device, mix.samples.data(), frames);
    return mix;
}

// Polls `condition` until it holds or `seconds` pass. The bound only stops a hang: a busy machine
// can keep the audio threads waiting for seconds, and that must not fail a test.
inline bool waitFor(const std::function<bool()>& condition, double seconds = 60.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace audiotest
