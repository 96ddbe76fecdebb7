#pragma once

#include <chrono>
#include <type_traits>
#include <vector>

#include "host/ads.hpp"
#include "host/audio_output.hpp"
#include "host/backend.hpp"
#include "host/device.hpp"
#include "host/http.hpp"
#include "host/input.hpp"
#include "host/log_sink.hpp"
#include "host/main_loop_service.hpp"
#include "host/physics.hpp"
#include "host/preferences.hpp"
#include "host/renderer.hpp"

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
    host::Renderer* Renderer = nullptr;
};

// Fills every empty slot of `services` with a null implementation.
Services WithNullServices(Services services);

// Calls `visit` with every slot of `services`, in declaration order. A slot added to Services is added here
// too (the size check refuses to compile until it is), so every walk over the services sees it.
template <class S, class F>
requires std::is_same_v<std::remove_const_t<S>, Services>
void ForEachService(S& services, F&& visit) {
    static_assert(sizeof(Services) == 13 * sizeof(void*), "list the new service slot here");
    visit(services.Log);
    visit(services.Input);
    visit(services.Audio);
    visit(services.Prefs);
    visit(services.Http);
    visit(services.Backend);
    visit(services.BannerAds);
    visit(services.PlacementAds);
    visit(services.Device);
    visit(services.App);
    visit(services.Clock);
    visit(services.Physics);
    visit(services.Renderer);
}

// The services that deliver answers on the main loop (those deriving from MainLoopService), each once, in
// slot order: HTTP before the backend, so a backend client that rides on HTTP hands over the answers of
// its transfers in the same frame. The engine pumps the list at the start of each frame, read afresh from
// its services (a host or a test may plug one in later), into a vector it keeps, so no frame allocates.
std::vector<MainLoopService*> PumpedServices(const Services& services);
void PumpedServices(const Services& services, std::vector<MainLoopService*>& out);

}  // namespace host
