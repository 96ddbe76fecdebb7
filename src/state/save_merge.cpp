/*
 * Folds a JSON save document into a GameData record without throwing on malformed input, through
 * two independent entry points that each parse the text themselves. Merge builds a short-lived
 * Merger, which takes progress members in a fixed order and raises the record's values where the
 * document's are larger. RestoreChoices instead overwrites settings with what the document holds.
 * Both look members up through Member and convert whole numbers through ReadInt. Problems with
 * single members are logged and do not stop the rest.
 */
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
    // The result points into the parsed tree, so that tree must outlive it.
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Writes out only on success, so a caller may pass a live record field and keep its old value on
// failure. Accepts a float with no fraction: 12.0 gives 12, while 12.5 is refused.
bool ReadInt(const Json& v, int& out) {
    std::int64_t n = 0;
    // This test comes first because is_number_integer is also true for unsigned values, and one
    // above the int64 range would wrap if read as signed.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
            return false;
        n = static_cast<std::int64_t>(v.get<std::uint64_t>());
    } else if (v.is_number_integer()) {
        n = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound keeps the cast to int64 defined. It is wider than int, so 3.0e9 passes here
        // and is refused by the range check below.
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

// Entries from `first` on, of an array of `size`, named for a message: "Glasses[6]" or "Glasses[6] to [9]".
std::string From(const std::string& path, std::size_t first, std::size_t size) {
    // Needs first < size, since the subtraction is unsigned; callers call it only after finding
    // surplus entries.
    return size - first == 1 ? At(path, first) : At(path, first) + " to [" + std::to_string(size - 1) + "]";
}

// Holds references to the record and the logger, so both must outlive it. An empty problem_ is
// what marks a complete merge.
class Merger {
public:
    Merger(GameData& record, const engine::Logger& log) : record_(record), log_(log) {}

    // A false result does not mean an untouched record: members merged before or after a skipped
    // one stay merged.
    bool Run(std::string_view document) {
        if (document.size() > SaveMerge::kMaxDocumentBytes) {
            return Unreadable("the document is longer than " + std::to_string(SaveMerge::kMaxDocumentBytes) +
                              " bytes");
        }
        // With exceptions turned off, a syntax error comes back as a discarded value, which has to
        // be tested before any lookup.
        const Json d = Json::parse(document.begin(), document.end(), nullptr, false);
        if (d.is_discarded()) return Unreadable("the document is not JSON");
        if (!d.is_object()) return Unreadable("the document is not a JSON object");
        Larger(d, "LevelCompleted", record_.LevelCompleted);
        Stars(d);
        Larger(d, "TotalCoins", record_.TotalCoins);
        Items(d, "Glasses", record_.Glasses);
        Items(d, "Caps", record_.Caps);
        return problem_.empty();
    }

    const std::string& Problem() const { return problem_; }

private:
    // Used only before the first member is merged, so the record is still unchanged and there is
    // no earlier problem text to keep.
    bool Unreadable(const std::string& why) {
        problem_ = why;
        log_.Warning("The save document was not merged: " + why + "; the progress stays as it was");
        return false;
    }

    // Collects every reason in one text, joined by "; ", and thereby turns the final result of Run
    // to false.
    void Skip(const std::string& what) {
        log_.Warning("The save document's " + what + "; skipped, the merge goes on");
        if (!problem_.empty()) problem_ += "; ";
        problem_ += what;
    }

    // With 120 in the record, a document's 90 leaves 120 and 150 raises it to 150.
    void Larger(const Json& d, const char* name, int& into) {
        const Json* v = Member(d, name);
        if (!v) return;
        int n = 0;
        if (!ReadInt(*v, n)) return Skip(std::string(name) + " is not a whole number in range");
        into = std::max(into, n);
    }

    // Pairs modes and levels by index, up to the shorter of the two arrays. Fewer entries than the
    // record has is no problem; surplus ones are reported once as a range after the loop. With 8
    // levels in the record and 10 in the document, levels 0 to 7 merge and "Stars[8] to [9]" is
    // named.
    void Stars(const Json& d) {
        const Json* modes = Member(d, "ModeStars");
        if (!modes) return;
        if (!modes->is_array()) return Skip("ModeStars is not an array");
        const std::size_t recordModes = record_.ModeStars.size();
        for (std::size_t i = 0; i < modes->size() && i < recordModes; ++i) {
            const Json& mode = (*modes)[i];
            const std::string path = At("ModeStars", i);
            // A null mode counts as nothing to merge, like an absent member, so it does not make
            // the merge incomplete.
            if (mode.is_null()) continue;
            if (!mode.is_object()) {
                Skip(path + " is not an object");
                continue;
            }
            const Json* levels = Member(mode, "Stars");
            if (!levels) continue;
            if (!levels->is_array()) {
                Skip(path + ".Stars is not an array");
                continue;
            }
            std::vector<levelStars>& local = record_.ModeStars[i].Stars;
            for (std::size_t j = 0; j < levels->size() && j < local.size(); ++j) {
                log_.Info("Stars");
                LevelStars((*levels)[j], local[j].Stars, At(path + ".Stars", j));
            }
            if (levels->size() > local.size()) {
                Skip(From(path + ".Stars", local.size(), levels->size()) + " beyond the record's " +
                     std::to_string(local.size()) + " levels");
            }
        }
        if (modes->size() > recordModes) {
            Skip(From("ModeStars", recordModes, modes->size()) + " beyond the record's " +
                 std::to_string(recordModes) + " modes");
        }
    }

    // Slot by slot, the larger of the two: an older copy never takes a star away.
    void LevelStars(const Json& level, std::vector<int>& local, const std::string& path) {
        if (level.is_null()) return;
        if (!level.is_object()) return Skip(path + " is not an object");
        const Json* stars = Member(level, "Stars");
        if (!stars) return;
        if (!stars->is_array()) return Skip(path + ".Stars is not an array");
        const std::string slots = path + ".Stars";
        for (std::size_t s = 0; s < stars->size() && s < local.size(); ++s) {
            int star = 0;
            // ReadInt runs first, so star is compared only once it holds the document's value.
            if (!ReadInt((*stars)[s], star) || (star != 0 && star != 1)) {
                Skip(At(slots, s) + " is not 0 or 1");
                continue;
            }
            local[s] = std::max(local[s], star);
        }
        // Unlike the other arrays, a shorter one is reported too. Local 1,0,0 with a document's
        // 0,1 becomes 1,1,0, and the merge still counts as incomplete.
        if (stars->size() != local.size()) {
            Skip(slots + " has " + std::to_string(stars->size()) + " slots, the record " +
                 std::to_string(local.size()));
        }
    }

    // Raises entries by index; a document shorter than the record leaves the remaining entries
    // alone without a report.
    void Items(const Json& d, const char* name, std::vector<int>& into) {
        const Json* items = Member(d, name);
        if (!items) return;
        if (!items->is_array()) return Skip(std::string(name) + " is not an array");
        for (std::size_t k = 0; k < items->size() && k < into.size(); ++k) {
            int owned = 0;
            if (!ReadInt((*items)[k], owned)) {
                Skip(At(name, k) + " is not a whole number in range");
                continue;
            }
            into[k] = std::max(into[k], owned);
        }
        if (items->size() > into.size()) {
            Skip(From(name, into.size(), items->size()) + " beyond the record's " +
                 std::to_string(into.size()) + " items");
        }
    }

    GameData& record_;
    const engine::Logger& log_;
    std::string problem_;
};

}  // namespace

// Failures here are only logged, not returned, so the caller cannot tell whether a setting was
// kept or replaced.
void SaveMerge::RestoreChoices(GameData& record, std::string_view document, const engine::Logger& log) {
    if (document.size() > kMaxDocumentBytes) return;  // the merge keeps such a document aside
    const Json d = Json::parse(document.begin(), document.end(), nullptr, false);
    if (d.is_discarded() || !d.is_object()) return;  // the merge says why
    const auto skip = [&](const char* name, const char* why) {
        log.Warning(std::string("The save document's ") + name + " " + why + "; the setting stays as it was");
    };
    for (auto [name, into] : {std::pair<const char*, int*>{"PlayerSelected", &record.PlayerSelected},
                              {"QualityLevel", &record.QualityLevel},
                              {"CapSelected", &record.CapSelected},
                              {"GlassesSelected", &record.GlassesSelected}}) {
        const Json* v = Member(d, name);
        // ReadInt writes straight into the record, which relies on it leaving its target alone
        // when it fails.
        if (v && !ReadInt(*v, *into)) skip(name, "is not a whole number in range");
    }
    for (auto [name, into] :
         {std::pair<const char*, float*>{"Music", &record.Music}, {"Sound", &record.Sound}}) {
        const Json* v = Member(d, name);
        if (!v) continue;
        // The type test must precede get, which throws for a value that is not a number.
        if (!v->is_number() || !std::isfinite(v->get<double>())) {
            skip(name, "is not a number");
            continue;
        }
        *into = static_cast<float>(std::clamp(v->get<double>(), 0.0, 1.0));
    }
}

// When given, problem is overwritten even on success, then with an empty text.
bool SaveMerge::Merge(GameData& record, std::string_view document, const engine::Logger& log,
                      std::string* problem) {
    Merger merger(record, log);
    const bool complete = merger.Run(document);
    if (problem) *problem = merger.Problem();
    return complete;
}

}  // namespace game
