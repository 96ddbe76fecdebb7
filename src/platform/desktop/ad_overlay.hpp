#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/draw_list.hpp"
#include "host/input.hpp"
#include "host/log_sink.hpp"
#include "host/renderer.hpp"
#include "platform/common/simulated_ads.hpp"

namespace desktop {

// The simulated ad networks made visible: a renderer over the window's renderer that draws, above every
// canvas of the game, each banner on screen as a labelled test rectangle and the full-screen ad as an
// opaque overlay with its kind, unit, countdown and Skip and Close buttons; and the pointer's way to them
// (TakePointers), so the ad gets the presses a person makes on it and the game does not.
//
// Sizes are canvas units of the game's 1920x1080 reference, scaled to the screen as its canvases are.
// Each frame's list is copied into a list kept here and the overlay appended to it, so a warm frame
// allocates nothing.
class AdOverlay final : public host::Renderer {
public:
    static constexpr float kReferenceWidth = 1920;
    static constexpr float kReferenceHeight = 1080;
    static constexpr float kBannerHeight = 90;  // a full-width banner, in canvas units
    static constexpr float kBigBannerWidth = 300;
    static constexpr float kBigBannerHeight = 250;

    // `match` blends keeping the reference width (0) or height (1), as a canvas's MatchWidthOrHeight.
    // `font` is the game's font (null: the renderer's fallback); `log` hears banner clicks.
    AdOverlay(host::Renderer& target, platform::SimulatedAds& ads, const host::FontData* font = nullptr,
              float match = 0, host::LogSink* log = nullptr);

    void SetFont(const host::FontData* font) { font_ = font; }

    // --- host::Renderer ---
    host::ScreenSize Size() const override { return target_.Size(); }
    void Draw(const host::DrawList& list) override;

    // Appends the overlay's canvas pass (after every pass there) for `list.Screen`; nothing when no ad is
    // on screen.
    void AppendTo(host::DrawList& list) const;
    // The list last handed to the target (the game's, with the overlay on top).
    const host::DrawList& LastFrame() const { return frame_; }

    // Where things are on a screen, in its pixels.
    float ScaleFor(host::ScreenSize screen) const;
    host::ScreenRect BannerRect(const platform::SimulatedAds::Banner& banner, host::ScreenSize screen) const;
    struct FullScreenRects {
        host::ScreenRect Screen;  // the whole overlay
        host::ScreenRect Title;   // "Test ad: rewarded video"
        host::ScreenRect Unit;    // the ad unit or placement
        host::ScreenRect Countdown;
        host::ScreenRect Skip;
        host::ScreenRect Close;
    };
    FullScreenRects FullScreenLayout(host::ScreenSize screen) const;

    // Whether a full-screen ad covers the game (it then takes every pointer, and the game reads no keys).
    bool Covering() const { return ads_.Showing().has_value(); }

    // The frame's pointer events in order: those meant for an ad act on it, the rest are appended to
    // `game` (cleared first). A press and a release over the same button act: Close, Skip, elsewhere on a
    // full-screen ad a click on it, on a banner a click on the banner. A pointer the game holds when a
    // full-screen ad comes up is lifted off-screen (-1, -1) for the game, so none of its buttons fires
    // under the ad. `screen` is the one the pointers are in.
    void TakePointers(std::span<const host::PointerEvent> events, host::ScreenSize screen,
                      std::vector<host::PointerEvent>& game);
    std::size_t BannerClicks() const { return bannerClicks_; }
    // Hears each hand on a full-screen ad as it is handed to the networks: "close", "skip" or "click".
    std::function<void(std::string_view)> OnHand;

private:
    enum class Target { None, Game, Lifted, Ad, Skip, Close, Banner };
    struct Hold {
        Target On = Target::None;
        host::AdId Banner = host::kNoAd;
    };
    static constexpr int kPointers = 16;  // the mouse and fingers 1 to 15

    Target TargetAt(float x, float y, host::ScreenSize screen, host::AdId& banner) const;
    void Act(const Hold& hold);
    void AddQuad(host::DrawList& list, const host::ScreenRect& rect, host::Rgba color,
                 std::uint32_t& order) const;
    void AddText(host::DrawList& list, const host::ScreenRect& rect, const char* text, std::size_t size,
                 float pixelSize, host::Rgba color, std::uint32_t& order) const;

    host::Renderer& target_;
    platform::SimulatedAds& ads_;
    const host::FontData* font_;
    float match_;
    host::LogSink* log_;
    host::DrawList frame_;
    std::array<Hold, kPointers> holds_{};
    std::size_t bannerClicks_ = 0;
};

// The host's input as the game reads it with the overlay up: the pointer events the overlay left for the
// game, and no keys or axes while a full-screen ad covers the game (a phone's ad takes the whole device).
class AdOverlayInput final : public host::Input {
public:
    AdOverlayInput(host::Input& input, AdOverlay& overlay, host::Renderer& screen)
        : input_(input), overlay_(overlay), screen_(screen) {}
    // After the host's input sampled its frame: the overlay takes its pointers.
    void BeginFrame();

    float GetAxis(std::string_view axis) const override {
        return overlay_.Covering() ? 0 : input_.GetAxis(axis);
    }
    bool GetKey(host::KeyCode key) const override { return !overlay_.Covering() && input_.GetKey(key); }
    bool GetKeyDown(host::KeyCode key) const override {
        return !overlay_.Covering() && input_.GetKeyDown(key);
    }
    std::span<const host::PointerEvent> Pointers() const override { return pointers_; }

private:
    host::Input& input_;
    AdOverlay& overlay_;
    host::Renderer& screen_;
    std::vector<host::PointerEvent> pointers_;
};

}  // namespace desktop
