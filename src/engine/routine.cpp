#include <cstdlib>
#include <exception>
#include <limits>
#include <new>

#include "engine/behaviour.hpp"
#include "engine/routine_scheduler.hpp"

namespace engine {
namespace {

// Free lists of coroutine frames by size, carved from cache-line-aligned slabs: 16, 32 and 64 bytes, then
// whole lines up to 4 KiB, so that no frame straddles more cache lines than its size needs and the frames
// of routines started together lie together. Resuming a routine touches its whole frame, so the lines a
// frame spans are what the walk pays for. Slabs are never given back: the pool lives for the process and
// keeps what the busiest moment needed. Frames are only ever created and destroyed on the main loop. Under
// AddressSanitizer frames go straight to the heap so that it can see them.
class FramePool {
public:
    static constexpr std::size_t kLine = 64;
    static constexpr std::size_t kLargest = 4096;
    static constexpr std::size_t kSlab = 16384;
    static constexpr std::size_t kClasses = 2 + kLargest / kLine;

    void* Allocate(std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
        return ::operator new(size);
#else
        if (size > kLargest) return ::operator new(size);
        const std::size_t c = ClassOf(size);
        if (!free_[c]) Refill(c);
        Node* n = free_[c];
        free_[c] = n->Next;
        return n;
#endif
    }

    void Release(void* frame, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
        ::operator delete(frame);
        (void)size;
#else
        if (size > kLargest) {
            ::operator delete(frame);
            return;
        }
        Push(ClassOf(size), frame);
#endif
    }

private:
    struct Node {
        Node* Next;
    };
    static std::size_t ClassOf(std::size_t size) {
        return size <= 16 ? 0 : size <= 32 ? 1 : 1 + (size + kLine - 1) / kLine;
    }
    static std::size_t StrideOf(std::size_t c) {
        return c == 0 ? 16 : c == 1 ? 32 : (c - 1) * kLine;
    }
    void Push(std::size_t c, void* block) {
        Node* n = static_cast<Node*>(block);
        n->Next = free_[c];
        free_[c] = n;
    }
    void Refill(std::size_t c) {
        const std::size_t stride = StrideOf(c);
        char* slab = static_cast<char*>(::operator new (kSlab, std::align_val_t{kLine}));
        // Pushed from the end, so that they are handed out in address order.
        for (std::size_t at = (kSlab / stride) * stride; at >= stride; at -= stride)
            Push(c, slab + at - stride);
    }
    Node* free_[kClasses] = {};
};

FramePool& Pool() {
    static FramePool pool;  // frames outlive no engine, but the pool lives for the process
    return pool;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    return Pool().Allocate(size);
}
void Routine::promise_type::operator delete(void* frame, std::size_t size) {
    Pool().Release(frame, size);
}

void Routine::promise_type::unhandled_exception() noexcept {
    // Game logic raises no exceptions; one escaping a routine is a bug that must not pass silently.
    std::terminate();
}

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();  // never started
}

RoutineScheduler::~RoutineScheduler() {
    for (Promise* p : suspended_) {
        if (p) Kill(*p);
    }
    for (const Started& s : fresh_) {
        if (s.Suspended) Kill(*s.Suspended);
    }
}

RoutineId RoutineScheduler::Start(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    Promise& p = h.promise();
    if (freeLinks_.empty()) {
        p.Link = static_cast<std::uint32_t>(links_.size());
        links_.emplace_back();
        // Every link can be free at once: ending a routine must never allocate.
        if (freeLinks_.capacity() < links_.capacity()) freeLinks_.reserve(links_.capacity());
    } else {
        p.Link = freeLinks_.back();
        freeLinks_.pop_back();
    }
    p.Clock = &time_;
    const std::uint64_t id = nextId_++;
    LinkOf(p) = Link{&owner, nullptr, owner.routines_, id, 0, false};
    if (owner.routines_) LinkOf(*owner.routines_).PrevOfOwner = &p;
    owner.routines_ = &p;
    ++live_;

    // Runs at once up to its first wait, as a routine started from a step is expected to.
    p.Running = true;
    h.resume();
    p.Running = false;
    if (h.done() || p.Killed) {
        Finish(p);
        return RoutineId{id};
    }
    Link& link = LinkOf(p);  // the list may have grown while it ran
    link.Fresh = true;
    link.Slot = static_cast<std::uint32_t>(fresh_.size());
    fresh_.push_back({&p, time_.FrameCount, p.Wait, p.End});
    return RoutineId{id};
}

void RoutineScheduler::JoinWalk(std::int64_t frame) {
    std::size_t kept = 0;
    for (const Started& s : fresh_) {
        if (!s.Suspended) continue;
        Link& link = LinkOf(*s.Suspended);
        if (s.Frame < frame) {
            link.Fresh = false;
            link.Slot = static_cast<std::uint32_t>(suspended_.size());
            suspended_.push_back(s.Suspended);
            kinds_.push_back(s.Wait);
            ends_.push_back(s.Ends);
            linkOfSlot_.push_back(s.Suspended->Link);
        } else {
            link.Slot = static_cast<std::uint32_t>(kept);
            fresh_[kept++] = s;
        }
    }
    fresh_.resize(kept);
}

void RoutineScheduler::Step() {
    const std::int64_t frame = time_.FrameCount;
    JoinWalk(frame);
    // The clocks are sampled once per frame: nothing a routine does moves them within the frame.
    const double scaledNow = time_.Time + 1e-6;  // a wait that lands on its frame by rounding ends in it
    const double realNow = time_.UnscaledTime + 1e-6;
    // Routines started during the walk go to fresh_, so the walk's lists neither grow nor move under it.
    const std::size_t n = suspended_.size();
    Promise* const* const routines = suspended_.data();
    Kind* const kinds = kinds_.data();
    End* const ends = ends_.data();

    const auto visit = [&](std::size_t i) {
        const Kind kind = kinds[i];
        if (kind != Kind::NextFrame) {  // a gap never ends: it waits for ever
            const End& end = ends[i];
            switch (kind) {
                case Kind::ScaledSeconds:
                    if (scaledNow < end.Until) return;
                    break;
                case Kind::RealSeconds:
                    if (realNow < end.Until) return;
                    break;
                case Kind::Predicate:
                    if (!end.Test->Test(*end.Test)) return;
                    break;
                case Kind::NextFrame:
                case Kind::None:
                    break;
            }
        }
        Promise* p = routines[i];
        Routine::Handle h = Routine::Handle::from_promise(*p);
        p->Running = true;
        h.resume();
        p->Running = false;
        if (h.done() || p->Killed) {
            LeaveGap(i);
            Finish(*p);
            return;
        }
        // A one-frame wait has no end, so the common case writes one byte.
        const Kind next = p->Wait;
        kinds[i] = next;
        if (next != Kind::NextFrame) ends[i] = p->End;
    };

    // Resuming a routine touches its whole frame. Fetching the frames a few routines ahead (the first two
    // lines: most frames are one or two) overlaps those misses; the lists themselves are read in order,
    // which the hardware fetches ahead by itself. The promise sits at the start of the frame's first line
    // (frames are line-aligned from 64 bytes on); fetching a gap's null address is harmless.
    constexpr std::size_t kAhead = 8;
    const std::size_t fetched = n > kAhead ? n - kAhead : 0;
    std::size_t i = 0;
    for (; i < fetched; ++i) {
        const char* ahead = reinterpret_cast<const char*>(routines[i + kAhead]);
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 48);
        visit(i);
    }
    for (; i < n; ++i) visit(i);
    if (holes_) Compact();
}

void RoutineScheduler::LeaveGap(std::size_t slot) {
    suspended_[slot] = nullptr;
    kinds_[slot] = Kind::ScaledSeconds;
    ends_[slot].Until = std::numeric_limits<double>::infinity();
    holes_ = true;
}

void RoutineScheduler::Stop(Behaviour& owner, RoutineId id) {
    for (Promise* p = owner.routines_; p; p = LinkOf(*p).NextOfOwner) {
        if (LinkOf(*p).Id == id.Value) {
            Kill(*p);
            return;
        }
    }
}

void RoutineScheduler::StopAll(Behaviour& owner) {
    Promise* p = owner.routines_;
    while (p) {
        Promise* next = LinkOf(*p).NextOfOwner;
        Kill(*p);
        p = next;
    }
}

void RoutineScheduler::Kill(Promise& p) {
    if (p.Running) {  // it is stopping itself: it ends at its next wait
        p.Killed = true;
        return;
    }
    const Link& link = LinkOf(p);
    if (link.Fresh) {
        fresh_[link.Slot].Suspended = nullptr;
    } else {
        LeaveGap(link.Slot);
    }
    Finish(p);
}

void RoutineScheduler::Finish(Promise& p) {
    Unlink(p);
    freeLinks_.push_back(p.Link);
    --live_;
    Routine::Handle::from_promise(p).destroy();
}

void RoutineScheduler::Unlink(Promise& p) {
    Link& link = LinkOf(p);
    if (link.PrevOfOwner)
        LinkOf(*link.PrevOfOwner).NextOfOwner = link.NextOfOwner;
    else
        link.Owner->routines_ = link.NextOfOwner;
    if (link.NextOfOwner) LinkOf(*link.NextOfOwner).PrevOfOwner = link.PrevOfOwner;
    link.PrevOfOwner = link.NextOfOwner = nullptr;
}

void RoutineScheduler::Compact() {
    std::size_t kept = 0;
    for (std::size_t r = 0; r < suspended_.size(); ++r) {
        if (!suspended_[r]) continue;
        if (kept != r) {
            suspended_[kept] = suspended_[r];
            kinds_[kept] = kinds_[r];
            ends_[kept] = ends_[r];
            linkOfSlot_[kept] = linkOfSlot_[r];
            links_[linkOfSlot_[kept]].Slot = static_cast<std::uint32_t>(kept);
        }
        ++kept;
    }
    suspended_.resize(kept);
    kinds_.resize(kept);
    ends_.resize(kept);
    linkOfSlot_.resize(kept);
    holes_ = false;
}

}  // namespace engine
