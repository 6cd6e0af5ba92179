/*
 * Drives the property modifiers with modify(t): faders for a sound source, the engine and a long
 * audio source, a panner and a pitch bender. Each test checks both the property the modifier sets
 * and what the loopback device then renders. A modifier maps t through an AOFloatInterpolator
 * curve from its start value to its end value. When asked to stop its target, it does so at t = 1
 * and at 1.5, but not halfway. The fixture loads a steady 0.5 level as sound 0 and a 441 Hz tone
 * as sound 1. Other tests check how a fader holds a reference to its source.
 */
#include "tovik/audio/linux/AOPropertyModifier.h"

#include <gtest/gtest.h>

#include <memory>

#include "AudioTestSupport.h"
#include "tovik/audio/linux/AOLongAudioSource.h"
#include "tovik/audio/linux/AOLongAudioSourceFader.h"
#include "tovik/audio/linux/AOSoundEngine.h"
#include "tovik/audio/linux/AOSoundEngineFader.h"
#include "tovik/audio/linux/AOSoundSource.h"
#include "tovik/audio/linux/AOSoundSourceFader.h"
#include "tovik/audio/linux/AOSoundSourcePanner.h"
#include "tovik/audio/linux/AOSoundSourcePitchBender.h"
#include "tovik/base/AutoreleasePool.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/linux/RunLoop.h"

using namespace tovik;
using namespace audiotest;

class PropertyModifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        AOOutputDevice::useLoopback(kRate);
        engine = std::make_unique<AOSoundEngine>();
        ASSERT_TRUE(engine->functioning());
        const std::string level = dir.file("level.wav");
        ASSERT_TRUE(writeLevel(level, 1, kRate, kRate, 0.5f));
        ASSERT_TRUE(engine->loadBuffer(0, level));
        const std::string tone = dir.file("tone.wav");
        ASSERT_TRUE(writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, kRate, 441.0));
        ASSERT_TRUE(engine->loadBuffer(1, tone));
    }
    void TearDown() override {
        // Pooled sources are released and posted main-thread work is run while the engine still
        // exists. The engine is destroyed last, then the default device is restored.
        clearPool();
        RunLoop::getMain()->runPostedWork();
        engine.reset();
        AOOutputDevice::useDefaultDevice();
    }
    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // A looping source, playing; autoreleased.
    AOSoundSource* playingSource(int soundId = 0) {
        // Sound 0 or 1, taken from source group 0.
        AOSoundSource* source = engine->soundSourceForSound(soundId, 0);
        EXPECT_NE(source, nullptr);
        if (!source) return nullptr;
        source->setLooping(true);
        EXPECT_TRUE(source->play());
        return source;
    }
    // The level of the last quarter of a block: OpenAL glides to a new gain over the first
    // samples of a mix.
    double settledLevel(int channel) { return render(4096).rms(channel, 3072, 4096); }
    Mix render(int frames) { return audiotest::render(engine->openALDevice(), frames); }

    TempDir dir;
    std::unique_ptr<AOSoundEngine> engine;
};

TEST_F(PropertyModifierTest, SourceFaderFollowsItsCurveInTheSamples) {
    AOSoundSource* source = playingSource();
    ASSERT_NE(source, nullptr);
    // The unfaded level is the reference. RMS scales linearly with gain, so each later expectation
    // is full × gain.
    const double full = settledLevel(0);
    ASSERT_GT(full, 0.2);

    AOSoundSourceFader fader(source, AOFloatInterpolator::Linear, 1.0f, 0.0f);
    // Linear from 1 to 0 at 0.25 gives 1 − 0.25 = 0.75, both as the source's gain and as the
    // modifier's reported property.
    fader.modify(0.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.75f);
    EXPECT_FLOAT_EQ(fader.getTargetProperty(), 0.75f);
    EXPECT_NEAR(settledLevel(0), full * 0.75, 1e-4);

    fader.setInterpolationType(AOFloatInterpolator::Exponential);
    fader.modify(0.1f);  // falling: 1 - (1 - 2^-1)
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    EXPECT_NEAR(settledLevel(0), full * 0.5, 1e-4);

    fader.setInterpolationType(AOFloatInterpolator::Smoothstep);
    fader.setStartValue(0.0f);
    fader.setEndValue(0.8f);
    fader.modify(0.25f);  // 0.8 x 0.0625 x 2.5
    EXPECT_FLOAT_EQ(source->gain(), 0.125f);
    EXPECT_NEAR(settledLevel(0), full * 0.125, 1e-4);
}

TEST_F(PropertyModifierTest, TheEndSetsTheEndValueAndStopsOnlyWhenAsked) {
    AOSoundSource* source = playingSource();
    ASSERT_NE(source, nullptr);
    const double full = settledLevel(0);
    AOSoundSourceFader fader(source, AOFloatInterpolator::Linear, 1.0f, 0.4f);
    // Stopping is off by default, so reaching the end value of 0.4 leaves the sound playing.
    EXPECT_FALSE(fader.stopTargetWhenComplete());
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(settledLevel(0), full * 0.4, 1e-4);

    fader.setStopTargetWhenComplete(true);
    // 1 + 0.5 × (0.4 − 1) = 0.7. Halfway does not stop the source even though stopping is on.
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.7f);
    EXPECT_TRUE(source->isPlaying());
    // t = 1.5 is held at the end value of 0.4, as the linear curve does past 1, and the source is
    // now stopped.
    fader.modify(1.5f);
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(render(2048).peak(0), 0.0);
}

TEST_F(PropertyModifierTest, PannerMovesTheSoundAcross) {
    AOSoundSource* source = playingSource();
    ASSERT_NE(source, nullptr);
    AOSoundSourcePanner panner(source, AOFloatInterpolator::Linear, -1.0f, 1.0f);
    // Pan −1 puts everything in the left channel, so the right channel's RMS stays below 1e-4.
    panner.modify(0.0f);
    EXPECT_FLOAT_EQ(panner.getTargetProperty(), -1.0f);
    Mix left = render(4096);
    EXPECT_GT(left.rms(0, 3072, 4096), 0.4);
    EXPECT_LT(left.rms(1, 3072, 4096), 1e-4);
    // Halfway from −1 to 1 is 0, which puts equal energy in both channels.
    panner.modify(0.5f);
    EXPECT_FLOAT_EQ(source->pan(), 0.0f);
    Mix centre = render(4096);
    EXPECT_NEAR(centre.rms(0, 3072, 4096), centre.rms(1, 3072, 4096), 1e-6);
    panner.setStopTargetWhenComplete(true);
    panner.modify(1.0f);
    EXPECT_FLOAT_EQ(source->pan(), 1.0f);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(PropertyModifierTest, PitchBenderRaisesTheFrequency) {
    AOSoundSource* source = playingSource(1);
    ASSERT_NE(source, nullptr);
    AOSoundSourcePitchBender bender(source, AOFloatInterpolator::Linear, 1.0f, 2.0f);
    // Pitch 1.5 moves the 441 Hz tone to 441 × 1.5 = 661.5 Hz. Pitch 2 later gives 882 Hz.
    bender.modify(0.5f);
    EXPECT_FLOAT_EQ(bender.getTargetProperty(), 1.5f);
    // These 2048 frames are thrown away so the new pitch is in force across the whole measured
    // block.
    render(2048);
    EXPECT_NEAR(render(8820).frequency(0, 0, 8820, kRate), 661.5, 15.0);
    bender.modify(1.0f);
    render(2048);
    EXPECT_NEAR(render(8820).frequency(0, 0, 8820, kRate), 882.0, 15.0);
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(PropertyModifierTest, EngineFaderMovesTheMasterGainAndStopsEverySound) {
    AOSoundSource* source = playingSource();
    ASSERT_NE(source, nullptr);
    // A second sound started through playSound rather than as a source object. The final stop is
    // checked on its raw OpenAL id as well.
    const ALuint effect = engine->playSound(0, 0, 1, 0, 1, true);
    ASSERT_TRUE(alIsSource(effect));
    const double full = settledLevel(0);

    AOSoundEngineFader fader(engine.get(), AOFloatInterpolator::Linear, 1.0f, 0.0f);
    // Linear from 1 to 0 at 0.5 sets the master gain to 0.5, and the output halves with it.
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    EXPECT_FLOAT_EQ(fader.getTargetProperty(), 0.5f);
    EXPECT_NEAR(settledLevel(0), full * 0.5, 1e-4);

    // While the engine is muted the fade moves the gain that unmuting restores.
    engine->setMute(true);
    // 1 − 0.75 = 0.25 is stored even while muted. Nothing is heard until unmuting, which applies
    // it.
    fader.modify(0.75f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.25f);
    EXPECT_LT(settledLevel(0), 1e-6);
    engine->setMute(false);
    EXPECT_NEAR(settledLevel(0), full * 0.25, 1e-4);

    fader.setStopTargetWhenComplete(true);
    // At the end the master gain is 0, and stopping reaches both the source object and the sound
    // started by id.
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    EXPECT_FALSE(source->isPlaying());
    ALint state = 0;
    alGetSourcei(effect, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
}

TEST_F(PropertyModifierTest, LongAudioSourceFaderMovesTheVolumeAndPausesAtTheEnd) {
    const std::string music = dir.file("music.wav");
    // Two channels, one second long, at level 0.5, looped forever so it cannot end during the
    // test.
    ASSERT_TRUE(writeLevel(music, 2, kRate, kRate, 0.5f));
    AOLongAudioSource channel(engine->openALDevice());
    channel.load(music);
    channel.setNumberOfLoops(-1);
    channel.play();
    ASSERT_TRUE(channel.isPlaying());
    EXPECT_NEAR(render(4096).at(4000, 0), 0.5, 1e-3);

    AOLongAudioSourceFader fader(&channel, AOFloatInterpolator::Linear, 1.0f, 0.2f);
    fader.setStopTargetWhenComplete(true);
    // 1 + 0.5 × (0.2 − 1) = 0.6, so the output is 0.5 × 0.6 = 0.3.
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(channel.volume(), 0.6f);
    EXPECT_FLOAT_EQ(fader.getTargetProperty(), 0.6f);
    EXPECT_NEAR(render(4096).at(4000, 0), 0.3, 1e-3);

    // At the end the volume is 0.2 and the channel is paused. Resuming is heard at 0.5 × 0.2 =
    // 0.1.
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(channel.volume(), 0.2f);
    EXPECT_TRUE(channel.paused());
    EXPECT_FALSE(channel.isPlaying());
    EXPECT_EQ(render(2048).peak(0), 0.0);
    // Paused, not stopped: it resumes at the faded volume.
    channel.resume();
    EXPECT_NEAR(render(4096).at(4000, 0), 0.1, 1e-3);
}

TEST_F(PropertyModifierTest, AFaderKeepsItsSourceAliveAndReservedPastThePoolClear) {
    AOSoundSource* source = playingSource();
    ASSERT_NE(source, nullptr);
    const ALuint reserved = source->sourceId();
    auto fader = std::make_unique<AOSoundSourceFader>(source, AOFloatInterpolator::Linear, 1.0f, 0.0f);
    // There are two references: the autorelease pool's and the fader's.
    EXPECT_EQ(source->getReferenceCount(), 2u);
    clearPool();
    EXPECT_EQ(source->getReferenceCount(), 1u);
    fader->modify(0.5f);
    EXPECT_FLOAT_EQ(fader->getTargetProperty(), 0.5f);
    // Forty plays are more than the 32 sources, so rotation would reach the reserved id if it were
    // free.
    for (int i = 0; i < 40; ++i) EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), reserved);

    // The fader was the last owner: the source goes and its OpenAL source is free again.
    fader.reset();
    bool handedOut = false;
    // Once the fader's reference is gone, the reserved id is handed out again within one round of
    // the 32 sources.
    for (int i = 0; i < 32; ++i) handedOut |= engine->playSound(0, 0, 1, 0, 1, false) == reserved;
    EXPECT_TRUE(handedOut);
}

TEST_F(PropertyModifierTest, TheBaseModifierChangesNothing) {
    AOSoundSource* source = playingSource();
    ASSERT_NE(source, nullptr);
    // The base modifier has no property: even with stopping on and t = 1, the source's gain and
    // playback are untouched.
    AOPropertyModifier modifier(source, AOFloatInterpolator::Linear, 0.0f, 0.0f);
    modifier.setStopTargetWhenComplete(true);
    modifier.modify(0.5f);
    modifier.modify(1.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(modifier.getTargetProperty(), 0.0f);
}
