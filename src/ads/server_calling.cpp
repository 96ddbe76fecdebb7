/*
 * Downloads a JSON document of ad settings and writes it into the progress record. Start launches
 * the GetData routine, which waits for the HTTP answer, has ParseData turn the body into plain
 * texts, has Apply copy them into the record and onto this behaviour, and then saves through
 * PlayFabManager. A network failure or a body that is not a JSON object ends the routine before
 * Apply, so the record keeps its earlier values. Tables of member pointers drive both parsing and
 * applying, so a new setting is mostly a matter of new rows.
 */
#include "ads/server_calling.hpp"

#include <nlohmann/json.hpp>

#include "engine/answer.hpp"
#include "engine/engine.hpp"
#include "state/game_settings.hpp"
#include "state/play_fab_manager.hpp"

namespace game {

namespace {

// One on/off setting: where its text is parsed to, and the two bools it ends up in, one in the
// record and one on this behaviour. Member pointers let a single loop in Apply handle them all.
struct Switch {
    const char* Name;
    std::string ServerCalling::Data::*Value;
    bool GameData::*Record;
    bool ServerCalling::*Copy;
};

// The order in which they are applied and logged.
constexpr Switch kSwitches[] = {
    {"MenuAd", &ServerCalling::Data::MenuAd, &GameData::MenuAd, &ServerCalling::MenuAd},
    {"SelectionAd", &ServerCalling::Data::SelectionAd, &GameData::SelectionAd, &ServerCalling::SelectionAd},
    {"BannerAd", &ServerCalling::Data::BannerAd, &GameData::BannerAd, &ServerCalling::BannerAd},
    {"ModeAd", &ServerCalling::Data::ModeAd, &GameData::ModeAd, &ServerCalling::ModeAd},
    {"LoadingAd", &ServerCalling::Data::LoadingAd, &GameData::LoadingAd, &ServerCalling::LoadingAd},
    {"LevelAd", &ServerCalling::Data::LevelAd, &GameData::LevelAd, &ServerCalling::LevelAd},
    {"CompAd", &ServerCalling::Data::CompAd, &GameData::CompAd, &ServerCalling::CompAd},
    {"FailAd", &ServerCalling::Data::FailAd, &GameData::FailAd, &ServerCalling::FailAd},
    {"HomeAd", &ServerCalling::Data::HomeAd, &GameData::HomeAd, &ServerCalling::HomeAd},
    {"PauseAd", &ServerCalling::Data::PauseAd, &GameData::PauseAd, &ServerCalling::PauseAd},
    {"RestartAd", &ServerCalling::Data::RestartAd, &GameData::RestartAd, &ServerCalling::RestartAd},
};

// One text setting, laid out like Switch but without a name, since Apply logs the value itself.
struct Text {
    std::string ServerCalling::Data::*Value;
    std::string GameData::*Record;
    std::string ServerCalling::*Copy;
    const char* WhenEmpty;  // null: an empty value is passed over without a word
};

constexpr Text kTexts[] = {
    {&ServerCalling::Data::AppOpen, &GameData::AppOpen, &ServerCalling::AppOpen, "APP ID is Empty"},
    {&ServerCalling::Data::Banner, &GameData::Banner, &ServerCalling::Banner, "Banner is Empty"},
    {&ServerCalling::Data::BigBan, &GameData::BigBan, &ServerCalling::BigBan, "BigBan is Empty"},
    {&ServerCalling::Data::Inter1, &GameData::Inter1, &ServerCalling::Inter1, "Inter1 is Empty"},
    {&ServerCalling::Data::Inter2, &GameData::Inter2, &ServerCalling::Inter2, "Inter2 is Empty"},
    {&ServerCalling::Data::Inter3, &GameData::Inter3, &ServerCalling::Inter3, "Inter3 is Empty"},
    {&ServerCalling::Data::Reward, &GameData::Reward, &ServerCalling::Reward, "Reward is Empty"},
    {&ServerCalling::Data::UnityID, &GameData::UnityID, &ServerCalling::UnityID, nullptr},
    {&ServerCalling::Data::RateUs, &GameData::RateUs, &ServerCalling::RateUs, nullptr},
};

struct Key {
    const char* Name;
    std::string ServerCalling::Data::*Value;
};

// The names looked up in the document. A setting with a row in kSwitches or kTexts but none here
// would stay empty after parsing: a switch would read as off and a text would be passed over.
constexpr Key kKeys[] = {
    {"Name", &ServerCalling::Data::Name},
    {"MenuAd", &ServerCalling::Data::MenuAd},
    {"LevelAd", &ServerCalling::Data::LevelAd},
    {"ModeAd", &ServerCalling::Data::ModeAd},
    {"CompAd", &ServerCalling::Data::CompAd},
    {"FailAd", &ServerCalling::Data::FailAd},
    {"HomeAd", &ServerCalling::Data::HomeAd},
    {"PauseAd", &ServerCalling::Data::PauseAd},
    {"RestartAd", &ServerCalling::Data::RestartAd},
    {"LoadingAd", &ServerCalling::Data::LoadingAd},
    {"SelectionAd", &ServerCalling::Data::SelectionAd},
    {"BannerAd", &ServerCalling::Data::BannerAd},
    {"AppID", &ServerCalling::Data::AppID},
    {"AppOpen", &ServerCalling::Data::AppOpen},
    {"Banner", &ServerCalling::Data::Banner},
    {"BigBan", &ServerCalling::Data::BigBan},
    {"Inter1", &ServerCalling::Data::Inter1},
    {"Inter2", &ServerCalling::Data::Inter2},
    {"Inter3", &ServerCalling::Data::Inter3},
    {"Reward", &ServerCalling::Data::Reward},
    {"UnityID", &ServerCalling::Data::UnityID},
    {"RateUs", &ServerCalling::Data::RateUs},
    {"PushTitle", &ServerCalling::Data::PushTitle},
    {"PushBody", &ServerCalling::Data::PushBody},
};

// The address of the settings asset, for a layout that gives none.
std::string DefaultJsonUrl(engine::Engine& engine) {
    std::string error;
    const std::shared_ptr<GameSettings> settings =
        engine.Assets().Get<GameSettings>(GameSettings::kAssetName, error);
    if (settings) return settings->JsonURL;
    engine.Log().Error("ServerCalling has no settings, so no address for the remote configuration: " + error);
    // Start hands this empty address on to GetData just like a real one.
    return {};
}

// The save after an applied configuration goes through the cloud save, which stores locally and remotely.
void SaveGameData(const engine::Logger& log) {
    // Looked up at the moment of saving, because the fetch may have taken many frames and the
    // instance can have changed meanwhile.
    PlayFabManager* cloud = PlayFabManager::Instance.Get();
    if (!cloud) {
        log.Warning("The remote configuration was applied but not saved: there is no PlayFabManager");
        return;
    }
    cloud->SendGameData();
}

}  // namespace

// Values set through these names are starting values. Once a configuration is applied, the
// switches are overwritten in any case, while a text survives if the configuration gives none.
void ServerCalling::Describe(engine::ClassBuilder<ServerCalling>& c) {
    c.Field("JsonURL", &ServerCalling::JsonURL)
        .Field("GData", &ServerCalling::GData)
        .Field("MenuAd", &ServerCalling::MenuAd)
        .Field("LevelAd", &ServerCalling::LevelAd)
        .Field("ModeAd", &ServerCalling::ModeAd)
        .Field("CompAd", &ServerCalling::CompAd)
        .Field("FailAd", &ServerCalling::FailAd)
        .Field("HomeAd", &ServerCalling::HomeAd)
        .Field("PauseAd", &ServerCalling::PauseAd)
        .Field("RestartAd", &ServerCalling::RestartAd)
        .Field("LoadingAd", &ServerCalling::LoadingAd)
        .Field("SelectionAd", &ServerCalling::SelectionAd)
        .Field("BannerAd", &ServerCalling::BannerAd)
        .Field("AppID", &ServerCalling::AppID)
        .Field("AppOpen", &ServerCalling::AppOpen)
        .Field("Banner", &ServerCalling::Banner)
        .Field("BigBan", &ServerCalling::BigBan)
        .Field("Inter1", &ServerCalling::Inter1)
        .Field("Inter2", &ServerCalling::Inter2)
        .Field("Inter3", &ServerCalling::Inter3)
        .Field("Reward", &ServerCalling::Reward)
        .Field("UnityID", &ServerCalling::UnityID)
        .Field("RateUs", &ServerCalling::RateUs)
        .Field("PushTitle", &ServerCalling::PushTitle)
        .Field("PushBody", &ServerCalling::PushBody);
}

void ServerCalling::Start() {
    // Checked before anything is requested, since without a record there would be nowhere to put
    // the answer.
    if (!GData) {
        Log().Error("ServerCalling has no GameData: the remote configuration is not fetched");
        return;
    }
    // An address that is already set wins; the settings asset is consulted only when there is
    // none.
    if (JsonURL.empty()) JsonURL = DefaultJsonUrl(GetEngine());
    // Start returns while the routine is still waiting, so other code may read the record before
    // the configuration has reached it.
    StartRoutine(GetData(JsonURL));
}

// The address is taken by value because the routine outlives the call that started it; a reference
// could dangle after the first wait.
engine::Routine ServerCalling::GetData(std::string url) {
    // The answer is kept on this behaviour, and dropped if it comes after the object is gone (the routine
    // ends with the object too). The predicate holds a plain pointer: g++ 12 destroys the predicate passed
    // to an awaiter twice, so it must own nothing.
    answer_.reset();
    // The earlier answer has been cleared by now, so the wait below cannot end at once on a
    // leftover from a previous fetch.
    Services().Http->Get(
        url, engine::AnswerTo(
                 *this, [](ServerCalling& s, const host::HttpResponse& response) { s.answer_ = response; }));
    co_await engine::WaitUntil([this] { return answer_.has_value(); });

    // Moved into the routine and cleared on the behaviour, so the body does not stay in memory
    // after the routine ends.
    const host::HttpResponse response = std::move(*answer_);
    answer_.reset();
    // The HTTP status is not tested here. An HTML error page, for example, gets as far as
    // ParseData, fails there, and has its status quoted in that warning.
    if (response.NetworkError) {
        Log().Info("URL is not Valid");
        // The line above never says what went wrong (a refused redirect, a timeout, a missing host).
        Log().Warning("The remote configuration at " + url + " could not be fetched: " +
                      (response.Error.empty() ? std::string("no reason given") : response.Error));
        co_return;
    }
    std::string why;
    const std::optional<Data> data = ParseData(response.Body, why);
    if (!data) {
        Log().Warning("Remote configuration is not a JSON object (HTTP " + std::to_string(response.Status) +
                      ", " + why + "); nothing is applied");
        co_return;
    }
    // Checked again because GData is a public field and may have been changed during the wait,
    // after Start looked at it.
    if (!GData) {
        Log().Error("ServerCalling lost its GameData: the remote configuration is not applied");
        co_return;
    }
    // Reported here because ParseData is static and has no logger; it can only hand back the
    // names.
    for (const std::string& key : data->TooLong) {
        Log().Warning("Remote configuration: " + key + " is longer than " + std::to_string(kMaxTextBytes) +
                      " bytes, which no id or link is; it counts as missing");
    }
    Apply(*data, *GData, Log());
    SaveGameData(Log());
}

// Works on the text alone, without touching the behaviour or the record. `why` is written only
// when nothing is returned.
std::optional<ServerCalling::Data> ServerCalling::ParseData(std::string_view body, std::string& why) {
    // With exceptions off, malformed input comes back as a discarded value, which is why that is
    // tested before anything else is asked of the document.
    const engine::Json document = engine::Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        why = "a body of " + std::to_string(body.size()) + " bytes that does not parse as JSON";
        return std::nullopt;
    }
    if (!document.is_object()) {
        // For a body such as [1] this gives "a JSON array".
        why = std::string("a JSON ") + document.type_name();
        return std::nullopt;
    }
    Data data;
    // Goes through the known names rather than the document's, so unknown keys are ignored.
    for (const Key& key : kKeys) {
        const auto it = document.find(key.Name);
        // Only JSON strings count. {"MenuAd": true} holds a boolean, so MenuAd stays empty and
        // later reads as off; it would have to be "true" in quotes.
        if (it == document.end() || !it->is_string()) continue;
        const std::string& text = it->get_ref<const std::string&>();
        // Counts bytes, not characters: 256 bytes pass, 257 do not. The field then stays empty,
        // just as for a missing key.
        if (text.size() > kMaxTextBytes) {
            data.TooLong.emplace_back(key.Name);
            continue;
        }
        data.*key.Value = text;
    }
    return data;
}

void ServerCalling::Apply(const Data& data, GameData& record, const engine::Logger& log) {
    for (const Switch& s : kSwitches) {
        // Only the exact lowercase text turns a switch on; "True", "1" and a missing key all turn
        // it off. A document of {} therefore switches off every row of the table, whatever the
        // record held before.
        const bool on = data.*s.Value == "true";
        record.*s.Record = on;
        this->*s.Copy = on;
        log.Write(on ? host::LogLevel::Info : host::LogLevel::Error,
                  std::string(s.Name) + (on ? " is True" : " is False"));
    }
    for (const Text& t : kTexts) {
        const std::string& value = data.*t.Value;
        // Unlike a switch, an empty text leaves the old value in place. If the record holds an
        // Inter1 and the document omits it, the old id stays, so a configuration can replace an id
        // but not blank it.
        if (value.empty()) {
            if (t.WhenEmpty) log.Error(t.WhenEmpty);
            continue;
        }
        record.*t.Record = value;
        this->*t.Copy = value;
        log.Info(value);
    }
}

}  // namespace game
