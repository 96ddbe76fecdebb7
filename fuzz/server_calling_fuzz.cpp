// Applies an arbitrary body as the remote ad configuration, as the fetch does once the answer is in, and
// checks the rules that must hold whatever the body: a body that is not a JSON object changes nothing; an
// object sets every switch from its exact "true" text, copies every non-empty id and keeps the rest of the
// record as it was; a text longer than any id is left out and named.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "ads/server_calling.hpp"
#include "engine/logger.hpp"
#include "engine/time.hpp"
#include "host/log_sink.hpp"
#include "state/game_data.hpp"

namespace {

class CountingSink final : public host::LogSink {
public:
    void Write(const host::LogRecord&) override { ++Lines; }
    std::size_t Lines = 0;
};

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "server_calling_fuzz: %s\n", what);
    std::abort();
}

game::GameData Filled() {
    game::GameData record;
    record.TotalCoins = 300;
    record.LevelCompleted = 4;
    record.Glasses = {1, 0, 1};
    record.MenuAd = record.LevelAd = record.BannerAd = true;
    record.AppID = "app";
    record.AppOpen = "open";
    record.Banner = "banner";
    record.BigBan = "big";
    record.Inter1 = "i1";
    record.Inter2 = "i2";
    record.Inter3 = "i3";
    record.Reward = "reward";
    record.UnityID = "unity";
    record.RateUs = "rate";
    return record;
}

// The text of a record's non-ad part, which applying a configuration never touches.
std::string Progress(const game::GameData& record) {
    engine::Json json = record.ToJson();
    for (const char* key :
         {"MenuAd",      "LevelAd",   "ModeAd",    "CompAd",   "FailAd",  "HomeAd", "PauseAd",
          "SelectionAd", "LoadingAd", "RestartAd", "BannerAd", "AppOpen", "Banner", "BigBan",
          "Inter1",      "Inter2",    "Inter3",    "Reward",   "UnityID", "RateUs"}) {
        json.erase(key);
    }
    return json.dump();
}

void Check(const std::string& value, const std::string& before, const std::string& after,
           const std::string& copy, const char* what) {
    if (value.empty()) {
        Require(after == before && copy.empty(), what);
    } else {
        Require(after == value && copy == value, what);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const engine::Time time;
    CountingSink sink;
    const engine::Logger log(sink, time);
    const std::string_view body(reinterpret_cast<const char*>(bytes), size);

    const game::GameData before = Filled();
    game::GameData record = before;
    // Never attached to an object: applying needs only the record and a log.
    game::ServerCalling calling;

    std::string why;
    const std::optional<game::ServerCalling::Data> data = game::ServerCalling::ParseData(body, why);
    if (!data) {
        Require(!why.empty(), "a refused body names no reason");
        Require(record.ToJson() == before.ToJson(), "a refused body changed the record");
        return 0;
    }
    Require(why.empty(), "an accepted body names a reason");
    // No text longer than an id can be is taken, and each one left out is named.
    const engine::Json document = engine::Json::parse(body, nullptr, false);
    for (const std::string& key : data->TooLong) {
        const auto it = document.find(key);
        Require(it != document.end() && it->is_string() &&
                    it->get_ref<const std::string&>().size() > game::ServerCalling::kMaxTextBytes,
                "a text named too long is not");
    }
    for (const std::string* text : {&data->Name, &data->MenuAd, &data->AppOpen, &data->Banner, &data->BigBan,
                                    &data->Inter1, &data->Inter2, &data->Inter3, &data->Reward,
                                    &data->UnityID, &data->RateUs, &data->PushTitle, &data->PushBody}) {
        Require(text->size() <= game::ServerCalling::kMaxTextBytes, "a text longer than an id was taken");
    }
    calling.Apply(*data, record, log);

    Require(Progress(record) == Progress(before), "applying touched the progress");
    Require(record.AppID == before.AppID, "AppID was written");
    Require(calling.AppID.empty() && calling.PushTitle.empty() && calling.PushBody.empty(),
            "a copy that is never written was written");
    const struct {
        const std::string& Value;
        bool Record;
        bool Copy;
    } switches[] = {
        {data->MenuAd, record.MenuAd, calling.MenuAd},
        {data->LevelAd, record.LevelAd, calling.LevelAd},
        {data->ModeAd, record.ModeAd, calling.ModeAd},
        {data->CompAd, record.CompAd, calling.CompAd},
        {data->FailAd, record.FailAd, calling.FailAd},
        {data->HomeAd, record.HomeAd, calling.HomeAd},
        {data->PauseAd, record.PauseAd, calling.PauseAd},
        {data->RestartAd, record.RestartAd, calling.RestartAd},
        {data->LoadingAd, record.LoadingAd, calling.LoadingAd},
        {data->SelectionAd, record.SelectionAd, calling.SelectionAd},
        {data->BannerAd, record.BannerAd, calling.BannerAd},
    };
    std::size_t expectedLines = 0;
    for (const auto& s : switches) {
        Require(s.Record == (s.Value == "true") && s.Copy == s.Record, "a switch does not follow its text");
        ++expectedLines;
    }
    Check(data->AppOpen, before.AppOpen, record.AppOpen, calling.AppOpen, "AppOpen");
    Check(data->Banner, before.Banner, record.Banner, calling.Banner, "Banner");
    Check(data->BigBan, before.BigBan, record.BigBan, calling.BigBan, "BigBan");
    Check(data->Inter1, before.Inter1, record.Inter1, calling.Inter1, "Inter1");
    Check(data->Inter2, before.Inter2, record.Inter2, calling.Inter2, "Inter2");
    Check(data->Inter3, before.Inter3, record.Inter3, calling.Inter3, "Inter3");
    Check(data->Reward, before.Reward, record.Reward, calling.Reward, "Reward");
    Check(data->UnityID, before.UnityID, record.UnityID, calling.UnityID, "UnityID");
    Check(data->RateUs, before.RateUs, record.RateUs, calling.RateUs, "RateUs");
    // Each of the seven ids logs either its value or its empty message; the last two only a value.
    expectedLines += 7 + (data->UnityID.empty() ? 0 : 1) + (data->RateUs.empty() ? 0 : 1);
    Require(sink.Lines == expectedLines, "the number of log lines does not match the document");
    return 0;
}
