// Any bytes as a save document for the cloud restore's merge, as the preferences or the backend might
// hand one over. Beyond not crashing, the merge must keep its promises: no count or ownership goes down,
// no array changes length, every star slot stays 0 or 1, and the record still saves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/time.hpp"
#include "host/backend_json.hpp"
#include "host/null_services.hpp"
#include "state/save_merge.hpp"

namespace {

game::GameData Record() {
    game::GameData d;
    d.LevelCompleted = 2;
    d.TotalCoins = 300;
    d.Glasses = {1, 0, 0, 0, 0, 0};
    d.Caps = {0, 0, 1, 0, 0, 0};
    d.ModeStars.resize(1);
    d.ModeStars[0].Stars.resize(8);
    for (auto& level : d.ModeStars[0].Stars) level.Stars = {0, 0, 0};
    d.ModeStars[0].Stars[1].Stars = {1, 1, 0};
    return d;
}

void Require(bool promise) {
    if (!promise) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const game::GameData before = Record();
    static host::NullLogSink sink;
    static const engine::Time time{};
    static const engine::Logger log(sink, time);

    game::GameData after = before;
    game::SaveMerge::Merge(after, std::string_view(reinterpret_cast<const char*>(data), size), log);

    Require(after.LevelCompleted >= before.LevelCompleted);
    Require(after.TotalCoins >= before.TotalCoins);
    Require(after.Glasses.size() == before.Glasses.size() && after.Caps.size() == before.Caps.size());
    for (std::size_t k = 0; k < before.Glasses.size(); ++k) Require(after.Glasses[k] >= before.Glasses[k]);
    for (std::size_t k = 0; k < before.Caps.size(); ++k) Require(after.Caps[k] >= before.Caps[k]);
    Require(after.ModeStars.size() == before.ModeStars.size());
    for (std::size_t m = 0; m < before.ModeStars.size(); ++m) {
        Require(after.ModeStars[m].Stars.size() == before.ModeStars[m].Stars.size());
        for (std::size_t l = 0; l < before.ModeStars[m].Stars.size(); ++l) {
            const auto& stars = after.ModeStars[m].Stars[l].Stars;
            Require(stars.size() == before.ModeStars[m].Stars[l].Stars.size());
            for (int s : stars) Require(s == 0 || s == 1);
        }
    }
    // Nothing else is taken from the document.
    Require(after.Music == before.Music && after.RemoveAds == before.RemoveAds &&
            after.Banner == before.Banner);
    // The save that follows every merge.
    Require(!host::ToText(after.ToJson()).empty());
    return 0;
}
