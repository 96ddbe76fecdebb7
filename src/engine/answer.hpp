#pragma once

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/handle.hpp"

namespace engine {

// An answer, or a completion, for a behaviour (or object) that may be gone by the time it comes. It is the
// one shape in which the game hands a callback to anything that outlives the call: tween completions,
// event listeners, host answers (HTTP, backend, device) and ad reports. It holds a weak handle to its owner
// and runs only while the owner lives; once the owner is destroyed it does nothing, so a late answer can
// never reach freed memory. Tweens take nothing else, so a completion without an owner does not compile.
//
// The operation is a member function of the owner, or a callable that takes the live owner first; values
// the answer needs later are bound by copy after it, and the caller's arguments come last:
//   Services().Http->Get(url, AnswerTo(*this, &ServerCalling::OnConfiguration));
//   backend.GetUserData(request, AnswerTo(*this, &PlayFabManager::OnUserData, key), ...);
//   Tweens().LocalMoveX(half, -655, seconds).OnComplete(AnswerTo(*this, &GameplayHandler::CloseCinematic));
// Reach the owner through the reference the operation is given, never through a captured `this`.
template <class T, class Op, class... Bound>
class Answer {
public:
    static constexpr bool kGuardsItsOwner = true;  // host::Handler takes nothing else
    Answer(T& owner, Op op, Bound... bound)
        : owner_(&owner), op_(std::move(op)), bound_(std::move(bound)...) {}

    template <class... Args>
    void operator()(Args&&... args) const {
        T* live = owner_.Get();
        if (!live) return;
        std::apply([&](const Bound&... b) { std::invoke(op_, *live, b..., std::forward<Args>(args)...); },
                   bound_);
    }
    bool OwnerAlive() const { return owner_.Get() != nullptr; }

private:
    Ref<T> owner_;
    [[no_unique_address]] Op op_;
    [[no_unique_address]] std::tuple<Bound...> bound_;
};

template <class T, class Op, class... Bound>
Answer<T, std::decay_t<Op>, std::decay_t<Bound>...> AnswerTo(T& owner, Op&& op, Bound&&... bound) {
    static_assert(std::is_base_of_v<Trackable, T>, "an answer's owner is a behaviour or an object");
    return {owner, std::forward<Op>(op), std::forward<Bound>(bound)...};
}

template <class T>
struct IsAnswer : std::false_type {};
template <class T, class Op, class... Bound>
struct IsAnswer<Answer<T, Op, Bound...>> : std::true_type {};

}  // namespace engine
