/*
 * Gives each static event its single definition, so whichever source raises one or listens to one
 * reaches the same object for the whole program.
 */
#include "gameplay/level_events.hpp"

namespace game {

engine::Event LevelEvents::OnlevelFailed;
engine::Event LevelEvents::OnTimeReward;
engine::Event LevelEvents::OnRewardPanelPopUp;
engine::Event LevelEvents::LivesShown;
engine::Event LevelEvents::CinematicClosed;
engine::Event LevelEvents::CoinsChanged;
engine::Event LevelEvents::FinishReached;
engine::Event LevelEvents::CompleteCoinReward;
engine::Event LevelEvents::FailCoinReward;
engine::Event LevelEvents::SkipLevelReward;
engine::Event LevelEvents::LevelUnlockReward;

}  // namespace game
