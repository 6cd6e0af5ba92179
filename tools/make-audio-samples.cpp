// Writes the small audio files the audio tests and the fuzz corpus start from, all synthesised
// here: a short tone in each container and sample format the readers meet.
// Build and run: g++ tools/make-audio-samples.cpp -lsndfile -o /tmp/mk && /tmp/mk fuzz/corpus/audio_file
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

static void writeTone(const std::string& path, int format, int channels, int rate, int frames) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return;
    }
    std::vector<short> samples(size_t(frames) * channels);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[size_t(i) * channels + c] = short(8000 * std::sin(2 * M_PI * 440 * (c + 1) * i / rate));
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
}

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : ".";
    writeTone(dir + "/mono16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 8000, 200);
    writeTone(dir + "/stereo8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 11025, 200);
    writeTone(dir + "/mono24.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, 8000, 100);
    writeTone(dir + "/rifx16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 1, 8000, 100);
    writeTone(dir + "/three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 8000, 100);
    writeTone(dir + "/stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 8000, 300);
    writeTone(dir + "/mono.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 1, 8000, 200);
    writeTone(dir + "/mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 8000, 400);
    writeTone(dir + "/mono.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 8000, 1200);
    return 0;
}
