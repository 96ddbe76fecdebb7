/*
 * Checks the overlay that draws the simulated networks' ads above the game and keeps input from
 * the game while they are up. The networks move on when pumped, so a test makes its requests,
 * pumps, and then draws or feeds pointers. The first tests read the draw list kept by a recording
 * renderer. The later ones send taps through the game's own mediation, read pixels back from the
 * real renderer, and push SDL events into a whole windowed run. FullScreenLayout and BannerRect
 * tie the halves together: the same rectangles are compared with what is drawn and used as the
 * places to press.
 */
#include "platform/desktop/ad_overlay.hpp"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "ads/mediation_scene.hpp"
#include "desktop/gl_scene.hpp"
#include "engine/ui/canvas_layout.hpp"
#include "platform/headless/recording_log_sink.hpp"
#include "platform/headless/recording_renderer.hpp"
#include "platform/headless/scripted_input.hpp"
#include "runner/window_run.hpp"

// The test ads a person sees in the window: drawn above the game, taking the pointer while they show.
namespace {

using host::PointerEvent;
using host::PointerKind;
using platform::AdViewer;
using platform::SimulatedAds;

// The "not found" answer of QuadAt and TextRect. A missing quad or label then fails a rectangle
// check instead of reading past the end of a list.
constexpr host::ScreenRect kNoRect{};

// The simulated networks with a person at the screen, and the overlay over a recording renderer.
struct Networks {
    // With a person as viewer a full-screen ad stays up until it is closed or skipped. A load time
    // of zero lets a single Pump finish a load.
    explicit Networks(host::ScreenSize screen) : renderer(screen), overlay(renderer, ads) {
        ads.SetDefaultViewer(AdViewer::Person);
        ads.SetDefaultLoadSeconds(0);
    }
    // The banner is loaded when this returns, so the next Drawn shows it. Banners keep the order
    // of these calls, which the tests rely on when they index quads and Banners().
    host::AdId Banner(const std::string& unit, host::BannerAds::Size size, host::AdPosition position) {
        const host::AdId id = ads.CreateBanner(unit, size, position);
        ads.LoadBanner(id);
        ads.Pump();
        return id;
    }
    // A rewarded placement loaded and shown, its start reported.
    void ShowRewarded(const std::string& placement) {
        // Initialisation is done once, so a test may show several placements. The pumps between
        // the steps let each one finish before the next depends on it.
        if (!ads.Initialized()) {
            ads.Initialize("game-id", true, {});
            ads.Pump();
        }
        ads.Load(placement, {});
        ads.Pump();
        ads.Show(placement, {});
        ads.Pump();
    }
    // Hands the overlay a game list with one empty canvas and returns what reached the renderer:
    // one canvas when there is no ad to draw, two when there is. The sort order of 7 gives the
    // overlay something to rise above.
    host::DrawList Drawn(host::ScreenSize screen) {
        host::DrawList game;
        game.Screen = screen;
        host::CanvasPass canvas;
        canvas.SortOrder = 7;
        game.Canvases.push_back(canvas);
        overlay.Draw(game);
        return renderer.Last();
    }
    // The renderer and the ads are declared before the overlay because it is built from both, and
    // members are initialised in the order of their declaration.
    platform::RecordingRenderer renderer;
    SimulatedAds ads;
    desktop::AdOverlay overlay;
};

// The overlay's pass: the last canvas, above every other.
const host::CanvasPass& OverlayPass(const host::DrawList& list) {
    // With no ad showing, the last canvas is the game's own. The result refers into the list, so
    // the list has to be kept in a variable for as long as the pass is used.
    return list.Canvases.back();
}
host::ScreenRect QuadAt(const host::DrawList& list, std::size_t i) {
    const auto quads = list.QuadsOf(OverlayPass(list));
    return i < quads.size() ? quads[i].Rect : kNoRect;
}
// The rectangle of the overlay's text run with that text; an empty one when there is none.
host::ScreenRect TextRect(const host::DrawList& list, std::string_view text) {
    // The text has to match in full, line breaks included, and the first match wins.
    for (const host::TextRun& run : list.TextsOf(OverlayPass(list))) {
        if (list.TextOf(run) == text) return run.Rect;
    }
    return kNoRect;
}
// A hundredth of a pixel of slack absorbs the float rounding of scales such as 2/3.
void ExpectRect(const host::ScreenRect& got, const host::ScreenRect& want) {
    EXPECT_NEAR(got.X, want.X, 0.01f);
    EXPECT_NEAR(got.Y, want.Y, 0.01f);
    EXPECT_NEAR(got.Width, want.Width, 0.01f);
    EXPECT_NEAR(got.Height, want.Height, 0.01f);
}

PointerEvent At(int id, PointerKind kind, host::Float2 p) {
    return {id, kind, p.X, p.Y};
}

struct ScreenCase {
    host::ScreenSize Screen;
    float Scale;  // screen pixels per canvas unit, keeping the reference width
};
// The scale is the screen's width over a reference of 1920: 1280 / 1920 = 2/3 and 2400 / 1920 =
// 1.25. Height plays no part, as the first and last screens share 1080 and still differ in scale.
constexpr ScreenCase kScreens[] = {{{1920, 1080}, 1.0f}, {{1280, 720}, 2.0f / 3}, {{2400, 1080}, 1.25f}};

TEST(AdOverlay, BannersStandAtTheBottomFullWidthAndTheBigOneAtTheTopRightAboveTheGame) {
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(std::to_string(c.Screen.Width) + "x" + std::to_string(c.Screen.Height));
        Networks n(c.Screen);
        // Made first, so this banner owns quads 0 and 1 and the big one owns quads 2 and 3.
        n.Banner("banner-unit", host::BannerAds::Size::AdaptiveFullWidth, host::AdPosition::Bottom);
        n.Banner("big-unit", host::BannerAds::Size::MediumRectangle, host::AdPosition::TopRight);
        const host::DrawList list = n.Drawn(c.Screen);
        ASSERT_EQ(list.Canvases.size(), 2u);
        EXPECT_GT(OverlayPass(list).SortOrder, 7);
        EXPECT_FLOAT_EQ(OverlayPass(list).Scale, c.Scale);
        const float w = static_cast<float>(c.Screen.Width), h = static_cast<float>(c.Screen.Height);
        // Each banner: its edge, its fill, its label.
        ASSERT_EQ(list.QuadsOf(OverlayPass(list)).size(), 4u);
        // Sizes are in canvas units times the scale. At 1280 by 720 the 90 units become 60 pixels,
        // which puts the banner's top at 660; the big one's 300 units become 200 pixels, which
        // puts its left edge at 1080.
        const host::ScreenRect bottom{0, h - 90 * c.Scale, w, 90 * c.Scale};
        const host::ScreenRect big{w - 300 * c.Scale, 0, 300 * c.Scale, 250 * c.Scale};
        ExpectRect(QuadAt(list, 0), bottom);
        ExpectRect(QuadAt(list, 2), big);
        const host::ScreenRect bottomLabel = TextRect(list, "Test banner\nbanner-unit");
        const host::ScreenRect bigLabel = TextRect(list, "Test banner\nbig-unit");
        // Only the label's centre is held to lie within its banner. A missing label has its centre
        // at 0, 0, which is in neither rectangle, so that fails as well.
        EXPECT_TRUE(bottom.Contains(bottomLabel.Center().X, bottomLabel.Center().Y));
        EXPECT_TRUE(big.Contains(bigLabel.Center().X, bigLabel.Center().Y));
        // BannerRect has to agree with the drawn place, since the pointer tests press at its
        // centre.
        ExpectRect(n.overlay.BannerRect(n.ads.Banners()[0], c.Screen), bottom);
    }
}

TEST(AdOverlay, AFullScreenAdCoversTheScreenWithItsKindUnitCountdownAndButtons) {
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(std::to_string(c.Screen.Width) + "x" + std::to_string(c.Screen.Height));
        Networks n(c.Screen);
        // A banner is up as well, so that the cover is shown to hide another ad and not just the
        // game.
        n.Banner("banner-unit", host::BannerAds::Size::AdaptiveFullWidth, host::AdPosition::Bottom);
        n.ShowRewarded("Rewarded_Android");
        ASSERT_TRUE(n.ads.Showing());
        host::DrawList list = n.Drawn(c.Screen);
        const float w = static_cast<float>(c.Screen.Width), h = static_cast<float>(c.Screen.Height);
        const auto quads = list.QuadsOf(OverlayPass(list));
        ASSERT_EQ(quads.size(), 5u);  // the banner's two, then the cover and two buttons over it
        ExpectRect(quads[2].Rect, {0, 0, w, h});
        EXPECT_EQ(quads[2].Color.A, 1) << "opaque";
        // Within one canvas the order decides what is on top, so the cover needs a higher one than
        // the banner's fill.
        EXPECT_GT(quads[2].Order, quads[1].Order);
        const desktop::AdOverlay::FullScreenRects r = n.overlay.FullScreenLayout(c.Screen);
        ExpectRect(TextRect(list, "Test ad: rewarded video"), r.Title);
        ExpectRect(TextRect(list, "Rewarded_Android"), r.Unit);
        ExpectRect(TextRect(list, "5 s left"), r.Countdown);
        ExpectRect(TextRect(list, "Skip"), r.Skip);
        ExpectRect(TextRect(list, "Close"), r.Close);
        // Buttons of 240 by 96 units, 40 units in from the right: Close at the top, Skip at the bottom.
        ExpectRect(r.Close, {w - 280 * c.Scale, 40 * c.Scale, 240 * c.Scale, 96 * c.Scale});
        // The 136 units are the button's height of 96 plus the margin of 40. At 1280 by 720 that
        // puts Skip's top at 720 - 90.67 = 629.33.
        ExpectRect(r.Skip, {w - 280 * c.Scale, h - 136 * c.Scale, 240 * c.Scale, 96 * c.Scale});
        // A run with the right rectangle but no pixel size would pass the checks above and still
        // be invisible.
        for (const host::TextRun& run : list.TextsOf(OverlayPass(list))) {
            EXPECT_GT(run.PixelSize, 0);
        }
    }
}

TEST(AdOverlay, EachFullScreenKindIsTitledWithItsLengthAndItsCloseEndsIt) {
    struct Case {
        const char* Title;
        const char* Unit;
        const char* Countdown;
        // Each kind of ad has its own way of being created, loaded and shown, so each case brings
        // the whole sequence up to the show request; the test pumps after it.
        std::function<void(SimulatedAds&)> Show;
    };
    const Case cases[] = {
        {"Test ad: interstitial", "inter-unit", "3 s left",
         [](SimulatedAds& ads) {
             const host::AdId id = ads.CreateInterstitial("inter-unit", {});
             ads.LoadInterstitial(id);
             ads.Pump();
             ads.ShowInterstitial(id);
         }},
        {"Test ad: app open", "open-unit", "3 s left",
         [](SimulatedAds& ads) {
             host::AdId loaded = host::kNoAd;
             // The handler writes to a local of this lambda, so the load has to be pumped to its
             // end before the lambda returns.
             ads.LoadAppOpen("open-unit", host::BannerAds::Orientation::Portrait,
                             host::Handler<void(host::AdId, const std::string&)>::Unowned(
                                 [&](host::AdId id, const std::string&) { loaded = id; }));
             ads.Pump();
             // This assertion leaves only the lambda. The check of Showing() after the call is
             // what ends the test if no ad came up.
             ASSERT_NE(loaded, host::kNoAd);
             ads.ShowAppOpen(loaded, {});
         }},
        {"Test ad: rewarded video", "Rewarded_Android", "5 s left",
         [](SimulatedAds& ads) {
             ads.Initialize("game-id", true, {});
             ads.Pump();
             ads.Load("Rewarded_Android", {});
             ads.Pump();
             ads.Show("Rewarded_Android", {});
         }},
    };
    const host::ScreenSize screen{1280, 720};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Title);
        Networks n(screen);
        c.Show(n.ads);
        n.ads.Pump();
        ASSERT_TRUE(n.ads.Showing());
        const host::DrawList list = n.Drawn(screen);
        const auto r = n.overlay.FullScreenLayout(screen);
        ExpectRect(TextRect(list, c.Title), r.Title);
        ExpectRect(TextRect(list, c.Unit), r.Unit);
        ExpectRect(TextRect(list, c.Countdown), r.Countdown);
        std::vector<PointerEvent> game;
        const host::Float2 close = r.Close.Center();
        // Press and release arrive in one frame. The ad is gone once the networks are pumped after
        // that, and neither event reaches the game.
        n.overlay.TakePointers(
            std::vector<PointerEvent>{At(0, PointerKind::Down, close), At(0, PointerKind::Up, close)}, screen,
            game);
        n.ads.Pump();
        EXPECT_FALSE(n.ads.Showing());
        EXPECT_TRUE(game.empty());
        EXPECT_EQ(n.Drawn(screen).Canvases.size(), 1u) << "nothing left to draw";
    }
}

TEST(AdOverlay, TheCountdownTicksOnTheNetworksClockAndSaysWhenTheVideoIsWatched) {
    Networks n({1280, 720});
    double now = 0;
    // The clock reads this local by reference, so the test moves time by assigning to it and never
    // waits. It is set before the ad is shown, so the countdown starts from 0.
    n.ads.SetClock([&] { return now; });
    n.ShowRewarded("Rewarded_Android");
    struct Step {
        double At;
        const char* Shown;
    };
    // The seconds left are rounded up: at 0.2 there are 4.8 left, shown as 5, and at 4.5 the
    // remaining half second is shown as 1. At 5.0 the countdown gives way to the message about the
    // reward.
    for (const Step s : {Step{0.2, "5 s left"}, Step{1.0, "4 s left"}, Step{4.5, "1 s left"},
                         Step{5.0, "Watched to the end: Close for the reward"}}) {
        SCOPED_TRACE(s.At);
        now = s.At;
        n.ads.Pump();
        const host::DrawList list = n.Drawn({1280, 720});
        EXPECT_NE(TextRect(list, s.Shown), kNoRect);
    }
}

TEST(AdOverlay, NothingOnScreenLeavesTheGamesListAsItIs) {
    Networks n({1280, 720});
    // The overlay adds no pass of its own when it has nothing to show, not even an empty one.
    const host::DrawList list = n.Drawn({1280, 720});
    ASSERT_EQ(list.Canvases.size(), 1u);
    EXPECT_TRUE(list.Quads.empty());
    EXPECT_TRUE(list.Texts.empty());
}

// --- the pointer ---

TEST(AdOverlay, BannersTakeThePressesOverThemAndTheRestGoesToTheGame) {
    const host::ScreenSize screen{1280, 720};
    Networks n(screen);
    n.Banner("banner-unit", host::BannerAds::Size::AdaptiveFullWidth, host::AdPosition::Bottom);
    const host::Float2 onBanner = n.overlay.BannerRect(n.ads.Banners()[0], screen).Center();
    const host::Float2 elsewhere{640, 200};
    std::vector<PointerEvent> game;
    // Finger 0 is pressed and lifted on the banner. Finger 1 goes down in the game and only then
    // moves onto the banner, so where a press began decides whose it is.
    const std::vector<PointerEvent> frame = {
        At(0, PointerKind::Down, onBanner),  At(0, PointerKind::Up, onBanner),
        At(1, PointerKind::Down, elsewhere), At(1, PointerKind::Move, onBanner),
        At(1, PointerKind::Up, onBanner),  // a drag that began in the game stays the game's
    };
    n.overlay.TakePointers(frame, screen, game);
    // Only finger 0 counts as a click. Finger 1 was also lifted over the banner, but its press
    // began elsewhere.
    EXPECT_EQ(n.overlay.BannerClicks(), 1u);
    // The game gets finger 1's three events unchanged and in their order.
    EXPECT_EQ(game, (std::vector<PointerEvent>{frame[2], frame[3], frame[4]}));

    // Pressed on the banner, let go off it: no click, and still nothing for the game.
    n.overlay.TakePointers(
        std::vector<PointerEvent>{At(0, PointerKind::Down, onBanner), At(0, PointerKind::Up, elsewhere)},
        screen, game);
    EXPECT_EQ(n.overlay.BannerClicks(), 1u);
    // The vector still held the three events of the previous call, so being empty also shows that
    // TakePointers replaces its contents and does not add to them.
    EXPECT_TRUE(game.empty());
}

TEST(AdOverlay, AFullScreenAdTakesEveryPointerAndLiftsTheOnesTheGameHeld) {
    const host::ScreenSize screen{1280, 720};
    Networks n(screen);
    std::vector<PointerEvent> game;
    // Leaves finger 2 held by the game when the ad comes up.
    n.overlay.TakePointers(std::vector<PointerEvent>{At(2, PointerKind::Down, {100, 100})}, screen, game);
    ASSERT_EQ(game.size(), 1u) << "no ad yet: the game's";

    n.ShowRewarded("Rewarded_Android");
    n.overlay.TakePointers(
        std::vector<PointerEvent>{At(2, PointerKind::Move, {120, 100}), At(2, PointerKind::Up, {120, 100}),
                                  At(0, PointerKind::Down, {640, 360}), At(0, PointerKind::Move, {650, 360})},
        screen, game);
    // A single Up stands in for finger 2's own Move and Up. Without it the game would go on
    // believing that the finger is down, and at the finger's real position it could press
    // something. Finger 0's press goes to the ad and leaves no trace here.
    EXPECT_EQ(game, (std::vector<PointerEvent>{{2, PointerKind::Up, -1, -1}}))
        << "the game's finger lifted where no button is, then nothing more";
    // Finger 0 went down in the previous call, so the overlay has to remember a press across
    // frames to make a click of it. The press and the release are both off the Skip and Close
    // buttons.
    n.overlay.TakePointers(std::vector<PointerEvent>{At(0, PointerKind::Up, {650, 360})}, screen, game);
    EXPECT_TRUE(game.empty());
    n.ads.Pump();
    EXPECT_EQ(n.ads.Journal().back(), "click on rewarded \"Rewarded_Android\"") << "a press on the ad";
    EXPECT_TRUE(n.ads.Showing()) << "a click leaves it on";
}

TEST(AdOverlay, TheGameReadsNoKeysOrPointersWhileAFullScreenAdShows) {
    const host::ScreenSize screen{1280, 720};
    Networks n(screen);
    platform::ScriptedInput keys;
    // Stands between the real input and the game: the game would read this object, which passes
    // keys, axes and pointers on or holds them back.
    desktop::AdOverlayInput input(keys, n.overlay, n.renderer);
    keys.SetAxis("Horizontal", 1);
    keys.Press(host::KeyCode::Escape);
    keys.PointerDown(0, 100, 100);
    // The inner input has to begin its frame first, as the wrapper takes its pointers from it.
    keys.BeginFrame();
    input.BeginFrame();
    EXPECT_TRUE(input.GetKeyDown(host::KeyCode::Escape));
    EXPECT_EQ(input.GetAxis("Horizontal"), 1);
    EXPECT_EQ(input.Pointers().size(), 1u);

    n.ShowRewarded("Rewarded_Android");
    keys.Press(host::KeyCode::Space);
    // The finger that the game holds is lifted in the same frame as the ad is first noticed. The
    // game still gets exactly one Up, off the screen, and not the real one at 100, 100.
    keys.PointerUp(0, 100, 100);
    keys.BeginFrame();
    input.BeginFrame();
    EXPECT_FALSE(input.GetKeyDown(host::KeyCode::Space));
    EXPECT_FALSE(input.GetKey(host::KeyCode::Escape));
    // Nothing has set the axis back from 1, so the 0 is the wrapper's doing.
    EXPECT_EQ(input.GetAxis("Horizontal"), 0);
    EXPECT_EQ(std::vector<PointerEvent>(input.Pointers().begin(), input.Pointers().end()),
              (std::vector<PointerEvent>{{0, PointerKind::Up, -1, -1}}));
}

// --- rewards through the game's own mediation ---

using ads_testing::MediationScene;
using Strings = std::vector<std::string>;

// Puts the overlay over the mediation scene's own host, so a tap travels from the overlay through
// the simulated networks to the game's reward handling.
class AdOverlayReward : public MediationScene {
protected:
    static constexpr host::ScreenSize kScreen{1280, 720};
    static constexpr double kRewarded = SimulatedAds::kRewardedSeconds;

    // The base class is built before the members, so the host's renderer and ads exist by the time
    // the overlay takes them.
    AdOverlayReward() : overlay(host.Renderer, host.Ads) {
        host.Ads.SetDefaultViewer(AdViewer::Person);
        host.Renderer.SetSize(kScreen);
    }
    // A person's tap: pressed and lifted at the middle of that rectangle. What of it reaches the game.
    std::vector<PointerEvent> Tap(const host::ScreenRect& rect) {
        // Both events go in through one call, as one frame. An empty result means that the ad took
        // them; two events mean that the game did.
        const host::Float2 p = rect.Center();
        std::vector<PointerEvent> game;
        overlay.TakePointers(
            std::vector<PointerEvent>{At(0, PointerKind::Down, p), At(0, PointerKind::Up, p)}, kScreen, game);
        return game;
    }
    desktop::AdOverlay::FullScreenRects Layout() const { return overlay.FullScreenLayout(kScreen); }
    // The flag is raised before the show because it marks which reward the game is waiting for.
    // The probe hears "time" if the video is watched, and the flag is lowered once that reward has
    // been granted.
    void ShowVideoForTime() {
        Manager().forTime = true;
        Ads().ShowRewardedVideoMediation();
        Run(kStep);
        // The next line reads through Showing(), so an ad has to be up before it runs.
        ASSERT_TRUE(host.Ads.Showing());
        ASSERT_EQ(host.Ads.Showing()->Type, SimulatedAds::FullScreen::Kind::Rewarded);
    }

    desktop::AdOverlay overlay;
};

// The reward needs both the full countdown and a press on Close. Time alone is shown not to grant
// it, even at three times the video's length.
TEST_F(AdOverlayReward, CloseAfterTheCountdownGrantsTheRewardExactlyOnce) {
    Begin();
    ShowVideoForTime();
    Run(kRewarded * 3);  // nobody at the screen: it waits for the hand
    ASSERT_TRUE(host.Ads.Showing());
    EXPECT_TRUE(probe->Heard.empty());
    EXPECT_TRUE(Tap(Layout().Close).empty()) << "a press on the ad reached the game";
    // The networks have not run since the first tap, so the ad is still up. The second tap is
    // swallowed too and must not grant a second reward.
    EXPECT_TRUE(Tap(Layout().Close).empty()) << "a double tap in one frame";
    Run(kStep);
    EXPECT_FALSE(host.Ads.Showing());
    EXPECT_EQ(probe->Heard, Strings{"time"});
    EXPECT_FALSE(Manager().forTime);
    EXPECT_FALSE(Ads().RewardedAd);
    EXPECT_EQ(Tap(Layout().Close).size(), 2u) << "where the button was: the game's again";
    // Another video's length passes, to show that no late second grant follows.
    Run(kRewarded);
    EXPECT_EQ(probe->Heard, Strings{"time"});
}

TEST_F(AdOverlayReward, SkipOrCloseBeforeTheEndGrantsNothingAndKeepsTheRequest) {
    struct Case {
        const char* Button;
        double After;  // seconds into the video
        bool Close;
    };
    Begin();
    // The journal is not cleared between the cases, so the expected count of videos left early
    // climbs through 1, 2 and 3.
    int left = 0;
    // The middle case skips a second after the video has run out and still earns nothing: Skip
    // gives the reward up at any time, while Close gives it up only before the end.
    for (const Case c :
         {Case{"Skip", 1, false}, Case{"Skip", kRewarded + 1, false}, Case{"Close", 2, true}}) {
        SCOPED_TRACE(std::string(c.Button) + " after " + std::to_string(c.After) + " s");
        ShowVideoForTime();
        Run(c.After);
        EXPECT_TRUE(Tap(c.Close ? Layout().Close : Layout().Skip).empty());
        Run(kStep);
        EXPECT_FALSE(host.Ads.Showing());
        EXPECT_TRUE(probe->Heard.empty());
        // The request outlives a video that was left early, so it is still pending when the next
        // one is shown.
        EXPECT_TRUE(Manager().forTime) << "kept for the next watched video";
        EXPECT_EQ(Notes("left rewarded \"Rewarded_Android\""), ++left);
        Run(1);  // the placement loads again
    }
    EXPECT_EQ(Notes("watched rewarded \"Rewarded_Android\""), 0);
}

// --- in the real renderer ---

class AdOverlayGl : public ::testing::TestWithParam<host::ScreenSize> {};

TEST_P(AdOverlayGl, TheOverlaysColoursAreOnTheScreenAboveTheGame) {
    const host::ScreenSize screen = GetParam();
    // The window comes before the renderer because creating the renderer needs its GL context.
    // Destruction runs the other way round, so the renderer goes while the context still exists.
    testing_support::GlWindow window(screen.Width, screen.Height);
    if (!window.Ok()) GTEST_SKIP() << window.Reason();
    std::string error;
    auto renderer = desktop::GlRenderer::Create({testing_support::kShaders, 4}, error);
    ASSERT_TRUE(renderer) << error;
    renderer->SetScreen(screen);
    SimulatedAds ads;
    ads.SetDefaultViewer(AdViewer::Person);
    ads.SetDefaultLoadSeconds(0);
    desktop::AdOverlay overlay(*renderer, ads);

    // The game: a canvas quad of red over the whole screen.
    const float w = static_cast<float>(screen.Width), h = static_cast<float>(screen.Height);
    host::DrawList game;
    game.Screen = screen;
    host::UiQuad red;
    red.Rect = {0, 0, w, h};
    red.Color = {1, 0, 0, 1};
    game.Quads.push_back(red);
    host::CanvasPass canvas;
    canvas.Quads = {0, 1};
    game.Canvases.push_back(canvas);

    // Draws the game with the overlay on top and returns the pixels read back. It is called once
    // per state, after the ads have been pumped.
    const auto draw = [&] {
        overlay.Draw(game);
        window.Swap();
        testing_support::Picture p{screen.Width, screen.Height, {}};
        // An ASSERT cannot be used here, since it returns without a value and this lambda returns
        // a picture.
        EXPECT_TRUE(renderer->ReadPixels(p.Pixels));
        // Setting this variable to a folder keeps the pictures for a look by eye. The name ends in
        // 1 when a full-screen ad is up and 0 otherwise, as in ad_overlay_320_1.png.
        if (const char* dir = std::getenv("GL_TEST_PICTURES")) {
            desktop::WritePng(
                std::filesystem::path(dir) / ("ad_overlay_" + std::to_string(screen.Width) + "_" +
                                              std::to_string(ads.Showing() ? 1 : 0) + ".png"),
                p.Width, p.Height, p.Pixels, error);
        }
        return p;
    };
    const auto expectColour = [](testing_support::Picture::Rgb c, int r, int g, int b) {
        // Three steps out of 255 leave room for rounding between float colours and bytes.
        EXPECT_NEAR(c.R, r, 3);
        EXPECT_NEAR(c.G, g, 3);
        EXPECT_NEAR(c.B, b, 3);
    };
    const host::AdId id =
        ads.CreateBanner("unit", host::BannerAds::Size::AdaptiveFullWidth, host::AdPosition::Bottom);
    ads.LoadBanner(id);
    ads.Pump();
    {
        SCOPED_TRACE("a banner");
        const testing_support::Picture p = draw();
        const host::ScreenRect banner = overlay.BannerRect(ads.Banners()[0], screen);
        // Near its left end, clear of the centred label: the banner's yellow.
        expectColour(p.At(static_cast<int>(banner.X + 12), static_cast<int>(banner.Center().Y)), 242, 209,
                     66);
        expectColour(p.At(screen.Width / 2, screen.Height / 4), 255, 0, 0);  // the game above it
    }
    ads.Initialize("game-id", true, {});
    ads.Pump();
    ads.Load("Rewarded_Android", {});
    ads.Pump();
    ads.Show("Rewarded_Android", {});
    ads.Pump();
    {
        SCOPED_TRACE("a rewarded video");
        const testing_support::Picture p = draw();
        const auto r = overlay.FullScreenLayout(screen);
        expectColour(p.At(screen.Width / 8, screen.Height / 8), 26, 28, 41);  // the cover
        // Sampled just inside the corner to read the button's fill and not its text. At 320 by 240
        // the scale is 1/6, so the whole button is only 40 by 16 pixels.
        expectColour(p.At(static_cast<int>(r.Skip.X + 4), static_cast<int>(r.Skip.Y + 4)), 92, 97, 120);
        expectColour(p.At(static_cast<int>(r.Close.X + 4), static_cast<int>(r.Close.Y + 4)), 140, 69, 69);
    }
}

// Two small screens of different shapes. The generator names them by size, such as 320x240, so a
// failure tells which one it was.
INSTANTIATE_TEST_SUITE_P(Screens, AdOverlayGl,
                         ::testing::Values(host::ScreenSize{320, 240}, host::ScreenSize{480, 200}),
                         [](const ::testing::TestParamInfo<host::ScreenSize>& param) {
                             return std::to_string(param.param.Width) + "x" +
                                    std::to_string(param.param.Height);
                         });

// --- the whole window ---

// The test level in a real window: its ads are the simulated networks', waiting for the person's hand.
class AdOverlayWindow : public ::testing::Test {
protected:
    // The step that Play gives to every frame, in seconds.
    static constexpr double kFrame = 1.0 / 60;
    void SetUp() override { testing_support::ResetGameStatics(); }
    void TearDown() override {
        // The run goes first, so the game is gone before its statics are reset for the next test.
        run.reset();
        testing_support::ResetGameStatics();
    }
    void Start() {
        runner::WindowRunOptions options;
        options.ContentDir = GAME_CONTENT_DIR;
        options.Scene = "GameplayTest";
        options.PrefsDir = scratch.Dir() / "prefs";
        options.Window.Size = {1280, 720};
        options.Window.Vsync = false;
        options.Out = nullptr;
        options.Errors = nullptr;
        options.AlsoLog = &log;
        run = std::make_unique<runner::WindowRun>(options);
        std::string error;
        const runner::WindowRun::Started started = run->Start(error);
        if (started == runner::WindowRun::Started::NoDisplay) GTEST_SKIP() << error;
        ASSERT_EQ(started, runner::WindowRun::Started::Yes) << error;
    }
    void Play(double seconds) {
        // The loop adds whole frames until the played time reaches the end. The slack of 1e-9
        // keeps rounding in the summed steps from adding a frame too many, so Play(2 * kFrame) is
        // two frames and not three.
        const double end = run->Played() + seconds;
        while (run->Played() + 1e-9 < end) run->Frame(kFrame);
    }
    // A left click at a point of the drawable (the offscreen window has one pixel per unit).
    void Click(host::Float2 at) {
        // Both events are queued at once and take effect in the next frame that is played, so a
        // Click needs a Play after it.
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<Sint32>(at.X);
            e.button.y = static_cast<Sint32>(at.Y);
            // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a
            // negative number on failure.
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
    }
    void Escape() {
        // Unlike Click, this plays a frame after each event, so the key is seen held for one frame
        // before it is released.
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            Play(kFrame);
        }
    }
    host::Float2 CentreOf(const std::string& path) {
        // A missing object is reported here. The point then falls back to 0, 0, as it does for an
        // object without a screen rectangle.
        engine::Object* o = run->Engine().Find(path, true);
        EXPECT_NE(o, nullptr) << path;
        const auto rect = o ? engine::ui::ScreenRectOf(*o, run->Renderer().Size()) : std::nullopt;
        return rect ? rect->Center() : host::Float2{0, 0};
    }
    // Counts whole journal lines that match exactly, so the quotes around the unit's name have to
    // be part of the text.
    int Notes(const std::string& line) const {
        const auto& journal = run->Ads().Journal();
        return static_cast<int>(std::count(journal.begin(), journal.end(), line));
    }

    // The run is given this folder and a pointer to the log, so both are declared before it and
    // outlive it.
    testing_support::TempContent scratch;
    platform::RecordingLogSink log;
    std::unique_ptr<runner::WindowRun> run;
};

TEST_F(AdOverlayWindow, ARewardedVideoWaitsForTheHandAndTheGameUnderItGetsNoClick) {
    Start();
    if (!run) return;
    Play(1.5);  // the cinematic; the networks start and load their placements
    EXPECT_TRUE(run->Ads().TestMode());
    auto* ads = game::MonetizationManager::instance.Get();
    ASSERT_NE(ads, nullptr);
    ads->ShowRewardedVideoMediation();
    Play(2 * kFrame);
    ASSERT_TRUE(run->Ads().Showing());
    // Taken once and used for both clicks, under the ad and after it, so that the two differ in
    // nothing but the ad.
    const host::Float2 pause = CentreOf("Canvas/Hud/PauseBtn");
    Click(pause);  // under the ad
    // Twice the video's length: long enough for the queued click to be handled and for the
    // countdown to run out with nobody closing the ad.
    Play(SimulatedAds::kRewardedSeconds * 2);
    ASSERT_TRUE(run->Ads().Showing()) << "nothing but the hand ends it";
    EXPECT_EQ(run->Engine().GetTime().TimeScale, 1) << "the pause button under the ad was not pressed";
    EXPECT_EQ(run->Overlay().LastFrame().Canvases.back().Source, &run->Overlay()) << "drawn on top";

    const host::ScreenSize screen = run->Renderer().Size();
    // The countdown is long over, so this Close counts as watched, and the journal should say so
    // exactly once.
    Click(run->Overlay().FullScreenLayout(screen).Close.Center());
    Play(3 * kFrame);
    EXPECT_FALSE(run->Ads().Showing());
    EXPECT_EQ(Notes("watched rewarded \"Rewarded_Android\""), 1);

    // The same click now pauses the game. This shows that the earlier one failed because of the ad
    // and not because the point was wrong.
    Click(pause);  // the game's own again
    Play(kFrame);
    EXPECT_EQ(run->Engine().GetTime().TimeScale, 0);
}

TEST_F(AdOverlayWindow, EscapePausesThePlayButNotUnderAFullScreenAd) {
    Start();
    if (!run) return;
    Play(1.5);
    game::MonetizationManager::instance->ShowRewardedVideoMediation();
    Play(2 * kFrame);
    ASSERT_TRUE(run->Ads().Showing());
    Escape();
    // A full second of frames gives a key that slipped through time to show its effect.
    Play(1);
    EXPECT_EQ(run->Engine().GetTime().TimeScale, 1) << "the ad has the keys";
    // Ends the ad through the networks directly, with no click, so that the only input in this
    // test is the key.
    run->Ads().Skip();
    Play(2 * kFrame);
    ASSERT_FALSE(run->Ads().Showing());
    // The same key with no ad up pauses the game, which proves that the ad was what held it back
    // before.
    Escape();
    EXPECT_EQ(run->Engine().GetTime().TimeScale, 0);
    // Checked next to the time scale to show that the pause screen itself came up and that time
    // did not stop for some other reason.
    EXPECT_TRUE(run->Engine().Find("Screens/PausePanel", true)->ActiveInHierarchy());
}

}  // namespace
