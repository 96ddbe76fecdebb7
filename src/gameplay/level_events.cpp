#include "gameplay/level_events.hpp"

namespace game {

engine::Event LevelEvents::OnlevelFailed;
engine::Event LevelEvents::OnTimeReward;
engine::Event LevelEvents::OnRewardPanelPopUp;
engine::Event LevelEvents::LivesShown;
engine::Event LevelEvents::CinematicClosed;
engine::Event LevelEvents::CoinsChanged;
engine::Event LevelEvents::FinishReached;

}  // namespace game
