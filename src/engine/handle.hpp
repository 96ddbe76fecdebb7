#pragma once

#include <cstdint>
#include <type_traits>

namespace engine {

// Base of everything a weak handle can point at (objects and behaviours). Each instance owns a slot in a
// process-wide table; destroying it bumps the slot's generation, so every handle to it reads as empty.
class Trackable {
public:
    Trackable();
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;
    std::uint32_t SlotIndex() const { return slot_; }
    std::uint32_t SlotGeneration() const;

protected:
    ~Trackable();

private:
    std::uint32_t slot_;
};

namespace detail {
Trackable* ResolveSlot(std::uint32_t slot, std::uint32_t generation);
}

// A weak handle: empty when never set, and empty again once the target is destroyed. Calling through an
// empty handle is a checked null, never a dangling pointer.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {  // NOLINT: implicit on purpose, as a pointer would be
        if (target) {
            const Trackable* t = target;
            slot_ = t->SlotIndex();
            generation_ = t->SlotGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const {
        if (generation_ == 0) return nullptr;
        return static_cast<T*>(detail::ResolveSlot(slot_, generation_));
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() { generation_ = 0; }

private:
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;  // slot generations start at 1, so 0 is "never set"
};

}  // namespace engine
