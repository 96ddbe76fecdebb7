#include "state/game_data.hpp"

#include <charconv>
#include <system_error>

#include <nlohmann/json.hpp>

namespace game {

namespace {

// JSON keeps every number as a double; a float field widened to double prints as 0.800000011920929. The
// float's own shortest text read back as a double prints as the float was meant: 0.8.
double ShortestOfFloat(double widened) {
    const float f = static_cast<float>(widened);
    // Tells widened floats from true doubles: 0.800000011920929 survives the round trip and is
    // shortened, while the double 0.8 does not and stays. A second pass over shortened values
    // therefore changes nothing. NaN compares unequal and is returned as it is.
    if (static_cast<double>(f) != widened) return widened;  // not a float's value: keep it as it is
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, f);
    if (written.ec != std::errc()) return widened;
    // Starts as the input because from_chars leaves its target untouched when parsing fails.
    double shortest = widened;
    std::from_chars(text, written.ptr, shortest);
    return shortest;
}

template <class J>
void ShortenFloats(J& value) {
    if (value.is_number_float()) {
        value = ShortestOfFloat(value.template get<double>());
    } else if (value.is_structured()) {
        for (auto& item : value) ShortenFloats(item);
    }
}

}  // namespace

// These strings are the keys of the saved document, and the order of the calls is the order of its
// members. Renaming one means older saves no longer match that field.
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
    // Name is not a described field, so loading the record cannot fill it.
    if (data) data->Name = name;
    return data;
}

engine::Json GameData::ToJson() const {
    engine::Json json = engine::SaveRecord(engine::RecordOf<GameData>(), this);
    ShortenFloats(json);
    return json;
}

std::string GameData::ToDocument() const {
    // Built field by field rather than from ToJson, because an ordered_json keeps its members in
    // the order they are inserted.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    for (const engine::FieldInfo& field : engine::RecordOf<GameData>().Fields) {
        engine::Json value;
        field.Save(this, value);
        // The nested records have one member each, so only the top level has an order to keep.
        nlohmann::ordered_json ordered(value);
        ShortenFloats(ordered);
        document[field.Name] = std::move(ordered);
    }
    // An indent of -1 gives a single line. The replace handler puts U+FFFD in place of invalid
    // UTF-8, where the default handler would throw and lose the save.
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace game
