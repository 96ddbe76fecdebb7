#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/audio_output.hpp"
#include "host/log_sink.hpp"

struct Mix_Chunk;

namespace desktop {

// Sound through SDL_mixer: every voice on a channel of its own, so one-shot effects overlap and music loops
// beside them; each clip file (WAV or OGG) is read once and kept. When no audio device can be opened (a
// machine without sound, SDL_AUDIODRIVER=dummy failing) it says so once in the log and stays silent, handing
// out voice ids as usual, so the game runs the same.
class SdlAudio final : public host::AudioOutput {
public:
    explicit SdlAudio(host::LogSink* log);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool IsOpen() const { return open_; }

    VoiceId Play(std::string_view source, std::string_view clip, std::string_view path, bool loop,
                 float volume) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;

    // Whether the voice still sounds (a looped one until stopped); false for a silent output.
    bool IsPlaying(VoiceId voice) const;
    // The app left the screen or came back: every voice holds where it is, then goes on.
    void PauseAll(bool paused);
    // Clip files read so far, and the channels the mixer has (it adds some when every one is busy).
    std::size_t LoadedClips() const { return chunks_.size(); }
    int Channels() const { return static_cast<int>(channelVoices_.size()); }

    static constexpr int kFirstChannels = 32;
    static constexpr int kMostChannels = 256;

private:
    Mix_Chunk* Chunk(const std::string& path);
    int ChannelOf(VoiceId voice) const;
    void Warn(const std::string& message) const;

    host::LogSink* log_;
    bool open_ = false;
    bool audioSubsystem_ = false;
    VoiceId nextVoice_ = 1;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: the file could not be read (said once)
    std::vector<VoiceId> channelVoices_;                  // the voice last started on each channel
};

}  // namespace desktop
