// Audio costs: decoding a 3-minute stereo music file, decoding the game's 16 short effects, and
// the CPU the music player's streaming thread takes while music plays (percent of one core,
// on openal-soft's null backend, which mixes in real time without a sound card).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sndfile.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ScratchDirectory.h"
#include "tovik/audio/linux/AOAudioFile.h"
#include "tovik/audio/linux/AOMusicPlayer.h"
#include "tovik/audio/linux/AOOutputDevice.h"
#include "tovik/audio/linux/AOSoundEngine.h"

namespace {

// Sample rate of every synthesised file; it also turns seconds into frame counts.
constexpr int kRate = 44100;

// Writes frames of a test signal to path in a libsndfile format, 4096 frames at a time from one
// interleaved buffer. Channel c carries a sine at (c + 1) times hertz at 0.3, plus a shared sine
// at 3.1 times hertz at 0.1, so samples stay within ±0.4.
void writeTone(const std::string& path, int format, int channels, int frames, double hertz) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    std::vector<float> block(size_t(4096) * channels);
    for (int done = 0; done < frames;) {
        const int n = std::min(4096, frames - done);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                block[size_t(i) * channels + c] =
                    float(0.3 * std::sin(2 * M_PI * hertz * (c + 1) * (done + i) / kRate) +
                          0.1 * std::sin(2 * M_PI * 3.1 * hertz * (done + i) / kRate));
        sf_writef_float(file, block.data(), n);
        done += n;
    }
    sf_close(file);
}

// Synthesised once per run, in a scratch directory of the run's own that goes when it ends: the
// music in the two compressed formats a game ships, and 16 effects of 0.2 to 1.0 s in WAV and
// Ogg, as a game's sound set mixes them.
struct Files {
    // Declared before the paths so it is constructed first, because their initialisers build on
    // it.
    tovik::testing::ScratchDirectory dir;
    std::string musicOgg = dir / "music.ogg";
    std::string musicMp3 = dir / "music.mp3";
    std::vector<std::string> effects;

    Files() {
        // 180 s at 44100 Hz is 7,938,000 frames of stereo, with the left channel at 220 Hz and the
        // right at 440 Hz.
        writeTone(musicOgg, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 180 * kRate, 220);
        writeTone(musicMp3, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, 180 * kRate, 220);
        for (int i = 0; i < 16; ++i) {
            const bool wav = i % 2 == 0;
            const std::string path = dir / ("effect" + std::to_string(i) + (wav ? ".wav" : ".ogg"));
            // Even i gives a 16-bit mono WAV and odd i a stereo Ogg Vorbis file. Lengths grow by
            // 2205 frames, from 8820 (0.2 s) up to 41895 for i = 15 (0.95 s), and pitches run from
            // 300 to 900 Hz.
            writeTone(path, wav ? SF_FORMAT_WAV | SF_FORMAT_PCM_16 : SF_FORMAT_OGG | SF_FORMAT_VORBIS,
                      1 + i % 2, kRate / 5 + i * kRate / 20, 300 + 40 * i);
            effects.push_back(path);
        }
    }
};

const Files& files() {
    // Built on the first call. Each benchmark takes its paths before looping, so synthesis happens
    // once and outside any timed loop.
    static Files f;
    return f;
}

void decodeOrFail(benchmark::State& state, const std::string& path) {
    ALsizei size = 0;
    ALenum format = 0;
    ALsizei frequency = 0;
    // Decodes the whole file into one buffer, which is released below with free.
    void* data = tovik::AOGetOpenALAudioData(path.c_str(), &size, &format, &frequency);
    // Marks the run as errored; the null pointer still passes to free, which ignores it.
    if (!data) state.SkipWithError(("cannot decode " + path).c_str());
    benchmark::DoNotOptimize(data);
    free(data);
}

void BM_DecodeMusicOgg(benchmark::State& state) {
    const std::string& path = files().musicOgg;
    for (auto _ : state) decodeOrFail(state, path);
}
BENCHMARK(BM_DecodeMusicOgg)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeMusicMp3(benchmark::State& state) {
    const std::string& path = files().musicMp3;
    for (auto _ : state) decodeOrFail(state, path);
}
BENCHMARK(BM_DecodeMusicMp3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeSixteenEffects(benchmark::State& state) {
    const auto& effects = files().effects;
    for (auto _ : state)
        for (const auto& path : effects) decodeOrFail(state, path);
}
BENCHMARK(BM_DecodeSixteenEffects)->Unit(benchmark::kMillisecond);

// Nanoseconds the thread named `name` has run, from the scheduler's statistics.
long long threadRunNanoseconds(const std::string& name) {
    // One directory per thread of this process. Its comm file holds the thread's name, and the
    // first number in its schedstat file is its time on a CPU in nanoseconds.
    DIR* tasks = opendir("/proc/self/task");
    // Stays -1 when no thread has that name; several threads sharing the name are summed.
    long long total = -1;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string base = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(base + "/comm");
        std::string threadName;
        std::getline(comm, threadName);
        if (threadName != name) continue;
        std::ifstream schedstat(base + "/schedstat");
        long long ns = 0;
        schedstat >> ns;
        total = total < 0 ? ns : total + ns;
    }
    closedir(tasks);
    return total;
}

void BM_MusicThreadCpu(benchmark::State& state) {
    // Overwrite flag 0 keeps any ALSOFT_DRIVERS already in the environment. It must be set before
    // the engine opens its device, or openal-soft will not see it.
    setenv("ALSOFT_DRIVERS", "null", 0);
    tovik::AOOutputDevice::useDefaultDevice();
    tovik::AOSoundEngine engine;
    if (!engine.functioning()) {
        state.SkipWithError("no OpenAL device");
        return;
    }
    auto player = tovik::AOMusicPlayer::create(files().musicOgg, engine.openALDevice());
    if (!player) {
        state.SkipWithError("cannot open the music");
        return;
    }
    double percent = 0;
    for (auto _ : state) {
        // Each iteration rewinds and replays, so the thread has audio to stream for the whole
        // measured window.
        player->setCurrentTime(0);
        player->play();
        const long long before = threadRunNanoseconds("ao-music");
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long long after = threadRunNanoseconds("ao-music");
        player->pause();
        // Thread CPU seconds over wall seconds: 45 ms of thread time during a 3.0 s sleep gives
        // 1.5 percent.
        percent = 100.0 * double(after - before) * 1e-9 / wall;
    }
    state.counters["music_thread_cpu_percent"] = percent;
}
// Runs one iteration on real time, because the measured work happens on another thread while this
// one sleeps.
BENCHMARK(BM_MusicThreadCpu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
