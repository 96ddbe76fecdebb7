/*
 * Runs the test level in a window and checks what its player and the system can do to it, such as
 * clicks, fingers, keys, minimising, resizing and closing. The fixture keeps the run inside the
 * test process: its helpers push SDL events into the queue and the next Frame handles them, so the
 * order of pushes and frames matters. The WindowedGame tests go through the command line instead,
 * in a child process or by a call to RunCommandLine. Saved preferences are checked by reading the
 * database file over a separate connection.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/components/canvas.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "platform/headless/recording_log_sink.hpp"
#include "runner/command_line.hpp"
#include "runner/window_run.hpp"
#include "support/engine_fixture.hpp"

namespace {

namespace fs = std::filesystem;

// The length of one frame, so a second takes 60 calls of Frame. Summing 1/60 many times may land a
// hair below the target, which is why RunTo adds 1e-9 before it compares; without it a run could
// play one frame more than meant.
constexpr double kStep = 1.0 / 60;

// One preference as another connection reads the file: what is durable, not what the store holds in memory.
std::optional<int> DurableInt(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<int> value;
    // Read-only mode does not create a missing file: the open fails and the result stays empty,
    // the same as for a key that is not there.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT int_value FROM preferences WHERE key = ?", -1, &s, nullptr) ==
            SQLITE_OK) {
            // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the key.
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) value = sqlite3_column_int(s, 0);
        }
        // Also reached when the prepare failed; finalizing a null statement does nothing.
        sqlite3_finalize(s);
    }
    // A failed open can still leave a handle behind, so the close is outside the check; closing
    // null does nothing.
    sqlite3_close(db);
    return value;
}

// Tells only whether the row exists, for keys whose value is not an int: DurableInt would read a
// NULL int_value as 0 and could not show the difference.
bool DurableKey(const fs::path& file, const std::string& key) {
    sqlite3* db = nullptr;
    bool found = false;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT 1 FROM preferences WHERE key = ?", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
            found = sqlite3_step(s) == SQLITE_ROW;
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return found;
}

// SDL copies the event into its queue, so the local one may go. The result is 1 when the event was
// queued, 0 when a filter dropped it and negative on an error. Nothing reaches the game until the
// next Frame.
void Push(SDL_Event e) {
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// Zero-initialised, so the fields a test does not set, the window id among them, are 0.
SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    return e;
}

// The test level in a real window (SDL's offscreen driver under ctest), its frames stepped by the test.
class WindowRunTest : public testing::Test {
protected:
    void SetUp() override {
        testing_support::ResetGameStatics();
        prefsDir = scratch.Dir() / "prefs";
    }
    void TearDown() override {
        // The run has to end before the game's statics are reset, since it still has a live scene
        // until then.
        run.reset();
        testing_support::ResetGameStatics();
    }
    // Each start within a test uses the same preferences folder. Vsync is off so that frames do
    // not wait for a display, and the log is also sent to the recorder that the tests count
    // messages in.
    void Start(host::ScreenSize size = {1280, 720}) {
        runner::WindowRunOptions options;
        options.ContentDir = GAME_CONTENT_DIR;
        options.Scene = "GameplayTest";
        options.PrefsDir = prefsDir;
        options.Window.Size = size;
        options.Window.Vsync = false;
        options.Out = nullptr;
        options.Errors = nullptr;
        options.AlsoLog = &log;
        run = std::make_unique<runner::WindowRun>(options);
        std::string error;
        ASSERT_EQ(run->Start(error), runner::WindowRun::Started::Yes) << error;
    }
    // Frames until the run has played `seconds` in all.
    void RunTo(double seconds) {
        while (run->Played() + 1e-9 < seconds) run->Frame(kStep);
    }
    engine::Object& Find(const std::string& path) {
        engine::Object* o = run->Engine().Find(path, true);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    engine::Vec3 Hero() { return Find("Heroes/Zemko").Position(); }
    // A point of the on-screen controls' canvas (canvas units, y up) in drawable pixels.
    engine::Vec2 OnControls(float x, float y) {
        const auto* canvas = Find("PlayerControls").GetComponent<engine::Canvas>();
        // Worked out from the renderer's size at each call, so the same canvas point lands on the
        // right pixel after a change of size.
        const auto scaling = engine::ui::ScalingOf(*canvas, run->Renderer().Size());
        return engine::ui::CanvasToScreen({x, y}, scaling);
    }
    // Takes a point in pixels, while SDL gives finger positions as fractions of the window: x 640
    // on a screen 1280 wide is sent as 0.5. The id ties the down, motion and up of one finger
    // together, so a test must use the same id for all three.
    void Finger(Uint32 type, SDL_FingerID id, engine::Vec2 at) {
        const host::ScreenSize screen = run->Renderer().Size();
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = at.x / static_cast<float>(screen.Width);
        e.tfinger.y = at.y / static_cast<float>(screen.Height);
        Push(e);
    }
    // Aims at the centre of the object's rectangle on the current screen. Press and release are
    // queued together, so both are waiting when the next frame is run.
    void Click(const std::string& path) {
        const auto rect = engine::ui::ScreenRectOf(Find(path), run->Renderer().Size());
        ASSERT_TRUE(rect) << path;
        const host::Float2 c = rect->Center();
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<Sint32>(c.X);  // the offscreen window has one pixel per unit
            e.button.y = static_cast<Sint32>(c.Y);
            Push(e);
        }
    }
    // A key counts as held from the down event until the up event, so a test holds it by running
    // frames between two calls.
    void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        Push(e);
    }

    testing_support::TempContent scratch;
    fs::path prefsDir;
    platform::RecordingLogSink log;
    // Declared last and so destroyed first, while the log it writes to and the folder of its
    // preferences still exist.
    std::unique_ptr<runner::WindowRun> run;
};

TEST_F(WindowRunTest, AMouseClickSkipsTheCinematicAndFingersWalkAndJumpTheHero) {
    // The second size is 20:9, the first 16:9. SetUp runs once for the whole test and not for each
    // size, so the loop resets the statics and the log itself.
    for (const host::ScreenSize size : {host::ScreenSize{1280, 720}, host::ScreenSize{1200, 540}}) {
        SCOPED_TRACE(std::to_string(size.Width) + "x" + std::to_string(size.Height));
        testing_support::ResetGameStatics();
        log.Clear();
        Start(size);
        ASSERT_EQ(run->Renderer().Size(), size);
        RunTo(1.0);
        Click("Canvas/CinematicPanel/Skip");
        RunTo(2.9);
        const engine::Vec3 still = Hero();
        EXPECT_NEAR(still.x, 0, 0.01);
        // One finger on the stick, pushed right over a few frames and held.
        Finger(SDL_FINGERDOWN, 11, OnControls(260, 260));
        // A frame between the press and the first motion lets the game see the finger land on the
        // stick before it moves.
        run->Frame(kStep);
        // Six steps of 25 units take the finger from 260 to 410, one step a frame.
        for (int i = 1; i <= 6; ++i) {
            Finger(SDL_FINGERMOTION, 11, OnControls(260 + 25.0f * i, 260));
            run->Frame(kStep);
        }
        RunTo(4.0);
        const engine::Vec3 walked = Hero();
        EXPECT_GT(walked.x, 2.5) << "a full deflection to the right, for about a second";
        EXPECT_NEAR(walked.z, 0, 0.05);
        Finger(SDL_FINGERUP, 11, OnControls(410, 260));
        run->Frame(kStep);
        // A second finger taps the jump button.
        const std::size_t jumpsBefore = log.Count("Jumpinggggggggg");
        // Held until 4.3 and checked at 4.5. The count is compared with the one taken just before,
        // so earlier jump messages do not matter and a tap that jumps twice fails.
        Finger(SDL_FINGERDOWN, 12, OnControls(1760, 160));
        RunTo(4.3);
        Finger(SDL_FINGERUP, 12, OnControls(1760, 160));
        RunTo(4.5);
        EXPECT_EQ(log.Count("Jumpinggggggggg"), jumpsBefore + 1);
        EXPECT_GT(Hero().y, 1) << "in the air after the jump button";
        RunTo(5.0);
        // The position was taken before the finger was lifted, so the limit leaves room for a
        // little movement until the release takes effect.
        EXPECT_NEAR(Hero().x, walked.x, 0.3) << "the stick let go: no more walking";
        EXPECT_EQ(log.Count(host::LogLevel::Error), 0u);
        // Ends this run before the next size resets the statics and starts another on the same
        // preferences folder.
        run.reset();
    }
}

TEST_F(WindowRunTest, KeyboardKeysWalkAndJumpTheHeroThroughTheSameInput) {
    Start();
    RunTo(1.0);
    Click("Canvas/CinematicPanel/Skip");
    RunTo(2.9);
    // Pushed once and held for 1.1 s of frames, the same stretch of time as the finger's walk in
    // the test above.
    Key(SDL_SCANCODE_D, true);
    RunTo(4.0);
    Key(SDL_SCANCODE_D, false);
    const engine::Vec3 walked = Hero();
    EXPECT_GT(walked.x, 2.5);
    RunTo(4.2);
    Key(SDL_SCANCODE_SPACE, true);
    RunTo(4.3);
    Key(SDL_SCANCODE_SPACE, false);
    RunTo(4.5);
    EXPECT_TRUE(log.Contains("Jumpinggggggggg"));
    EXPECT_GT(Hero().y, 1);
}

TEST_F(WindowRunTest, GoingToTheBackgroundMakesThePreferencesDurableAndStopsTheFrames) {
    Start();
    RunTo(0.5);
    run->Prefs().SetInt("UnlockLevels", 5);  // held in memory until a flush
    run->Frame(kStep);
    // The frame just run did not write the value, so finding it later must be the work of the
    // background event.
    EXPECT_FALSE(DurableInt(run->PrefsFile(), "UnlockLevels").has_value());

    Push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    run->Frame(kStep);
    EXPECT_TRUE(run->Game().InBackground());
    EXPECT_EQ(DurableInt(run->PrefsFile(), "UnlockLevels"), 5);
    // Counted after the frame that handled the minimising, so the ten calls below start from a
    // game already in the background.
    const auto frames = run->Engine().GetTime().FrameCount;
    for (int i = 0; i < 10; ++i) run->Frame(kStep);
    EXPECT_EQ(run->Engine().GetTime().FrameCount, frames) << "a game in the background runs no frame";

    Push(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    run->Frame(kStep);
    EXPECT_FALSE(run->Game().InBackground());
    // The call that handles the restoring also plays a frame: exactly one more than before, with
    // none made up for the time away.
    EXPECT_EQ(run->Engine().GetTime().FrameCount, frames + 1);

    // Losing the focus is leaving the screen too; a phone's will-enter-background as well.
    run->Prefs().SetInt("UnlockLevels", 6);
    // Each way of leaving gets a value of its own, 5, 6 and 7, so a check cannot pass on what an
    // earlier one wrote.
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    run->Frame(kStep);
    EXPECT_EQ(DurableInt(run->PrefsFile(), "UnlockLevels"), 6);
    // Back to the foreground first, so that the phone's event below is again a change from playing
    // to background.
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    run->Frame(kStep);
    run->Prefs().SetInt("UnlockLevels", 7);
    SDL_Event phone{};
    phone.type = SDL_APP_WILLENTERBACKGROUND;
    Push(phone);
    run->Frame(kStep);
    EXPECT_EQ(DurableInt(run->PrefsFile(), "UnlockLevels"), 7);
}

TEST_F(WindowRunTest, ClosingTheWindowQuitsAsTheGamesQuitDoes) {
    Start();
    RunTo(0.5);
    // Not flushed by the test: the value can be in the file at the end only if quitting writes it.
    run->Prefs().SetInt("UnlockLevels", 4);
    EXPECT_FALSE(run->Finished());
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    run->Frame(kStep);
    EXPECT_TRUE(run->Finished());
    EXPECT_TRUE(run->Game().QuitRequested()) << "the same request as the quit dialog's";
    run->RunToEnd();  // returns at once, through the quit
    EXPECT_EQ(DurableInt(run->PrefsFile(), "UnlockLevels"), 4);
}

TEST_F(WindowRunTest, F11AndAltEnterToggleFullScreenAndTheRendererFollowsTheSize) {
    Start({640, 360});
    run->Frame(kStep);
    ASSERT_FALSE(run->Window().Fullscreen());
    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    f11.key.keysym.scancode = SDL_SCANCODE_F11;
    Push(f11);
    run->Frame(kStep);
    EXPECT_TRUE(run->Window().Fullscreen());
    // The renderer is compared with the window's own drawable size, as the size of a full screen
    // depends on the display.
    EXPECT_EQ(run->Renderer().Size(), run->Window().DrawableSize());
    // A copy of the F11 event, so it is still a key press; only the key and the modifier change.
    SDL_Event altEnter = f11;
    altEnter.key.keysym.sym = SDLK_RETURN;
    altEnter.key.keysym.scancode = SDL_SCANCODE_RETURN;
    altEnter.key.keysym.mod = KMOD_LALT;
    Push(altEnter);
    run->Frame(kStep);
    EXPECT_FALSE(run->Window().Fullscreen());
    // A window made larger by its user: the canvases lay out on the new drawable.
    SDL_SetWindowSize(run->Window().Sdl(), 800, 450);
    // Pushed by the test, so it does not depend on the video driver to report the new size.
    Push(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    run->Frame(kStep);
    EXPECT_EQ(run->Renderer().Size(), (host::ScreenSize{800, 450}));
    const auto rect = engine::ui::ScreenRectOf(Find("Canvas/CinematicPanel/Skip"), run->Renderer().Size());
    ASSERT_TRUE(rect);
    // The button's right edge is inside the new width, so the layout used 800 and not an older
    // size.
    EXPECT_LE(rect->X + rect->Width, 800);
}

// The game executable in a folder of its own, with its output in files there.
struct Child {
    // fork returns -1 on failure and the child's id on success, so the tests check for a value
    // above 0 before they wait or send a signal.
    pid_t Pid = -1;
    fs::path Out, Err;
};

// Starts the game without waiting for it; the caller must collect it with WaitExit. Both output
// files are emptied at each start, so what a first run wrote has to be read before a second one
// starts in the same folder.
Child StartGame(const std::vector<std::string>& args, const fs::path& folder,
                const std::vector<std::pair<std::string, std::string>>& env = {}) {
    Child c;
    c.Out = folder / "stdout.txt";
    c.Err = folder / "stderr.txt";
    // execv wants pointers to writable characters, and the arguments are const, hence the copies.
    // The vector must not grow once argv points into it.
    std::vector<std::string> copies = args;
    std::string program = GAME_EXECUTABLE;
    std::vector<char*> argv{program.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    c.Pid = ::fork();
    // From here to the closing brace only the child runs. The files are opened before chdir, so a
    // relative folder still means the same place, and the environment is changed in the child
    // alone. The alarm stays set across execv, so it also ends a game that hangs.
    if (c.Pid == 0) {
        const int o = ::open(c.Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(c.Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any step that fails ends the child with 127. _exit is used because a plain exit would
        // run the exit handlers and flush the output buffers copied from the test process.
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
        ::alarm(60);  // a run that hangs ends, killed by SIGALRM
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return c;
}

// A file that does not exist yet reads as empty, which lets a test poll for output before the
// child has created it.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the exit status, or -1 when the process was ended by a signal or could not be waited
// for. The signal is 0 after a normal exit, and is left as it was when the wait fails.
int WaitExit(pid_t pid, int* signal = nullptr) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    if (signal) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WindowedGame, TheSystemClosingTheGameExitsZeroWithTheProgressKept) {
    testing_support::TempContent scratch;
    const fs::path prefs = scratch.Dir() / "prefs";
    const Child game = StartGame(
        {"--content", GAME_CONTENT_DIR, "--scene", "GameplayTest", "--prefs-dir", prefs.string(), "--pref",
         "UnlockLevels=3", "--pref", R"(GameData={"TotalCoins":42})", "--screen", "320x180"},
        scratch.Dir(), {{"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_GT(game.Pid, 0);
    // Until the window is up and its scene has run a little (bounded: the child's alarm ends a hang).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Reads the whole output again every 20 ms. The limit of 30 s is below the child's alarm of 60
    // s, so the test stops polling before the alarm would fire.
    while (ReadFile(game.Out).find("Info: Window: ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // SDL turns the system's request to end (as a desktop's session end, or a closed window) into its quit
    // event, which the game handles as its own quit.
    ::kill(game.Pid, SIGTERM);
    int signal = 0;
    // SIGTERM by default kills a process, which would give -1 here and the signal's number; status
    // 0 means the game ended by itself.
    const int status = WaitExit(game.Pid, &signal);
    const std::string err = ReadFile(game.Err);
    EXPECT_EQ(status, 0) << "signal " << signal << "\n" << err;
    EXPECT_EQ(err, "");
    const fs::path file = prefs / "preferences.db";
    EXPECT_EQ(DurableInt(file, "UnlockLevels"), 3);
    EXPECT_TRUE(DurableKey(file, "GameData"));

    // The next run finds them.
    const Child again = StartGame({"--headless", "--content", GAME_CONTENT_DIR, "--scene", "GameplayTest",
                                   "--prefs-dir", prefs.string(), "--seconds", "0.1"},
                                  scratch.Dir());
    // The second run is given no --pref, so the values it prints can only come from the file the
    // first one left. It is headless and needs no display.
    EXPECT_EQ(WaitExit(again.Pid), 0);
    const std::string next = ReadFile(again.Out);
    EXPECT_NE(next.find("UnlockLevels = 3"), std::string::npos) << next;
    EXPECT_NE(next.find("--- progress ---\n{\"LevelCompleted\":0,\"TotalCoins\":42,"), std::string::npos)
        << next;
}

TEST(WindowedGame, NoDisplaySaysSoInOneLineWithItsOwnStatus) {
    testing_support::TempContent scratch;
    const Child game = StartGame(
        {"--content", GAME_CONTENT_DIR, "--seconds", "1", "--prefs-dir", (scratch.Dir() / "prefs").string()},
        scratch.Dir(), {{"SDL_VIDEODRIVER", "no-such-display"}, {"DISPLAY", ""}});
    ASSERT_GT(game.Pid, 0);
    // A status of its own lets a caller tell a missing display from other failures.
    EXPECT_EQ(WaitExit(game.Pid), runner::kNoDisplayStatus);
    const std::string err = ReadFile(game.Err);
    EXPECT_EQ(err.rfind("game: no display", 0), 0u) << err;
    // One line break in all: the message is a single line and nothing follows it, though it also
    // has to name the --headless option.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

struct Finished {
    int Status = -1;
    std::string Out, Err;
};

// Runs the command line inside the test process, with temporary files in place of the standard
// streams. The game's statics are reset before and after, as several runs share this process.
// tmpfile removes its file when it is closed.
Finished RunGame(const std::vector<std::string>& args) {
    testing_support::ResetGameStatics();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Finished f;
    f.Status = runner::RunCommandLine(args, out, err);
    for (auto [file, text] : {std::pair{out, &f.Out}, std::pair{err, &f.Err}}) {
        // A stream that was written must be flushed or repositioned before it is read, and reading
        // has to start at the beginning.
        std::fflush(file);
        std::rewind(file);
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, n);
        std::fclose(file);
    }
    testing_support::ResetGameStatics();
    return f;
}

// The width and height in a PNG's header, or 0x0 when it is none.
host::ScreenSize PngSize(const fs::path& file) {
    const std::string bytes = ReadFile(file);
    // The size needs 24 bytes: 8 of signature, 4 of chunk length, 4 of chunk type, then width and
    // height with 4 each. A shorter file, or one that does not exist, gives 0x0.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {};
    // Reads four bytes with the highest first: 0, 0, 1, 64 is 256 + 64 = 320. The casts matter
    // because a plain char may be signed, and a byte of 128 or more would then spoil the sum with
    // its sign bits.
    const auto be = [&](std::size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) |
               (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    return {static_cast<int>(be(16)), static_cast<int>(be(20))};
}

TEST(WindowedGame, AScreenshotRunPlaysItsTrackWritesThePictureAtItsMomentAndEnds) {
    testing_support::TempContent scratch;
    const fs::path track = scratch.Dir() / "track.json";
    std::ofstream(track) << R"({"events": [{"at": 0.2, "click": "Canvas/CinematicPanel/Skip"}]})";
    const fs::path picture = scratch.Dir() / "level.png";
    const Finished f =
        RunGame({"--content", GAME_CONTENT_DIR, "--scene", "GameplayTest", "--track", track.string(),
                 "--screenshot", picture.string(), "--at", "0.5", "--screen", "320x180"});
    EXPECT_EQ(f.Status, 0) << f.Err;
    EXPECT_EQ(PngSize(picture), (host::ScreenSize{320, 180}));
    EXPECT_NE(f.Out.find("Track: click \"Canvas/CinematicPanel/Skip\""), std::string::npos) << f.Out;
    // The picture's moment ends the run: 0.5 s at 60 frames a second is 30 frames, though no
    // --seconds is given.
    EXPECT_NE(f.Out.find("--- end: 30 frames, 0.500 s real"), std::string::npos) << f.Out;

    // The folder "missing" is never created, so the picture cannot be written. That is status 1,
    // while options that are refused give status 2 in the next test.
    const Finished unwritable =
        RunGame({"--content", GAME_CONTENT_DIR, "--scene", "GameplayTest", "--screenshot",
                 (scratch.Dir() / "missing" / "x.png").string(), "--at", "0.1", "--screen", "64x64"});
    EXPECT_EQ(unwritable.Status, 1);
    EXPECT_EQ(unwritable.Err.rfind(
                  "game: error: --screenshot " + (scratch.Dir() / "missing" / "x.png").string(), 0),
              0u)
        << unwritable.Err;
}

TEST(WindowedGame, WindowOptionsAreRefusedWhereTheyMeanNothing) {
    testing_support::TempContent scratch;
    const std::string track = (scratch.Dir() / "t.json").string();
    // A valid, empty track, so the last case is refused for the option itself and not for a file
    // that cannot be read.
    std::ofstream(track) << R"({"events": []})";
    const struct {
        std::vector<std::string> Args;
        const char* Error;
    } cases[] = {
        {{"--headless", "--screenshot", "a.png"},
         "game: --screenshot needs the window; it cannot be used with --headless"},
        {{"--headless", "--fullscreen"}, "game: --fullscreen needs the window"},
        {{"--frame-stats", "--headless"}, "game: --frame-stats needs the window"},
        {{"--at", "3"}, "game: --at needs --screenshot FILE"},
        {{"--screenshot", "a.png", "--at", "0"},
         "game: --at needs seconds above 0 and at most 86400, got '0'"},
        {{"--screenshot", "a.png", "--at", "nan"}, "game: --at needs seconds above 0"},
        {{"--track", track}, "game: --track plays only in a headless run"},
    };
    // Errors are compared by their start only. Standard output must stay empty, which shows that
    // the options are refused before a run prints anything.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        const Finished f = RunGame(c.Args);
        EXPECT_EQ(f.Status, 2);
        EXPECT_EQ(f.Err.rfind(c.Error, 0), 0u) << f.Err;
        EXPECT_EQ(f.Out, "");
    }
}

}  // namespace
