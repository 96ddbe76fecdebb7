#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/components/button.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "front_end/main_menu_handler.hpp"
#include "shop/shop_panel_handler.hpp"
#include "shop/shop_system.hpp"
#include "state/game_manager.hpp"
#include "support/engine_fixture.hpp"

namespace shop_test {

// The game's own content folders, linked into a test's content folder (its scenes stay its own).
inline void LinkGameContent(const testing_support::TempContent& content) {
    const std::filesystem::path game = GAME_CONTENT_DIR;
    for (const char* dir : {"animation", "data", "prefabs", "sounds", "models", "textures", "fonts", "ui"}) {
        if (std::filesystem::exists(game / dir))
            std::filesystem::create_directory_symlink(game / dir, content.Dir() / dir);
    }
}

// A menu scene "MainMenu" around the shipped shop: the run-wide objects, a camera, the real MainMenuHandler
// with only what the shop reaches (a transition panel, the shop's panels and the previews),
// {"prefab": "ShopPanel"} bound to it as the menu binds it, and {"prefab": "ShopView"}.
// `shop` adds keys to the ShopPanel copy (e.g. fields of its ShopSystem); `worn` is the game manager's
// length of both worn arrays.
inline void WriteMenuScene(const testing_support::TempContent& content, const std::string& shop = "",
                           int worn = 6) {
    std::string zeros;
    for (int i = 0; i < worn; ++i) zeros += i ? ",0" : "0";
    const std::string arrays = "\"Glasses\": [" + zeros + "], \"Caps\": [" + zeros + "]";
    content.Scene("MainMenu", R"({"objects": [
  {"name": "GameManager", "components": [{"type": "GameManager", "fields": {)" +
                                  arrays + R"(, "GData": "GameData"}}]},
  {"name": "MonetizationManager", "components": [{"type": "MonetizationManager", "fields": {"Gdata": "GameData"}}]},
  {"name": "PlayFabManager", "components": [{"type": "PlayFabManager", "fields": {"Gdata": "GameData"}}]},
  {"name": "SoundManager", "components": [{"type": "SoundManager", "fields": {"GData": "GameData"}}]},
  {"prefab": "AudioClips", "name": "AudioClips"},
  {"name": "MainCam", "components": [{"type": "Camera"}]},
  {"prefab": "ShopView", "name": "ShopView"},
  {"name": "Canvas", "rect": {"size": [1920, 1080]}, "components": [
    {"type": "Canvas"},
    {"type": "MainMenuHandler", "fields": {
      "TransPanel": "Canvas/TransPanel", "TransPanelTime": 0.25, "MainCam": "MainCam",
      "ShopCam": "ShopView/ShopCam", "ShopEnv": "ShopView/ShopEnv",
      "ZemkoPlayer": ["ShopView/ZemkoPreview", "ShopView/TavikPreview"], "ShopPanel": "Canvas/ShopPanel",
      "Glassesbtn": "Canvas/ShopPanel/Glassesbtn", "GlassesPanel": "Canvas/ShopPanel/GlassesPanel",
      "Capsbtn": "Canvas/ShopPanel/Capsbtn", "CapsPanel": "Canvas/ShopPanel/CapsPanel", "Gdata": "GameData"}}],
   "children": [
    {"prefab": "ShopPanel", "name": "ShopPanel", "active": false)" +
                                  (shop.empty() ? "" : ", " + shop) + R"(, "overrides": {
      "BackShop": {"components": [{"type": "Button", "fields": {"OnClick": [{"Target": "Canvas", "Call": "OnClickBackShop"}]}}]},
      "Glassesbtn": {"components": [{"type": "Button", "fields": {"OnClick": [{"Target": "Canvas", "Call": "OnClickGlasses"}]}}]},
      "Capsbtn": {"components": [{"type": "Button", "fields": {"OnClick": [{"Target": "Canvas", "Call": "OnClickCaps"}]}}]}}},
    {"name": "TransPanel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
     "children": [{"name": "Left", "position": [-655, 0, 0]}, {"name": "Right", "position": [655, 0, 0]}]}]}
]})");
}

// The menu scene above in a content folder of the test's own. Frames are 1/64 s.
class ShopScene : protected testing_support::ContentHolder, public testing_support::GameFixture {
protected:
    static constexpr double kFrame = 1.0 / 64;
    static constexpr const char* kClick = "sounds/generic_button.wav";
    static constexpr const char* kBought = "sounds/reward_collected.wav";
    static constexpr const char* kRefused = "sounds/error.wav";
    static constexpr const char* kTransition = "sounds/ui_transition.wav";
    static constexpr const char* kGlasses = "Canvas/ShopPanel/GlassesPanel/Items/Item";
    static constexpr const char* kCaps = "Canvas/ShopPanel/CapsPanel/Items/Item";

    ShopScene() : GameFixture(content.Dir()) {
        LinkGameContent(content);
        WriteScene();
    }

    void WriteScene(const std::string& shop = "", int worn = 6) { WriteMenuScene(content, shop, worn); }

    // The progress record every scene refers to; changes before the load are what the player has stored.
    game::GameData& Progress() {
        std::string error;
        auto data = engine.Assets().Get<game::GameData>("GameData", error);
        if (!data) ADD_FAILURE() << error;
        return *data;
    }
    game::GameManager& Manager() { return *game::GameManager::instance.Get(); }
    game::MainMenuHandler& Menu() { return *game::MainMenuHandler::Instance.Get(); }
    game::ShopSystem& Shop() { return *At("Canvas/ShopPanel").GetComponent<game::ShopSystem>(); }
    game::ShopPanelHandler& Panel() { return *At("Canvas/ShopPanel").GetComponent<game::ShopPanelHandler>(); }

    // Loads the menu, lets it build up, opens the shop and plays its opening to the end.
    void OpenShop() {
        ASSERT_TRUE(engine.LoadSceneNow("MainMenu"));
        Play(1);
        Menu().OnClickShop();
        ASSERT_TRUE(
            PlayUntil([&] { return Panel().CurrentState() == game::ShopPanelHandler::State::Open; }, 4));
    }
    // Opens a tab and lets its panel pop in.
    void OpenTab(bool glasses) {
        ASSERT_TRUE(Click(glasses ? "Canvas/ShopPanel/Glassesbtn" : "Canvas/ShopPanel/Capsbtn"));
        Play(0.5);
    }
    // Back, and the shop's close chain to its end.
    void Leave() {
        ASSERT_TRUE(Click("Canvas/ShopPanel/BackShop"));
        Play(2);
    }

    void Play(double seconds) { Run(seconds, kFrame); }
    void Step() { Frame(kFrame); }
    template <class Done>
    bool PlayUntil(Done done, double limit) {
        for (double t = 0; t < limit; t += kFrame) {
            if (done()) return true;
            Step();
        }
        return done();
    }

    engine::Object& At(const std::string& path) {
        engine::Object* o = engine.Find(path, true);
        if (!o) ADD_FAILURE() << "no object " << path;
        return o ? *o : engine.CreateObject("missing " + path);
    }
    bool Shown(const std::string& path) { return At(path).ActiveInHierarchy(); }
    bool Click(const std::string& path) { return engine.ClickButton(path); }
    std::string Label(const std::string& path) { return At(path).GetComponent<engine::Text>()->Value; }
    bool Interactable(const std::string& path) {
        return At(path).GetComponent<engine::Button>()->Interactable;
    }
    // The item models shown on a hero's preview, as "Glasses2" or "Cap1,Glasses0".
    std::string Worn(const std::string& preview) {
        std::string shown;
        for (const char* holder : {"ZemkoCaps", "ZemkoGlasses"}) {
            engine::Object& items = At("ShopView/" + preview + "/" + holder);
            for (int i = 0; i < items.ChildCount(); ++i) {
                if (items.Child(i)->ActiveSelf()) shown += (shown.empty() ? "" : ",") + items.Child(i)->Name;
            }
        }
        return shown;
    }
    // Which item buttons of a panel show their lock cover, their selection marker, or are hidden.
    std::string Buttons(const char* panel, int child) {
        std::string marks;
        for (int i = 0; i < 6; ++i) {
            engine::Object& item = At(panel + std::to_string(i));
            marks += !item.ActiveSelf() ? '-' : item.Child(child)->ActiveSelf() ? 'x' : '.';
        }
        return marks;
    }
    std::string Locks(const char* panel) { return Buttons(panel, 0); }
    std::string Marks(const char* panel) { return Buttons(panel, 1); }
    // Which of the purchase button, the price panel and the select button show, as "buy,price" or "select".
    std::string Controls() {
        std::string shown;
        const char* parts[][2] = {{"Canvas/ShopPanel/PurchaseBtn", "buy"},
                                  {"Canvas/ShopPanel/PricePanel", "price"},
                                  {"Canvas/ShopPanel/SelectBtn", "select"}};
        for (const auto& part : parts) {
            if (Shown(part[0])) shown += std::string(shown.empty() ? "" : ",") + part[1];
        }
        return shown;
    }

    std::size_t Played(const char* clip) const { return host.Audio.Played(clip); }
    std::size_t Logged(std::string_view text) const { return host.Log.Count(text); }
    std::size_t Errors() const { return host.Log.Count(host::LogLevel::Error); }
    // Saves of the progress record: the cloud save logs each document it keeps.
    std::size_t Saves() const { return host.Log.Count("{\"LevelCompleted\":"); }
    std::string SavedDocument() { return host.Prefs().GetString("GameData", ""); }
    int Pref(const char* key) { return host.Prefs().GetInt(key, 0); }
    std::size_t Noted(std::string_view text) const {
        const auto& notes = host.Ads.Journal();
        return static_cast<std::size_t>(std::count_if(notes.begin(), notes.end(), [&](const std::string& n) {
            return n.find(text) != std::string::npos;
        }));
    }
};

}  // namespace shop_test
