#pragma once

namespace host {

// A service whose answers wait for the main loop (HTTP, the backend, both ad networks).
// Deriving from it is what puts a service on the list that every frame pumps (see PumpedServices in
// host/services.hpp): no frame names a service to pump it, so none can be left out. Service interfaces
// derive from it virtually, so one object serving two of them has one Pump and is pumped once.
class MainLoopService {
public:
    virtual ~MainLoopService() = default;
    // Runs the callbacks of every answer that has arrived; answers to calls made inside wait for the next.
    virtual void Pump() = 0;
};

}  // namespace host
