#include <gtest/gtest.h>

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

}  // namespace
