#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ads/monetization_manager.hpp"
#include "audio/sound_manager.hpp"
#include "engine/components/button.hpp"
#include "engine/components/image.hpp"
#include "engine/components/slider.hpp"
#include "engine/engine.hpp"
#include "front_end/main_menu_handler.hpp"
#include "front_end/quit_menu_handler.hpp"
#include "front_end/setting_handler.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

namespace front_end_test {

// The clip that a field of the game's AudioClipsSource layout names ("sounds/close_button.wav").
inline std::string ClipOf(const std::string& field) {
    std::ifstream file(std::filesystem::path(GAME_CONTENT_DIR) / "prefabs/AudioClips.json");
    // With exceptions off, unreadable input gives a discarded value that is not an object, so the
    // lookup ends in the reported failure below and not in a throw.
    const nlohmann::json layout = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    nlohmann::json fields;
    if (layout.is_object() && layout.contains("objects") && !layout["objects"].empty()) {
        // Only the first object of the layout is searched. The loop does not stop at a match, so
        // the last AudioClipsSource would win, and one without "fields" leaves null.
        for (const auto& component : layout["objects"][0].value("components", nlohmann::json::array())) {
            if (component.value("type", "") == "AudioClipsSource")
                fields = component.value("fields", nlohmann::json());
        }
    }
    // `fields` starts as null, so an unreadable file, an absent component, an absent field and a
    // value that is not text all end here. ADD_FAILURE marks the test as failed and goes on; the
    // returned text carries the field's name into later messages.
    if (!fields.is_object() || !fields.contains(field) || !fields[field].is_string()) {
        ADD_FAILURE() << "the AudioClips layout names no " << field;
        return "(no clip " + field + ")";
    }
    return fields[field].get<std::string>();
}

// Stand-ins for the shop's panel handlers: they note each operation the menu calls on them, in order.
inline std::vector<std::string>& ShopCalls() {
    // Created on first use and, as the function is inline, the same list for each source file that
    // includes this header.
    static std::vector<std::string> calls;
    return calls;
}

class FakeShopPanel final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(FakeShopPanel)
public:
    static void Describe(engine::ClassBuilder<FakeShopPanel>& c) {
        // Binds the names by which the menu calls the operations. Without "OpenShop" on the panel
        // the menu logs a message and comes back, which one of the menu tests relies on.
        c.Operation("OpenShop", &FakeShopPanel::OpenShop).Operation("CloseShop", &FakeShopPanel::CloseShop);
    }
    void OpenShop() { ShopCalls().push_back("OpenShop"); }
    void CloseShop() { ShopCalls().push_back("CloseShop"); }
};

class FakeItemPanel final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(FakeItemPanel)
public:
    static void Describe(engine::ClassBuilder<FakeItemPanel>& c) {
        // The same class stands on both the glasses and the caps panel; the noted operation, not
        // the object, tells the calls apart.
        c.Operation("OpenGlassesPanel", &FakeItemPanel::OpenGlassesPanel)
            .Operation("CloseGlassesPanel", &FakeItemPanel::CloseGlassesPanel)
            .Operation("OpenCapsPanel", &FakeItemPanel::OpenCapsPanel)
            .Operation("CloseCapsPanel", &FakeItemPanel::CloseCapsPanel);
    }
    void OpenGlassesPanel() { ShopCalls().push_back("OpenGlassesPanel"); }
    void CloseGlassesPanel() { ShopCalls().push_back("CloseGlassesPanel"); }
    void OpenCapsPanel() { ShopCalls().push_back("OpenCapsPanel"); }
    void CloseCapsPanel() { ShopCalls().push_back("CloseCapsPanel"); }
};

// The shipped main menu, settings panel and quit dialog in a content folder of the test's own, with a
// shop panel of stand-ins, an empty "PlayerSelection" to leave for and a small "Gameplay" scene holding the
// settings panel over a game handler. Frames are 1/64 s, exact in binary.
class MainMenuScene : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    static constexpr double kFrame = 1.0 / 64;
    // Built up: the panel (0.5) and the chain 0.5 + 0.2 + 3 x 0.3 + 0.2; taken apart likewise.
    static constexpr double kBuilt = 2.4;
    // The parts listed above add up to 0.5 + 0.5 + 0.2 + 0.9 + 0.2 = 2.3 s, so 2.4 leaves 0.1 s,
    // about six frames, to spare.
    static constexpr double kTakenApart = 2.4;
    // The clips the menu plays, by their field in the shipped AudioClips layout.
    const std::string kClose = ClipOf("CloseButtonClip");
    const std::string kClick = ClipOf("GenericButtonClip");
    const std::string kPlayClick = ClipOf("PlayButtonClick");
    const std::string kTransition = ClipOf("UITrans");
    const std::string kSlider = ClipOf("Slider");
    const std::string kMenuMusic = ClipOf("MainMenuClip");
    static constexpr const char* kBigBanner = " big Banner Show Hona Chahia";
    static constexpr const char* kBigBannerHidden = "Banner Big Destroyed";

    MainMenuScene() : GameFixture(content.Dir()) {
        engine.Classes().Add<FakeShopPanel>();
        engine.Classes().Add<FakeItemPanel>();
        ShopCalls().clear();
        const std::filesystem::path game = GAME_CONTENT_DIR;
        // Folders in which the tests change nothing are linked whole; one that the game does not
        // have is skipped.
        for (const char* dir : {"animation", "data", "sounds", "models", "textures", "fonts", "ui"}) {
            if (std::filesystem::exists(game / dir))
                std::filesystem::create_directory_symlink(game / dir, content.Dir() / dir);
        }
        // A real folder with a link for each file, unlike those above, so that one prefab can be
        // replaced here and the rest stay the shipped ones.
        std::filesystem::create_directories(content.Dir() / "prefabs");
        for (const auto& file : std::filesystem::directory_iterator(game / "prefabs")) {
            if (file.path().filename() == "ShopPanel.json") continue;
            std::filesystem::create_symlink(file.path(), content.Dir() / "prefabs" / file.path().filename());
        }
        // The shop and both item panels start inactive, so a test that finds one shown knows that
        // the menu showed it. PurchaseBtn, SelectBtn and PricePanel need no components, since the
        // tests look only at whether they are shown.
        content.Prefab("ShopPanel", R"({"objects": [{"name": "ShopPanel", "active": false,
            "components": [{"type": "FakeShopPanel"}], "children": [
            {"name": "GlassesPanel", "active": false, "components": [{"type": "FakeItemPanel"}]},
            {"name": "CapsPanel", "active": false, "components": [{"type": "FakeItemPanel"}]},
            {"name": "Glassesbtn", "components": [{"type": "Image"}, {"type": "Button"}]},
            {"name": "Capsbtn", "components": [{"type": "Image"}, {"type": "Button"}]},
            {"name": "BackShop", "components": [{"type": "Image"}, {"type": "Button"}]},
            {"name": "PurchaseBtn"}, {"name": "SelectBtn"}, {"name": "PricePanel"}]}]})");
        content.CopyFromGame("scenes/MainMenu.json");
        content.Scene("PlayerSelection", R"({"objects": [{"name": "PlayerSelectionScreen"}]})");
        content.Scene("Gameplay", R"({"objects": [
            {"name": "GameManager", "components": [{"type": "GameManager", "fields": {"GData": "GameData"}}]},
            {"name": "MonetizationManager", "components": [{"type": "MonetizationManager",
                "fields": {"Gdata": "GameData"}}]},
            {"name": "SoundManager", "dontDestroyOnLoad": true, "components": [{"type": "SoundManager",
                "fields": {"GData": "GameData"}}]},
            {"prefab": "AudioClips", "name": "AudioClips"},
            {"name": "GameplayHandler", "components": [{"type": "GameplayHandler"}]},
            {"name": "Screens", "rect": {"size": [1920, 1080]}, "components": [{"type": "Canvas"}],
             "children": [{"prefab": "SettingsPanel", "name": "SettingsPanel", "active": false}]}]})");
    }

    // Gives the engine's own asset and not a copy, so what a test writes is what the menu reads:
    // TotalCoins = 1500 before Load shows as "1.50K".
    game::GameData& Progress() {
        std::string error;
        auto data = engine.Assets().Get<game::GameData>("GameData", error);
        if (!data) ADD_FAILURE() << error;
        return *data;
    }
    // Looks the handler up on each call and so follows a Load or a scene change, which a reference
    // kept by the test would not.
    game::MainMenuHandler& Menu() { return *At("Canvas").GetComponent<game::MainMenuHandler>(); }
    // The default is the menu's own panel. In "Gameplay" the panel lies under "Screens", so a test
    // there has to pass "Screens/SettingsPanel".
    game::settingHandler& Settings(const char* path = "Canvas/SettingsPanel") {
        return *At(path).GetComponent<game::settingHandler>();
    }
    game::QuitMenuHandler& Quit() { return *At("Canvas/QuitPanel").GetComponent<game::QuitMenuHandler>(); }
    game::SoundManager& Sound() { return *game::SoundManager::Instance(engine); }

    // A failed ASSERT returns from this function only; the test that called it is marked as failed
    // but runs on.
    void Load(const char* scene = "MainMenu") { ASSERT_TRUE(engine.LoadSceneNow(scene)); }
    // Loads the menu and plays its build-up to the end.
    void Open() {
        Load();
        // Runs to 2.6 s, past the last part of the build-up, so a tap that follows meets a
        // finished menu.
        Play(kBuilt + 0.2);
    }
    void Play(double seconds) { Run(seconds, kFrame); }
    void Step() { Frame(kFrame); }
    std::string Scene() const { return engine.ActiveSceneName(); }

    engine::Object& At(const std::string& path) {
        // The search has to take in inactive objects, since tests ask about panels that are
        // hidden. An unknown path fails the test, yet the caller still gets a reference to a real,
        // newly created object.
        engine::Object* o = engine.Find(path, true);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o ? *o : engine.CreateObject("missing " + path);
    }
    bool Shown(const std::string& path) { return At(path).ActiveInHierarchy(); }
    float ScaleOf(const std::string& path) { return At(path).LocalScale(); }
    float XOf(const std::string& path) { return At(path).LocalPosition().x; }
    float FillOf(const std::string& path) { return At(path).GetComponent<engine::Image>()->Fill(); }
    engine::Image& ImageOf(const std::string& path) { return *At(path).GetComponent<engine::Image>(); }
    bool Interactable(const std::string& path) {
        return At(path).GetComponent<engine::Button>()->Interactable;
    }
    bool Click(const std::string& path) { return engine.ClickButton(path); }

    std::size_t Played(const std::string& clip) const { return host.Audio.Played(clip); }
    std::size_t Logged(std::string_view text) const { return host.Log.Count(text); }
    std::size_t Errors() const { return host.Log.Count(host::LogLevel::Error); }
    // Counts the journal's entries that contain the text, not its occurrences: an entry that holds
    // it twice counts once.
    std::size_t Noted(std::string_view text) const {
        const auto& notes = host.Ads.Journal();
        return static_cast<std::size_t>(std::count_if(notes.begin(), notes.end(), [&](const std::string& n) {
            return n.find(text) != std::string::npos;
        }));
    }
    std::size_t Interstitials() const { return Noted("show interstitial"); }

    // The menu's parts as "built" (every part at its shown end value), "apart" (every part at its hidden
    // end value) or "between".
    std::string MenuState() {
        // The values are compared exactly and all six parts must agree: five at their end and one
        // still on its way gives "between".
        const bool built =
            ScaleOf("Canvas/MenuPanel/PlayBtn") == 1 && ScaleOf("Canvas/MenuPanel/CoinsBar") == 1 &&
            FillOf("Canvas/MenuPanel/SidePanel") == 1 && XOf("Canvas/MenuPanel/SettingBtn") == 116 &&
            XOf("Canvas/MenuPanel/ShopBtn") == 116 && XOf("Canvas/MenuPanel/QuitBtn") == 116;
        const bool apart =
            ScaleOf("Canvas/MenuPanel/PlayBtn") == 0 && ScaleOf("Canvas/MenuPanel/CoinsBar") == 0 &&
            FillOf("Canvas/MenuPanel/SidePanel") == 0 && XOf("Canvas/MenuPanel/SettingBtn") == -685 &&
            XOf("Canvas/MenuPanel/ShopBtn") == -685 && XOf("Canvas/MenuPanel/QuitBtn") == -685;
        return built ? "built" : apart ? "apart" : "between";
    }
    // The transition panel's halves as "open" (at -1700 / 1700), "shut" (-655 / 655) or "between".
    std::string PanelState() {
        const float left = XOf("Canvas/TransPanel/Left");
        const float right = XOf("Canvas/TransPanel/Right");
        // Both halves have to be at their end; left at -1700 with right at 1600 is "between".
        if (left == -1700 && right == 1700) return "open";
        if (left == -655 && right == 655) return "shut";
        return "between";
    }

    template <class Done>
    bool PlayUntil(Done done, double limit) {
        // The condition is checked before each step, so one that already holds costs no frame, and
        // once more after the last step, so one met on the final frame counts. A limit of 1 allows
        // 64 steps.
        for (double t = 0; t < limit; t += kFrame) {
            if (done()) return true;
            Step();
        }
        return done();
    }
};

}  // namespace front_end_test
