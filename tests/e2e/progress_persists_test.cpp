// Settings and progress that stick: a player starts the game, buys caps, wears one, sets both volumes and
// the quality, quits by the dialog and starts again with the same preferences folder; everything is there.
// A game killed at any moment starts again with what its last save held.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runner/headless_run.hpp"
#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

namespace {

using testing_support::ExpectInOrder;

// The progress record printed at the end of the run.
std::string Progress(const std::string& text) {
    const std::size_t at = text.find("--- progress ---\n");
    if (at == std::string::npos) return {};
    const std::size_t begin = at + 17;
    return text.substr(begin, text.find('\n', begin) - begin);
}

std::string Track(const char* name) {
    return std::string(GAME_CONTENT_DIR) + "/tracks/" + name;
}

class ProgressPersists : public testing::Test {
protected:
    void SetUp() override { testing_support::ResetGameStatics(); }
    void TearDown() override { testing_support::ResetGameStatics(); }

    // A cold start that plays `track` on the preferences kept in `prefs`.
    std::string Start(const char* track, double seconds, const std::string& prefs,
                      std::vector<std::pair<std::string, std::string>> set = {}) {
        runner::RunOptions options;
        options.ContentDir = GAME_CONTENT_DIR;
        options.TrackFile = Track(track);
        options.Seconds = seconds;
        options.PrefsDir = scratch.Dir() / prefs;
        options.Prefs = std::move(set);
        options.Errors = nullptr;
        return testing_support::RunTranscript(options);
    }

    testing_support::TempContent scratch;  // only a folder for the preferences
};

// The player's own choices and their purchases, after the next start.
const std::vector<std::string> kRestored = {
    // Restored before any first frame: the game manager wears the cap bought and chosen, the sound manager
    // plays at the volumes set.
    "Inspect: GameManager [GameManager]: Mission 0, ModeSelected 0, PlayerSelected 0, Glasses [0, 0, 0, 0, "
    "0, "
    "0], Caps [0, 1, 0, 0, 0, 0],",
    "Volume 0.5, PlayOnAwake false, Name \"(AudioSource)FG\"",
    "Volume 0.3, PlayOnAwake false, Name \"(AudioSource)BG\"",
    "scene \"MainMenu\" ---",
};

TEST_F(ProgressPersists, PurchasesTheWornCapTheVolumesAndTheQualityAreThereAfterQuittingByTheDialog) {
    const std::string first = Start("game_shop.json", 50, "prefs", {{"GameData", R"({"TotalCoins":650})"}});
    {
        SCOPED_TRACE("--- first run ---\n" + first);
        ExpectInOrder(first,
                      {
                          "Track: click \"Canvas/MenuPanel/ShopBtn\"",
                          "Inspect: Canvas/ShopPanel/PlayerBalance/Amount [Text]: Value \"650\"",
                          "Inspect: ShopView/ZemkoPreview/ZemkoCaps/Cap2: active",
                          "Inspect: Canvas/ShopPanel/PricePanel/Price [Text]: Value \"400\"",
                          "Info: {\"LevelCompleted\":0,\"TotalCoins\":250,",  // saved at the purchase
                          "Info: {\"LevelCompleted\":0,\"TotalCoins\":0,",    // the exact balance
                          "Inspect: Canvas/ShopPanel/PlayerBalance/Amount [Text]: Value \"0\"",
                          "Track: click \"Canvas/ShopPanel/SelectBtn\"",
                          "Inspect: GameManager [GameManager]: Mission 0, ModeSelected 0, PlayerSelected "
                          "0, Glasses [0, 0, 0, 0, 0, 0], Caps [0, 1, 0, 0, 0, 0],",
                          "Track: click \"Canvas/QuitPanel/Yes\"",
                          "scene \"MainMenu\", quit ---",
                      });
        EXPECT_EQ(first.find("Error:"), std::string::npos);
    }
    const std::string second = Start("game_splash.json", 15, "prefs");
    SCOPED_TRACE("--- second run ---\n" + second);
    ExpectInOrder(second, kRestored);
    const std::string progress = Progress(second);
    EXPECT_NE(
        progress.find("\"TotalCoins\":0,\"QualityLevel\":2,\"PlayerSelected\":0,\"Music\":0.3,\"Sound\":0.5,"
                      "\"Glasses\":[0,0,0,0,0,0],\"Caps\":[0,1,1,0,0,0],\"CapSelected\":1,"),
        std::string::npos)
        << progress;
    EXPECT_NE(second.find("PlayerCaps = 1"), std::string::npos);
    EXPECT_EQ(second.find("Error:"), std::string::npos);
}

// The game executable on its own process, killed (SIGKILL: nothing flushed, nothing said) on the frame it
// prints `line`. Online against nothing on loopback port 1, so that the run keeps pace with the wall clock
// and stands near that moment when the signal lands; with nothing answering it plays as offline.
class KilledRun {
public:
    KilledRun(const std::string& prefs, const std::string& killAt) : killAt_(killAt) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], 1);
            const int devNull = ::open("/dev/null", O_WRONLY);
            ::dup2(devNull, 2);
            ::close(out[0]);
            const std::string track = Track("game_shop.json");
            const char* args[] = {GAME_EXECUTABLE,
                                  "--headless",
                                  "--content",
                                  GAME_CONTENT_DIR,
                                  "--track",
                                  track.c_str(),
                                  "--seconds",
                                  "50",
                                  "--prefs-dir",
                                  prefs.c_str(),
                                  "--pref",
                                  R"(GameData={"TotalCoins":650})",
                                  "--online",
                                  "--setting",
                                  "BackendUrl=http://127.0.0.1:1",
                                  "--setting",
                                  "JsonURL=http://127.0.0.1:1/ads.json",
                                  nullptr};
            ::execv(GAME_EXECUTABLE, const_cast<char* const*>(args));
            ::_exit(127);
        }
        ::close(out[1]);
        fd_ = out[0];
    }
    ~KilledRun() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    // Reads what came; kills the game at its line. True once it is dead.
    bool Pump() {
        if (reaped_) return true;
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            text_.append(buffer, static_cast<std::size_t>(n));
            if (!killed_ && text_.find(killAt_) != std::string::npos) {
                ::kill(pid_, SIGKILL);
                killed_ = true;
            }
            return false;
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        signalled_ = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        return true;
    }
    int Fd() const { return fd_; }
    bool Killed() const { return killed_ && signalled_; }
    const std::string& Text() const { return text_; }

private:
    std::string killAt_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string text_;
    bool killed_ = false, reaped_ = false, signalled_ = false;
};

TEST_F(ProgressPersists, AnOnlineRunKilledAtAnyMomentStartsAgainWithItsLastSave) {
    struct Moment {
        const char* Name;
        const char* KillAt;    // the line the game is killed on
        const char* Restored;  // the record of the next start
    };
    const Moment moments[] = {
        // Right after the second purchase's save, before the cap is worn or anything is set.
        {"purchased", "\"TotalCoins\":0,",
         "\"TotalCoins\":0,\"QualityLevel\":2,\"PlayerSelected\":0,\"Music\":0.8,\"Sound\":1.0,"
         "\"Glasses\":[0,0,0,0,0,0],\"Caps\":[0,1,1,0,0,0],\"CapSelected\":0,"},
        // With both volumes set and the cap worn, neither saved yet: the next start has the last save's.
        {"volumes set", "Track: release pointer 0 at (1020, 540)",
         "\"TotalCoins\":0,\"QualityLevel\":2,\"PlayerSelected\":0,\"Music\":0.8,\"Sound\":1.0,"
         "\"Glasses\":[0,0,0,0,0,0],\"Caps\":[0,1,1,0,0,0],\"CapSelected\":0,"},
    };
    std::vector<std::unique_ptr<KilledRun>> runs;
    for (const Moment& m : moments) {
        runs.push_back(std::make_unique<KilledRun>((scratch.Dir() / m.Name).string(), m.KillAt));
    }
    // Both play side by side, each killed on its own line; none outlives a minute.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::vector<bool> dead(runs.size(), false);
    while (std::chrono::steady_clock::now() < until &&
           std::find(dead.begin(), dead.end(), false) != dead.end()) {
        std::vector<pollfd> fds;
        for (std::size_t i = 0; i < runs.size(); ++i)
            fds.push_back({dead[i] ? -1 : runs[i]->Fd(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 200);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            if (!dead[i] && (fds[i].revents & (POLLIN | POLLHUP))) dead[i] = runs[i]->Pump();
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Moment& m = moments[i];
        SCOPED_TRACE(std::string(m.Name) + "\n--- killed run ---\n" + runs[i]->Text());
        ASSERT_TRUE(dead[i]);
        EXPECT_TRUE(runs[i]->Killed()) << "the run ended before its moment";
        EXPECT_EQ(runs[i]->Text().find("--- end: "), std::string::npos);
        const std::string again = Start("game_splash.json", 12, m.Name);
        SCOPED_TRACE("--- next start ---\n" + again);
        EXPECT_NE(Progress(again).find(m.Restored), std::string::npos) << Progress(again);
        EXPECT_NE(again.find("PlayerCaps = 1"), std::string::npos);
        EXPECT_EQ(again.find("Error:"), std::string::npos);
    }
}

}  // namespace
