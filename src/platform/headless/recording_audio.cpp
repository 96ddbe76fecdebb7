/*
 * Turns each audio call into an entry in a growing list. A second table, voices_, holds the latest
 * state of the voices not yet stopped, which lets Stop and SetVolume entries name the clip they
 * act on; Clear empties the list but leaves that table alone.
 */
#include "platform/headless/recording_audio.hpp"

#include <algorithm>

namespace platform {

host::AudioOutput::VoiceId RecordingAudio::Play(std::string_view source, std::string_view clip,
                                                std::string_view path, bool loop, float volume) {
    const VoiceId voice = nextVoice_++;
    Entry entry{
        EntryKind::Play, std::string(source), std::string(clip), std::string(path), loop, volume, voice};
    voices_[voice] = entry;
    entries_.push_back(std::move(entry));
    return voice;
}

void RecordingAudio::Stop(VoiceId voice) {
    // Recorded before the erase, because VoiceEntry copies the clip and volume from voices_. A
    // second Stop of the same voice still adds an entry, with an empty clip and volume 0.
    entries_.push_back(VoiceEntry(EntryKind::Stop, voice));
    voices_.erase(voice);
}

void RecordingAudio::SetVolume(VoiceId voice, float volume) {
    const auto it = voices_.find(voice);
    if (it != voices_.end()) it->second.Volume = volume;
    Entry entry = VoiceEntry(EntryKind::SetVolume, voice);
    // Set again here for a voice that is not in voices_, whose entry would otherwise show volume
    // 0.
    entry.Volume = volume;
    entries_.push_back(std::move(entry));
}

std::size_t RecordingAudio::Played(std::string_view clip) const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
        return entry.Kind == EntryKind::Play && entry.Clip == clip;
    }));
}

RecordingAudio::Entry RecordingAudio::VoiceEntry(EntryKind kind, VoiceId voice) const {
    Entry entry;
    const auto it = voices_.find(voice);
    if (it != voices_.end()) entry = it->second;
    entry.Kind = kind;
    entry.Voice = voice;
    return entry;
}

}  // namespace platform
