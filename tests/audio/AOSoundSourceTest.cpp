/*
 * Tests sound-source objects from the sound engine against a loopback output device, reading the
 * effects of gain, pan, pitch and buffer changes back out of rendered samples. In the first
 * fixture, each test builds an engine and loads a one-second constant-level buffer as sound 0. It
 * then takes a source from a group and retains it so that it outlives pool clears, and drops that
 * reference itself. Several tests check the reservation: while a source object lives, playSound
 * skips its underlying source id, and the id comes back only once the object's last reference
 * goes. The second fixture asks the shared simple engine for sources by file name, and its
 * teardown ends that engine and resets the session.
 */
#include "tovik/audio/linux/AOSoundSource.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

#include "AudioTestSupport.h"
#include "tovik/audio/linux/AOAudioSession.h"
#include "tovik/audio/linux/AONotificationCenter.h"
#include "tovik/audio/linux/AOSoundEngine.h"
#include "tovik/audio/linux/SimpleAudioEngine_linux.h"
#include "tovik/base/AutoreleasePool.h"
#include "tovik/base/PoolManager.h"
#include "tovik/platform/linux/RunLoop.h"

using namespace tovik;
using namespace audiotest;

class SoundSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loopback device is chosen before the engine is built, because the engine's device is
        // what render pulls samples from.
        AOOutputDevice::useLoopback(kRate);
        engine = std::make_unique<AOSoundEngine>();
        ASSERT_TRUE(engine->functioning());
        const std::string level = dir.file("level.wav");
        // One channel, kRate frames at kRate: one second at level 0.5, which is the 1.0 s duration
        // checked further down.
        ASSERT_TRUE(writeLevel(level, 1, kRate, kRate, 0.5f));
        ASSERT_TRUE(engine->loadBuffer(0, level));
    }
    void TearDown() override {
        // Clearing the pool first drops the autoreleased references to this test's sources while
        // their engine still exists.
        clearPool();
        engine.reset();
        // Later tests outside this fixture then get the normal device rather than the loopback.
        AOOutputDevice::useDefaultDevice();
    }
    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // A source kept past the pool's next clear; the caller releases it.
    AOSoundSource* keptSource(int soundId = 0, int group = 0) {
        // The returned object is autoreleased, so the retain adds the reference that survives
        // clearPool; a later clear takes the pool's reference and leaves a count of one.
        AOSoundSource* source = engine->soundSourceForSound(soundId, group);
        if (source) source->retain();
        return source;
    }
    // The level of the last quarter of a block: OpenAL glides to a new gain over the first
    // samples of a mix.
    double settledLevel(int channel) { return render(4096).rms(channel, 3072, 4096); }
    Mix render(int frames) { return audiotest::render(engine->openALDevice(), frames); }

    TempDir dir;
    std::unique_ptr<AOSoundEngine> engine;
};

TEST_F(SoundSourceTest, GainAndPanComeOutInTheSamples) {
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    // A mono level of 0.5 at centre pan is only bounded from below here, but the two channels must
    // match each other exactly.
    const double full = settledLevel(0);
    ASSERT_GT(full, 0.2);
    EXPECT_NEAR(settledLevel(1), full, 1e-6);

    source->setGain(0.25f);
    EXPECT_FLOAT_EQ(source->gain(), 0.25f);
    // Gain scales the level linearly: a quarter of the centre-panned level, to within 1e-4.
    EXPECT_NEAR(settledLevel(0), full * 0.25, 1e-4);

    source->setGain(1.0f);
    source->setPan(-1.0f);
    EXPECT_FLOAT_EQ(source->pan(), -1.0f);
    // With hard left pan, the whole 0.5 level falls on channel 0 (above 0.4) and channel 1 is
    // silent.
    Mix left = render(4096);
    EXPECT_GT(left.rms(0, 3072, 4096), 0.4);
    EXPECT_LT(left.rms(1, 3072, 4096), 1e-4);
    source->setPan(1.0f);
    Mix right = render(4096);
    EXPECT_LT(right.rms(0, 3072, 4096), 1e-4);
    EXPECT_GT(right.rms(1, 3072, 4096), 0.4);
    EXPECT_EQ(source->lastError(), AL_NO_ERROR);
    source->release();
}

TEST_F(SoundSourceTest, PitchScalesTheFrequency) {
    const std::string tone = dir.file("tone.wav");
    ASSERT_TRUE(writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, kRate, 441.0));
    ASSERT_TRUE(engine->loadBuffer(1, tone));
    AOSoundSource* source = keptSource(1);
    ASSERT_NE(source, nullptr);
    source->setPitch(2.0f);
    EXPECT_FLOAT_EQ(source->pitch(), 2.0f);
    ASSERT_TRUE(source->play());
    // At pitch 2 the 441 Hz tone plays at 882 Hz; 8820 frames is 0.2 s, so about 176 upward
    // crossings give 176 * 44100 / 8820 = 880, and each crossing is worth 5 Hz, so the 15 Hz
    // margin allows a few crossings either way.
    EXPECT_NEAR(render(8820).frequency(0, 0, 8820, kRate), 882.0, 15.0);
    source->release();
}

TEST_F(SoundSourceTest, ANewSourceStartsFromDefaultsWhateverItsSourcePlayedBefore) {
    // A group of one source, so the effect and the object share it.
    ASSERT_TRUE(engine->defineSourceGroups({1, 31}));
    // The effect starts with pitch 2, pan -1, gain 0.3 and looping, so each default checked below
    // shows that taking the source reset it.
    const ALuint effect = engine->playSound(0, 0, 2.0f, -1.0f, 0.3f, true);
    ASSERT_TRUE(alIsSource(effect));
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->sourceId(), effect);
    EXPECT_FALSE(source->isPlaying());  // the effect was stopped
    EXPECT_FLOAT_EQ(source->pitch(), 1.0f);
    EXPECT_FLOAT_EQ(source->pan(), 0.0f);
    EXPECT_FLOAT_EQ(source->gain(), 1.0f);
    EXPECT_FALSE(source->looping());
    EXPECT_EQ(source->soundId(), 0);
    EXPECT_TRUE(source->enabled());
    EXPECT_FALSE(source->mute());
    source->release();
}

TEST_F(SoundSourceTest, ALockedSourceIsNeverHandedOutUntilTheObjectGoes) {
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    const ALuint reserved = source->sourceId();
    std::set<ALuint> played;
    // 64 plays with one source reserved still yield only 31 distinct ids, so the group holds 32
    // and the reserved one never appears.
    for (int i = 0; i < 64; ++i) played.insert(engine->playSound(0, 0, 1, 0, 1, false));
    EXPECT_EQ(played.count(reserved), 0u);
    EXPECT_EQ(played.size(), 31u);

    // The pool's clear releases the autoreleased reference; ours keeps the lock.
    clearPool();
    // Only the retain from keptSource is left, and the source stays excluded.
    EXPECT_EQ(source->getReferenceCount(), 1u);
    played.clear();
    for (int i = 0; i < 64; ++i) played.insert(engine->playSound(0, 0, 1, 0, 1, false));
    EXPECT_EQ(played.count(reserved), 0u);

    // Dropping the last reference frees the object, and 32 plays then reach every source, the
    // formerly reserved one included.
    source->release();
    played.clear();
    for (int i = 0; i < 32; ++i) played.insert(engine->playSound(0, 0, 1, 0, 1, false));
    EXPECT_EQ(played.count(reserved), 1u);
}

TEST_F(SoundSourceTest, RedefiningTheGroupsKeepsTheReservation) {
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    // The reservation was made under the old grouping and must survive the new split into two
    // groups of 16.
    ASSERT_TRUE(engine->defineSourceGroups({16, 16}));
    std::set<ALuint> played;
    for (int i = 0; i < 64; ++i) {
        played.insert(engine->playSound(0, 0, 1, 0, 1, false));
        played.insert(engine->playSound(0, 1, 1, 0, 1, false));
    }
    EXPECT_EQ(played.count(source->sourceId()), 0u);
    // Across both groups, 31 distinct ids: all 32 sources except the reserved one.
    EXPECT_EQ(played.size(), 31u);
    source->release();
}

TEST_F(SoundSourceTest, NothingToReserveGivesNull) {
    ASSERT_TRUE(engine->defineSourceGroups({2, 30}));
    AOSoundSource* first = keptSource();
    AOSoundSource* second = keptSource();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->sourceId(), second->sourceId());
    // Both sources of group 0 are reserved, so no source object can be made and playSound reports
    // AO_SOUND_ID_NO_SOURCE.
    EXPECT_EQ(engine->soundSourceForSound(0, 0), nullptr);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), AO_SOUND_ID_NO_SOURCE);
    EXPECT_EQ(engine->soundSourceForSound(0, 2), nullptr);   // no such group
    EXPECT_EQ(engine->soundSourceForSound(0, -1), nullptr);  // no such group
    // The release takes our retain and the clear takes the pool's reference, which frees a source
    // of group 0 for the next request.
    first->release();
    clearPool();  // its last reference
    AOSoundSource* again = keptSource();
    ASSERT_NE(again, nullptr);
    again->release();
    second->release();
}

TEST_F(SoundSourceTest, ASoundIdOutsideTheTableGivesNullAndFreesTheSource) {
    ASSERT_TRUE(engine->defineSourceGroups({1, 31}));
    // Each failed request takes the group's single source and must give it back, or the keptSource
    // below would get null.
    EXPECT_EQ(engine->soundSourceForSound(500, 0), nullptr);
    EXPECT_EQ(engine->soundSourceForSound(-1, 0), nullptr);
    // The one source of the group was handed back each time.
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    // An id outside the table is refused and the sound id stays 0.
    EXPECT_FALSE(source->setSoundId(500));
    EXPECT_EQ(source->soundId(), 0);
    source->release();
}

TEST_F(SoundSourceTest, GainSetWhileMutedIsTheGainUnmutingRestores) {
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    // Looping keeps the source playing through all the renders below.
    source->setLooping(true);
    source->setGain(0.8f);
    ASSERT_TRUE(source->play());
    source->setMute(true);
    EXPECT_FLOAT_EQ(source->gain(), 0.8f);
    ALfloat alGain = -1;
    alGetSourcef(source->sourceId(), AL_GAIN, &alGain);
    // Muting zeroes the OpenAL gain but keeps the object's gain at 0.8, and the source keeps
    // playing, silently.
    EXPECT_EQ(alGain, 0.0f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_LT(settledLevel(0), 1e-6);

    source->setGain(0.5f);
    alGetSourcef(source->sourceId(), AL_GAIN, &alGain);
    // A gain set while muted is stored but not applied.
    EXPECT_EQ(alGain, 0.0f);
    source->setMute(true);  // no change: the kept gain stays 0.5
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.5f);
    alGetSourcef(source->sourceId(), AL_GAIN, &alGain);
    EXPECT_FLOAT_EQ(alGain, 0.5f);
    EXPECT_GT(settledLevel(0), 0.1);
    source->release();
}

// Disabling stops a playing source and makes play fail until the source is enabled again.
TEST_F(SoundSourceTest, DisablingStopsAndRefusesToPlay) {
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
    source->setEnabled(true);
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->pause());
    ALint state = 0;
    alGetSourcei(source->sourceId(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PAUSED);
    // Rewinding a paused source returns it to AL_INITIAL, not to playing.
    EXPECT_TRUE(source->rewind());
    alGetSourcei(source->sourceId(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_INITIAL);
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->stop());
    EXPECT_FALSE(source->isPlaying());
    source->release();
}

TEST_F(SoundSourceTest, AnotherSoundIdAttachesItsBufferAndDuration) {
    const std::string shortLevel = dir.file("short.wav");
    // A quarter second at -0.5, so both the sign and the length tell this buffer apart from sound
    // 0.
    ASSERT_TRUE(writeLevel(shortLevel, 1, kRate, kRate / 4, -0.5f));
    ASSERT_TRUE(engine->loadBuffer(70, shortLevel));
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 1.0f);
    ASSERT_TRUE(source->setSoundId(70));
    EXPECT_EQ(source->soundId(), 70);
    EXPECT_FLOAT_EQ(source->durationInSeconds(), 0.25f);
    ASSERT_TRUE(source->play());
    Mix mix = render(kRate / 2);
    EXPECT_LT(mix.at(1000, 0), -0.2);  // the new buffer's level...
    // From 100 frames past the 0.25 s end onwards, channel 0 must be fully silent, which shows
    // that the new buffer's length took effect.
    EXPECT_EQ(mix.peak(0, kRate / 4 + 100), 0.0);  // ...and its length
    source->release();
}

TEST_F(SoundSourceTest, PlayWithNoCurrentContextReportsABadContext) {
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    int reports = 0;
    AONotificationCenter::defaultCenter().addObserver(this, kAON_BadAlContext, [&] { ++reports; });
    // With no current context, play fails, the bad-context notification is posted once, and
    // lastError records a failure.
    alcMakeContextCurrent(nullptr);
    EXPECT_FALSE(source->play());
    // The context is restored before any further AL calls, and before the engine is destroyed in
    // teardown.
    alcMakeContextCurrent(engine->openALContext());
    AONotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(reports, 1);
    EXPECT_NE(source->lastError(), AL_NO_ERROR);
    source->release();
}

TEST_F(SoundSourceTest, ASourceOutlivingItsEngineDoesNothing) {
    AOSoundSource* source = keptSource();
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->play());
    // The retained source outlives the engine, and every call on it afterwards fails or returns -1
    // without crashing.
    engine.reset();
    EXPECT_FALSE(source->play());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_NE(source->lastError(), AL_NO_ERROR);
    EXPECT_FALSE(source->setSoundId(0));
    EXPECT_FLOAT_EQ(source->durationInSeconds(), -1.0f);
    source->release();
}

class SoundSourceForFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        AOAudioSession::sharedInstance().reset();
        AOOutputDevice::useLoopback(kRate);
    }
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        SimpleAudioEngine::end();
        AOAudioSession::sharedInstance().reset();
        // Runs the work posted to the main run loop during shutdown before the default device is
        // restored.
        RunLoop::getMain()->runPostedWork();
        AOOutputDevice::useDefaultDevice();
    }
    TempDir dir;
};

TEST_F(SoundSourceForFileTest, LoadsTheFileOnceAndRefusesWhatCannotLoad) {
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    const std::string jump = dir.file("jump.wav");
    ASSERT_TRUE(writeLevel(jump, 1, kRate, kRate, 0.5f));
    AOSoundSource* first = audio->soundSourceForFile(jump);
    AOSoundSource* second = audio->soundSourceForFile(jump);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Asking twice for the same file loads it once, so both sources share a sound id, but each
    // source gets its own OpenAL source.
    EXPECT_EQ(first->soundId(), second->soundId());
    EXPECT_NE(first->sourceId(), second->sourceId());
    EXPECT_TRUE(first->play());

    EXPECT_EQ(audio->soundSourceForFile(dir.file("missing.wav")), nullptr);
    const std::string bad = dir.file("bad.wav");
    // A file that begins with a RIFF tag but holds no sound data fails to load, as does a missing
    // file, and both give null.
    std::ofstream(bad) << "RIFF but not a sound at all";
    EXPECT_EQ(audio->soundSourceForFile(bad), nullptr);
}
