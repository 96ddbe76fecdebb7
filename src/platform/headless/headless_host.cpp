/*
 * Owns the headless services and hands them out as one table of raw pointers, which stay valid
 * only while this object lives.
 */
#include "platform/headless/headless_host.hpp"

#include "platform/common/sqlite_preferences.hpp"

namespace platform {

HeadlessHost::HeadlessHost(const std::filesystem::path& prefsFolder, std::FILE* echoLog)
    : Log(echoLog), physics_(std::make_unique<BulletPhysics>()) {
    // The SQLite store keeps to the same Log as the rest; Log is declared before prefs_ and so is
    // destroyed after it.
    if (prefsFolder.empty())
        prefs_ = std::make_unique<host::MemoryPreferences>();
    else
        prefs_ = std::make_unique<SqlitePreferences>(prefsFolder / kPrefsFile, &Log);
}

HeadlessHost::~HeadlessHost() = default;

host::Services HeadlessHost::Services() {
    host::Services s;
    s.Log = &Log;
    s.Input = &Input;
    s.Audio = &Audio;
    s.Prefs = prefs_.get();
    s.Clock = &Clock;
    s.Device = &Device;
    s.App = &App;
    s.Physics = physics_.get();
    s.Renderer = &Renderer;
    // One object stands behind both ad interfaces, so scripting Ads affects both.
    s.BannerAds = &Ads;
    s.PlacementAds = &Ads;
    return host::WithNullServices(s);
}

}  // namespace platform
