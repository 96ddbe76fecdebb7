#pragma once

namespace host {

// Rigid bodies, colliders, character controllers and queries. The engine steps it at a fixed rate and
// delivers the contacts it reports; the Bullet implementation comes with the hero and the level objects.
class Physics {
public:
    virtual ~Physics() = default;
    virtual void Step(float seconds) = 0;
};

}  // namespace host
