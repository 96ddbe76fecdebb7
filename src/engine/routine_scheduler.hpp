#pragma once

#include <cstdint>
#include <vector>

#include "engine/routine.hpp"
#include "engine/time.hpp"

namespace engine {

class Behaviour;

// Keeps the suspended routines and resumes those whose wait is over, in the order they were started.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    ~RoutineScheduler();

    RoutineId Start(Behaviour& owner, Routine routine);
    void Stop(Behaviour& owner, RoutineId id);
    void StopAll(Behaviour& owner);
    void Step();
    std::size_t Count() const { return live_; }
    const Time& Clock() const { return time_; }

private:
    using Promise = Routine::promise_type;
    void Unlink(Promise& p);
    void Finish(Promise& p);
    void Kill(Promise& p);
    void Compact();

    const Time& time_;
    std::vector<Promise*> suspended_;
    std::size_t live_ = 0;
    std::uint64_t nextId_ = 1;
    bool holes_ = false;
};

}  // namespace engine
