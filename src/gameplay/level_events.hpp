#pragma once

#include "engine/event.hpp"

namespace game {

// The events between the level's play (gameplay) and its interface (level_ui): one side raises them, the
// other listens, and neither includes the other's headers to do it. Listeners are dropped with their
// behaviour, so each scene's listeners, added when they are created, leave nothing behind.
struct LevelEvents {
    // Named as the in-level UI manager carries them (UIManager::OnlevelFailed and the others).
    static engine::Event OnlevelFailed;       // the last life was lost, or the time-out offer declined
    static engine::Event OnTimeReward;        // a rewarded video for more time was watched to the end
    static engine::Event OnRewardPanelPopUp;  // the countdown reached 0
    // Raised by the level flow and the hero for the interface to follow them.
    static engine::Event LivesShown;       // show the life icons for GameplayHandler.PlayerLifes
    static engine::Event CinematicClosed;  // the cinematic has ended or was skipped: hide its panel
    static engine::Event CoinsChanged;     // show GameplayHandler.coinsAmount on the coin counter
    static engine::Event FinishReached;    // the hero entered the finish marker: the level is won
    // Raised by the ad mediation's reward routing when a rewarded video was watched to the end; the screen
    // that asked listens (and if it is gone, nobody does and nothing happens).
    static engine::Event CompleteCoinReward;  // LevelCompleteHandler::TwoXMultiPly
    static engine::Event FailCoinReward;      // LevelFailHandler::TwoXMultiPly
    static engine::Event SkipLevelReward;     // LevelFailHandler::OnSkipLevel
    static engine::Event LevelUnlockReward;   // the level selection checks its levels, then its stars
};

}  // namespace game
