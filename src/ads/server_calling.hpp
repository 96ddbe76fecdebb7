#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/logger.hpp"
#include "host/http.hpp"
#include "state/game_data.hpp"

namespace game {

// Fetches the remote ad configuration once, on its first frame, copies it into the progress record where the
// ad mediation reads it, and saves the record. Nothing waits for it: ads use whatever the record holds.
class ServerCalling final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(ServerCalling)
public:
    // Ad unit ids ("ca-app-pub-<16 digits>/<10 digits>"), the second network's game id and a store link are
    // all well under this; a longer text is no id at all. The cap also keeps every save document small
    // whatever the configuration's host serves (the restore refuses documents over its size limit).
    static constexpr std::size_t kMaxTextBytes = 256;

    // The configuration document: every value is a text; a key that is missing or not a text reads as "",
    // and so does a text longer than kMaxTextBytes (its key is then listed in TooLong).
    struct Data {
        std::string Name;
        std::string MenuAd;
        std::string LevelAd;
        std::string ModeAd;
        std::string CompAd;
        std::string FailAd;
        std::string HomeAd;
        std::string PauseAd;
        std::string RestartAd;
        std::string LoadingAd;
        std::string SelectionAd;
        std::string BannerAd;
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
        std::string PushTitle;
        std::string PushBody;
        std::vector<std::string> TooLong;
    };

    static void Describe(engine::ClassBuilder<ServerCalling>& c);
    void Start() override;

    engine::Routine GetData(std::string url);

    // The document in `body`, or none (and `why` set) when it is not a JSON object.
    static std::optional<Data> ParseData(std::string_view body, std::string& why);
    // Copies the switches and the non-empty texts into `record` and onto this behaviour, logging each one.
    void Apply(const Data& data, GameData& record, const engine::Logger& log);

    // Empty: the address of the settings asset (GameSettings::JsonURL).
    std::string JsonURL;
    std::shared_ptr<GameData> GData;
    bool MenuAd = false;
    bool LevelAd = false;
    bool ModeAd = false;
    bool CompAd = false;
    bool FailAd = false;
    bool HomeAd = false;
    bool PauseAd = false;
    bool RestartAd = false;
    bool LoadingAd = false;
    bool SelectionAd = false;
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
    std::string PushTitle;
    std::string PushBody;

private:
    std::optional<host::HttpResponse> answer_;  // the configuration's HTTP answer, once it has come
};

}  // namespace game
