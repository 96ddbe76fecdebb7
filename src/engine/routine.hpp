#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

class Behaviour;
class RoutineScheduler;

// A timed routine: a C++20 coroutine owned by a behaviour. It starts running when started on its
// behaviour (up to its first wait), is resumed by the main loop when its wait is over, and ends with its
// last step or when its behaviour's object is destroyed or deactivated. A wait begun in one frame ends in a
// later frame at the earliest.
//
//   Routine GameTimer::Wait() {
//       finalcountdown -= 1;
//       co_await WaitSeconds(1);
//   }
class Routine {
public:
    enum class WaitKind : std::uint8_t { None, NextFrame, ScaledSeconds, RealSeconds, Predicate };

    struct promise_type {
        // Frames come from a pool of size classes: once warm, starting a routine allocates nothing.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size);

        Routine get_return_object() { return Routine{Handle::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        // What the routine waits for, set by the awaiter that suspended it.
        WaitKind Wait = WaitKind::None;
        std::int64_t AfterFrame = 0;  // never resumed before a frame later than this one
        double Until = 0;
        bool (*Predicate)(void*) = nullptr;
        void* PredicateState = nullptr;

        // Bookkeeping of the scheduler and of the owning behaviour's list.
        RoutineScheduler* Scheduler = nullptr;
        Behaviour* Owner = nullptr;
        promise_type* PrevOfOwner = nullptr;
        promise_type* NextOfOwner = nullptr;
        std::uint64_t Id = 0;
        std::uint32_t Slot = 0;
        bool Running = false;
        bool Killed = false;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    explicit Routine(Handle h) : handle_(h) {}
    Handle handle_;
};

// Identifies a started routine, for stopping it; stays harmless after the routine ended.
struct RoutineId {
    std::uint64_t Value = 0;
    explicit operator bool() const { return Value != 0; }
};

namespace detail {
void SuspendFor(Routine::promise_type& p, Routine::WaitKind kind, double seconds);
}

struct WaitSeconds {  // scaled time: frozen while the time scale is 0
    float Seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        detail::SuspendFor(h.promise(), Routine::WaitKind::ScaledSeconds, Seconds);
    }
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {  // unscaled time: goes on while the game is paused
    float Seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        detail::SuspendFor(h.promise(), Routine::WaitKind::RealSeconds, Seconds);
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        detail::SuspendFor(h.promise(), Routine::WaitKind::NextFrame, 0);
    }
    void await_resume() const noexcept {}
};

// Waits until `done()` is true, tested once per frame from the next frame on. The predicate may capture only
// what needs no destructor (pointers, numbers, Refs): GCC 12 destroys a co_await operand's temporaries twice,
// so a captured shared_ptr or string would be freed twice. Keep such state in the routine's own locals.
template <class Done>
struct WaitUntil {
    static_assert(std::is_trivially_destructible_v<Done>,
                  "capture pointers or values without destructors; keep owning state in the routine's locals");
    Done done;
    explicit WaitUntil(Done d) : done(d) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        auto& p = h.promise();
        detail::SuspendFor(p, Routine::WaitKind::Predicate, 0);
        p.Predicate = [](void* state) { return static_cast<bool>((*static_cast<Done*>(state))()); };
        p.PredicateState = &done;
    }
    void await_resume() const noexcept {}
};

}  // namespace engine
