#pragma once

#include <vector>

#include "engine/behaviour.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/object.hpp"

namespace game {

// Keeps the copies of templates that come and go all through a level (shots, hit effects, broken crates,
// spilled coins): a copy that is done is hidden and shown again for the next spawn of its template, so that
// play allocates nothing once each kind has been seen. A copy is done once hidden (Finish), or once every
// one of its parts is hidden (spilled coins, all collected). The pool lives on an object of the active
// scene and goes with it, copies included.
class SpawnPool final : public engine::Behaviour {
    ENGINE_BEHAVIOUR(SpawnPool)
public:
    // The active scene's pool, made on first use.
    static SpawnPool& Of(engine::Engine& engine);

    void Update() override;

    // A copy of `source` at that pose: a done one, laid out as the template again, or a new one. Null only
    // when the copy could not be made.
    engine::Object* Spawn(const engine::Object& source, engine::Vec3 position, engine::Quat rotation);

    // Ends a copy `seconds` of scaled time from now: a copy of this pool is hidden for the next spawn,
    // anything else destroyed.
    static void Finish(engine::Object& object, float seconds);

    std::size_t CopyCount() const { return entries_.size(); }

private:
    struct Entry {
        const engine::Object* Source = nullptr;
        engine::Ref<engine::Object> Copy;
        double Due = -1;  // scaled time at which it is hidden; -1 when none is set
    };

    static bool Done(const engine::Object& copy);
    static bool SameShape(const engine::Object& copy, const engine::Object& source);
    static void LayOut(engine::Object& copy, const engine::Object& source);
    Entry* Find(const engine::Object& copy);

    std::vector<Entry> entries_;
};

}  // namespace game
