#include <cstdlib>
#include <exception>
#include <new>

#include "engine/behaviour.hpp"
#include "engine/routine_scheduler.hpp"

namespace engine {
namespace {

// Free lists of coroutine frames by size, in 16-byte steps up to 4 KiB: a frame takes no more memory than
// it needs, so routines walked one after another stream as little memory as plain frames would. Frames are
// only ever created and destroyed on the main loop. Under AddressSanitizer frames go straight to the heap so
// that it can see them.
class FramePool {
public:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kClasses = 256;

    void* Allocate(std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
        return ::operator new(size);
#else
        const std::size_t c = ClassOf(size);
        if (c >= kClasses) return ::operator new(size);
        if (Node* n = free_[c]) {
            free_[c] = n->Next;
            return n;
        }
        return ::operator new((c + 1) * kGranule);
#endif
    }

    void Release(void* frame, std::size_t size) {
#if defined(__SANITIZE_ADDRESS__)
        ::operator delete(frame);
        (void)size;
#else
        const std::size_t c = ClassOf(size);
        if (c >= kClasses) {
            ::operator delete(frame);
            return;
        }
        Node* n = static_cast<Node*>(frame);
        n->Next = free_[c];
        free_[c] = n;
#endif
    }

private:
    struct Node {
        Node* Next;
    };
    static std::size_t ClassOf(std::size_t size) { return size == 0 ? 0 : (size - 1) / kGranule; }
    Node* free_[kClasses] = {};
};

FramePool& Pool() {
    static FramePool pool;  // frames outlive no engine, but the pool lives for the process
    return pool;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) { return Pool().Allocate(size); }
void Routine::promise_type::operator delete(void* frame, std::size_t size) { Pool().Release(frame, size); }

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

namespace detail {
void SuspendFor(Routine::promise_type& p, Routine::WaitKind kind, double seconds) {
    const Time& t = p.Scheduler->Clock();
    p.Wait = kind;
    p.AfterFrame = t.FrameCount;
    p.Predicate = nullptr;
    p.PredicateState = nullptr;
    if (kind == Routine::WaitKind::ScaledSeconds) p.Until = t.Time + seconds;
    if (kind == Routine::WaitKind::RealSeconds) p.Until = t.UnscaledTime + seconds;
}
}  // namespace detail

RoutineScheduler::~RoutineScheduler() {
    for (Promise* p : suspended_) {
        if (p) Kill(*p);
    }
}

RoutineId RoutineScheduler::Start(Behaviour& owner, Routine routine) {
    Routine::Handle h = routine.Release();
    if (!h) return {};
    Promise& p = h.promise();
    p.Scheduler = this;
    p.Owner = &owner;
    p.Id = nextId_++;
    p.NextOfOwner = owner.routines_;
    if (owner.routines_) owner.routines_->PrevOfOwner = &p;
    owner.routines_ = &p;
    ++live_;

    // Runs at once up to its first wait, as a routine started from a step is expected to.
    p.Running = true;
    h.resume();
    p.Running = false;
    const RoutineId id{p.Id};
    if (h.done() || p.Killed) {
        Finish(p);
        return id;
    }
    p.Slot = static_cast<std::uint32_t>(suspended_.size());
    suspended_.push_back(&p);
    return id;
}

void RoutineScheduler::Step() {
    const std::size_t n = suspended_.size();  // routines started during the walk wait for the next frame
    // Frames lie wherever their routines were started, so the walk waits on memory more than it works.
    // Fetching the frames a few routines ahead (the wait's fields and the resumed body's first locals)
    // overlaps those misses.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) {
            if (const Promise* ahead = suspended_[i + kAhead]) {
                __builtin_prefetch(ahead);
                __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
            }
        }
        Promise* p = suspended_[i];
        if (!p || p->AfterFrame >= time_.FrameCount) continue;
        bool ready = false;
        switch (p->Wait) {
            case Routine::WaitKind::NextFrame: ready = true; break;
            case Routine::WaitKind::ScaledSeconds: ready = time_.Time + 1e-6 >= p->Until; break;
            case Routine::WaitKind::RealSeconds: ready = time_.UnscaledTime + 1e-6 >= p->Until; break;
            case Routine::WaitKind::Predicate: ready = p->Predicate(p->PredicateState); break;
            case Routine::WaitKind::None: ready = true; break;
        }
        if (!ready) continue;
        Routine::Handle h = Routine::Handle::from_promise(*p);
        p->Running = true;
        h.resume();
        p->Running = false;
        if (h.done() || p->Killed) {
            suspended_[i] = nullptr;
            holes_ = true;
            Finish(*p);
        }
    }
    if (holes_) Compact();
}

void RoutineScheduler::Stop(Behaviour& owner, RoutineId id) {
    for (Promise* p = owner.routines_; p; p = p->NextOfOwner) {
        if (p->Id == id.Value) {
            Kill(*p);
            return;
        }
    }
}

void RoutineScheduler::StopAll(Behaviour& owner) {
    Promise* p = owner.routines_;
    while (p) {
        Promise* next = p->NextOfOwner;
        Kill(*p);
        p = next;
    }
}

void RoutineScheduler::Kill(Promise& p) {
    if (p.Running) {  // it is stopping itself: it ends at its next wait
        p.Killed = true;
        return;
    }
    if (p.Slot < suspended_.size() && suspended_[p.Slot] == &p) {
        suspended_[p.Slot] = nullptr;
        holes_ = true;
    }
    Finish(p);
}

void RoutineScheduler::Finish(Promise& p) {
    Unlink(p);
    --live_;
    Routine::Handle::from_promise(p).destroy();
}

void RoutineScheduler::Unlink(Promise& p) {
    if (p.PrevOfOwner) p.PrevOfOwner->NextOfOwner = p.NextOfOwner;
    else p.Owner->routines_ = p.NextOfOwner;
    if (p.NextOfOwner) p.NextOfOwner->PrevOfOwner = p.PrevOfOwner;
    p.PrevOfOwner = p.NextOfOwner = nullptr;
}

void RoutineScheduler::Compact() {
    std::size_t w = 0;
    for (std::size_t r = 0; r < suspended_.size(); ++r) {
        if (Promise* p = suspended_[r]) {
            p->Slot = static_cast<std::uint32_t>(w);
            suspended_[w++] = p;
        }
    }
    suspended_.resize(w);
    holes_ = false;
}

}  // namespace engine
