#include "state/save_merge.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

namespace game {

using engine::Json;

namespace {

// A member that is absent or null has nothing to merge.
const Json* Member(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool ReadInt(const Json& v, int& out) {
    std::int64_t n = 0;
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return false;
        n = static_cast<std::int64_t>(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        n = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 4.0e9) return false;
        n = static_cast<std::int64_t>(d);
    } else {
        return false;
    }
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(n);
    return true;
}

std::string At(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

class Merger {
public:
    Merger(GameData& record, const engine::Logger& log) : record_(record), log_(log) {}

    bool Run(std::string_view document) {
        if (document.size() > SaveMerge::kMaxDocumentBytes) {
            return Stop("the document is longer than " + std::to_string(SaveMerge::kMaxDocumentBytes) +
                        " bytes");
        }
        const Json d = Json::parse(document.begin(), document.end(), nullptr, false);
        if (d.is_discarded()) return Stop("the document is not JSON");
        if (!d.is_object()) return Stop("the document is not a JSON object");
        return Larger(d, "LevelCompleted", record_.LevelCompleted) && Stars(d) &&
               Larger(d, "TotalCoins", record_.TotalCoins) && Items(d, "Glasses", record_.Glasses) &&
               Items(d, "Caps", record_.Caps);
    }

private:
    bool Stop(const std::string& why) const {
        log_.Warning("The save document was merged only in part: " + why + "; what came before stays");
        return false;
    }

    bool Larger(const Json& d, const char* name, int& into) const {
        const Json* v = Member(d, name);
        if (!v) return true;
        int n = 0;
        if (!ReadInt(*v, n)) return Stop(std::string(name) + " is not a whole number in range");
        into = std::max(into, n);
        return true;
    }

    bool Stars(const Json& d) const {
        const Json* modes = Member(d, "ModeStars");
        if (!modes) return true;
        if (!modes->is_array()) return Stop("ModeStars is not an array");
        for (std::size_t i = 0; i < modes->size(); ++i) {
            const Json& mode = (*modes)[i];
            if (mode.is_null()) continue;
            if (!mode.is_object()) return Stop(At("ModeStars", i) + " is not an object");
            const Json* levels = Member(mode, "Stars");
            if (!levels) continue;
            if (!levels->is_array()) return Stop(At("ModeStars", i) + ".Stars is not an array");
            for (std::size_t j = 0; j < levels->size(); ++j) {
                log_.Info("Stars");
                const std::string where = At(At("ModeStars", i) + ".Stars", j);
                if (i >= record_.ModeStars.size()) return Stop(where + " is beyond the record's modes");
                std::vector<levelStars>& local = record_.ModeStars[i].Stars;
                if (j >= local.size()) return Stop(where + " is beyond the record's levels");
                std::vector<int> stars;
                if (!LevelStars((*levels)[j], local[j].Stars.size(), stars, where)) return false;
                local[j].Stars = std::move(stars);
            }
        }
        return true;
    }

    // A level's stars as the document has them: as many slots as the record's, each 0 or 1.
    bool LevelStars(const Json& level, std::size_t slots, std::vector<int>& out,
                    const std::string& where) const {
        if (!level.is_object()) return Stop(where + " is not an object");
        const Json* stars = Member(level, "Stars");
        if (!stars || !stars->is_array()) return Stop(where + ".Stars is not an array");
        if (stars->size() != slots) {
            return Stop(where + ".Stars has " + std::to_string(stars->size()) + " slots, the record " +
                        std::to_string(slots));
        }
        for (std::size_t s = 0; s < stars->size(); ++s) {
            int star = 0;
            if (!ReadInt((*stars)[s], star) || (star != 0 && star != 1)) {
                return Stop(At(where + ".Stars", s) + " is not 0 or 1");
            }
            out.push_back(star);
        }
        return true;
    }

    bool Items(const Json& d, const char* name, std::vector<int>& into) const {
        const Json* items = Member(d, name);
        if (!items) return true;
        if (!items->is_array()) return Stop(std::string(name) + " is not an array");
        for (std::size_t k = 0; k < items->size(); ++k) {
            if (k >= into.size()) {
                return Stop(At(name, k) + " is beyond the record's " + std::to_string(into.size()) +
                            " items");
            }
            int owned = 0;
            if (!ReadInt((*items)[k], owned)) return Stop(At(name, k) + " is not a whole number in range");
            into[k] = std::max(into[k], owned);
        }
        return true;
    }

    GameData& record_;
    const engine::Logger& log_;
};

}  // namespace

bool SaveMerge::Merge(GameData& record, std::string_view document, const engine::Logger& log) {
    return Merger(record, log).Run(document);
}

}  // namespace game
