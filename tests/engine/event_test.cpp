/*
 * Tests an event to which behaviours subscribe with a member function: who hears it, and what
 * happens when listeners are destroyed, added during a raise or removed. The event is a global
 * shared by the tests, and each Listener subscribes itself when it wakes, so creating one is
 * enough to be counted.
 */
#include "engine/event.hpp"

#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "support/engine_fixture.hpp"

namespace {

engine::Event levelFailed;  // a static event, raised by one behaviour and heard by another

class Listener final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Listener)
public:
    void Awake() override { levelFailed.AddListener(*this, &Listener::Heard); }
    void Heard() {
        ++Count;
        // Subscribes the same behaviour a second time while the event is being raised, so the list
        // grows under the loop walking it.
        if (AddAnotherWhenHeard) levelFailed.AddListener(*this, &Listener::Heard);
    }
    int Count = 0;
    bool AddAnotherWhenHeard = false;
};

class Events : public testing_support::EngineFixture {
protected:
    // The event outlives each test's engine, so it is replaced with an empty one; otherwise
    // subscriptions would carry over into the next test.
    ~Events() override { levelFailed = engine::Event(); }
};

TEST_F(Events, EveryLiveListenerHearsItAndDestroyedOnesAreDropped) {
    auto* first = engine.CreateObject("A").AddComponent<Listener>();
    engine::Object& b = engine.CreateObject("B");
    auto* second = b.AddComponent<Listener>();
    levelFailed.Invoke();
    EXPECT_EQ(first->Count, 1);
    EXPECT_EQ(second->Count, 1);
    engine.Destroy(b);
    Frame();
    levelFailed();
    EXPECT_EQ(first->Count, 2);
    EXPECT_EQ(levelFailed.ListenerCount(), 1u);
}

TEST_F(Events, AListenerAddedWhileRaisingHearsTheNextOne) {
    auto* l = engine.CreateObject("A").AddComponent<Listener>();
    l->AddAnotherWhenHeard = true;
    levelFailed.Invoke();
    EXPECT_EQ(l->Count, 1);
    l->AddAnotherWhenHeard = false;
    levelFailed.Invoke();
    // It is subscribed twice by now, so the second raise adds two: 1 + 2 = 3. Repeated
    // subscriptions are not merged.
    EXPECT_EQ(l->Count, 3);
}

TEST_F(Events, RemovedListenersHearNothing) {
    auto* l = engine.CreateObject("A").AddComponent<Listener>();
    levelFailed.RemoveListener(*l);
    levelFailed.Invoke();
    EXPECT_EQ(l->Count, 0);
}

}  // namespace
