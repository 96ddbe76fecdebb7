#pragma once

#include <cstddef>
#include <vector>

#include "engine/answer.hpp"
#include "engine/behaviour.hpp"
#include "engine/callback.hpp"
#include "engine/handle.hpp"

namespace engine {

// A multicast event without arguments. Listeners bound to a behaviour are skipped, and dropped, once that
// behaviour is destroyed, so an owner that adds its listener when created and is then unloaded with its
// scene leaves nothing stale behind. Listeners added while the event is being raised hear it next time.
class Event {
public:
    template <class T>
    void AddListener(T& owner, void (T::*method)()) {
        listeners_.push_back({Ref<Behaviour>(&owner), AnswerTo(owner, method)});
    }
    template <class T>
    void RemoveListener(T& owner) {
        for (Listener& l : listeners_) {
            if (l.Owner.Get() == &owner) l.Owner.Reset();
        }
    }

    void Invoke() {
        const std::size_t n = listeners_.size();
        bool stale = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (!listeners_[i].Owner) {
                stale = true;
                continue;
            }
            Callback call = listeners_[i].Call;  // a copy: the listener may add listeners while it runs
            call();
        }
        if (stale) std::erase_if(listeners_, [](const Listener& l) { return !l.Owner; });
    }
    void operator()() { Invoke(); }

    std::size_t ListenerCount() const {
        std::size_t n = 0;
        for (const Listener& l : listeners_) n += l.Owner ? 1 : 0;
        return n;
    }

private:
    struct Listener {
        Ref<Behaviour> Owner;
        Callback Call;
    };
    std::vector<Listener> listeners_;
};

}  // namespace engine
