#pragma once

#include <optional>
#include <string>

namespace game {

// One leaderboard entry as the game reads it.
struct PlayerData {
    std::string DisplayName;
    std::string PlayerFabId;                 // the backend player id
    int Position = 0;                        // as the backend reports it
    int Score = 0;                           // the statistic's value
    std::optional<std::string> origination;  // the profile's login identity provider; none without a profile
};

}  // namespace game
