/*
 * Gives each live Trackable a slot in one shared table and checks handles against it. Construction
 * reuses a freed slot or grows the table. Destruction clears the slot and frees it, and
 * ResolveSlot yields the target only while the generations match.
 */
#include "engine/handle.hpp"

#include <vector>

namespace engine {
namespace {

struct Slot {
    Trackable* Target = nullptr;
    std::uint32_t Generation = 1;
    std::uint32_t NextFree = 0;
};

// Main-thread only, like everything that touches objects.
struct SlotTable {
    std::vector<Slot> Slots{Slot{}};  // slot 0 is never handed out
    // 0 marks an empty free list, which works because slot 0 is never handed out.
    std::uint32_t FreeHead = 0;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

}  // namespace

Trackable::Trackable() {
    SlotTable& t = Table();
    if (t.FreeHead != 0) {
        slot_ = t.FreeHead;
        t.FreeHead = t.Slots[slot_].NextFree;
    } else {
        slot_ = static_cast<std::uint32_t>(t.Slots.size());
        t.Slots.emplace_back();
    }
    t.Slots[slot_].Target = this;
}

Trackable::~Trackable() {
    SlotTable& t = Table();
    Slot& s = t.Slots[slot_];
    s.Target = nullptr;
    // A wrap to 0 skips to 1, since Ref reads 0 as never set.
    if (++s.Generation == 0) s.Generation = 1;
    s.NextFree = t.FreeHead;
    t.FreeHead = slot_;
}

std::uint32_t Trackable::SlotGeneration() const { return Table().Slots[slot_].Generation; }

namespace detail {
Trackable* ResolveSlot(std::uint32_t slot, std::uint32_t generation) {
    const SlotTable& t = Table();
    if (slot >= t.Slots.size()) return nullptr;
    const Slot& s = t.Slots[slot];
    return s.Generation == generation ? s.Target : nullptr;
}
}  // namespace detail

}  // namespace engine
