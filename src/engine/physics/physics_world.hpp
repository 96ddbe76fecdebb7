#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/math.hpp"
#include "engine/physics/ray.hpp"
#include "host/physics.hpp"

namespace engine {

inline host::PhysicsVector ToHost(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromHost(host::PhysicsVector v) {
    return {v.X, v.Y, v.Z};
}

class CharacterController;
class Collider;
class Object;

// One bit per object layer (0..31).
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
constexpr LayerMask LayerBit(int layer) {
    return layer >= 0 && layer < 32 ? LayerMask(1) << layer : 0;
}

// Whether queries find trigger volumes too.
enum class QueryTriggers : std::uint8_t { Collide, Ignore };

// How far a ray without a length reaches.
inline constexpr float kMaxRayDistance = 100000;

struct RaycastHit {
    Vec3 Point{0, 0, 0};
    Vec3 Normal{0, 1, 0};  // of the surface hit, towards the ray's origin
    float Distance = 0;    // from the origin
    Collider* HitCollider = nullptr;
    Object* HitObject = nullptr;
};

// The engine's physics: queries for the game, and the bodies of the live colliders (see Collider), driven
// by the host's physics service. Without a service every query finds nothing.
//
// Each frame (Engine::Tick, step 3), for every fixed step of scaled time: static, kinematic and character
// bodies take their objects' world poses (only when the game moved them, or a parent of them: see
// Object::MovedSince), dynamic bodies moved by the game are placed there too, the world steps, and the
// dynamic bodies that moved give their poses back to their objects. Then, once, the contacts that started in
// those steps are delivered, in the order they started: OnCollisionEnter (solid pairs with at least one
// dynamic body or character controller) and OnTriggerEnter (pairs with a trigger, not both static), to the
// enabled behaviours of each of the two colliders' own objects (not their parents). A contact is skipped for
// a receiver when either collider has left the world or either object was hidden or destroyed by an earlier
// handler.
class PhysicsWorld {
public:
    explicit PhysicsWorld(host::Physics* service);
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld();

    bool Available() const { return service_ != nullptr; }
    host::Physics* Service() const { return service_; }

    // Queries. Results are colliders in the world now; their objects are active.
    // Whether any collider overlaps the ball.
    bool CheckSphere(Vec3 centre, float radius, LayerMask mask = kAllLayers,
                     QueryTriggers triggers = QueryTriggers::Collide);
    // The colliders overlapping the ball, each once; valid until the next OverlapSphere.
    std::span<Collider* const> OverlapSphere(Vec3 centre, float radius, LayerMask mask = kAllLayers,
                                             QueryTriggers triggers = QueryTriggers::Collide);
    // The first collider along the ray within maxDistance (direction need not be of length 1).
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kMaxRayDistance,
                                      LayerMask mask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kMaxRayDistance,
                                      LayerMask mask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    // The first collider on the segment; Distance is from `from`.
    std::optional<RaycastHit> Linecast(Vec3 from, Vec3 to, LayerMask mask = kAllLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);

    Vec3 Gravity() const;
    void SetGravity(Vec3 gravity);

    // The engine's frame.
    void Step(float seconds);
    void DeliverContacts();

    // Colliders and their bodies. A collider switched off keeps its body, out of the world, and takes it
    // back when switched on again unless its shape or kind changed meanwhile; its body goes for good with
    // its object (Release).
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Release(Collider& collider);
    // Remakes the bodies of the object's colliders whose kind changed (a Rigidbody came or went).
    void Refresh(Object& object);
    host::CharacterMoveResult MoveCharacter(CharacterController& controller, Vec3 displacement);
    // The collider a user id of the service stands for, while it is in the world.
    Collider* Resolve(std::uint64_t userId) const;
    std::size_t BodyCount() const { return live_.size(); }
    // Bodies kept for colliders that are switched off.
    std::size_t KeptBodyCount() const { return keptBodies_; }

private:
    struct Slot {
        Collider* Owner = nullptr;  // null when free
        Object* Obj = nullptr;
        std::uint32_t Generation = 0;
        std::int32_t LiveIndex = -1;
        host::BodyKind Kind = host::BodyKind::Static;
        float Scale = 1;
        Vec3 Center{0, 0, 0};  // scaled
        Vec3 LastPosition{0, 0, 0};
        Quat LastRotation{1, 0, 0, 0};
        host::BodyId Kept = host::kNoBody;  // the body of a collider that is switched off
    };

    host::BodyKind KindFor(const Collider& collider, bool& drivesRigidbody, std::uint32_t& group) const;
    host::BodyPose PoseFor(const Slot& slot, Vec3 position, Quat rotation) const;
    void FreeSlot(std::uint32_t index);
    void SyncPoses();
    void WriteBack();
    static std::uint64_t UserId(std::uint32_t slot, std::uint32_t generation) {
        return (std::uint64_t(generation) << 32) | slot;
    }

    host::Physics* service_;
    std::vector<Slot> slots_;
    std::vector<host::BodyDesc> descs_;  // by slot: what each body was made as (pose and user id aside)
    std::vector<std::uint32_t> freeSlots_;
    std::vector<std::uint32_t> live_;  // slots in use
    std::size_t keptBodies_ = 0;
    std::uint32_t syncedAt_ = 0;  // the transform clock at the last pose sync
    std::vector<host::ContactStart> pending_;
    std::vector<std::uint64_t> overlapIds_;
    std::vector<Collider*> overlapResult_;
};

}  // namespace engine
