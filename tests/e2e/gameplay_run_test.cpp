#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runner/headless_run.hpp"
#include "support/transcript.hpp"
#include "support/engine_fixture.hpp"

namespace {

std::string Transcript(const runner::RunOptions& options) { return testing_support::RunTranscript(options); }

std::size_t Count(const std::string& text, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

// What an inspect line says of an object.
struct Seen {
    bool Found = false;
    bool Active = false;
    float X = 0, Y = 0, Z = 0;
    float Yaw = 0;
};

// Reads the transcript front to back: each expectation must come after the previous one.
class Reader {
public:
    explicit Reader(const std::string& text) : text_(text) {}

    // The next line containing `line`; false (and a failure) when there is none further on.
    bool Next(const std::string& line) {
        const std::size_t found = text_.find(line, at_);
        if (found == std::string::npos) {
            ADD_FAILURE() << "missing, or out of order: " << line;
            return false;
        }
        at_ = found + line.size();
        return true;
    }
    // Whether `line` comes between the last expectation and the next occurrence of `before`.
    bool Between(const std::string& line, const std::string& before) const {
        const std::size_t end = text_.find(before, at_);
        const std::size_t found = text_.find(line, at_);
        return found != std::string::npos && found < end;
    }
    // The next inspection of `path`.
    Seen Inspect(const std::string& path) {
        Seen seen;
        if (!Next("Inspect: " + path + ": ")) return seen;
        const std::string line = text_.substr(at_, text_.find('\n', at_) - at_);
        seen.Found = line.rfind("no such object", 0) != 0;
        seen.Active = line.rfind("active", 0) == 0;
        float rx = 0, rz = 0;
        const std::size_t position = line.find("position (");
        const std::size_t rotation = line.find("rotation (");
        if (position != std::string::npos) {
            std::sscanf(line.c_str() + position, "position (%f, %f, %f)", &seen.X, &seen.Y, &seen.Z);
        }
        if (rotation != std::string::npos) {
            std::sscanf(line.c_str() + rotation, "rotation (%f, %f, %f)", &rx, &seen.Yaw, &rz);
        }
        return seen;
    }

private:
    const std::string& text_;
    std::size_t at_ = 0;
};

// The test level played from a track: along the first stretch the hero collects coins, jumps onto a crate
// that breaks under it and bounces it into a second jump, then dies in the lava; respawned at the start it
// passes the mid-level checkpoint and dies on the spikes; respawned at the secondary point it climbs the
// slope and reaches the finish.
class GameplayRun : public testing::Test {
protected:
    // A run ends its sound manager, which the run-wide singleton takes for the application quitting; the
    // runs before and after this one each start afresh.
    void SetUp() override { testing_support::ResetGameStatics(); }
    void TearDown() override { testing_support::ResetGameStatics(); }
};

TEST_F(GameplayRun, TheScriptedRunOfTheTestLevelShowsItsEventsInOrder) {
    runner::RunOptions options;
    options.ContentDir = GAME_CONTENT_DIR;
    options.Scene = "GameplayTest";
    options.Seconds = 31;
    options.TrackFile = std::string(GAME_CONTENT_DIR) + "/tracks/gameplay_run.json";
    const std::string text = Transcript(options);
    SCOPED_TRACE("--- transcript ---\n" + text);
    Reader run(text);

    ASSERT_TRUE(run.Next("Run: content"));
    run.Next("Track: click \"Canvas/CinematicPanel/Skip\"");
    const Seen start = run.Inspect("Heroes/Zemko");
    EXPECT_TRUE(start.Active);
    EXPECT_NEAR(start.X, 0, 0.01);
    const Seen spider = run.Inspect("Levels/Level0/Course/SpiderPath/Spider");
    const Seen arrow = run.Inspect("Levels/Level0/Course/ArrowPath/Arrow");

    // Walking east, picking up the coins on the way.
    run.Next("Track: axis Horizontal = 1");
    run.Next("Audio: play \"sounds/coin.wav\"");
    const Seen walking = run.Inspect("Heroes/Zemko");
    EXPECT_NEAR(walking.X, 3, 0.1) << "3 units in the first second";
    EXPECT_NEAR(walking.Yaw, 90, 0.5) << "turned to face the way it goes";
    EXPECT_NE(run.Inspect("Levels/Level0/Course/SpiderPath/Spider").X, spider.X) << "on its tween";
    EXPECT_NE(run.Inspect("Levels/Level0/Course/ArrowPath/Arrow").X, arrow.X) << "on its tween";

    // The jump onto the first crate, which breaks under the hero's feet.
    run.Next("Track: key Space");
    run.Next("Info: Chal gya");
    run.Next("Info: Jumpinggggggggg");
    EXPECT_GT(run.Inspect("Heroes/Zemko").Y, 1) << "in the air";
    const Seen above = run.Inspect("Heroes/Zemko");
    EXPECT_NEAR(above.X, 8, 0.5) << "over the crate";
    EXPECT_GT(above.Y, 1.08f);
    EXPECT_TRUE(run.Inspect("Levels/Level0/Course/Crate1").Active);
    run.Next("Info: PlayerJumping on Crate");
    run.Next("Audio: play \"sounds/box_break.wav\"");
    run.Next("Audio: play \"sounds/coin.wav\"");  // spilled from the crate
    const Seen landed = run.Inspect("Heroes/Zemko");
    EXPECT_NEAR(landed.Y, 0.08, 0.01) << "back on the ground";
    EXPECT_FALSE(run.Inspect("Levels/Level0/Course/Crate1").Found);
    const Seen neighbour = run.Inspect("Levels/Level0/Course/Crate2");
    EXPECT_NEAR(neighbour.X, 8, 0.01) << "a crate is never pushed";
    EXPECT_NEAR(neighbour.Z, 1.2, 0.01);
    const Seen loose = run.Inspect("Levels/Level0/Course/LooseBody");
    EXPECT_GT(loose.X, 10) << "pushed away from the crate";
    EXPECT_LT(loose.Z, -1.5);

    // The bounce: a second jump without the jump key, once the cool-down allows it.
    EXPECT_FALSE(run.Between("Track: key Space", "Info: Chal gya"));
    run.Next("Info: Chal gya");
    EXPECT_GT(run.Inspect("Heroes/Zemko").Y, 1);

    // Into the lava: a life lost, the body left there.
    run.Next("Audio: play \"sounds/die.wav\"");
    run.Next("Audio: play \"sounds/skin_burning.wav\"");
    const Seen died = run.Inspect("Heroes/Zemko");
    EXPECT_FALSE(died.Active);
    const Seen body = run.Inspect("DeadBody(Clone)");
    EXPECT_TRUE(body.Active);
    EXPECT_NEAR(body.X, died.X, 0.05);
    EXPECT_GT(body.X, 15) << "at the lava";

    // Back at the start five seconds later, with two hearts.
    const Seen again = run.Inspect("Heroes/Zemko");
    EXPECT_TRUE(again.Active);
    EXPECT_NEAR(again.X, 0, 0.01);
    EXPECT_NEAR(again.Z, 0, 0.01);
    EXPECT_TRUE(run.Inspect("Canvas/Hud/Heart1").Active);
    EXPECT_FALSE(run.Inspect("Canvas/Hud/Heart2").Active);

    // North through the checkpoint onto the spikes.
    run.Next("Track: axis Vertical = 1");
    EXPECT_FALSE(run.Between("Audio: play \"sounds/skin_burning.wav\"", "Inspect: Heroes/Zemko"));
    run.Next("Audio: play \"sounds/die.wav\"");
    const Seen spiked = run.Inspect("Heroes/Zemko");
    EXPECT_FALSE(spiked.Active);
    EXPECT_GT(spiked.Z, 8) << "past the checkpoint at 6";
    EXPECT_FALSE(run.Inspect("Levels/Level0/Course/MidCheckPoint").Active) << "passed";

    // Respawned at the secondary point, facing east, with one heart.
    const Seen second = run.Inspect("Heroes/Zemko");
    EXPECT_TRUE(second.Active);
    EXPECT_NEAR(second.X, 20, 0.01);
    EXPECT_NEAR(second.Z, 10, 0.01);
    EXPECT_NEAR(second.Yaw, 90, 0.5);
    EXPECT_TRUE(run.Inspect("Canvas/Hud/Heart0").Active);
    EXPECT_FALSE(run.Inspect("Canvas/Hud/Heart1").Active);

    // Up the slope onto the ledge, a last coin, and the finish.
    run.Next("Track: axis Horizontal = 1");
    const Seen ledge = run.Inspect("Heroes/Zemko");
    EXPECT_NEAR(ledge.Y, 1.08, 0.05) << "on the ledge";
    run.Next("Audio: play \"sounds/coin.wav\"");
    run.Next("Audio: play \"sounds/level_success.wav\"");
    run.Inspect("Heroes/Zemko");
    EXPECT_FALSE(run.Inspect("FinishMarker").Active);
    run.Next("Track: quit");
    run.Next("--- end: 1800 frames");

    EXPECT_EQ(Count(text, "Audio: play \"sounds/die.wav\""), 2u);
    EXPECT_EQ(Count(text, "Audio: play \"sounds/skin_burning.wav\""), 1u);
    EXPECT_EQ(Count(text, "Audio: play \"sounds/final_death.wav\""), 0u);
    EXPECT_EQ(Count(text, "Audio: play \"sounds/level_success.wav\""), 1u);
    EXPECT_EQ(Count(text, "Info: PlayerJumping on Crate"), 1u);
    EXPECT_EQ(Count(text, "Info: Chal gya"), 2u);
    EXPECT_GE(Count(text, "Audio: play \"sounds/coin.wav\""), 5u);
    EXPECT_EQ(text.find("Error:"), std::string::npos);
    EXPECT_EQ(text.find("Warning:"), std::string::npos);
}

}  // namespace
