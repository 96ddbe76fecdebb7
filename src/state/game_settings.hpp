#pragma once

#include <memory>
#include <string>

#include "engine/assets.hpp"
#include "engine/field_codec.hpp"

namespace game {

// The settings that differ from build to build: which backend title and address to use, which
// logins to make and where the remote ad configuration lives. One record asset, content/data/Settings.json;
// a scripted run may override single fields (`--setting Name=Value`). Nothing here is a secret: the title
// id and the fixed custom id are sent by every copy of the game.
struct GameSettings {
    std::string TitleId;
    std::string CustomId;    // the custom-id login's id, the same for every installation
    std::string BackendUrl;  // "{TitleId}" stands for the title id
    std::string JsonURL;     // the remote ad configuration
    bool PC = false;         // log in with the custom id
    bool Andriod = false;    // log in with the Android device id
    bool iOS = false;        // log in with the game-services account
    std::string AppOpenAdUnitId = "test-app-open";  // the first ad network's app-open ad unit

    std::string Name;  // the asset's name; not a setting

    static constexpr const char* kAssetName = "Settings";

    static void Describe(engine::FieldsBuilder<GameSettings>& f);
    static std::shared_ptr<GameSettings> LoadAsset(engine::AssetStore& store, const std::string& name,
                                                   std::string& error);
    // Sets one field from command-line text, read as JSON (true, 3, "text") or else as the text itself.
    // False, with the reason in `error`, for an unknown field or a value of the wrong kind.
    bool Apply(const std::string& field, const std::string& value, std::string& error);
};

}  // namespace game
