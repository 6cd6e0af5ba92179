/*
 * Drives the shared AOAudioManager against a loopback output device and an AOAudioSession that the
 * tests can make report other audio or fail. Modes choose the session category and whether
 * background music plays; muting and enabling reach both the engine's effects and the music
 * channel; application and interruption notifications pause, stop, resume or retry. The fixture
 * writes a stereo music file and a mono effect file at level 0.5, and render() pulls frames
 * through the engine's device so levels can be read per frame and channel.
 */
#include "tovik/audio/linux/AOAudioManager.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "tovik/platform/linux/RunLoop.h"
#include "tovik/platform/linux/VirtualClock.h"
#include "tovik/audio/linux/AONotificationCenter.h"

using namespace tovik;
using namespace audiotest;

class AudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting the shared session and draining the main run loop's posted work keeps state
        // and queued callbacks from an earlier test out of this one.
        AOAudioSession::sharedInstance().reset();
        RunLoop::getMain()->runPostedWork();
        AOOutputDevice::useLoopback(kRate);
        music = dir.file("music.wav");
        ASSERT_TRUE(writeLevel(music, 2, kRate, kRate, 0.5f));
        effect = dir.file("effect.wav");
        ASSERT_TRUE(writeLevel(effect, 1, kRate, kRate, 0.5f));
    }
    void TearDown() override {
        AOAudioManager::end();
        // Ending the manager and setting the creation mode back to 0 means each test's first
        // manager() call builds a new manager in the default mode.
        AOAudioManager::configure(0);
        AOAudioSession::sharedInstance().reset();
        RunLoop::getMain()->runPostedWork();
        AOOutputDevice::useDefaultDevice();
    }
    // sharedManager() creates the manager on first use; going through here makes a non-functioning
    // engine a test failure.
    AOAudioManager* manager() {
        AOAudioManager* m = AOAudioManager::sharedManager();
        EXPECT_TRUE(m->soundEngine()->functioning());
        return m;
    }
    Mix render(int frames) { return audiotest::render(manager()->soundEngine()->openALDevice(), frames); }
    AOAudioSession& session() { return AOAudioSession::sharedInstance(); }

    TempDir dir;
    std::string music, effect;
};

TEST_F(AudioManagerTest, UnconfiguredManagerIsAmbientAndPlaysMusic) {
    int initialised = 0;
    // The observer counts the initialised notification, which the first sharedManager() call
    // should post exactly once.
    AONotificationCenter::defaultCenter().addObserver(this, kAON_AudioManagerInitialised, [&] { ++initialised; });
    EXPECT_EQ(AOAudioManager::sharedManagerState(), AOAudioManager::StateUninitialised);
    AOAudioManager* m = manager();
    EXPECT_EQ(AOAudioManager::sharedManager(), m);
    AONotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(initialised, 1);
    EXPECT_EQ(AOAudioManager::sharedManagerState(), AOAudioManager::StateInitialised);
    EXPECT_EQ(m->mode(), 0);
    EXPECT_EQ(session().category(), AOAudioSession::CategoryAmbient);
    EXPECT_TRUE(m->willPlayBackgroundMusic());

    m->playBackgroundMusic(music, true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(m->backgroundMusic()->numberOfLoops(), -1);
    // Frame 1000 of channel 0 carries the music's 0.5 level at full volume.
    EXPECT_NEAR(render(2048).at(1000, 0), 0.5, 1e-3);
}

TEST_F(AudioManagerTest, ModesPickTheCategoryAndWhetherMusicPlays) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool willPlay;
    } cases[] = {
        {0, true, AOAudioSession::CategoryAmbient, true},
        {1, true, AOAudioSession::CategorySoloAmbient, true},
        {2, false, AOAudioSession::CategorySoloAmbient, true},
        {2, true, AOAudioSession::CategoryAmbient, false},
        {3, true, AOAudioSession::CategoryPlayback, true},
        {4, true, AOAudioSession::CategoryPlayAndRecord, true},
        {7, true, AOAudioSession::CategoryAmbient, false},
        {7, false, AOAudioSession::CategorySoloAmbient, true},
    };
    AOAudioManager* m = manager();
    // Modes 2 and 7 depend on other audio: with it they take CategoryAmbient and no music, without
    // it CategorySoloAmbient; the other modes are only checked with other audio playing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        session().setOtherAudioPlaying(c.otherAudio);
        m->setMode(c.mode);
        EXPECT_EQ(session().category(), c.category);
        EXPECT_EQ(m->willPlayBackgroundMusic(), c.willPlay);
    }
    // A category the session refuses leaves the one in force.
    session().failCategoryChanges(true);
    // The last row left CategorySoloAmbient, so the refused switch to Playback still reads
    // SoloAmbient.
    m->setMode(3);
    EXPECT_EQ(session().category(), AOAudioSession::CategorySoloAmbient);
}

TEST_F(AudioManagerTest, WithOtherAudioPlayingModeTwoLoadsMusicButDoesNotPlayIt) {
    // Configuring before the first manager() call makes the manager start in mode 2.
    AOAudioManager::configure(2);
    session().setOtherAudioPlaying(true);
    AOAudioManager* m = manager();
    m->playBackgroundMusic(music, false);
    EXPECT_TRUE(m->backgroundMusic()->isLoaded());
    EXPECT_NE(m->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(render(1024).peak(0), 0.0);
    // Resuming is refused for the same reason.
    m->pauseBackgroundMusic();
    m->resumeBackgroundMusic();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, LoadingTheSameFileAgainRestartsItFromTheBeginning) {
    AOAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    // The 0.3 s expected after 13230 frames, like the 0.2 s after 8820 frames below, ties these
    // tests to a kRate of 44100 Hz.
    render(13230);
    EXPECT_NEAR(m->backgroundMusic()->audioSourcePlayer()->currentTime(), 0.3, 1e-3);
    AOMusicPlayer* player = m->backgroundMusic()->audioSourcePlayer();
    // Preloading the file already loaded keeps the same player and only rewinds it; playback
    // continues.
    m->preloadBackgroundMusic(music);
    EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_NEAR(player->currentTime(), 0.0, 1e-3);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    // Another file replaces the player and is only loaded.
    const std::string other = dir.file("other.wav");
    ASSERT_TRUE(writeLevel(other, 2, kRate, kRate, 0.25f));
    m->preloadBackgroundMusic(other);
    EXPECT_EQ(m->backgroundMusic()->audioSourceFilePath(), other);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, MutingSilencesEffectsAndMusicAndUnmutingRestoresBoth) {
    AOAudioManager* m = manager();
    AOSoundEngine* engine = m->soundEngine();
    ASSERT_TRUE(engine->loadBuffer(0, effect));
    engine->setMasterGain(0.5f);
    m->playBackgroundMusic(music, true);
    m->backgroundMusic()->setVolume(0.5f);
    ASSERT_TRUE(alIsSource(engine->playSound(0, 0, 1, 0, 1, true)));
    // Music at volume 0.5 on a 0.5 level gives 0.25; the effect adds to it through a master gain
    // of 0.5.
    const double both = render(4096).at(4000, 0);
    EXPECT_GT(both, 0.26);  // music 0.25 plus the effect

    m->setMute(true);
    EXPECT_EQ(render(4096).at(4000, 0), 0.0f);
    // Mute reaches the music through its player's volume, and unmuting puts back the 0.5 the
    // channel had.
    EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer()->volume(), 0.0f);

    m->setMute(false);
    EXPECT_FLOAT_EQ(m->backgroundMusic()->audioSourcePlayer()->volume(), 0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    // Unmuting gives the same mix as before, so neither gain was lost while muted.
    EXPECT_NEAR(render(4096).at(4000, 0), both, 1e-3);
}

TEST_F(AudioManagerTest, DisablingStopsEffectsAndRewindsMusic) {
    AOAudioManager* m = manager();
    ASSERT_TRUE(m->soundEngine()->loadBuffer(0, effect));
    m->playBackgroundMusic(music, true);
    // 4410 frames move the music off its start, so the rewind on disabling can be seen.
    render(4410);
    m->setEnabled(false);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_DOUBLE_EQ(m->backgroundMusic()->audioSourcePlayer()->currentTime(), 0.0);
    EXPECT_EQ(m->soundEngine()->playSound(0, 0, 1, 0, 1, false), AO_SOUND_ID_MUTED);
    m->backgroundMusic()->play();  // a disabled channel does not play
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->setEnabled(true);
    m->backgroundMusic()->play();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, ResigningAndBecomingActiveReappliesTheModeAndLeavesMusicAlone) {
    AOAudioManager::configure(1);
    AOAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    EXPECT_EQ(session().category(), AOAudioSession::CategorySoloAmbient);
    // Mode 1's SoloAmbient drops to Ambient while resigned without pausing the music; becoming
    // active applies mode 1 again.
    m->applicationWillResignActive();
    EXPECT_TRUE(m->resigned());
    EXPECT_EQ(session().category(), AOAudioSession::CategoryAmbient);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    m->applicationDidBecomeActive();
    EXPECT_FALSE(m->resigned());
    EXPECT_EQ(session().category(), AOAudioSession::CategorySoloAmbient);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, ResignBehavioursThroughTheApplicationNotifications) {
    AOAudioManager* m = manager();
    AONotificationCenter& center = AONotificationCenter::defaultCenter();
    // ResignStopPlay pauses on resign, remembers the position and plays again from it when the
    // application becomes active.
    m->setResignBehavior(AOAudioManager::ResignStopPlay, true);
    m->playBackgroundMusic(music, true);
    render(8820);
    center.post("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(m->backgroundMusic()->systemPaused);
    EXPECT_NEAR(m->backgroundMusic()->systemPauseLocation, 0.2, 1e-3);
    // Channel 1 was never played, and the resign leaves it unmarked.
    EXPECT_FALSE(m->audioSourceForChannel(1)->systemPaused);
    center.post("UIApplicationDidBecomeActiveNotification");
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(m->backgroundMusic()->systemPaused);
    EXPECT_NEAR(m->backgroundMusic()->audioSourcePlayer()->currentTime(), 0.2, 1e-3);

    // ResignStop stops on resign and does not resume when the application becomes active.
    m->setResignBehavior(AOAudioManager::ResignStop, true);
    center.post("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    center.post("UIApplicationDidBecomeActiveNotification");
    EXPECT_FALSE(m->isBackgroundMusicPlaying());

    m->playBackgroundMusic(music, true);
    center.post("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, InterruptionDropsTheContextAndABadContextBringsItBack) {
    AOAudioManager* m = manager();
    AOSoundEngine* engine = m->soundEngine();
    ASSERT_TRUE(engine->loadBuffer(0, effect));
    ASSERT_TRUE(m->audioSessionSetActive(true));
    session().beginInterruption();
    // Beginning an interruption deactivates the session and clears the current OpenAL context.
    EXPECT_TRUE(m->interrupted());
    EXPECT_FALSE(session().isActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    session().beginInterruption();  // a second begin changes nothing

    // A play with no context reports it; the manager resumes the session and the context.
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), AO_SOUND_ID_NO_SOURCE);
    EXPECT_FALSE(m->interrupted());
    EXPECT_TRUE(session().isActive());
    EXPECT_EQ(alcGetCurrentContext(), engine->openALContext());
    EXPECT_TRUE(alIsSource(engine->playSound(0, 0, 1, 0, 1, false)));
}

// The retries pause on the engine's clock: on a virtual one the pauses are exact and cost no
// real time.
class AudioManagerInterruptionTest : public AudioManagerTest {
protected:
    void SetUp() override {
        AudioManagerTest::SetUp();
        Clock::setCurrent(&clock);
    }
    void TearDown() override {
        Clock::setCurrent(nullptr);
        AudioManagerTest::TearDown();
    }
    VirtualClock clock;
};

TEST_F(AudioManagerInterruptionTest, EndOfInterruptionRetriesActivation) {
    AOAudioManager* m = manager();
    session().beginInterruption();
    session().failActivations(3);
    // Counting starts after the manager exists, so only end-of-interruption attempts are measured.
    const int before = session().activationAttempts();
    const double start = RunLoop::now();
    session().endInterruption();
    // Three failures then a success: 4 attempts with 3 pauses, and 1.5 s on the virtual clock
    // makes each pause 0.5 s.
    EXPECT_EQ(session().activationAttempts() - before, 4);
    EXPECT_NEAR(RunLoop::now() - start, 1.5, 1e-6);
    EXPECT_TRUE(session().isActive());
    EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
}

TEST_F(AudioManagerInterruptionTest, EndOfInterruptionGivesUpAfterTenRetries) {
    AOAudioManager* m = manager();
    session().beginInterruption();
    session().failActivations(-1);
    const int before = session().activationAttempts();
    const double start = RunLoop::now();
    session().endInterruption();
    // Activation always fails: the first attempt plus ten retries is 11, and ten pauses of 0.5 s
    // make 5.0 s.
    EXPECT_EQ(session().activationAttempts() - before, 11);
    EXPECT_NEAR(RunLoop::now() - start, 5.0, 1e-6);
    EXPECT_FALSE(session().isActive());
    EXPECT_FALSE(m->audioSessionActive());
    // The effects' context comes back all the same.
    EXPECT_EQ(alcGetCurrentContext(), m->soundEngine()->openALContext());
}

TEST_F(AudioManagerTest, InterruptedMusicPlaysAgainWhenTheInterruptionEnds) {
    AOAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    session().beginInterruption();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    session().endInterruption();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());

    // Not while the manager will not play background music.
    session().setOtherAudioPlaying(true);
    // Mode 2 with other audio playing is a case where willPlayBackgroundMusic() is false.
    m->setMode(2);
    session().beginInterruption();
    session().endInterruption();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, FinishedMusicCallsTheCompletionListenerOnTheMainQueue) {
    AOAudioManager* m = manager();
    const std::string shortMusic = dir.file("short.wav");
    // Only 2000 frames long, so the 4000 rendered below run past its end.
    ASSERT_TRUE(writeLevel(shortMusic, 2, kRate, 2000, 0.5f));
    int completions = 0;
    m->setBackgroundMusicCompletionListener([&] { ++completions; });
    m->playBackgroundMusic(shortMusic, false);
    // Passing false plays once: zero loops, against -1 for looping music.
    EXPECT_EQ(m->backgroundMusic()->numberOfLoops(), 0);
    render(4000);
    // The end is noticed asynchronously, so the test polls; the listener is posted to the main run
    // loop and runs only when that work is drained.
    ASSERT_TRUE(waitFor([&] { return !m->isBackgroundMusicPlaying(); }));
    RunLoop::getMain()->runPostedWork();
    EXPECT_EQ(completions, 1);
}

TEST_F(AudioManagerTest, DeviceMutedWhenTheRouteIsEmpty) {
    AOAudioManager* m = manager();
    EXPECT_FALSE(m->isDeviceMuted());
    // An empty audio route is what makes the device count as muted.
    session().setAudioRoute("");
    EXPECT_TRUE(m->isDeviceMuted());
    EXPECT_FALSE(m->isOtherAudioPlaying());
}

TEST_F(AudioManagerTest, AsynchronousCreationMakesOneManager) {
    AOAudioManager::initAsynchronously(1);
    AOAudioManager::initAsynchronously(3);  // only the first counts
    // Creation finishes asynchronously, and the manager reports the first call's mode, 1.
    ASSERT_TRUE(waitFor([] { return AOAudioManager::sharedManagerState() == AOAudioManager::StateInitialised; }));
    EXPECT_EQ(AOAudioManager::sharedManager()->mode(), 1);
}
