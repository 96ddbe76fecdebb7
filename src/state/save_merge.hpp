#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/logger.hpp"
#include "state/game_data.hpp"

namespace game {

// The cloud restore's merge of a save document into the progress record, in its fixed order: the larger
// LevelCompleted, each level's stars slot by slot by the larger value, the larger TotalCoins, then the
// larger of each Glasses and Caps entry. No other member is read, and nothing is ever lowered.
//
// The document comes from outside (the preferences, the backend, an older or newer build), so any part of it
// may be wrong. Each member is merged on its own: a member, a level's stars or a single entry that cannot be
// read or has no place in the record (a ninth level, a fourth star slot, a seventh cap) is skipped with a
// warning naming it, and the merge goes on with the rest. It never changes an array's length and never
// crashes. Logs "Stars" for each level of the document that the record has.
class SaveMerge {
public:
    // Far larger than any save the game writes: the record's arrays are fixed by the shipped asset and the
    // remote configuration's texts are capped (ServerCalling::kMaxTextBytes), so a save is a few kilobytes.
    static constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

    // True when every member that the merge reads was read and merged. Otherwise `problem`, when given, says
    // what was skipped (or why nothing could be read), for keeping the document aside.
    static bool Merge(GameData& record, std::string_view document, const engine::Logger& log,
                      std::string* problem = nullptr);

    // The player's own choices kept in this device's save: the hero (PlayerSelected), the graphics quality
    // (QualityLevel), the music and effects volumes (Music, Sound, 0 to 1) and the worn cap and glasses
    // (CapSelected, GlassesSelected). They are settings, not progress, so they are taken as they stand,
    // not by the larger value, and only from the device's own copy. A member that is absent or cannot be
    // read keeps the record's value (a warning names it); a volume outside 0 to 1 is clamped.
    static void RestoreChoices(GameData& record, std::string_view document, const engine::Logger& log);
};

}  // namespace game
