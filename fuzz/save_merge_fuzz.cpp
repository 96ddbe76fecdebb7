// Any bytes as a save document for the cloud restore's merge, as the preferences or the backend might
// hand one over. Beyond not crashing, the merge must keep its promises: no count or ownership goes down,
// no array changes length, every star slot stays 0 or 1, and the record still saves. It also merges member
// by member: a whole number the document holds for a count, an item or a star slot is taken when larger,
// whatever else in the document cannot be read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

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

using Json = nlohmann::json;

// A JSON integer that fits an int; other numbers are left out (how they are read is the merge's choice).
std::optional<int> Whole(const Json* v) {
    if (!v || !v->is_number_integer()) return std::nullopt;
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(u);
    }
    const auto n = v->get<std::int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(n);
}

const Json* Member(const Json* object, const char* name) {
    if (!object || !object->is_object()) return nullptr;
    const auto it = object->find(name);
    return it == object->end() ? nullptr : &*it;
}

const Json* Element(const Json* array, std::size_t k) {
    return array && array->is_array() && k < array->size() ? &(*array)[k] : nullptr;
}

// Each count and item that the document holds as a whole number ends as the larger of the two.
void RequireMergedByMember(const game::GameData& before, const game::GameData& after, const Json& doc) {
    if (const auto n = Whole(Member(&doc, "LevelCompleted")))
        Require(after.LevelCompleted == std::max(before.LevelCompleted, *n));
    if (const auto n = Whole(Member(&doc, "TotalCoins")))
        Require(after.TotalCoins == std::max(before.TotalCoins, *n));
    const struct {
        const char* Name;
        const std::vector<int>& Before;
        const std::vector<int>& After;
    } items[] = {{"Glasses", before.Glasses, after.Glasses}, {"Caps", before.Caps, after.Caps}};
    for (const auto& item : items) {
        for (std::size_t k = 0; k < item.Before.size(); ++k) {
            if (const auto n = Whole(Element(Member(&doc, item.Name), k)))
                Require(item.After[k] == std::max(item.Before[k], *n));
        }
    }
    const Json* modes = Member(&doc, "ModeStars");
    for (std::size_t m = 0; m < before.ModeStars.size(); ++m) {
        const Json* levels = Member(Element(modes, m), "Stars");
        for (std::size_t l = 0; l < before.ModeStars[m].Stars.size(); ++l) {
            const Json* slots = Member(Element(levels, l), "Stars");
            const std::vector<int>& was = before.ModeStars[m].Stars[l].Stars;
            for (std::size_t s = 0; s < was.size(); ++s) {
                const auto n = Whole(Element(slots, s));
                if (n && (*n == 0 || *n == 1))
                    Require(after.ModeStars[m].Stars[l].Stars[s] == std::max(was[s], *n));
            }
        }
    }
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

    if (size <= game::SaveMerge::kMaxDocumentBytes) {
        const Json doc = Json::parse(data, data + size, nullptr, false);
        if (!doc.is_discarded()) RequireMergedByMember(before, after, doc);
    }
    return 0;
}
