/*
 * Type-erases a callable: the constructor builds it inside storage_ and points ops_ at a table of
 * functions for its exact type, through which calls, copies and destruction then go. A null ops_
 * means empty, and storage_ then holds no live object. No move operations are declared, so moving
 * a Callback copies its captures.
 */
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

// A void() callable stored in place (up to 32 bytes of captures), so that keeping one never allocates.
// Larger captures do not compile: capture a pointer instead.
class Callback {
public:
    static constexpr std::size_t kCapacity = 32;

    Callback() = default;
    // The constraint keeps this template from taking a non-const Callback, which would otherwise
    // be wrapped in another instead of copied.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback>>>
    Callback(F&& f) {  // NOLINT: implicit, like std::function
        using Fn = std::decay_t<F>;
        static_assert(sizeof(Fn) <= kCapacity, "capture less: the callback is stored in place");
        static_assert(alignof(Fn) <= alignof(std::max_align_t));
        ::new (storage_) Fn(std::forward<F>(f));
        ops_ = &OpsFor<Fn>::Table;
    }
    Callback(const Callback& other) { CopyFrom(other); }
    Callback& operator=(const Callback& other) {
        // Without this check, self-assignment would destroy the captures it is about to copy.
        if (this != &other) {
            Reset();
            CopyFrom(other);
        }
        return *this;
    }
    ~Callback() { Reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    void operator()() const {
        if (ops_) ops_->Call(storage_);
    }
    void Reset() {
        if (ops_) ops_->Destroy(storage_);
        ops_ = nullptr;
    }

private:
    struct Ops {
        void (*Call)(const void*);
        void (*Copy)(const void*, void*);
        void (*Destroy)(void*);
    };
    template <class Fn>
    struct OpsFor {
        static constexpr Ops Table{
            [](const void* s) { (*static_cast<Fn*>(const_cast<void*>(s)))(); },
            [](const void* from, void* to) { ::new (to) Fn(*static_cast<const Fn*>(from)); },
            [](void* s) { static_cast<Fn*>(s)->~Fn(); },
        };
    };
    // Needs this to be empty already. ops_ is set last, so if the copy throws, Reset won't destroy
    // a callable that was never built.
    void CopyFrom(const Callback& other) {
        if (other.ops_) other.ops_->Copy(other.storage_, storage_);
        ops_ = other.ops_;
    }

    alignas(std::max_align_t) unsigned char storage_[kCapacity];
    const Ops* ops_ = nullptr;
};

}  // namespace engine
