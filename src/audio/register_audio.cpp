/*
 * Adds SoundManager and AudioClipsSource to the engine's registry, which layouts look behaviours
 * up in.
 */
#include "audio/register_audio.hpp"

#include "audio/audio_clips_source.hpp"
#include "audio/sound_manager.hpp"

namespace game {

void RegisterAudio(engine::Registry& registry) {
    registry.Add<SoundManager>();
    registry.Add<AudioClipsSource>();
}

}  // namespace game
