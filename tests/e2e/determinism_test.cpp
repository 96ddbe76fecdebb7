// Every scripted run of the test level and of the whole game plays the same twice: each track is played in
// two processes at once with a hash of every object's transform written after each frame
// (--hash-frames), and the two must agree frame for frame, as must their transcripts. A difference names
// the first frame and the first object (by path) that differ. New tracks under content/tracks join by
// their names: gameplay_run.json, level_end_*.json, game_*.json and level*_*.json.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/engine_fixture.hpp"
#include "support/transcript.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::ReadText;

struct ScriptedRun {
    std::string Track;  // file name under content/tracks
    std::string Scene;  // empty: the game's first scene
    double Seconds = 0;
    bool StandIns = false;  // the test level's runs leave for "Loading" and "MainMenu"
    int Mission = -1;       // a level's tracks play that level: the gameplay scene's game manager holds it
};

// The last moment a track names, so the run plays all of it.
double LastMoment(const fs::path& track) {
    std::ifstream in(track);
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false, true);
    double last = 0;
    if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array()) return last;
    for (const auto& e : doc["events"]) {
        if (!e.is_object() || !e.contains("at") || !e["at"].is_number()) continue;
        const double at = e["at"].get<double>();
        last = std::max(last, at);
        for (const char* key : {"until", "hold", "over"}) {
            if (!e.contains(key) || !e[key].is_number()) continue;
            last = std::max(last,
                            std::string(key) == "until" ? e[key].get<double>() : at + e[key].get<double>());
        }
    }
    return last;
}

std::vector<ScriptedRun> ScriptedRuns() {
    std::vector<ScriptedRun> runs;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(fs::path(GAME_CONTENT_DIR) / "tracks", ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json") continue;
        const bool testLevel = name == "gameplay_run.json" || name.rfind("level_end_", 0) == 0;
        const bool wholeGame = name.rfind("game_", 0) == 0;
        const bool level = name.rfind("level", 0) == 0 && name.find('_') != std::string::npos;
        if (!testLevel && !wholeGame && !level) continue;
        ScriptedRun run;
        run.Track = name;
        run.Scene = testLevel ? "GameplayTest" : wholeGame ? "" : "Gameplay";
        run.StandIns = testLevel;
        // "level3_clear.json" plays level 3.
        if (level && !testLevel && name.size() > 5 && std::isdigit(static_cast<unsigned char>(name[5])))
            run.Mission = name[5] - '0';
        run.Seconds = std::clamp(LastMoment(entry.path()) + 3, 5.0, 240.0);
        runs.push_back(run);
    }
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.Track < b.Track; });
    return runs;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class Determinism : public testing::TestWithParam<ScriptedRun> {
protected:
    void SetUp() override {
        content_ = GAME_CONTENT_DIR;
        if (GetParam().Mission >= 0) return ChooseLevel(GetParam().Mission);
        if (!GetParam().StandIns) return;
        // The game's content, with empty stand-ins for the scenes a level leaves for where there are none.
        const fs::path game = GAME_CONTENT_DIR;
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.path().filename() != "scenes")
                fs::create_symlink(entry.path(), scratch_.Dir() / entry.path().filename());
        }
        fs::create_directories(scratch_.Dir() / "scenes");
        for (const auto& scene : fs::directory_iterator(game / "scenes"))
            fs::create_symlink(scene.path(), scratch_.Dir() / "scenes" / scene.path().filename());
        if (!fs::exists(scratch_.Dir() / "scenes" / "Loading.json"))
            scratch_.Scene("Loading", R"({"objects": [{"name": "LoadingScreen"}]})");
        if (!fs::exists(scratch_.Dir() / "scenes" / "MainMenu.json"))
            scratch_.Scene("MainMenu", R"({"objects": [{"name": "MainMenuScreen"}]})");
        content_ = scratch_.Dir();
    }

    // The game's content, with the gameplay scene's game manager on that level.
    void ChooseLevel(int level) {
        const fs::path game = GAME_CONTENT_DIR;
        for (const auto& entry : fs::directory_iterator(game)) {
            if (entry.path().filename() != "scenes")
                fs::create_symlink(entry.path(), scratch_.Dir() / entry.path().filename());
        }
        fs::create_directories(scratch_.Dir() / "scenes");
        for (const auto& scene : fs::directory_iterator(game / "scenes")) {
            if (scene.path().filename() != "Gameplay.json")
                fs::create_symlink(scene.path(), scratch_.Dir() / "scenes" / scene.path().filename());
        }
        std::ifstream in(game / "scenes" / "Gameplay.json");
        nlohmann::json scene = nlohmann::json::parse(in);
        for (auto& root : scene["objects"]) {
            if (root.value("name", "") != "GameManager") continue;
            for (auto& c : root["components"])
                if (c["type"] == "GameManager") c["fields"]["Mission"] = level;
        }
        scratch_.Scene("Gameplay", scene.dump());
        content_ = scratch_.Dir();
    }

    void TearDown() override {
        std::error_code ec;
        for (const char* name : {"hashes-0", "hashes-1", "transcript-0", "transcript-1"})
            fs::remove(Out(name), ec);
    }

    fs::path Out(const std::string& name) const {
        return scratch_.Dir().parent_path() / (scratch_.Dir().filename().string() + "-" + name);
    }

    // Plays the track in two processes at once; each writes its frame hashes and its transcript.
    void PlayTwice(const std::vector<std::string>& extra) {
        std::vector<pid_t> children;
        for (int i = 0; i < 2; ++i) {
            std::vector<std::string> args = {
                GAME_EXECUTABLE, "--headless",
                "--content",     content_.string(),
                "--track",       std::string(GAME_CONTENT_DIR) + "/tracks/" + GetParam().Track,
                "--seconds",     std::to_string(GetParam().Seconds),
                "--hash-frames", Out("hashes-" + std::to_string(i)).string(),
                "--transcript",  Out("transcript-" + std::to_string(i)).string()};
            if (!GetParam().Scene.empty()) args.insert(args.end(), {"--scene", GetParam().Scene});
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            pid_t child = -1;
            const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            ASSERT_EQ(failed, 0) << "cannot start " << argv[0];
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                << GetParam().Track << ": the run ended with status " << status << "\n"
                << ReadText(Out("transcript-0"));
        }
    }

    fs::path content_;
    testing_support::TempContent scratch_;
};

TEST_P(Determinism, PlaysTheSameTwiceFrameForFrame) {
    PlayTwice({});
    const std::vector<std::string> a = Lines(ReadText(Out("hashes-0")));
    const std::vector<std::string> b = Lines(ReadText(Out("hashes-1")));
    ASSERT_GT(a.size(), 60u) << "a run of a second at least";
    std::size_t first = 0;
    while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
    if (first < a.size() || first < b.size()) {
        const std::string& line = first < a.size() ? a[first] : b[first];
        const std::string frame = line.substr(0, line.rfind(' '));  // "frame 123"
        // Once more, with every object's own hash at that frame, to name the one that went another way.
        const std::string number = frame.substr(frame.find(' ') + 1);
        PlayTwice({"--hash-objects-at", number});
        const std::vector<std::string> x = Lines(ReadText(Out("hashes-0")));
        const std::vector<std::string> y = Lines(ReadText(Out("hashes-1")));
        std::string object = "(the second pair of runs agreed there: the difference does not repeat)";
        for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
            if (x[i] != y[i] && x[i].rfind(frame + " ", 0) == 0) {
                object = x[i].substr(frame.size() + 1, x[i].rfind(' ') - frame.size() - 1);
                break;
            }
        }
        FAIL() << GetParam().Track << ": the runs first differ at " << frame << ", object " << object;
    }
    const std::vector<std::string> ta = Lines(ReadText(Out("transcript-0")));
    const std::vector<std::string> tb = Lines(ReadText(Out("transcript-1")));
    for (std::size_t i = 0; i < ta.size() || i < tb.size(); ++i) {
        const std::string one = i < ta.size() ? ta[i] : "(nothing)";
        const std::string other = i < tb.size() ? tb[i] : "(nothing)";
        ASSERT_EQ(one, other) << GetParam().Track << ": the transcripts first differ at line " << i + 1;
    }
    // A level's track plays its own level, to the finish.
    if (GetParam().Mission >= 0) {
        EXPECT_NE(ReadText(Out("transcript-0")).find("Info: Level Success Called"), std::string::npos)
            << GetParam().Track;
    }
}

std::string NameOf(const testing::TestParamInfo<ScriptedRun>& info) {
    std::string name = fs::path(info.param.Track).stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Tracks, Determinism, testing::ValuesIn(ScriptedRuns()), NameOf);

}  // namespace
