#pragma once

#include <string>

#include "host/handler.hpp"

namespace host {

struct DeviceInfo {
    std::string UniqueId;
    std::string Model;
    std::string OperatingSystem;
};

class Device {
public:
    virtual ~Device() = default;
    virtual DeviceInfo Info() const = 0;
    // Signs in the platform's game-services player; `done` hears whether it succeeded, later or at once.
    virtual void Authenticate(Handler<void(bool)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    virtual std::string GameServicesUserId() const = 0;
};

class App {
public:
    virtual ~App() = default;
    virtual void Quit() = 0;
    virtual bool QuitRequested() const = 0;
    virtual void OpenUrl(const std::string& url) = 0;
};

}  // namespace host
