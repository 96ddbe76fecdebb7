#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/time.hpp"

namespace engine {

class Behaviour;
class RoutineScheduler;

namespace detail {
// A predicate wait as the scheduler sees it: a test it calls once per frame, on the awaiter itself.
struct Condition {
    bool (*Test)(Condition&);
};

// The end of a wait: a time on the clock of its kind, or the awaiter of a predicate wait.
union WaitEnd {
    double Until;
    Condition* Test;
};
}  // namespace detail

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

        // Only what a resume touches lives in the frame, so that a small routine's frame is as small as a
        // bare coroutine's: the wait it suspended on, in the form the scheduler keeps it (the awaiter
        // sets it; the scheduler copies it into its own lists when the step returns), the clocks the
        // awaiters read, and the scheduler's flags. The owner, the owner's list and the id are kept by
        // the scheduler, under `Link`.
        WaitKind Wait = WaitKind::None;
        bool Running = false;
        bool Killed = false;
        std::uint32_t Link = 0;
        detail::WaitEnd End{};
        const Time* Clock = nullptr;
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

struct WaitSeconds {  // scaled time: frozen while the time scale is 0
    float Seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        Routine::promise_type& p = h.promise();
        p.Wait = Routine::WaitKind::ScaledSeconds;
        p.End.Until = p.Clock->Time + Seconds;
    }
    void await_resume() const noexcept {}
};

struct WaitRealSeconds {  // unscaled time: goes on while the game is paused
    float Seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        Routine::promise_type& p = h.promise();
        p.Wait = Routine::WaitKind::RealSeconds;
        p.End.Until = p.Clock->UnscaledTime + Seconds;
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().Wait = Routine::WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};

// Waits until `done()` is true, tested once per frame from the next frame on. The predicate may capture only
// what needs no destructor (pointers, numbers, Refs): GCC 12 destroys a co_await operand's temporaries twice,
// so a captured shared_ptr or string would be freed twice. Keep such state in the routine's own locals.
template <class Done>
struct WaitUntil : detail::Condition {
    static_assert(
        std::is_trivially_destructible_v<Done>,
        "capture pointers or values without destructors; keep owning state in the routine's locals");
    Done done;
    explicit WaitUntil(Done d) : detail::Condition{&TestDone}, done(d) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        h.promise().Wait = Routine::WaitKind::Predicate;
        h.promise().End.Test = this;
    }
    void await_resume() const noexcept {}

private:
    static bool TestDone(detail::Condition& c) {
        return static_cast<bool>(static_cast<WaitUntil&>(c).done());
    }
};

}  // namespace engine
