#pragma once

#include <cstdint>
#include <vector>

namespace host {

// Plain vectors of the physics service, so that this interface needs neither the engine's maths nor Bullet.
struct PhysicsVector {
    float X = 0, Y = 0, Z = 0;
};
struct PhysicsRotation {
    float W = 1, X = 0, Y = 0, Z = 0;
};
struct BodyPose {
    PhysicsVector Position;
    PhysicsRotation Rotation;
};

// Handed out by CreateBody; 0 is no body. The id of a destroyed body may be handed out again.
using BodyId = std::uint32_t;
inline constexpr BodyId kNoBody = 0;

enum class ShapeType : std::uint8_t { Box, Sphere, Capsule };

// Centred on the body's pose. A capsule stands along the body's y axis; Height counts both caps.
struct ShapeDesc {
    ShapeType Type = ShapeType::Box;
    PhysicsVector HalfExtents{0.5f, 0.5f, 0.5f};  // box
    float Radius = 0.5f;                          // sphere, capsule
    float Height = 2;                             // capsule
};

// Static bodies never move by themselves; kinematic ones are placed by their owner; dynamic ones are moved
// by the simulation; a character is a kinematic upright capsule moved with MoveCharacter.
enum class BodyKind : std::uint8_t { Static, Kinematic, Dynamic, Character };

struct BodyDesc {
    ShapeDesc Shape;
    BodyKind Kind = BodyKind::Static;
    bool IsTrigger = false;    // overlaps are reported, nothing is pushed
    int Layer = 0;             // 0..31, matched against query masks
    std::uint32_t Group = 0;   // bodies with the same non-zero group never touch (one rig's own parts)
    std::uint64_t UserId = 0;  // what events and queries report for this body
    BodyPose Pose;
    float Mass = 1;          // dynamic only
    bool UseGravity = true;  // dynamic only
    float LinearDamping = 0;
    float AngularDamping = 0.05f;
};

// Which pairs report a contact start (everything else touches silently or not at all):
// - a solid pair where at least one body is dynamic or a character (a character touching a solid, moved
//   into it or pushed into it by a kinematic body, counts);
// - a pair with a trigger, where at least one body is not static;
// never two static bodies, never two bodies of one group.
struct ContactStart {
    std::uint64_t A = 0, B = 0;  // user ids
    bool IsTrigger = false;
    PhysicsVector Normal;            // from B towards A
    PhysicsVector RelativeVelocity;  // A's velocity minus B's
    int PointCount = 0;
    PhysicsVector Points[4];
};

struct RayHit {
    std::uint64_t UserId = 0;
    PhysicsVector Point;
    PhysicsVector Normal;
    float Fraction = 0;  // of the way from the start to the end of the ray
};

struct CharacterParams {
    float SlopeLimit = 45;    // degrees: steeper surfaces are walls
    float StepOffset = 0.3f;  // ledges up to this height are stepped onto
    float SkinWidth = 0.08f;  // gap kept to what it touches
};

enum CharacterFlags : std::uint8_t {
    kCollidedNone = 0,
    kCollidedSides = 1,
    kCollidedAbove = 2,
    kCollidedBelow = 4
};

struct CharacterHit {
    std::uint64_t UserId = 0;
    PhysicsVector Point;
    PhysicsVector Normal;  // towards the character
};

struct CharacterMoveResult {
    static constexpr int kMaxHits = 8;
    PhysicsVector Position;  // where the capsule's centre ended
    std::uint8_t Flags = kCollidedNone;
    int HitCount = 0;  // the first kMaxHits bodies it touched, each once
    CharacterHit Hits[kMaxHits];
};

struct MovedBody {
    std::uint64_t UserId = 0;
    BodyPose Pose;
};

// Rigid bodies, trigger volumes, character controllers and queries, in one world. The engine creates and
// removes the bodies of its live colliders, places static and kinematic ones before each fixed step, copies
// the poses of the moved dynamic bodies back after it, and delivers the contacts that started in it.
// Layer masks have one bit per layer. Query results never include bodies of a mask's missing layers;
// triggers are included only when asked.
class Physics {
public:
    virtual ~Physics() = default;

    virtual BodyId CreateBody(const BodyDesc& desc) = 0;
    virtual void DestroyBody(BodyId body) = 0;
    // A disabled body is out of the world until it is enabled again: it touches nothing, no query finds
    // it, it does not move and MovedBodies never lists it; it keeps its shape and settings, so that a
    // collider switched off and on again costs no allocation. Enabling places it at `pose` (a teleport) and
    // starts it afresh: no contact from before counts as still touching, and a dynamic body comes back
    // awake, at rest and without pending forces.
    virtual void SetBodyEnabled(BodyId body, bool enabled, const BodyPose& pose) = 0;
    // A teleport: no sweep, contacts are found at the next step.
    virtual void SetPose(BodyId body, const BodyPose& pose) = 0;
    virtual BodyPose Pose(BodyId body) const = 0;

    // Dynamic bodies (no effect on others).
    virtual PhysicsVector Velocity(BodyId body) const = 0;
    virtual void SetVelocity(BodyId body, PhysicsVector velocity) = 0;
    virtual PhysicsVector AngularVelocity(BodyId body) const = 0;
    virtual void SetAngularVelocity(BodyId body, PhysicsVector radiansPerSecond) = 0;
    // A force acts during the next step only; an impulse changes the velocity at once.
    virtual void AddForce(BodyId body, PhysicsVector force) = 0;
    virtual void AddImpulse(BodyId body, PhysicsVector impulse) = 0;
    virtual void SetMass(BodyId body, float mass) = 0;
    virtual void SetUseGravity(BodyId body, bool useGravity) = 0;
    virtual void SetGravity(PhysicsVector gravity) = 0;
    virtual PhysicsVector Gravity() const = 0;

    // Moves a character by collide-and-slide, with swept tests (it never passes through anything solid):
    // walls stop it and it slides along them, it climbs slopes up to the slope limit and ledges up to the
    // step offset when it stood on the ground, and slides off steeper slopes. Triggers never stop it.
    virtual CharacterMoveResult MoveCharacter(BodyId character, PhysicsVector displacement,
                                              const CharacterParams& params) = 0;

    // The user ids of the bodies overlapping the sphere, each once (replaces the contents of `out`).
    virtual void OverlapSphere(PhysicsVector centre, float radius, std::uint32_t layerMask, bool triggers,
                               std::vector<std::uint64_t>& out) = 0;
    virtual bool CheckSphere(PhysicsVector centre, float radius, std::uint32_t layerMask, bool triggers) = 0;
    // The first body along the segment.
    virtual bool Raycast(PhysicsVector from, PhysicsVector to, std::uint32_t layerMask, bool triggers,
                         RayHit& hit) = 0;

    // One fixed step of the simulation.
    virtual void Step(float seconds) = 0;
    // The contacts that started in the last step.
    virtual const std::vector<ContactStart>& ContactStarts() const = 0;
    // The dynamic bodies that were awake in the last step, with their new poses.
    virtual const std::vector<MovedBody>& MovedBodies() const = 0;
};

}  // namespace host
