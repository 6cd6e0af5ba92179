/*
 * Exercises AOSoundEngine on the loopback output. Each test gets a fresh engine, loads
 * constant-level or tone files into numbered sound ids, plays them with playSound and measures
 * what render() pulls from the device. Coverage includes the gain, pitch and pan of single
 * effects, and mute with the master gain it restores. It also covers the sentinel ids returned
 * when nothing can play, and how the 32-source pool is rotated and split into groups. Finally it
 * checks growth of the buffer table, per-buffer size and duration, and AOBufferManager's reuse of
 * ids.
 */
#include "tovik/audio/linux/AOSoundEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "AudioTestSupport.h"
#include "tovik/audio/linux/AOBufferManager.h"
#include "tovik/audio/linux/AONotificationCenter.h"
#include "tovik/audio/linux/AOOutputDevice.h"

using namespace tovik;
using namespace audiotest;

class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        AOOutputDevice::useLoopback(kRate);
        engine = std::make_unique<AOSoundEngine>();
        ASSERT_TRUE(engine->functioning());
    }
    void TearDown() override {
        engine.reset();
        AOOutputDevice::useDefaultDevice();
    }
    // Loads a file of a constant level into a sound id.
    int loadLevel(int soundId, float level, int channels = 1, int frames = kRate) {
        // The file is named after the sound id, so loading the same id again overwrites that file
        // before loading it.
        const std::string path = dir.file("level" + std::to_string(soundId) + ".wav");
        EXPECT_TRUE(writeLevel(path, channels, kRate, frames, level));
        EXPECT_TRUE(engine->loadBuffer(soundId, path));
        return soundId;
    }
    Mix render(int frames) { return audiotest::render(engine->openALDevice(), frames); }

    TempDir dir;
    std::unique_ptr<AOSoundEngine> engine;
};


TEST_F(SoundEngineTest, EffectComesOutWithItsGain) {
    loadLevel(0, 0.5f);
    // The arguments here are sound id, source group, pitch, pan, gain, then a flag; this call
    // plays at full gain, centred.
    ALuint full = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    ASSERT_NE(full, AO_SOUND_ID_MUTED);
    ASSERT_NE(full, AO_SOUND_ID_NO_SOURCE);
    const double fullLevel = render(2048).rms(0);
    // The first sound is stopped so the next measurement holds only the half-gain play.
    engine->stopSound(full);
    ASSERT_GT(fullLevel, 0.2);

    engine->playSound(0, 0, 1.0f, 0.0f, 0.5f, false);
    const Mix half = render(2048);
    // RMS scales linearly with gain, and a centred sound halves on both channels.
    EXPECT_NEAR(half.rms(0), fullLevel * 0.5, 1e-4);
    EXPECT_NEAR(half.rms(1), fullLevel * 0.5, 1e-4);
}

TEST_F(SoundEngineTest, PitchScalesFrequencyAndDuration) {
    // 4410 frames of 441 Hz: 0.1 s, ten periods every 4410 frames.
    const std::string path = dir.file("tone.wav");
    ASSERT_TRUE(writeTone(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, 4410, 441.0));
    ASSERT_TRUE(engine->loadBuffer(0, path));

    // At pitch 1 the sound lasts 4410 frames: there is sound up to frame 4400 and silence from
    // frame 4500.
    engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    const Mix normal = render(6000);
    EXPECT_NEAR(normal.frequency(0, 0, 4400, kRate), 441.0, 15.0);
    EXPECT_GT(normal.peak(0, 4000, 4400), 0.1);
    EXPECT_LT(normal.peak(0, 4500, 6000), 1e-6);

    // Pitch 2 doubles the frequency to 882 Hz and halves the length to about 2205 frames. The
    // measured windows stop short of that end on both sides.
    engine->playSound(0, 0, 2.0f, 0.0f, 1.0f, false);
    const Mix doubled = render(6000);
    EXPECT_NEAR(doubled.frequency(0, 0, 2200, kRate), 882.0, 30.0);
    EXPECT_GT(doubled.peak(0, 1900, 2150), 0.1);
    EXPECT_LT(doubled.peak(0, 2300, 6000), 1e-6);
}

TEST_F(SoundEngineTest, PanMovesEnergyBetweenChannels) {
    loadLevel(0, 0.5f);
    // Pan −1 is hard left, so the right channel stays below 1e-4.
    ALuint id = engine->playSound(0, 0, 1.0f, -1.0f, 1.0f, false);
    Mix left = render(1024);
    EXPECT_GT(left.rms(0), 0.4);
    EXPECT_LT(left.rms(1), 1e-4);
    engine->stopSound(id);

    id = engine->playSound(0, 0, 1.0f, 1.0f, 1.0f, false);
    Mix right = render(1024);
    EXPECT_LT(right.rms(0), 1e-4);
    EXPECT_GT(right.rms(1), 0.4);
    engine->stopSound(id);

    id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false);
    Mix centre = render(1024);
    EXPECT_NEAR(centre.rms(0), centre.rms(1), 1e-6);
    EXPECT_GT(centre.rms(0), 0.2);
    engine->stopSound(id);

    // The pan is a direction: halfway to the left is as far left as the left.
    engine->playSound(0, 0, 1.0f, -0.5f, 1.0f, false);
    EXPECT_LT(render(1024).rms(1), 1e-4);
}

TEST_F(SoundEngineTest, MutedEnginePlaysAtListenerGainZeroAndReturnsTheSource) {
    loadLevel(0, 0.5f);
    engine->setMasterGain(0.8f);
    engine->setMute(true);
    // Even while muted, playSound returns a source that is really playing, and only the listener
    // gain of 0 silences it.
    const ALuint id = engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, true);
    EXPECT_NE(id, AO_SOUND_ID_MUTED);
    EXPECT_NE(id, AO_SOUND_ID_NO_SOURCE);
    EXPECT_TRUE(alIsSource(id));
    ALint state = 0;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
    EXPECT_EQ(render(1024).peak(0), 0.0);
    ALfloat listenerGain = -1;
    alGetListenerf(AL_GAIN, &listenerGain);
    EXPECT_EQ(listenerGain, 0.0f);

    // Unmuting restores the gain in force before muting; the same sound is heard again.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.8f);
    EXPECT_GT(render(1024).rms(0), 0.1);
}

TEST_F(SoundEngineTest, GainSetWhileMutedIsTheGainUnmutingRestores) {
    engine->setMasterGain(0.6f);
    engine->setMute(true);
    engine->setMasterGain(0.3f);
    ALfloat listenerGain = -1;
    alGetListenerf(AL_GAIN, &listenerGain);
    EXPECT_EQ(listenerGain, 0.0f);
    // masterGain reports the gain just set, even though the listener stays at 0 while muted.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
    engine->setMute(false);
    alGetListenerf(AL_GAIN, &listenerGain);
    EXPECT_FLOAT_EQ(listenerGain, 0.3f);
    // Muting twice changes nothing: the recorded gain is not overwritten by 0.
    engine->setMute(true);
    engine->setMute(true);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.3f);
}

TEST_F(SoundEngineTest, SentinelsForWhatCannotPlay) {
    loadLevel(0, 0.5f);
    EXPECT_EQ(engine->playSound(1, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);    // not loaded
    EXPECT_EQ(engine->playSound(-1, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);   // outside the table
    EXPECT_EQ(engine->playSound(500, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);  // outside the table
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, false), AO_SOUND_ID_NO_SOURCE);   // no such group
    EXPECT_EQ(engine->playSound(0, -1, 1, 0, 1, false), AO_SOUND_ID_NO_SOURCE);  // no such group

    // A disabled group gives the "muted" sentinel, not the "no source" one.
    engine->setSourceGroupEnabled(0, false);
    EXPECT_FALSE(engine->sourceGroupEnabled(0));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);
    engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(engine->sourceGroupEnabled(0));

    const ALuint playing = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_TRUE(alIsSource(playing));
    engine->setEnabled(false);
    ALint state = 0;
    alGetSourcei(playing, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);  // disabling stops what plays
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);
    engine->setEnabled(true);
    EXPECT_TRUE(alIsSource(engine->playSound(0, 0, 1, 0, 1, false)));

    // Stop, pause and resume take any id; a sentinel is an OpenAL error, cleared.
    engine->stopSound(AO_SOUND_ID_MUTED);
    engine->pauseSound(AO_SOUND_ID_NO_SOURCE);
    engine->resumeSound(AO_SOUND_ID_NO_SOURCE);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

TEST_F(SoundEngineTest, FullPoolRotatesAndTheThirtyThirdPlayInterruptsTheFirst) {
    ASSERT_EQ(engine->sourceTotal(), 32);
    loadLevel(0, 0.5f);
    std::vector<ALuint> ids;
    // Every play here passes true as the last flag, so none of them ends. The first 32 get
    // distinct sources, and the 33rd takes the first one's source.
    for (int i = 0; i < 33; ++i) ids.push_back(engine->playSound(0, 0, 1, 0, 1, true));
    for (int i = 0; i < 32; ++i)
        for (int j = i + 1; j < 32; ++j) ASSERT_NE(ids[i], ids[j]);
    EXPECT_EQ(ids[32], ids[0]);
}

TEST_F(SoundEngineTest, SourcePoolRunsOutWhenNothingMayBeInterrupted) {
    loadLevel(0, 0.5f);
    ASSERT_TRUE(engine->defineSourceGroups({30, 5}));
    engine->setSourceGroupNonInterruptible(1, true);
    // Group 1 asked for 5 sources but only 2 of the 32 were left.
    const ALuint first = engine->playSound(0, 1, 1, 0, 1, true);
    EXPECT_TRUE(alIsSource(first));
    EXPECT_TRUE(alIsSource(engine->playSound(0, 1, 1, 0, 1, true)));
    // The group is non-interruptible, so the third play finds both of its sources busy and gets no
    // source instead of cutting one off.
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, true), AO_SOUND_ID_NO_SOURCE);
    // A source that stops is free for the group again.
    engine->stopSound(first);
    EXPECT_EQ(engine->playSound(0, 1, 1, 0, 1, true), first);

    // The whole pool in one non-interruptible group.
    ASSERT_TRUE(engine->defineSourceGroups({32}));
    engine->setSourceGroupNonInterruptible(0, true);
    for (int i = 0; i < 32; ++i) ASSERT_TRUE(alIsSource(engine->playSound(0, 0, 1, 0, 1, true)));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, true), AO_SOUND_ID_NO_SOURCE);

    // A group of zero sources can never play.
    ASSERT_TRUE(engine->defineSourceGroups({0}));
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), AO_SOUND_ID_NO_SOURCE);
}

TEST_F(SoundEngineTest, PlayWithNoCurrentContextReportsABadContext) {
    loadLevel(0, 0.5f);
    int reports = 0;
    AONotificationCenter::defaultCenter().addObserver(this, kAON_BadAlContext, [&] { ++reports; });
    // With no current context, the play fails, one kAON_BadAlContext notification reaches the
    // observer, and lastErrorCode keeps the failure.
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), AO_SOUND_ID_NO_SOURCE);
    // The engine's context is made current again before the checks, so the rest of the test and
    // the teardown run with it.
    alcMakeContextCurrent(engine->openALContext());
    AONotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(reports, 1);
    EXPECT_NE(engine->lastErrorCode(), AL_NO_ERROR);
}

TEST_F(SoundEngineTest, UnloadingAPlayingEffectStopsItSafely) {
    loadLevel(0, 0.5f);
    const ALuint id = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_GT(render(512).rms(0), 0.1);
    // Unloading a playing buffer stops the source and detaches the buffer from it, leaving
    // AL_BUFFER at 0.
    EXPECT_TRUE(engine->unloadBuffer(0));
    EXPECT_FALSE(engine->validateBufferId(0));
    ALint state = 0, buffer = -1;
    alGetSourcei(id, AL_SOURCE_STATE, &state);
    alGetSourcei(id, AL_BUFFER, &buffer);
    EXPECT_EQ(state, AL_STOPPED);
    EXPECT_EQ(buffer, 0);
    EXPECT_EQ(render(512).peak(0), 0.0);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);
    // The id takes a new file.
    loadLevel(0, 0.25f);
    EXPECT_TRUE(alIsSource(engine->playSound(0, 0, 1, 0, 1, false)));
    // Id 64 lies past the 64-entry table, which holds ids 0 to 63.
    EXPECT_FALSE(engine->unloadBuffer(64));
}

TEST_F(SoundEngineTest, BufferTableGrowsInStepsOfSixteen) {
    EXPECT_EQ(engine->bufferTotal(), 64);
    // Id 64 needs one step of sixteen, giving 80. Id 100 needs two more steps: 96 is still not
    // above 100, so the table reaches 112.
    loadLevel(64, 0.1f, 1, 100);
    EXPECT_EQ(engine->bufferTotal(), 80);
    loadLevel(100, 0.1f, 1, 100);
    EXPECT_EQ(engine->bufferTotal(), 112);
    EXPECT_TRUE(engine->validateBufferId(100));
    // A negative id is refused.
    EXPECT_FALSE(engine->loadBufferFromData(-1, "xx", AL_FORMAT_MONO8, 2, 8000));
    // No data marks the entry failed.
    EXPECT_FALSE(engine->loadBufferFromData(3, nullptr, AL_FORMAT_MONO8, 0, 8000));
    EXPECT_FALSE(engine->validateBufferId(3));
    EXPECT_FALSE(engine->loadBuffer(4, dir.file("missing.wav")));
}

// Ids so large that the table would outgrow its int total: refused, the table left as it was
// and still growing for ids it can hold.
TEST_F(SoundEngineTest, AnIdTheTableCannotGrowToIsRefused) {
    // The next step of sixteen above either id would be 2^31 = 2147483648, one past the largest
    // int, so both loads are refused and the table stays at 64.
    for (int soundId : {std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 10}) {
        EXPECT_FALSE(engine->loadBufferFromData(soundId, "xx", AL_FORMAT_MONO8, 2, 8000)) << soundId;
        EXPECT_FALSE(engine->validateBufferId(soundId));
    }
    EXPECT_EQ(engine->bufferTotal(), 64);
    loadLevel(64, 0.1f, 1, 100);
    EXPECT_EQ(engine->bufferTotal(), 80);
}

TEST_F(SoundEngineTest, BufferSizesAndDurations) {
    const std::string mono8 = dir.file("m8.wav"), stereo16 = dir.file("s16.wav");
    ASSERT_TRUE(writeTone(mono8, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1, 8000, 4000, 440));
    ASSERT_TRUE(writeTone(stereo16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 11025, 440));
    ASSERT_TRUE(engine->loadBuffer(0, mono8));
    ASSERT_TRUE(engine->loadBuffer(1, stereo16));
    // 8-bit mono is one byte per frame, so 4000 bytes, and 4000 / 8000 = 0.5 s. The stereo file is
    // 11025 / 22050 = 0.5 s.
    EXPECT_EQ(engine->bufferSizeInBytes(0), 4000);
    EXPECT_EQ(engine->bufferFrequencyInHertz(1), 22050);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(0), 0.5f);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(1), 0.5f);
    // An unloaded id reports −1 for both its size and its duration.
    EXPECT_EQ(engine->bufferSizeInBytes(2), -1);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(2), -1.0f);
}

TEST_F(SoundEngineTest, BufferManagerReusesTheLastFreedIdAndForgetsFailures) {
    AOBufferManager manager(engine.get());
    const std::string a = dir.file("a.wav"), b = dir.file("b.wav"), c = dir.file("c.wav");
    for (const auto& p : {a, b, c}) ASSERT_TRUE(writeLevel(p, 1, kRate, 100, 0.1f));

    // With false the manager only looks the file up, and nothing is loaded yet. With true it
    // loads, handing out ids 0, 1 and 2 in order.
    EXPECT_EQ(manager.bufferForFile(a, false), -1);
    EXPECT_EQ(manager.bufferForFile(a, true), 0);
    EXPECT_EQ(manager.bufferForFile(b, true), 1);
    // The same file again returns its existing id rather than loading it a second time.
    EXPECT_EQ(manager.bufferForFile(a, true), 0);
    // A failed load hands its id back and leaves no entry.
    EXPECT_EQ(manager.bufferForFile(dir.file("missing.wav"), true), -1);
    EXPECT_EQ(manager.bufferForFile(dir.file("missing.wav"), false), -1);
    EXPECT_EQ(manager.bufferForFile(c, true), 2);

    // Releasing a file unloads its buffer from the engine. Freed ids are reused newest first: 1
    // was freed last, so a gets 1 and b gets 0.
    manager.releaseBufferForFile(a);
    manager.releaseBufferForFile(b);
    EXPECT_FALSE(engine->validateBufferId(0));
    EXPECT_EQ(manager.bufferForFile(a, true), 1);  // last freed, first reused
    EXPECT_EQ(manager.bufferForFile(b, true), 0);
    manager.releaseBufferForFile(dir.file("never.wav"));  // unknown: nothing to do
}
