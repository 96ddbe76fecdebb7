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
    using Kind = Routine::WaitKind;

    using End = detail::WaitEnd;

    // What no resume needs: the owner, the neighbours in the owner's list, the id, and where the routine
    // sits in the lists below.
    struct Link {
        Behaviour* Owner = nullptr;
        Promise* PrevOfOwner = nullptr;
        Promise* NextOfOwner = nullptr;
        std::uint64_t Id = 0;
        std::uint32_t Slot = 0;
        bool Fresh = false;  // Slot is in fresh_, not in the walk's lists
    };

    // A routine started (run up to its first wait) since the last walk; it joins the walk in the first
    // frame after the one it was started in, so that no wait ends in the frame it began.
    struct Started {
        Promise* Suspended;  // null once it ended
        std::int64_t Frame;
        Kind Wait;
        End Ends;
    };

    Link& LinkOf(const Promise& p) { return links_[p.Link]; }
    void JoinWalk(std::int64_t frame);
    // Empties a slot of the walk's lists; the gap is closed after the walk.
    void LeaveGap(std::size_t slot);
    void Unlink(Promise& p);
    void Finish(Promise& p);
    void Kill(Promise& p);
    void Compact();

    const Time& time_;
    // The walk's lists, by slot, in start order: the waits are read as streams and a routine's frame is
    // fetched only to resume it. A gap (a routine that ended during the walk) holds a null routine and a
    // wait that never ends, and is closed after the walk.
    std::vector<Promise*> suspended_;
    std::vector<Kind> kinds_;
    std::vector<End> ends_;
    std::vector<std::uint32_t> linkOfSlot_;
    std::vector<Started> fresh_;
    std::vector<Link> links_;
    std::vector<std::uint32_t> freeLinks_;
    std::size_t live_ = 0;
    std::uint64_t nextId_ = 1;
    bool holes_ = false;
};

}  // namespace engine
