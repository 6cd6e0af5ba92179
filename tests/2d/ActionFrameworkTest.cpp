// The timing rules every action shares, the sequence's split rule, repeats, delays and
// callbacks, driven step by step as the action manager drives them.
#include <cfloat>
#include <cmath>

#include "ActionTestSupport.h"
#include "tovik/2d/ActionInstant.h"
#include "tovik/2d/RepeatForever.h"
#include "tovik/2d/Sequence.h"

namespace tovik {
namespace {

// Fixture that steps actions by hand through step and update, with no action manager, so each test
// controls every delta time and progress value itself.
class ActionFrameworkTest : public ActionTest {
protected:
    // Starts the action on a node and steps it as the manager would, without the manager.
    void start(Action* action) {
        // Each call makes a fresh node, so target is only the node of the latest start; a test
        // that restarts an action passes target back in itself.
        target = makeNode();
        action->startWithTarget(target);
    }
    PlainNode* target = nullptr;
};

// A callback that counts its calls.
struct Counter {
    int calls = 0;
    // The lambda captures this, so the Counter must outlive every CallFunc holding it; each test
    // keeps its counters on its own stack for that reason.
    std::function<void()> function() {
        return [this] { ++calls; };
    }
};

// Derives from Ref so that a selector-style CallFunc can retain it, which lets the test check the
// reference counts.
class Callee : public Ref {
public:
    void call() { ++calls; }
    int calls = 0;
};

TEST_F(ActionFrameworkTest, ZeroDurationBecomesTheFloatEpsilon) {
    EXPECT_EQ(DelayTime::create(0)->getDuration(), FLT_EPSILON);
    // FLT_EPSILON is 2^-23, the gap between 1.0f and the next float.
    EXPECT_EQ(FLT_EPSILON, std::ldexp(1.0f, -23));
    // The instant part adds nothing, and the sequence raises its own zero total to the same
    // epsilon.
    EXPECT_EQ(Sequence::create(CallFunc::create(nullptr), nullptr)->getDuration(), FLT_EPSILON);
    // A clone copies the already raised duration instead of going back to 0.
    EXPECT_EQ(RecordingAction::create("a", 0, &log)->clone()->getDuration(), FLT_EPSILON);
    // A repeat keeps its own duration at 0.
    EXPECT_EQ(RepeatForever::create(DelayTime::create(1))->getDuration(), 0.0f);

    // Epsilon: progress 0 on the first step, whatever its delta time, and 1 on the second.
    RecordingAction* action = RecordingAction::create("a", 0, &log);
    start(action);
    // The whole 5 s of the first tick is dropped, so progress stays 0 instead of being clamped to
    // 1.
    action->step(5);
    EXPECT_EQ(action->lastUpdate, 0.0f);
    EXPECT_FALSE(action->isDone());
    // Any real delta divided by epsilon is far above 1, so progress is clamped to 1 and the action
    // is done.
    action->step(1.0f / 60);
    EXPECT_EQ(action->lastUpdate, 1.0f);
    EXPECT_TRUE(action->isDone());
}

TEST_F(ActionFrameworkTest, FirstStepAfterEveryStartUpdatesWithZeroAndDropsItsTime) {
    RecordingAction* action = RecordingAction::create("a", 1, &log);
    start(action);
    struct Case {
        float dt;
        float progress;
        bool done;
    };
    // 0.5 is lost in the first step; 0.25 + 0.5 + 0.5 overshoots 1 and is clamped.
    const Case cases[] = {{0.5f, 0, false}, {0.25f, 0.25f, false}, {0.5f, 0.75f, false}, {0.5f, 1, true}};
    // The streamed dt names the failing case, since all four cases share the same two assertions.
    for (const Case& c : cases) {
        action->step(c.dt);
        EXPECT_FLOAT_EQ(action->lastUpdate, c.progress) << "dt " << c.dt;
        EXPECT_EQ(action->isDone(), c.done) << "dt " << c.dt;
    }
    // A restart resets the timing: its first step is a first tick again.
    action->startWithTarget(target);
    // Elapsed is already back to 0 before any step runs.
    EXPECT_EQ(action->getElapsed(), 0.0f);
    action->step(0.3f);
    EXPECT_EQ(action->lastUpdate, 0.0f);
    // The first 0.3 was dropped, so only the second counts: 0.3 of a 1 s duration.
    action->step(0.3f);
    EXPECT_FLOAT_EQ(action->lastUpdate, 0.3f);
}

TEST_F(ActionFrameworkTest, DelayIsDoneOnTheFrameItsTimeExcludingTheFirstReachesTheDuration) {
    DelayTime* delay = DelayTime::create(0.5f);
    start(delay);
    const float dts[] = {0.2f, 0.2f, 0.2f, 0.2f};
    const bool done[] = {false, false, false, true};  // 0.2 ignored; 0.4, then 0.6
    // Elapsed runs 0, 0.2, 0.4, 0.6 and is compared with 0.5 after each step.
    for (int i = 0; i < 4; ++i) {
        delay->step(dts[i]);
        EXPECT_EQ(delay->isDone(), done[i]) << "step " << i;
    }
    EXPECT_EQ(delay->clone()->getDuration(), 0.5f);
    // Reversing a delay keeps its duration, as cloning does.
    EXPECT_EQ(delay->reverse()->getDuration(), 0.5f);
}

TEST_F(ActionFrameworkTest, CallbackAfterADelayRunsOnceInTheStepThatEndsTheSequence) {
    Counter counter;
    Sequence* sequence = Sequence::create(DelayTime::create(1), CallFunc::create(counter.function()), nullptr);
    EXPECT_FLOAT_EQ(sequence->getDuration(), 1);
    start(sequence);
    sequence->step(0.25f);  // first tick
    // After the dropped first tick, these three steps bring elapsed only to 0.75, so the callback
    // must still wait.
    for (int i = 0; i < 3; ++i) {
        sequence->step(0.25f);
        EXPECT_EQ(counter.calls, 0);
        EXPECT_FALSE(sequence->isDone());
    }
    // Elapsed reaches 1.0 here, which is both the callback's turn and the end of the sequence.
    sequence->step(0.25f);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_TRUE(sequence->isDone());
    sequence->step(0.25f);  // stepped past the end: nothing runs twice
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(ActionFrameworkTest, CallbackFirstRunsInTheFirstStep) {
    Counter counter;
    Sequence* sequence = Sequence::create(CallFunc::create(counter.function()), DelayTime::create(1), nullptr);
    start(sequence);
    // The callback's share of the sequence is 0 s out of 1 s, so even progress 0 on the first tick
    // runs it.
    sequence->step(1.0f / 60);
    EXPECT_EQ(counter.calls, 1);
    // The 70 steps of 1/60 cover more than the delay's 1 s, and the callback is not called again
    // on the way.
    for (int i = 0; i < 70; ++i) {
        sequence->step(1.0f / 60);
    }
    EXPECT_EQ(counter.calls, 1);
    EXPECT_TRUE(sequence->isDone());
}

TEST_F(ActionFrameworkTest, TwoCallbacksBothRunInTheFirstStepAndNeverAgain) {
    Counter first;
    Counter second;
    Sequence* sequence = Sequence::create(CallFunc::create(first.function()), CallFunc::create(second.function()), nullptr);
    start(sequence);
    // Both parts take no time, so progress 0 already runs both of them in the first step.
    sequence->step(0.1f);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_FALSE(sequence->isDone());  // duration epsilon: done on the second step
    sequence->step(0.1f);
    EXPECT_TRUE(sequence->isDone());
    EXPECT_EQ(first.calls + second.calls, 2);
}

TEST_F(ActionFrameworkTest, OneActionSequenceIsPaddedAndNullFirstGivesNull) {
    // A null first action yields no sequence at all.
    EXPECT_EQ(Sequence::create(nullptr, nullptr), nullptr);

    Sequence* sequence = Sequence::create(RecordingAction::create("a", 2, &log), nullptr);
    EXPECT_EQ(sequence->getDuration(), 2.0f);
    start(sequence);
    // This first tick updates with 0. The next two steps give 1/2 = 0.5 and then 2/2 = 1, which
    // also stops a.
    sequence->step(0);
    sequence->step(1);
    sequence->step(1);
    EXPECT_TRUE(sequence->isDone());
    EXPECT_EQ(log, (ActionLog{"a.start", "a.update(0.00)", "a.update(0.50)", "a.update(1.00)", "a.stop"}));
}

TEST_F(ActionFrameworkTest, LongListsNestFromTheLeftAndRunEachPartOnceInOrder) {
    // ((a, b), c): durations 1, 2, 3.
    Sequence* sequence = Sequence::create(RecordingAction::create("a", 1, &log), RecordingAction::create("b", 2, &log),
                                          RecordingAction::create("c", 3, &log), nullptr);
    // 1 + 2 + 3 = 6 s in total.
    EXPECT_FLOAT_EQ(sequence->getDuration(), 6);
    start(sequence);
    sequence->step(0);
    EXPECT_EQ(log, (ActionLog{"a.start", "a.update(0.00)"}));
    log.clear();
    // One large step from 0 to 3.5 s: a and b finish in order, c starts a twelfth in.
    sequence->step(3.5f);
    // c covers 3 s to 6 s of the whole, so it is updated with (3.5 - 3) / 3 = 0.1667, logged as
    // 0.17.
    EXPECT_EQ(log, (ActionLog{"a.update(1.00)", "a.stop", "b.start", "b.update(1.00)", "b.stop", "c.start",
                              "c.update(0.17)"}));
    log.clear();
    // Stop reaches only the part that is running now, c; a and b were stopped when they ended.
    sequence->stop();
    EXPECT_EQ(log, (ActionLog{"c.stop"}));
    EXPECT_EQ(sequence->getTarget(), nullptr);
    // Stop clears the current target but keeps the original one.
    EXPECT_EQ(sequence->getOriginalTarget(), target);
}

TEST_F(ActionFrameworkTest, SkippedFirstPartStillRunsStartToEnd) {
    Sequence* sequence = Sequence::createWithTwoActions(RecordingAction::create("a", 1, &log),
                                                        RecordingAction::create("b", 1, &log));
    start(sequence);
    // With the split at 0.5, a never started, so it is started, brought to 1 and stopped first.
    // Then b gets (0.75 - 0.5) / 0.5 = 0.5.
    sequence->update(0.75f);  // straight past the split, as an ease can do
    EXPECT_EQ(log, (ActionLog{"a.start", "a.update(1.00)", "a.stop", "b.start", "b.update(0.50)"}));
}

TEST_F(ActionFrameworkTest, ProgressGoingBackPastTheSplitResetsTheSecondPartAndRestartsTheFirst) {
    Sequence* sequence = Sequence::createWithTwoActions(RecordingAction::create("a", 1, &log),
                                                        RecordingAction::create("b", 3, &log));
    start(sequence);  // split 0.25
    // 0.125 is halfway through a (0.125 / 0.25). Then 0.625 ends a and puts b at (0.625 - 0.25) /
    // 0.75 = 0.5.
    sequence->update(0.125f);
    sequence->update(0.625f);
    log.clear();
    sequence->update(0.125f);
    // b is rewound to 0 and stopped before a is restarted at 0.125 / 0.25 = 0.5.
    EXPECT_EQ(log, (ActionLog{"b.update(0.00)", "b.stop", "a.start", "a.update(0.50)"}));
}

TEST_F(ActionFrameworkTest, StopWithNoPartRunYetStopsNoPart) {
    Sequence* sequence = Sequence::createWithTwoActions(RecordingAction::create("a", 1, &log),
                                                        RecordingAction::create("b", 1, &log));
    start(sequence);
    // No step or update ran, so no part was started and none gets a stop.
    sequence->stop();
    EXPECT_EQ(log, ActionLog{});
}

TEST_F(ActionFrameworkTest, RepeatCarriesTheOvershootIntoTheNextCycle) {
    RecordingAction* inner = RecordingAction::create("a", 1, &log);
    RepeatForever* repeat = RepeatForever::create(inner);
    start(repeat);
    repeat->step(0);
    repeat->step(0.7f);
    log.clear();
    // Elapsed 1.4 overshoots the 1 s cycle by 0.4. The inner action is brought to 1, restarted,
    // given a zero first tick, and then stepped with the 0.4.
    repeat->step(0.7f);
    EXPECT_EQ(log, (ActionLog{"a.step", "a.update(1.00)", "a.start", "a.step", "a.update(0.00)", "a.step",
                              "a.update(0.40)"}));
    // Compared within a tolerance, because 0.7f + 0.7f - 1 is not exactly 0.4f in float.
    EXPECT_NEAR(inner->getElapsed(), 0.4f, 1e-6);
    EXPECT_FALSE(repeat->isDone());

    // An overshoot of more than a cycle keeps only its remainder: 2.5 s past 0.4 is 1.9 over the
    // end, 0.9 into the next cycle.
    repeat->step(2.5f);
    EXPECT_NEAR(inner->getElapsed(), 0.9f, 1e-5);
    EXPECT_NEAR(inner->lastUpdate, 0.9f, 1e-5);
}

TEST_F(ActionFrameworkTest, RepeatInsideASequenceDoesNothing) {
    RecordingAction* inner = RecordingAction::create("a", 0.5f, &log);
    Sequence* sequence = Sequence::create(RepeatForever::create(inner), DelayTime::create(1), nullptr);
    start(sequence);
    // Ten steps go well past the sequence's 1 s. The repeat's duration of 0 gives it no share of
    // the time in any case.
    for (int i = 0; i < 10; ++i) {
        sequence->step(0.25f);
    }
    // Started with the sequence, never updated: a sequence drives its parts through update.
    EXPECT_EQ(log, (ActionLog{"a.start"}));
}

TEST_F(ActionFrameworkTest, RepeatCloneAndReverseWrapTheInnerActions) {
    RepeatForever* repeat = RepeatForever::create(RecordingAction::create("a", 1, &log));
    RepeatForever* reversed = repeat->reverse();
    RepeatForever* copy = repeat->clone();
    ASSERT_NE(reversed, nullptr);
    ASSERT_NE(copy, nullptr);
    // A clone gets its own copy of the inner action, not a shared pointer.
    EXPECT_NE(copy->getInnerAction(), repeat->getInnerAction());
    start(reversed);
    // Starting the reversed repeat starts the reversed inner action, logged as a', and never the
    // original a.
    EXPECT_EQ(log, ActionLog{"a'.start"});
    // A null inner action yields no repeat.
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
}

TEST_F(ActionFrameworkTest, CallbacksCallTheirFunctionOrSelectorWhateverTheProgress) {
    CallFunc* empty = CallFunc::create(nullptr);
    start(empty);
    empty->step(0);  // nothing to call, nothing happens
    EXPECT_TRUE(empty->isDone());

    Counter counter;
    CallFunc* call = CallFunc::create(counter.function());
    // Called without any start, update runs the function whatever the progress value is, so both
    // calls count.
    call->update(0);
    call->update(0.3f);
    EXPECT_EQ(counter.calls, 2);
    // The reverse and the clone both carry the same function, so each execute adds one call.
    call->reverse()->execute();
    call->clone()->execute();
    EXPECT_EQ(counter.calls, 4);

    // The test owns this first reference and gives it back at the end.
    auto* callee = new Callee();
    {
        CallFunc* selectorCall = CallFunc::create(callee, callfunc_selector(Callee::call));
        EXPECT_EQ(callee->getReferenceCount(), 2u);  // retained by the action
        selectorCall->execute();
        // The copy keeps the same selector target.
        CallFunc* copy = selectorCall->clone();
        EXPECT_EQ(copy->getTargetCallback(), callee);
        copy->execute();
        EXPECT_EQ(callee->calls, 2);
    }
    // Draining the pool frees both autoreleased actions, and each gives back its reference to the
    // callee.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(callee->getReferenceCount(), 1u);  // both actions gave it back
    callee->release();
}

TEST_F(ActionFrameworkTest, CloneIsUnstartedAndReverseSwapsTheParts) {
    Sequence* sequence = Sequence::createWithTwoActions(RecordingAction::create("a", 1, &log),
                                                        RecordingAction::create("b", 2, &log));
    sequence->setTag(7);
    start(sequence);
    sequence->step(0);
    // After the zero first tick, elapsed is 2 of 3 s, which is inside b.
    sequence->step(2);
    Sequence* copy = sequence->clone();
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getElapsed(), 0.0f);
    EXPECT_FALSE(copy->isDone());
    EXPECT_FLOAT_EQ(copy->getDuration(), 3);
    // The tag set above is not copied, and the clone is not started.
    EXPECT_EQ(copy->getTag(), Action::INVALID_TAG);

    log.clear();
    Sequence* reversed = sequence->reverse();
    ASSERT_NE(reversed, nullptr);
    // Starting the reversed sequence logs nothing yet; its parts start only when an update reaches
    // them.
    reversed->startWithTarget(target);
    reversed->update(0.5f);  // split 2/3: inside b'
    // The reverse runs b' (2 s) first, so its split is at 2/3, and 0.5 / (2/3) = 0.75.
    EXPECT_EQ(log, (ActionLog{"b'.start", "b'.update(0.75)"}));

}

TEST_F(ActionFrameworkTest, DescriptionNamesTheTag) {
    DelayTime* delay = DelayTime::create(1);
    // A tag that was never set prints as -1.
    EXPECT_EQ(delay->description(), "<Action | Tag = -1");
    delay->setTag(12);
    EXPECT_EQ(delay->description(), "<Action | Tag = 12");
}

TEST_F(ActionFrameworkTest, ExtraActionDoesNothingAndIsDone) {
    ExtraAction* extra = ExtraAction::create();
    EXPECT_EQ(extra->getDuration(), 0.0f);
    // It reports done without being started or stepped.
    EXPECT_TRUE(extra->isDone());
    EXPECT_NE(extra->clone(), nullptr);
    EXPECT_NE(extra->reverse(), nullptr);
}

}  // namespace
}  // namespace tovik
