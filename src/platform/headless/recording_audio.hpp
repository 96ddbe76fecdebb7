#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/audio_output.hpp"

namespace platform {

// Makes no sound and keeps a record of every call, for tests to check what would have been heard.
class RecordingAudio final : public host::AudioOutput {
public:
    enum class EntryKind { Play, Stop, SetVolume };
    // Stop and SetVolume entries carry the source, clip and loop of the voice they address (empty when
    // the voice is unknown); Volume is the voice's volume after the call.
    struct Entry {
        EntryKind Kind = EntryKind::Play;
        std::string Source;
        std::string Clip;
        std::string Path;
        bool Loop = false;
        float Volume = 0;
        VoiceId Voice = 0;
    };

    // Voice ids start at 1 and are never reused, even after Clear.
    VoiceId Play(std::string_view source, std::string_view clip, std::string_view path, bool loop,
                 float volume) override;
    void Stop(VoiceId voice) override;
    void SetVolume(VoiceId voice, float volume) override;

    const std::vector<Entry>& Entries() const { return entries_; }
    // How many times `clip` was started.
    std::size_t Played(std::string_view clip) const;
    void Clear() { entries_.clear(); }

private:
    Entry VoiceEntry(EntryKind kind, VoiceId voice) const;

    VoiceId nextVoice_ = 1;
    std::vector<Entry> entries_;
    std::map<VoiceId, Entry> voices_;
};

}  // namespace platform
