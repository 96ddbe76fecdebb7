#pragma once

#include <chrono>

#include "host/ads.hpp"
#include "host/audio_output.hpp"
#include "host/backend.hpp"
#include "host/device.hpp"
#include "host/http.hpp"
#include "host/input.hpp"
#include "host/log_sink.hpp"
#include "host/physics.hpp"
#include "host/preferences.hpp"

namespace host {

class UtcClock {
public:
    virtual ~UtcClock() = default;
    virtual std::chrono::system_clock::time_point Now() const = 0;
};

// Everything the runtime and the game need of the platform. A null service is replaced by one that does
// nothing (see host/null_services.hpp), so a missing service never needs a check at the call site.
struct Services {
    host::LogSink* Log = nullptr;
    host::Input* Input = nullptr;
    host::AudioOutput* Audio = nullptr;
    host::Preferences* Prefs = nullptr;
    host::Http* Http = nullptr;
    host::Backend* Backend = nullptr;
    host::BannerAds* BannerAds = nullptr;
    host::PlacementAds* PlacementAds = nullptr;
    host::Device* Device = nullptr;
    host::App* App = nullptr;
    host::UtcClock* Clock = nullptr;
    host::Physics* Physics = nullptr;  // optional: no physics step when absent
};

// Fills every empty slot of `services` with a null implementation.
Services WithNullServices(Services services);

}  // namespace host
