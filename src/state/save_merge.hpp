#pragma once

#include <cstddef>
#include <string_view>

#include "engine/logger.hpp"
#include "state/game_data.hpp"

namespace game {

// The cloud restore's merge of a save document into the progress record, in its fixed order: the larger
// LevelCompleted, each level's stars taken whole from the document, the larger TotalCoins, then the larger
// of each Glasses and Caps entry. No other member is read. The document comes from outside (the
// preferences, the backend), so anything in it may be wrong: the merge stops at the first error, keeps
// what it merged so far and logs a warning saying where it stopped. It never lowers the counts and
// ownerships, never changes an array's length and never crashes. Logs "Stars" for each level it reaches.
class SaveMerge {
public:
    static constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

    // True when the whole document merged.
    static bool Merge(GameData& record, std::string_view document, const engine::Logger& log);
};

}  // namespace game
