#pragma once

#include <string>

namespace game {

// Names used as texts: keys of the preferences and of the backend's user data ("GameData",
// "InAppPurchasesData"), and the statistic and leaderboard of the coin balance ("TotalScore").
enum class PlayFabStats { GameData = 0, InAppPurchasesData = 1, TotalScore = 2 };

inline std::string ToString(PlayFabStats stat) {
    switch (stat) {
        case PlayFabStats::GameData:
            return "GameData";
        case PlayFabStats::InAppPurchasesData:
            return "InAppPurchasesData";
        case PlayFabStats::TotalScore:
            return "TotalScore";
    }
    return {};
}

}  // namespace game
