/*
 * Counts a crate's health down and, on the hit that uses it up, swaps the crate for pooled debris
 * and coins and pushes nearby bodies. The templates come from the gameplay handler; without them
 * the break still goes through, with an error logged for each.
 */
#include "level_objects/destructable_object.hpp"

#include "engine/engine.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "gameplay/gameplay_handler.hpp"
#include "level_objects/spawn_pool.hpp"

namespace game {

void DestructableObject::Describe(engine::ClassBuilder<DestructableObject>& c) {
    c.Field("Health", &DestructableObject::Health)
        .Field("isDestroyed", &DestructableObject::isDestroyed)
        .Field("radius", &DestructableObject::radius)
        .Field("Force", &DestructableObject::Force);
}

void DestructableObject::TakeDamage(float _damage) {
    Health -= _damage;
    if (Health > 0 || isDestroyed) return;
    // Set before the break's effects, so a further hit on this crate returns above and can't spawn
    // a second set of debris and coins.
    isDestroyed = true;

    engine::Engine& engine = GetEngine();
    const engine::Vec3 at = Owner().Position();
    GameplayHandler* handler = GameplayHandler::instance.Get();
    engine::Object* debris = handler ? handler->DestBox.Get() : nullptr;
    engine::Object* coins = handler ? handler->DestCoins.Get() : nullptr;
    SpawnPool& pool = SpawnPool::Of(engine);
    if (debris) {
        pool.Spawn(*debris, at, Owner().Rotation());
    } else {
        Log().Error("DestructableObject: no DestBox template for the broken crate");
    }
    if (coins) {
        pool.Spawn(*coins, at + engine::Vec3{0, 0.5f, 0}, engine::Quat{1, 0, 0, 0});
    } else {
        Log().Error("DestructableObject: no DestCoins template for the spilled coins");
    }

    // Other crates and the hero stand firm; only loose bodies fly.
    for (engine::Collider* hit : engine.Physics().OverlapSphere(at, radius)) {
        engine::Object& other = hit->Owner();
        auto* body = other.GetComponent<engine::Rigidbody>();
        // Bodies are filtered by the tag of the collider's own object, which also passes over the
        // breaking crate, still present at this point.
        if (!body || other.Tag == "WoodenBox" || other.Tag == "Player") continue;
        body->AddExplosionForce(Force, at, radius);
    }
    engine.Destroy(Owner());
}

}  // namespace game
