/*
 * Draws test banners and the full-screen test ad over the game's picture, and keeps pointer input
 * meant for them away from the game. On the way out, Draw copies the game's draw list, has
 * AppendTo add one more canvas on top, and passes the result to the target renderer. On the way
 * in, TakePointers sorts each pointer event into the game's list or into a hold on an overlay
 * part, and a completed press ends in Act, which calls the simulated ads. Both ways share
 * BannerRect and FullScreenLayout, so what is drawn and what is hit stay the same rectangles.
 */
#include "platform/desktop/ad_overlay.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace desktop {

namespace {

using FullScreen = platform::SimulatedAds::FullScreen;

// Canvas units of the full-screen overlay's parts.
constexpr float kMargin = 40;
constexpr float kButtonWidth = 240;
constexpr float kButtonHeight = 96;
constexpr float kTitlePixels = 72;
constexpr float kUnitPixels = 40;
constexpr float kCountdownPixels = 56;
constexpr float kButtonPixels = 44;
constexpr float kBannerPixels = 32;
constexpr float kBorder = 4;

constexpr host::Rgba kBackground{0.10f, 0.11f, 0.16f, 1};
constexpr host::Rgba kTitleColor{1, 1, 1, 1};
constexpr host::Rgba kUnitColor{0.72f, 0.78f, 0.90f, 1};
constexpr host::Rgba kCountdownColor{1, 0.84f, 0.30f, 1};
constexpr host::Rgba kSkipColor{0.36f, 0.38f, 0.47f, 1};
constexpr host::Rgba kCloseEarlyColor{0.55f, 0.27f, 0.27f, 1};  // before the end: a skip
constexpr host::Rgba kCloseColor{0.20f, 0.62f, 0.30f, 1};       // watched to the end
constexpr host::Rgba kButtonText{1, 1, 1, 1};
constexpr host::Rgba kBannerEdge{0.30f, 0.26f, 0.08f, 1};
constexpr host::Rgba kBannerFill{0.95f, 0.82f, 0.26f, 1};
constexpr host::Rgba kBannerText{0.12f, 0.10f, 0.04f, 1};

const char* TitleOf(FullScreen::Kind kind) {
    switch (kind) {
        case FullScreen::Kind::Interstitial:
            return "Test ad: interstitial";
        case FullScreen::Kind::Rewarded:
            return "Test ad: rewarded video";
        case FullScreen::Kind::AppOpen:
            // Leaves the switch for the return below it, which also serves a value outside the
            // enum.
            break;
    }
    return "Test ad: app open";
}

// Shrinks a rectangle by `by` on each side. The size stops at zero instead of going negative: a
// width of 6 inset by 4 gives 0, not -2.
host::ScreenRect Inset(const host::ScreenRect& r, float by) {
    return {r.X + by, r.Y + by, std::max(0.0f, r.Width - 2 * by), std::max(0.0f, r.Height - 2 * by)};
}

}  // namespace

// `match` is clamped so that ScaleFor always blends between the width and height ratios and never
// goes past either: 1.5 acts as 1. `log` may be null; Act checks it before writing.
AdOverlay::AdOverlay(host::Renderer& target, platform::SimulatedAds& ads, const host::FontData* font,
                     float match, host::LogSink* log)
    : target_(target), ads_(ads), font_(font), match_(std::clamp(match, 0.0f, 1.0f)), log_(log) {}

// Pixels per canvas unit. The width and height ratios are blended as logarithms, so doubling one
// and halving the other cancel out at a match of 0.5. With the width at twice its reference, the
// height at its reference and a match of 0.5, the scale is 2^0.5, about 1.41. Match 0 follows the
// width alone, 1 the height alone.
float AdOverlay::ScaleFor(host::ScreenSize screen) const {
    // An empty screen would send log2 a zero or negative ratio, and the infinity or NaN would
    // spread into every rectangle.
    if (screen.Width <= 0 || screen.Height <= 0) return 1;
    const float logWidth = std::log2(static_cast<float>(screen.Width) / kReferenceWidth);
    const float logHeight = std::log2(static_cast<float>(screen.Height) / kReferenceHeight);
    return std::exp2(logWidth + (logHeight - logWidth) * match_);
}

host::ScreenRect AdOverlay::BannerRect(const platform::SimulatedAds::Banner& banner,
                                       host::ScreenSize screen) const {
    const float s = ScaleFor(screen);
    const float w = static_cast<float>(screen.Width), h = static_cast<float>(screen.Height);
    const bool big = banner.BannerSize == host::BannerAds::Size::MediumRectangle;
    // Only the medium rectangle has a width of its own; every other size spans the screen, so
    // left, centre and right then come to the same x.
    const float width = big ? kBigBannerWidth * s : w;
    const float height = (big ? kBigBannerHeight : kBannerHeight) * s;
    float x = 0, y = 0;
    switch (banner.Position) {
        case host::AdPosition::Top:
            x = (w - width) / 2;
            break;
        case host::AdPosition::TopLeft:
            break;
        case host::AdPosition::TopRight:
            x = w - width;
            break;
        case host::AdPosition::Center:
            x = (w - width) / 2;
            y = (h - height) / 2;
            break;
        case host::AdPosition::Bottom:
            x = (w - width) / 2;
            y = h - height;
            break;
        case host::AdPosition::BottomLeft:
            y = h - height;
            break;
        case host::AdPosition::BottomRight:
            x = w - width;
            y = h - height;
            break;
    }
    return {x, y, width, height};
}

AdOverlay::FullScreenRects AdOverlay::FullScreenLayout(host::ScreenSize screen) const {
    const float s = ScaleFor(screen);
    const float w = static_cast<float>(screen.Width), h = static_cast<float>(screen.Height);
    FullScreenRects r;
    r.Screen = {0, 0, w, h};
    // Title and countdown start at fractions of the screen height, but their own heights follow
    // the scale. At height 1000 and scale 1 the title covers 300 to 410, the unit name 410 to 480
    // and the countdown 580 to 670.
    r.Title = {0, h * 0.30f, w, 110 * s};
    r.Unit = {0, r.Title.Y + r.Title.Height, w, 70 * s};
    r.Countdown = {0, h * 0.58f, w, 90 * s};
    const float bw = kButtonWidth * s, bh = kButtonHeight * s, m = kMargin * s;
    r.Close = {w - m - bw, m, bw, bh};
    r.Skip = {w - m - bw, h - m - bh, bw, bh};
    return r;
}

// Takes the next order number and advances it. AddText draws from the same counter, so quads and
// texts of one pass interleave in the order they were added.
void AdOverlay::AddQuad(host::DrawList& list, const host::ScreenRect& rect, host::Rgba color,
                        std::uint32_t& order) const {
    host::UiQuad quad;
    quad.Rect = rect;
    quad.Color = color;
    quad.Order = order++;
    quad.Source = this;
    list.Quads.push_back(quad);
}

void AdOverlay::AddText(host::DrawList& list, const host::ScreenRect& rect, const char* text,
                        std::size_t size, float pixelSize, host::Rgba color, std::uint32_t& order) const {
    host::TextRun run;
    run.Rect = rect;
    run.Font = font_;
    run.PixelSize = pixelSize;
    // The run refers to its characters by offset and length in the list's shared buffer, so the
    // offset must be read before the append below moves the end. As the characters are copied,
    // callers may reuse their line buffer at once.
    run.Text = {static_cast<std::uint32_t>(list.TextChars.size()), static_cast<std::uint32_t>(size)};
    list.TextChars.append(text, size);
    run.Color = color;
    run.Align = host::TextAlign::Center;
    run.VerticalAlign = host::TextVerticalAlign::Middle;
    run.Order = order++;
    run.Source = this;
    list.Texts.push_back(run);
}

void AdOverlay::AppendTo(host::DrawList& list) const {
    const std::optional<FullScreen>& showing = ads_.Showing();
    bool banners = false;
    ads_.ForEachBanner([&](const platform::SimulatedAds::Banner&) { banners = true; });
    if (!showing && !banners) return;

    const host::ScreenSize screen = list.Screen;
    const float s = ScaleFor(screen);
    host::CanvasPass pass;
    int top = INT_MIN;
    for (const host::CanvasPass& c : list.Canvases) top = std::max(top, c.SortOrder);
    // One above the highest canvas of the game: with 3 and 10 present it is 11. A list without
    // canvases gives 0, and INT_MAX stays as it is because adding one would overflow.
    pass.SortOrder = top == INT_MIN ? 0 : (top == INT_MAX ? INT_MAX : top + 1);
    pass.Scale = s;
    pass.Source = this;
    const auto firstQuad = static_cast<std::uint32_t>(list.Quads.size());
    const auto firstText = static_cast<std::uint32_t>(list.Texts.size());
    std::uint32_t order = 0;
    char line[160];

    // Banners stand over the game, under a full-screen ad.
    ads_.ForEachBanner([&](const platform::SimulatedAds::Banner& banner) {
        const host::ScreenRect rect = BannerRect(banner, screen);
        AddQuad(list, rect, kBannerEdge, order);
        AddQuad(list, Inset(rect, kBorder * s), kBannerFill, order);
        const int n = std::snprintf(line, sizeof line, "Test banner\n%s", banner.Unit.c_str());
        // snprintf returns the length the whole text would have had, which a long unit name can
        // push past the buffer. The cap keeps AddText within the 159 characters that were written;
        // a negative error result becomes 0.
        AddText(list, Inset(rect, kBorder * s), line, std::min<std::size_t>(n > 0 ? n : 0, sizeof line - 1),
                kBannerPixels * s, kBannerText, order);
    });

    if (showing) {
        const FullScreenRects r = FullScreenLayout(screen);
        AddQuad(list, r.Screen, kBackground, order);
        const char* title = TitleOf(showing->Type);
        AddText(list, r.Title, title, std::strlen(title), kTitlePixels * s, kTitleColor, order);
        AddText(list, r.Unit, showing->Name.data(), showing->Name.size(), kUnitPixels * s, kUnitColor, order);
        int n = 0;
        if (!showing->Watched()) {
            // Rounded up, so 2.1 seconds read as "3 s left" and zero never appears while the ad
            // still counts as unwatched.
            n = std::snprintf(line, sizeof line, "%d s left",
                              static_cast<int>(std::ceil(showing->SecondsLeft)));
        } else if (showing->Type == FullScreen::Kind::Rewarded) {
            n = std::snprintf(line, sizeof line, "Watched to the end: Close for the reward");
        } else {
            n = std::snprintf(line, sizeof line, "Watched to the end");
        }
        AddText(list, r.Countdown, line, std::min<std::size_t>(n > 0 ? n : 0, sizeof line - 1),
                kCountdownPixels * s, kCountdownColor, order);
        AddQuad(list, r.Skip, kSkipColor, order);
        AddText(list, r.Skip, "Skip", 4, kButtonPixels * s, kButtonText, order);
        AddQuad(list, r.Close, showing->Watched() ? kCloseColor : kCloseEarlyColor, order);
        AddText(list, r.Close, "Close", 5, kButtonPixels * s, kButtonText, order);
    }

    // The pass owns whatever was appended since firstQuad and firstText were taken, so every
    // AddQuad and AddText must come before these two lines.
    pass.Quads = {firstQuad, static_cast<std::uint32_t>(list.Quads.size()) - firstQuad};
    pass.Texts = {firstText, static_cast<std::uint32_t>(list.Texts.size()) - firstText};
    list.Canvases.push_back(pass);
}

void AdOverlay::Draw(const host::DrawList& list) {
    bool banners = false;
    ads_.ForEachBanner([&](const platform::SimulatedAds::Banner&) { banners = true; });
    if (!ads_.Showing() && !banners) {  // nothing to add: the game's list goes through as it is, uncopied
        target_.Draw(list);
        return;
    }
    frame_ = list;  // copy-assignment reuses every array's storage
    AppendTo(frame_);
    target_.Draw(frame_);
}

// Finds what lies under a point. A full-screen ad takes the whole screen, banners included, and
// its buttons are tested before the ad itself, which would otherwise claim them. `banner` is set
// only when the result is Target::Banner.
AdOverlay::Target AdOverlay::TargetAt(float x, float y, host::ScreenSize screen, host::AdId& banner) const {
    banner = host::kNoAd;
    if (ads_.Showing()) {
        const FullScreenRects r = FullScreenLayout(screen);
        if (r.Close.Contains(x, y)) return Target::Close;
        if (r.Skip.Contains(x, y)) return Target::Skip;
        return Target::Ad;
    }
    // The last banner drawn is on top.
    ads_.ForEachBanner([&](const platform::SimulatedAds::Banner& b) {
        if (BannerRect(b, screen).Contains(x, y)) banner = b.Id;
    });
    return banner != host::kNoAd ? Target::Banner : Target::Game;
}

// Carries out a completed press. OnHand hears of it before the ads do, so it still sees the ad as
// it was when pressed.
void AdOverlay::Act(const Hold& hold) {
    switch (hold.On) {
        case Target::Close:
            if (OnHand) OnHand("close");
            ads_.Close();
            return;
        case Target::Skip:
            if (OnHand) OnHand("skip");
            ads_.Skip();
            return;
        case Target::Ad:
            if (OnHand) OnHand("click");
            ads_.Click();
            return;
        case Target::Banner: {
            // Counted here even without a log; the simulated ads are not told of banner clicks.
            ++bannerClicks_;
            if (!log_) return;
            ads_.ForEachBanner([&](const platform::SimulatedAds::Banner& b) {
                if (b.Id == hold.Banner) {
                    log_->Write({host::LogLevel::Info, "Ads: click on test banner \"" + b.Unit + "\""});
                }
            });
            return;
        }
        case Target::None:
        case Target::Game:
        case Target::Lifted:
            return;
    }
}

// Splits one batch of events between overlay and game. Where a pointer went down decides who gets
// its moves and its release, so a drag that starts on the game stays the game's even across a
// banner.
void AdOverlay::TakePointers(std::span<const host::PointerEvent> events, host::ScreenSize screen,
                             std::vector<host::PointerEvent>& game) {
    game.clear();
    // Read once for the batch. Act may end the ad halfway through; later presses then see the new
    // state through TargetAt, while moves of unpressed pointers stay withheld until the next call.
    const bool covering = Covering();
    if (covering) {
        for (int id = 0; id < kPointers; ++id) {
            Hold& h = holds_[static_cast<std::size_t>(id)];
            if (h.On != Target::Game) continue;
            // An ad now covers the game, so each press the game holds is ended with a release off
            // the screen. Lifted then swallows the pointer's real moves and release, which would
            // otherwise give the game a second Up.
            game.push_back({id, host::PointerKind::Up, -1, -1});
            h.On = Target::Lifted;
        }
    }
    for (const host::PointerEvent& e : events) {
        if (e.Id < 0 || e.Id >= kPointers) {  // no pointer of this host: left to the game as it came
            if (!covering) game.push_back(e);
            continue;
        }
        Hold& h = holds_[static_cast<std::size_t>(e.Id)];
        host::AdId banner = host::kNoAd;
        switch (e.Kind) {
            case host::PointerKind::Down: {
                // A second Down without an Up between: the game gets the release first, so its
                // presses and releases stay paired.
                if (h.On == Target::Game) game.push_back({e.Id, host::PointerKind::Up, -1, -1});
                const Target t = TargetAt(e.X, e.Y, screen, banner);
                h = Hold{t, banner};
                if (t == Target::Game) game.push_back(e);
                break;
            }
            case host::PointerKind::Move:
                if (h.On == Target::Game || (h.On == Target::None && !covering)) game.push_back(e);
                break;
            case host::PointerKind::Up:
                if (h.On == Target::Game || (h.On == Target::None && !covering)) {
                    game.push_back(e);
                } else if (h.On != Target::Lifted && h.On != Target::None) {
                    const Target t = TargetAt(e.X, e.Y, screen, banner);
                    // Acts only when the release is on the part that was pressed, and for banners
                    // on the same one. Pressing Close, sliding to Skip and letting go does
                    // nothing.
                    if (t == h.On && banner == h.Banner) Act(h);
                }
                h = Hold{};
                break;
        }
    }
}

// Call once per batch of input: a second pass over the same events would carry out a finished
// click twice.
void AdOverlayInput::BeginFrame() {
    overlay_.TakePointers(input_.Pointers(), screen_.Size(), pointers_);
}

}  // namespace desktop
