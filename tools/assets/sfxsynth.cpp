// sfxsynth RECIPE OUT.mp3
// Synthesises one of the game's sounds from a fixed recipe and writes it through libsndfile (the
// file type follows the extension: .mp3 as MPEG layer III, .wav as 16-bit PCM). Everything is
// computed from the recipe alone, with a seeded generator of our own, so a recipe always gives the
// same samples and, through the same encoder, the same bytes.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A small deterministic generator (xorshift32), independent of the C library's rand().
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    double next() { // uniform in [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

using Samples = std::vector<float>;

Samples silence(double seconds) { return Samples(static_cast<size_t>(seconds * kRate), 0.0f); }

// Adds a tone whose frequency glides exponentially from f0 to f1, shaped by an attack and an
// exponential decay; harmonic adds a second partial at twice the frequency.
void addGlide(Samples& out, double start, double length, double f0, double f1, double gain,
              double attack, double decay, double harmonic = 0.0, double vibratoHz = 0.0,
              double vibratoDepth = 0.0) {
    size_t first = static_cast<size_t>(start * kRate);
    size_t count = static_cast<size_t>(length * kRate);
    double phase = 0;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double f = f0 * std::pow(f1 / f0, t / length);
        f *= 1.0 + vibratoDepth * std::sin(2 * kPi * vibratoHz * t);
        phase += 2 * kPi * f / kRate;
        double env = std::min(1.0, t / attack) * std::exp(-t / decay);
        double v = std::sin(phase) + harmonic * std::sin(2 * phase);
        out[first + i] += static_cast<float>(gain * env * v);
    }
}

// Adds low-passed noise (one-pole filter of coefficient smooth) with an exponential decay.
void addNoise(Samples& out, Noise& noise, double start, double length, double gain, double smooth,
              double decay) {
    size_t first = static_cast<size_t>(start * kRate);
    size_t count = static_cast<size_t>(length * kRate);
    double y = 0;
    for (size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        y += smooth * (noise.next() - y);
        out[first + i] += static_cast<float>(gain * y * std::exp(-t / decay));
    }
}

// Short fades at both ends so that no sound starts or stops with a click.
void fadeEnds(Samples& s, double seconds = 0.004) {
    size_t n = std::min(s.size() / 2, static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < n; ++i) {
        float g = static_cast<float>(i) / n;
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

void normalise(Samples& s, double peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : s) v = static_cast<float>(v * peak / m);
}

Samples button() {
    Samples s = silence(0.12);
    addGlide(s, 0, 0.12, 900, 420, 1.0, 0.002, 0.03, 0.3);
    return s;
}

Samples water() {
    // Four seconds of gentle surf that loops: the swell completes whole cycles, the plips are
    // placed inside the loop.
    Samples s = silence(4.0);
    Noise noise(0x5EA);
    double lo = 0, lo2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        lo += 0.02 * (noise.next() - lo);
        lo2 += 0.05 * (lo - lo2);
        double swell = 0.55 + 0.45 * std::sin(2 * kPi * 0.5 * t);
        s[i] = static_cast<float>(lo2 * 6.0 * swell);
    }
    const double plips[][2] = {{0.35, 900}, {1.1, 1300}, {1.65, 750}, {2.4, 1100}, {3.2, 950}};
    for (const auto& p : plips) addGlide(s, p[0], 0.09, p[1], p[1] * 1.8, 0.18, 0.003, 0.025);
    normalise(s, 0.5);
    fadeEnds(s, 0.01);
    return s;
}

Samples compressing() {
    // The coil squeezed for up to 0.6 s: a creaking tone that rises, with a tick per turn.
    Samples s = silence(0.62);
    addGlide(s, 0, 0.62, 180, 520, 0.6, 0.01, 10.0, 0.5, 9.0, 0.03);
    Noise noise(0xC01);
    for (int k = 0; k < 9; ++k) addNoise(s, noise, 0.03 + k * 0.066, 0.02, 0.5, 0.6, 0.004);
    return s;
}

Samples bonus() {
    Samples s = silence(0.7);
    const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
    for (int k = 0; k < 4; ++k) addGlide(s, k * 0.07, 0.7 - k * 0.07, notes[k], notes[k], 0.5, 0.003, 0.18, 0.25);
    return s;
}

Samples fall() {
    Samples s = silence(0.9);
    addGlide(s, 0, 0.9, 1300, 220, 0.8, 0.02, 0.6, 0.1, 6.0, 0.02);
    return s;
}

Samples jump() {
    Samples s = silence(0.4);
    addGlide(s, 0, 0.4, 260, 900, 0.9, 0.005, 0.15, 0.2, 18.0, 0.06);
    return s;
}

Samples land() {
    Samples s = silence(0.25);
    addGlide(s, 0, 0.25, 150, 55, 1.0, 0.002, 0.06);
    Noise noise(0x1A4D);
    addNoise(s, noise, 0, 0.08, 0.8, 0.15, 0.015);
    return s;
}

// Bird calls: each a few chirps, every bird with its own pitch, sweep and rhythm.
Samples bird(int which) {
    struct Call {
        double base, sweep, chirp, gap;
        int count;
    };
    static const Call calls[9] = {
        {3200, 1.6, 0.06, 0.04, 3}, {2600, 0.6, 0.09, 0.05, 2}, {4100, 1.3, 0.04, 0.03, 4},
        {2900, 1.9, 0.12, 0.08, 1}, {3600, 0.7, 0.05, 0.02, 5}, {2400, 1.4, 0.07, 0.10, 2},
        {3900, 0.8, 0.08, 0.04, 3}, {3000, 2.1, 0.05, 0.06, 2}, {4400, 1.2, 0.03, 0.02, 6},
    };
    const Call& c = calls[which - 1];
    Samples s = silence(c.count * (c.chirp + c.gap) + 0.05);
    Noise noise(0xB1D0 + which);
    for (int k = 0; k < c.count; ++k) {
        double start = k * (c.chirp + c.gap);
        double base = c.base * (1.0 + 0.06 * noise.next());
        addGlide(s, start, c.chirp, base, base * c.sweep, 0.6, 0.004, c.chirp * 0.5, 0.15, 40.0, 0.03);
    }
    return s;
}

Samples synthesise(const std::string& recipe) {
    static const std::map<std::string, std::function<Samples()>> recipes = {
        {"button", button}, {"water", water}, {"compressing", compressing}, {"bonus", bonus},
        {"fall", fall},     {"jump", jump},   {"land", land},
    };
    auto it = recipes.find(recipe);
    Samples s;
    if (it != recipes.end()) {
        s = it->second();
    } else if (recipe.size() == 5 && recipe.compare(0, 4, "bird") == 0 && recipe[4] >= '1' && recipe[4] <= '9') {
        s = bird(recipe[4] - '0');
    } else {
        throw std::runtime_error("unknown recipe " + recipe);
    }
    if (recipe != "water") {
        normalise(s, 0.8);
        fadeEnds(s);
    }
    return s;
}

void writeSound(const std::string& path, const Samples& samples) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 1;
    bool mp3 = path.size() > 4 && path.compare(path.size() - 4, 4, ".mp3") == 0;
    info.format = mp3 ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    SNDFILE* f = sf_open(tmp.c_str(), SFM_WRITE, &info);
    if (!f) throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    if (mp3) {
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(f, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
        double level = 0.5; // 0 is the highest bit rate, 1 the lowest
        sf_command(f, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    }
    sf_count_t written = sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
    bool ok = written == static_cast<sf_count_t>(samples.size());
    ok = (sf_close(f) == 0) && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sfxsynth RECIPE OUT.mp3\n");
        return 2;
    }
    try {
        writeSound(argv[2], synthesise(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sfxsynth: %s\n", e.what());
        return 1;
    }
    return 0;
}
