#include "host/services.hpp"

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
    return services;
}

}  // namespace host
