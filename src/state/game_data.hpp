#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/field_codec.hpp"

namespace game {

// Stars of one level: one entry per star slot, 1 when earned.
struct levelStars {
    std::vector<int> Stars;
    static void Describe(engine::FieldsBuilder<levelStars>& f) { f.Field("Stars", &levelStars::Stars); }
};

// Stars of one game mode, by level index.
struct StarModes {
    std::vector<levelStars> Stars;
    static void Describe(engine::FieldsBuilder<StarModes>& f) { f.Field("Stars", &StarModes::Stars); }
};

// The player's progress, settings and ad configuration: one shared asset that every behaviour referring to
// "GameData" holds. Its JSON form (save document) uses the field names as keys.
struct GameData {
    int LevelCompleted = 0;
    int TotalCoins = 0;
    int QualityLevel = 0;
    int PlayerSelected = 0;
    float Music = 1;
    float Sound = 1;
    std::vector<int> Glasses;
    std::vector<int> Caps;
    int CapSelected = 0;
    int GlassesSelected = 0;
    bool check = false;
    bool RemoveAds = false;
    std::vector<StarModes> ModeStars;
    bool MenuAd = false;
    bool LevelAd = false;
    bool ModeAd = false;
    bool CompAd = false;
    bool FailAd = false;
    bool HomeAd = false;
    bool PauseAd = false;
    bool SelectionAd = false;
    bool LoadingAd = false;
    bool RestartAd = false;
    bool BannerAd = false;
    std::string AppID;
    std::string AppOpen;
    std::string Banner;
    std::string BigBan;
    std::string Inter1;
    std::string Inter2;
    std::string Inter3;
    std::string Reward;
    std::string UnityID;
    std::string RateUs;

    std::string Name;  // the asset's name; not part of the record
    // Set once this run has taken the player's choices back from the device's save; not part of the record.
    bool ChoicesRestored = false;

    static void Describe(engine::FieldsBuilder<GameData>& f);
    static std::shared_ptr<GameData> LoadAsset(engine::AssetStore& store, const std::string& name,
                                               std::string& error);
    // The record as JSON; floats in their shortest form (0.8, not 0.800000011920929).
    engine::Json ToJson() const;
    // The save document: ToJson's members in the order the fields are declared, as one line of text, the
    // way the backend's other clients write the record.
    std::string ToDocument() const;
};

}  // namespace game
