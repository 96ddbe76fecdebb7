/*
 * Key and pointer changes are given between frames, and BeginFrame turns them into the state that
 * the getters then report. The tests walk that cycle with short sequences, checking the held state
 * and the one-frame press state side by side. Axes sit outside the cycle: a value reads back as
 * soon as it is set and stays until it is set again.
 */
#include "platform/headless/scripted_input.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::KeyCode;
using platform::ScriptedInput;

// One key goes through four frames: untouched, newly pressed, still held, released. GetKeyDown and
// GetKey read false/false, true/true, false/true and false/false in turn.
TEST(ScriptedInput, KeyDownLastsExactlyTheFirstFrameAfterPress) {
    ScriptedInput input;
    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Space));
    EXPECT_FALSE(input.GetKey(KeyCode::Space));

    input.Press(KeyCode::Space);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input.GetKey(KeyCode::Space));

    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input.GetKey(KeyCode::Space));

    input.Release(KeyCode::Space);
    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Space));
    EXPECT_FALSE(input.GetKey(KeyCode::Space));
}

TEST(ScriptedInput, KeysAreIndependent) {
    ScriptedInput input;
    input.Press(KeyCode::E);
    input.BeginFrame();
    // E went down one frame earlier, so after the next BeginFrame it is held but no longer new,
    // while Escape is new.
    input.Press(KeyCode::Escape);
    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::E));
    EXPECT_TRUE(input.GetKey(KeyCode::E));
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Escape));
    EXPECT_FALSE(input.GetKey(KeyCode::N));
    EXPECT_FALSE(input.GetKeyDown(KeyCode::N));
}

TEST(ScriptedInput, ATapBetweenTwoFramesStillReadsAsDown) {
    ScriptedInput input;
    // Press and release both fall before the same BeginFrame. The press has to be remembered apart
    // from the held state, or a tap shorter than a frame would be lost.
    input.Press(KeyCode::F);
    input.Release(KeyCode::F);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::F));
    EXPECT_FALSE(input.GetKey(KeyCode::F));
    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::F));
}

TEST(ScriptedInput, PressingAHeldKeyAgainIsANewPress) {
    ScriptedInput input;
    input.Press(KeyCode::B);
    input.BeginFrame();
    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::B));
    // No Release comes in between, so finding presses by comparing the held keys of two frames
    // would miss this one.
    input.Press(KeyCode::B);
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(KeyCode::B));
    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(KeyCode::B));
}

TEST(ScriptedInput, AxesHoldTheirValueAndUnknownOnesReadZero) {
    ScriptedInput input;
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    input.SetAxis("Horizontal", -0.5f);
    input.SetAxis("Mouse X", 3.0f);
    input.BeginFrame();
    input.BeginFrame();
    EXPECT_EQ(input.GetAxis("Horizontal"), -0.5f);
    EXPECT_EQ(input.GetAxis("Mouse X"), 3.0f);
    EXPECT_EQ(input.GetAxis("Vertical"), 0.0f);
    input.SetAxis("Horizontal", 0.25f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.25f);
}

TEST(ScriptedInput, TheCountSentinelIsNoKey) {
    ScriptedInput input;
    input.Press(KeyCode::Count);
    input.BeginFrame();
    EXPECT_FALSE(input.GetKey(KeyCode::Count));
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Count));
}

TEST(ScriptedInput, PointerEventsAreTheNextFramesInTheOrderGiven) {
    ScriptedInput input;
    EXPECT_TRUE(input.Pointers().empty());
    input.PointerDown(0, 10, 20);
    // Pointer 3 goes between two events of pointer 0, so grouping the events by pointer would
    // change the order and fail the comparison below.
    input.PointerDown(3, 500, 600);
    input.PointerMove(0, 15, 25);
    EXPECT_TRUE(input.Pointers().empty()) << "nothing before the frame they belong to";
    input.BeginFrame();
    const std::vector<host::PointerEvent> want = {{0, host::PointerKind::Down, 10, 20},
                                                  {3, host::PointerKind::Down, 500, 600},
                                                  {0, host::PointerKind::Move, 15, 25}};
    EXPECT_EQ(std::vector<host::PointerEvent>(input.Pointers().begin(), input.Pointers().end()), want);

    input.PointerUp(3, 500, 600);
    input.BeginFrame();
    ASSERT_EQ(input.Pointers().size(), 1u);
    EXPECT_EQ(input.Pointers()[0], (host::PointerEvent{3, host::PointerKind::Up, 500, 600}));
    input.BeginFrame();
    EXPECT_TRUE(input.Pointers().empty()) << "each event is one frame's";
}

}  // namespace
