/*
 * Lets an engine run on the headless host with its sounds only tallied, by swapping the caller's
 * counter into the host's services.
 */
#pragma once

#include <string_view>

#include "host/audio_output.hpp"
#include "host/services.hpp"
#include "platform/headless/headless_host.hpp"

namespace bench_support {

// Plays sounds nowhere and counts them.
class CountingAudio final : public host::AudioOutput {
public:
    VoiceId Play(std::string_view, std::string_view, std::string_view, bool, float) override {
        ++Plays;
        // Incremented first, so the first id is 1, not 0.
        return ++last_;
    }
    void Stop(VoiceId) override {}
    void SetVolume(VoiceId, float) override {}
    long Plays = 0;

private:
    VoiceId last_ = 0;
};

host::Services LevelServices(platform::HeadlessHost& host, CountingAudio& audio) {
    host::Services s = host.Services();
    // Only the address is kept: the counter must outlive every user of these services.
    s.Audio = &audio;
    return s;
}

}  // namespace bench_support
