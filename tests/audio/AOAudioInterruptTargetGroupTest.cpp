/*
 * Checks that an AOAudioInterruptTargetGroup passes setMute and setEnabled on to each target it
 * holds (a sound source, a long audio source, a nested group or the engine), and that a target
 * added later takes the group's current switches. The group retains a target once per add,
 * releases every entry of it on removal, and releases the rest when it is destroyed. Each test
 * runs on a loopback device with buffer 0 loaded from a mono file at level 0.5.
 */
#include "tovik/audio/linux/AOAudioInterruptTargetGroup.h"

#include <gtest/gtest.h>

#include <memory>

#include "AudioTestSupport.h"
#include "tovik/audio/linux/AOLongAudioSource.h"
#include "tovik/audio/linux/AOSoundEngine.h"
#include "tovik/audio/linux/AOSoundSource.h"
#include "tovik/base/AutoreleasePool.h"
#include "tovik/base/PoolManager.h"

using namespace tovik;
using namespace audiotest;

class AudioInterruptTargetGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        AOOutputDevice::useLoopback(kRate);
        engine = std::make_unique<AOSoundEngine>();
        ASSERT_TRUE(engine->functioning());
        const std::string level = dir.file("level.wav");
        ASSERT_TRUE(writeLevel(level, 1, kRate, kRate, 0.5f));
        ASSERT_TRUE(engine->loadBuffer(0, level));
    }
    void TearDown() override {
        // The pool is drained before the engine is destroyed, so autoreleased sources it still
        // holds are released while the engine that made them exists.
        PoolManager::getInstance()->getCurrentPool()->clear();
        engine.reset();
        AOOutputDevice::useDefaultDevice();
    }

    TempDir dir;
    std::unique_ptr<AOSoundEngine> engine;
};

TEST_F(AudioInterruptTargetGroupTest, SwitchesEveryTargetTogether) {
    AOSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    source->setLooping(true);
    ASSERT_TRUE(source->play());
    AOLongAudioSource channel(engine->openALDevice());
    AOAudioInterruptTargetGroup inner;

    AOAudioInterruptTargetGroup group;
    group.addAudioInterruptTarget(source);
    group.addAudioInterruptTarget(&channel);
    group.addAudioInterruptTarget(&inner);
    EXPECT_EQ(group.targetCount(), 3u);

    group.setMute(true);
    EXPECT_TRUE(source->mute());
    EXPECT_TRUE(channel.mute());
    EXPECT_TRUE(inner.mute());
    // The engine is not in the group, so its own mute is untouched.
    EXPECT_FALSE(engine->mute());

    group.setEnabled(false);
    EXPECT_FALSE(source->enabled());
    // Disabling also stops the looping source that was playing.
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(channel.enabled());
    EXPECT_FALSE(inner.enabled());

    // A removed target keeps what it has and follows the group no more.
    group.removeAudioInterruptTarget(&channel);
    group.setMute(false);
    group.setEnabled(true);
    EXPECT_FALSE(source->mute());
    EXPECT_TRUE(source->enabled());
    EXPECT_TRUE(channel.mute());
    EXPECT_FALSE(channel.enabled());
    EXPECT_EQ(group.targetCount(), 2u);
}

TEST_F(AudioInterruptTargetGroupTest, ANewTargetTakesTheGroupsSwitches) {
    AOAudioInterruptTargetGroup group;
    group.setMute(true);
    group.setEnabled(false);
    engine->setMasterGain(0.6f);
    group.addAudioInterruptTarget(engine.get());
    EXPECT_TRUE(engine->mute());
    EXPECT_FALSE(engine->enabled());
    // A muted, disabled engine refuses to play and returns AO_SOUND_ID_MUTED instead of a source.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);
    group.setMute(false);
    group.setEnabled(true);
    // The gain set before the group muted the engine survives the mute.
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.6f);
    EXPECT_TRUE(alIsSource(engine->playSound(0, 0, 1, 0, 1, false)));
    group.removeAudioInterruptTarget(engine.get());
}

TEST_F(AudioInterruptTargetGroupTest, AGroupKeepsItsSourcesUntilRemovedOrGone) {
    AOSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    {
        AOAudioInterruptTargetGroup group;
        group.addAudioInterruptTarget(source);
        group.addAudioInterruptTarget(source);
        // One reference from the autorelease pool plus one per add: adding the same source twice
        // keeps two entries.
        EXPECT_EQ(source->getReferenceCount(), 3u);
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Draining the pool drops its reference, leaving the group's two.
        EXPECT_EQ(source->getReferenceCount(), 2u);
        // The extra retain keeps the source alive once the group lets go of both entries: 3 - 2 =
        // 1.
        source->retain();
        group.removeAudioInterruptTarget(source);  // every entry of it
        EXPECT_EQ(group.targetCount(), 0u);
        EXPECT_EQ(source->getReferenceCount(), 1u);
        group.addAudioInterruptTarget(source);
        EXPECT_EQ(source->getReferenceCount(), 2u);
    }
    // Destroying the group released its one entry, leaving the test's retain, which the next line
    // gives back.
    EXPECT_EQ(source->getReferenceCount(), 1u);
    source->release();
}
