#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <utility>

namespace host {

// A callable that checks its owner is still alive before it runs, and does nothing once the owner is gone
// (engine::Answer, made by engine::AnswerTo). It says so with `static constexpr bool kGuardsItsOwner`.
template <class F>
concept GuardsItsOwner = requires {
    { F::kGuardsItsOwner } -> std::convertible_to<bool>;
}
&&F::kGuardsItsOwner;

template <class Signature>
class Handler;

// What a host service calls back later, on the main loop: an HTTP answer, a backend result, a sign-in, an
// ad network's report. The game hands it only an owner-guarded answer, so an answer that arrives after its
// behaviour was destroyed cannot reach freed memory: a plain lambda, a std::function or a function pointer
// does not convert, and a forgotten guard does not compile. Services' own plumbing (a backend answering
// through its HTTP service) and tests, where the callee outlives every answer by construction, say so by
// name with Handler::Unowned.
template <class... Args>
class Handler<void(Args...)> {
public:
    Handler() = default;        // an empty handler: calling it does nothing
    Handler(std::nullptr_t) {}  // NOLINT: "no answer wanted" reads as nullptr, as it did with std::function
    template <GuardsItsOwner F>
    requires std::invocable<const F&, Args...> Handler(F answer)
        : call_(std::move(answer)) {}  // NOLINT: implicit, so AnswerTo(...) reads as the argument

    template <class F>
    requires std::invocable<F&, Args...>
    static Handler Unowned(F call) {
        Handler handler;
        handler.call_ = std::move(call);
        return handler;
    }

    void operator()(Args... args) const {
        if (call_) call_(std::forward<Args>(args)...);
    }
    explicit operator bool() const { return static_cast<bool>(call_); }

private:
    std::function<void(Args...)> call_;
};

}  // namespace host
