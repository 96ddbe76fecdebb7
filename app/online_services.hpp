#pragma once

#include <memory>
#include <string>

#include "host/backend.hpp"
#include "host/http.hpp"
#include "host/log_sink.hpp"

namespace app {

// Real HTTP (libcurl) and the backend's REST client for online runs. They live in a module of their own,
// libgame_online.so beside the game, that only an online run loads: libcurl and the thirty-odd libraries it
// pulls in would otherwise cost every offline run more time in the dynamic loader than the run's first
// five hundred frames.
class OnlineServices {
public:
    virtual ~OnlineServices() = default;
    virtual host::Http& Http() = 0;
    virtual host::Backend& Backend() = 0;
};

struct OnlineSettings {
    std::string BackendUrl;  // "{TitleId}" stands for the title id
    std::string TitleId;
    host::LogSink* Log = nullptr;  // hears a refused backend address
};

// Loads the module (once per process; it stays loaded) and makes the services. Null, with the reason in
// `error`, when the module cannot be found or loaded.
std::unique_ptr<OnlineServices> LoadOnlineServices(const OnlineSettings& settings, std::string& error);

// The module's one entry point, by this name.
using CreateOnlineServices = OnlineServices* (*)(const OnlineSettings& settings);
inline constexpr const char* kCreateOnlineServices = "game_create_online_services";
inline constexpr const char* kOnlineModule = "libgame_online.so";

}  // namespace app
