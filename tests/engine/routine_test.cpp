#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

int liveCounted = 0;

// Counts its live instances: a routine's frame holding one proves the frame was destroyed.
struct Counted {
    Counted() { ++liveCounted; }
    Counted(const Counted&) { ++liveCounted; }
    ~Counted() { --liveCounted; }
};

class Waiter final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Waiter)
public:
    engine::Routine Scaled(float seconds) {
        Counted held;
        co_await engine::WaitSeconds{seconds};
        ++ScaledDone;
    }
    engine::Routine Real(float seconds) {
        Counted held;
        co_await engine::WaitRealSeconds{seconds};
        ++RealDone;
    }
    engine::Routine UntilFlag() {
        co_await engine::WaitUntil([this] { return Flag; });
        ++FlagSeen;
    }
    engine::Routine HidesItself() {
        Counted held;
        Owner().SetActive(false);
        ++StepsAfterHiding;  // the rest of this leg still runs
        co_await engine::NextFrame{};
        ++StepsAfterHiding;  // never: the routine ended at its wait
    }
    int ScaledDone = 0;
    int RealDone = 0;
    int FlagSeen = 0;
    int StepsAfterHiding = 0;
    bool Flag = false;
};

// Records the order in which its routines wake, and starts routines from its per-frame step, from inside
// another routine and from its after-frame step.
class Recorder final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Recorder)
public:
    engine::Routine Each(std::string name, int frames) {
        for (int i = 0; i < frames; ++i) {
            co_await engine::NextFrame{};
            Log->push_back(name);
        }
    }
    engine::Routine Starter() {
        co_await engine::NextFrame{};
        Log->push_back("starter");
        StartRoutine(Each("started in a routine", 1));
        StopRoutine(Victim);  // later in this frame's walk: it must not wake
        co_await engine::NextFrame{};
        Log->push_back("starter");
    }
    engine::Routine Big() {
        Counted held;
        char scratch[8192] = {};  // a frame larger than the pooled sizes
        scratch[0] = 1;
        co_await engine::NextFrame{};
        Log->push_back(scratch[0] == 1 ? "big" : "big, damaged");
    }
    void Update() override {
        if (StartInUpdate) {
            StartInUpdate = false;
            StartRoutine(Each("started in update", 1));
        }
    }
    void LateUpdate() override {
        if (StartInLateUpdate) {
            StartInLateUpdate = false;
            StartRoutine(Each("started in late update", 1));
        }
    }
    std::vector<std::string>* Log = nullptr;
    engine::RoutineId Victim;
    bool StartInUpdate = false;
    bool StartInLateUpdate = false;
};

class Routines : public testing_support::EngineFixture {
protected:
    Routines() : object(engine.CreateObject("W")), waiter(*object.AddComponent<Waiter>()) {}
    void SetUp() override { liveCounted = 0; }
    engine::Object& object;
    Waiter& waiter;
};

TEST_F(Routines, ScaledWaitEndsAtItsTimeAndNotBefore) {
    waiter.StartRoutine(waiter.Scaled(1.0f));
    Run(0.875);
    EXPECT_EQ(waiter.ScaledDone, 0);
    Frame();  // t = 1.0
    EXPECT_EQ(waiter.ScaledDone, 1);
    EXPECT_EQ(liveCounted, 0);
}

TEST_F(Routines, TimeScaleZeroFreezesScaledWaitsWhileRealWaitsGoOn) {
    waiter.StartRoutine(waiter.Scaled(1.0f));
    waiter.StartRoutine(waiter.Real(1.0f));
    engine.SetTimeScale(0);
    Run(2.0);
    EXPECT_EQ(waiter.ScaledDone, 0);
    EXPECT_EQ(waiter.RealDone, 1);
    engine.SetTimeScale(1);
    Run(0.875);
    EXPECT_EQ(waiter.ScaledDone, 0);
    Frame();
    EXPECT_EQ(waiter.ScaledDone, 1);
}

TEST_F(Routines, FramesDieWithTheirObject) {
    waiter.StartRoutine(waiter.Scaled(5.0f));
    waiter.StartRoutine(waiter.Real(5.0f));
    EXPECT_EQ(liveCounted, 2);
    engine.Destroy(object);
    Frame();
    EXPECT_EQ(liveCounted, 0);
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(Routines, HidingTheObjectEndsItsRoutinesAndTheyCannotStartWhileHidden) {
    waiter.StartRoutine(waiter.Scaled(1.0f));
    object.SetActive(false);
    EXPECT_EQ(liveCounted, 0);
    EXPECT_FALSE(waiter.StartRoutine(waiter.Scaled(1.0f)));
    object.SetActive(true);
    Run(2.0);
    EXPECT_EQ(waiter.ScaledDone, 0);
}

TEST_F(Routines, ARoutineHidingItsOwnObjectEndsAtItsNextWait) {
    waiter.StartRoutine(waiter.HidesItself());
    EXPECT_EQ(waiter.StepsAfterHiding, 1);
    EXPECT_EQ(liveCounted, 0);
    Run(1.0);
    EXPECT_EQ(waiter.StepsAfterHiding, 1);
}

TEST_F(Routines, WaitUntilTestsOncePerFrameFromTheNextFrame) {
    waiter.Flag = true;
    waiter.StartRoutine(waiter.UntilFlag());
    EXPECT_EQ(waiter.FlagSeen, 0);
    Frame();
    EXPECT_EQ(waiter.FlagSeen, 1);
}

TEST_F(Routines, StopRoutineEndsJustThatOne) {
    const engine::RoutineId first = waiter.StartRoutine(waiter.Scaled(1.0f));
    waiter.StartRoutine(waiter.Scaled(1.0f));
    waiter.StopRoutine(first);
    EXPECT_EQ(liveCounted, 1);
    Run(1.0);
    EXPECT_EQ(waiter.ScaledDone, 1);
}

TEST_F(Routines, WakeInTheOrderTheyWereStartedWhereverTheyWereStarted) {
    std::vector<std::string> log;
    Recorder& r = *engine.CreateObject("R").AddComponent<Recorder>();
    r.Log = &log;
    Frame();  // r started: its Update and LateUpdate run from here on
    r.StartRoutine(r.Each("first", 2));
    r.StartRoutine(r.Starter());
    r.Victim = r.StartRoutine(r.Each("victim", 2));
    r.StartRoutine(r.Each("last", 2));
    r.StartInUpdate = true;      // started in the coming frame before the walk: waits for the frame after
    r.StartInLateUpdate = true;  // started in the coming frame after the walk: wakes in the frame after
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "starter", "last"}));
    log.clear();
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "starter", "last", "started in update",
                                             "started in a routine", "started in late update"}));
    log.clear();
    Run(1.0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(Routines, AnEndedRoutinesIdStopsNothingOnceItsPlaceIsReused) {
    std::vector<std::string> log;
    Recorder& r = *engine.CreateObject("R").AddComponent<Recorder>();
    r.Log = &log;
    const engine::RoutineId ended = r.StartRoutine(r.Each("ended", 1));
    Frame();
    ASSERT_EQ(engine.Routines().Count(), 0u);
    const engine::RoutineId next = r.StartRoutine(r.Each("next", 2));
    EXPECT_NE(ended.Value, next.Value);
    r.StopRoutine(ended);
    Run(0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"ended", "next", "next"}));
}

TEST_F(Routines, ManyRoutinesEndingMidWalkKeepTheRestInOrder) {
    // Every third routine is stopped from inside the walk by the one before it; the survivors keep
    // waking in their order, frame after frame, as the gaps are closed.
    std::vector<std::string> log;
    Recorder& r = *engine.CreateObject("R").AddComponent<Recorder>();
    r.Log = &log;
    std::vector<engine::RoutineId> ids;
    for (int i = 0; i < 30; ++i) ids.push_back(r.StartRoutine(r.Each(std::to_string(i), 3)));
    for (int i = 2; i < 30; i += 3) r.StopRoutine(ids[static_cast<std::size_t>(i)]);
    std::vector<std::string> survivors;
    for (int i = 0; i < 30; ++i) {
        if (i % 3 != 2) survivors.push_back(std::to_string(i));
    }
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        log.clear();
        Frame();
        EXPECT_EQ(log, survivors);
    }
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

TEST_F(Routines, ARoutineWithALargeFrameRunsAndItsFrameIsFreed) {
    std::vector<std::string> log;
    Recorder& r = *engine.CreateObject("R").AddComponent<Recorder>();
    r.Log = &log;
    liveCounted = 0;
    r.StartRoutine(r.Big());
    EXPECT_EQ(liveCounted, 1);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"big"}));
    EXPECT_EQ(liveCounted, 0);
}

TEST_F(Routines, WaitsOfEachKindEndInTheirFrameAmongOthers) {
    // Scaled, real, one-frame and predicate waits side by side, with the time scale changing between
    // them: each ends in the frame its own clock says, whatever the others do.
    waiter.StartRoutine(waiter.Scaled(0.5f));
    waiter.StartRoutine(waiter.Real(0.5f));
    waiter.StartRoutine(waiter.UntilFlag());
    Frame();  // t = 0.125
    engine.SetTimeScale(0.5f);
    Run(0.25);  // scaled 0.25, real 0.375
    EXPECT_EQ(waiter.ScaledDone + waiter.RealDone + waiter.FlagSeen, 0);
    Frame();  // scaled 0.3125, real 0.5
    EXPECT_EQ(waiter.RealDone, 1);
    EXPECT_EQ(waiter.ScaledDone, 0);
    waiter.Flag = true;
    Frame();  // scaled 0.375
    EXPECT_EQ(waiter.FlagSeen, 1);
    EXPECT_EQ(waiter.ScaledDone, 0);
    Run(0.125);  // scaled 0.4375
    EXPECT_EQ(waiter.ScaledDone, 0);
    Frame();  // scaled 0.5
    EXPECT_EQ(waiter.ScaledDone, 1);
    EXPECT_EQ(liveCounted, 0);
}

}  // namespace
