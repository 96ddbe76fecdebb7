#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// The speaker side of the engine's audio sources. The engine keeps the state of each source (clip, loop,
// playing, volume); the host only makes the sound. A voice is one playing clip.
class AudioOutput {
public:
    using VoiceId = std::uint32_t;
    virtual ~AudioOutput() = default;
    // `source` names the engine source for logs and records; `path` is the clip file under content/.
    virtual VoiceId Play(std::string_view source, std::string_view clip, std::string_view path, bool loop,
                         float volume) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual void SetVolume(VoiceId voice, float volume) = 0;
};

}  // namespace host
