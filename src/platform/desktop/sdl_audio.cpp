/*
 * Plays clips through SDL_mixer and ties voice ids, handed out in sequence, to the mixer channels
 * that carry them. Play takes a clip from the chunk cache, starts it on a free channel and records
 * the id there; Stop, SetVolume and IsPlaying find the channel again through that record. When the
 * device did not open, ids are still handed out but match no channel, so those calls have no
 * effect.
 */
#include "platform/desktop/sdl_audio.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace desktop {

namespace {

// NaN and infinities become 0, since clamping alone would let NaN through to lround; 0.5 gives 64
// of the mixer's 128.
int MixerVolume(float volume) {
    const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

}  // namespace

SdlAudio::SdlAudio(host::LogSink* log) : log_(log) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Warn(std::string("Audio: no audio device, playing silently (") + SDL_GetError() + ")");
        return;
    }
    audioSubsystem_ = true;
    Mix_Init(MIX_INIT_OGG);  // WAV needs nothing; without Ogg support an .ogg clip fails to load, said once
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        Warn(std::string("Audio: the audio device could not be opened, playing silently (") + Mix_GetError() +
             ")");
        return;
    }
    open_ = true;
    // Sized by the count the mixer reports back, so that each channel has an entry; 0 marks one
    // without a voice.
    channelVoices_.assign(static_cast<std::size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
}

SdlAudio::~SdlAudio() {
    if (open_) {
        // Playback stops before the chunks it reads are freed, and they are freed while the mixer
        // is still open.
        Mix_HaltChannel(-1);
        for (auto& [path, chunk] : chunks_) {
            if (chunk) Mix_FreeChunk(chunk);
        }
        Mix_CloseAudio();
    }
    if (audioSubsystem_) {
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::Warn(const std::string& message) const {
    if (log_) log_->Write({host::LogLevel::Warning, message});
}

Mix_Chunk* SdlAudio::Chunk(const std::string& path) {
    const auto found = chunks_.find(path);
    if (found != chunks_.end()) return found->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());  // WAV and OGG alike
    if (!chunk) Warn("Audio: " + path + " could not be played (" + Mix_GetError() + ")");
    // A failed load is stored as null too, so the file is neither tried nor reported again.
    chunks_.emplace(path, chunk);
    return chunk;
}

host::AudioOutput::VoiceId SdlAudio::Play(std::string_view, std::string_view, std::string_view path,
                                          bool loop, float volume) {
    const VoiceId voice = nextVoice_++;
    if (nextVoice_ == 0) nextVoice_ = 1;  // 0 never names a voice
    if (!open_) return voice;
    Mix_Chunk* chunk = Chunk(std::string(path));
    if (!chunk) return voice;
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 && Channels() < kMostChannels) {  // every channel busy: add some
        // Doubling goes 32, 64, 128, 256; the resize keeps the ids of sounds already playing.
        const int more = std::min(kMostChannels, Channels() * 2);
        channelVoices_.resize(static_cast<std::size_t>(Mix_AllocateChannels(more)), 0);
        channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    }
    if (channel < 0 || channel >= Channels()) return voice;  // too many at once: this one stays silent
    channelVoices_[static_cast<std::size_t>(channel)] = voice;
    Mix_Volume(channel, MixerVolume(volume));
    return voice;
}

// An id stays on its channel after the sound ends, until another voice takes that channel over. A
// match therefore does not prove that the voice still sounds, which is why SetVolume and IsPlaying
// also ask Mix_Playing.
int SdlAudio::ChannelOf(VoiceId voice) const {
    if (!open_ || voice == 0) return -1;
    for (std::size_t c = 0; c < channelVoices_.size(); ++c) {
        if (channelVoices_[c] == voice) return static_cast<int>(c);
    }
    return -1;
}

void SdlAudio::Stop(VoiceId voice) {
    const int channel = ChannelOf(voice);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    channelVoices_[static_cast<std::size_t>(channel)] = 0;
}

void SdlAudio::SetVolume(VoiceId voice, float volume) {
    const int channel = ChannelOf(voice);
    if (channel >= 0 && Mix_Playing(channel)) Mix_Volume(channel, MixerVolume(volume));
}

bool SdlAudio::IsPlaying(VoiceId voice) const {
    const int channel = ChannelOf(voice);
    // Mix_Playing counts a paused channel as playing, so this stays true during PauseAll.
    return channel >= 0 && Mix_Playing(channel) != 0;
}

void SdlAudio::PauseAll(bool paused) {
    if (!open_) return;
    if (paused)
        Mix_Pause(-1);
    else
        Mix_Resume(-1);
}

}  // namespace desktop
