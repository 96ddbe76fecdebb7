#include "state/game_data.hpp"

namespace game {

void GameData::Describe(engine::FieldsBuilder<GameData>& f) {
    f.Field("LevelCompleted", &GameData::LevelCompleted)
        .Field("TotalCoins", &GameData::TotalCoins)
        .Field("QualityLevel", &GameData::QualityLevel)
        .Field("PlayerSelected", &GameData::PlayerSelected)
        .Field("Music", &GameData::Music)
        .Field("Sound", &GameData::Sound)
        .Field("Glasses", &GameData::Glasses)
        .Field("Caps", &GameData::Caps)
        .Field("CapSelected", &GameData::CapSelected)
        .Field("GlassesSelected", &GameData::GlassesSelected)
        .Field("check", &GameData::check)
        .Field("RemoveAds", &GameData::RemoveAds)
        .Field("ModeStars", &GameData::ModeStars)
        .Field("MenuAd", &GameData::MenuAd)
        .Field("LevelAd", &GameData::LevelAd)
        .Field("ModeAd", &GameData::ModeAd)
        .Field("CompAd", &GameData::CompAd)
        .Field("FailAd", &GameData::FailAd)
        .Field("HomeAd", &GameData::HomeAd)
        .Field("PauseAd", &GameData::PauseAd)
        .Field("SelectionAd", &GameData::SelectionAd)
        .Field("LoadingAd", &GameData::LoadingAd)
        .Field("RestartAd", &GameData::RestartAd)
        .Field("BannerAd", &GameData::BannerAd)
        .Field("AppID", &GameData::AppID)
        .Field("AppOpen", &GameData::AppOpen)
        .Field("Banner", &GameData::Banner)
        .Field("BigBan", &GameData::BigBan)
        .Field("Inter1", &GameData::Inter1)
        .Field("Inter2", &GameData::Inter2)
        .Field("Inter3", &GameData::Inter3)
        .Field("Reward", &GameData::Reward)
        .Field("UnityID", &GameData::UnityID)
        .Field("RateUs", &GameData::RateUs);
}

std::shared_ptr<GameData> GameData::LoadAsset(engine::AssetStore& store, const std::string& name,
                                              std::string& error) {
    std::shared_ptr<GameData> data = engine::LoadRecordAsset<GameData>(store, name, error);
    if (data) data->Name = name;
    return data;
}

engine::Json GameData::ToJson() const { return engine::SaveRecord(engine::RecordOf<GameData>(), this); }

}  // namespace game
