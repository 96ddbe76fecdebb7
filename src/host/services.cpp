/*
 * Completes a set of service pointers and picks out those the main loop has to pump.
 * WithNullServices takes the struct by value and returns the filled copy, so the caller's own
 * struct keeps its empty slots. PumpedServices walks the slots through ForEachService and sorts
 * them by static type.
 */
#include "host/services.hpp"

#include <algorithm>

#include "host/null_services.hpp"

namespace host {

Services WithNullServices(Services services) {
    // One shared instance of each: they hold nothing worth keeping apart.
    static NullLogSink log;
    static NullInput input;
    static NullAudioOutput audio;
    static MemoryPreferences prefs;
    static NullHttp http;
    static NullBackend backend;
    static NullBannerAds bannerAds;
    static NullPlacementAds placementAds;
    static NullDevice device;
    static NullApp app;
    static SystemUtcClock clock;
    static NullRenderer renderer;

    if (!services.Log) services.Log = &log;
    if (!services.Input) services.Input = &input;
    if (!services.Audio) services.Audio = &audio;
    if (!services.Prefs) services.Prefs = &prefs;
    if (!services.Http) services.Http = &http;
    if (!services.Backend) services.Backend = &backend;
    if (!services.BannerAds) services.BannerAds = &bannerAds;
    if (!services.PlacementAds) services.PlacementAds = &placementAds;
    if (!services.Device) services.Device = &device;
    if (!services.App) services.App = &app;
    if (!services.Clock) services.Clock = &clock;
    if (!services.Renderer) services.Renderer = &renderer;
    return services;
}

std::vector<MainLoopService*> PumpedServices(const Services& services) {
    std::vector<MainLoopService*> pumped;
    PumpedServices(services, pumped);
    return pumped;
}

void PumpedServices(const Services& services, std::vector<MainLoopService*>& pumped) {
    pumped.clear();
    ForEachService(services, [&pumped]<class T>(T* service) {
        if constexpr (std::is_convertible_v<T*, MainLoopService*>) {
            // One object may serve two slots (both ad networks in one SDK): it is pumped once.
            MainLoopService* s = service;
            // Compares base pointers, so a repeated object keeps the place of its first slot.
            if (s && std::find(pumped.begin(), pumped.end(), s) == pumped.end()) pumped.push_back(s);
        }
    });
}

}  // namespace host
