/*
 * Mirrors enabled colliders as bodies in the physics service and carries poses both ways. Each
 * collider in the world holds a slot, whose index and generation form the user id that comes back
 * with results; Resolve turns that id into a collider or rejects it as stale. Step pushes poses
 * set by the game, simulates, writes dynamic bodies back to their objects and queues new contacts,
 * which DeliverContacts later hands to the behaviours. Without a service, bodies are not made and
 * queries find nothing.
 */
#include "engine/physics/physics_world.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/collision.hpp"
#include "engine/physics/rigidbody.hpp"

namespace engine {

namespace {

// The first Rigidbody decides: if it is disabled the answer is null, even when another one
// follows.
Rigidbody* EnabledRigidbody(const Object& o) {
    for (const auto& b : o.Behaviours()) {
        if (auto* rb = dynamic_cast<Rigidbody*>(b.get())) return rb->Enabled() ? rb : nullptr;
    }
    return nullptr;
}

bool HasEnabledController(const Object& o, const Collider* except) {
    for (const auto& b : o.Behaviours()) {
        auto* cc = dynamic_cast<CharacterController*>(b.get());
        if (cc && cc != except && cc->Enabled()) return true;
    }
    return false;
}

bool Usable(const Collider* c) {
    return c && c->Owner().ActiveInHierarchy() && !c->Owner().IsDestroyed();
}

// Turns a drag of 0 or more into a fraction: 0 gives 0, 1 gives about 0.632, and larger values
// approach 1. Negative drag counts as 0.
float DampingFromDrag(float drag) {
    return 1 - std::exp(-std::max(0.0f, drag));
}

bool SameShape(const host::ShapeDesc& a, const host::ShapeDesc& b) {
    return a.Type == b.Type && a.HalfExtents.X == b.HalfExtents.X && a.HalfExtents.Y == b.HalfExtents.Y &&
           a.HalfExtents.Z == b.HalfExtents.Z && a.Radius == b.Radius && a.Height == b.Height;
}

// Whether a body made as `a` can serve where `b` is wanted (pose and user id aside).
bool SameBody(const host::BodyDesc& a, const host::BodyDesc& b) {
    return SameShape(a.Shape, b.Shape) && a.Kind == b.Kind && a.IsTrigger == b.IsTrigger &&
           a.Layer == b.Layer && a.Group == b.Group && a.Mass == b.Mass && a.UseGravity == b.UseGravity &&
           a.LinearDamping == b.LinearDamping && a.AngularDamping == b.AngularDamping;
}

}  // namespace

PhysicsWorld::PhysicsWorld(host::Physics* service) : service_(service) {
    pending_.reserve(256);
    overlapIds_.reserve(64);
    overlapResult_.reserve(64);
}

PhysicsWorld::~PhysicsWorld() = default;

// ---- bodies ----------------------------------------------------------------------------------------

host::BodyKind PhysicsWorld::KindFor(const Collider& collider, bool& drivesRigidbody,
                                     std::uint32_t& group) const {
    drivesRigidbody = false;
    group = 0;
    const Object& o = collider.Owner();
    // Tested first, so a controller stays a character even beside a Rigidbody.
    if (dynamic_cast<const CharacterController*>(&collider)) {
        // One is added because group 0 is what a collider outside any rig gets, and slot indices
        // may start at 0.
        group = o.SlotIndex() + 1;
        return host::BodyKind::Character;
    }
    if (Rigidbody* rb = EnabledRigidbody(o)) {
        group = o.SlotIndex() + 1;
        // The Rigidbody goes to the collider that already holds it or, when it is free, to the one
        // asking now; the others become kinematic parts of the same group.
        if (!rb->collider_ || rb->collider_ == &collider) {
            drivesRigidbody = true;
            return rb->isKinematic_ ? host::BodyKind::Kinematic : host::BodyKind::Dynamic;
        }
        return host::BodyKind::Kinematic;
    }
    if (HasEnabledController(o, &collider)) {
        group = o.SlotIndex() + 1;
        return host::BodyKind::Kinematic;
    }
    // The nearest ancestor with an enabled Rigidbody or controller names the group, so all parts
    // below it share one number.
    for (const Object* p = o.Parent(); p; p = p->Parent()) {
        if (EnabledRigidbody(*p) || HasEnabledController(*p, nullptr)) {
            group = p->SlotIndex() + 1;
            return host::BodyKind::Kinematic;
        }
    }
    return host::BodyKind::Static;
}

host::BodyPose PhysicsWorld::PoseFor(const Slot& slot, Vec3 position, Quat rotation) const {
    // The body sits at the shape's centre, not at the object's origin. Slot::Center is already
    // scaled, so rotating it is enough: position (0,1,0) with centre (0,0.5,0) and no rotation
    // gives (0,1.5,0).
    const Vec3 centre = position + rotation * slot.Center;
    return {ToHost(centre), {rotation.w, rotation.x, rotation.y, rotation.z}};
}

// Describes the wanted body first, then chooses between the kept body and a new one, and only then
// enters the collider in live_ and claims the Rigidbody. A collider already in the world is left
// alone.
void PhysicsWorld::Add(Collider& collider) {
    if (!service_ || collider.InWorld()) return;
    bool drives = false;
    std::uint32_t group = 0;
    const host::BodyKind kind = KindFor(collider, drives, group);
    Object& o = collider.Owner();
    const float scale = o.WorldScale();

    host::BodyDesc d;
    d.Shape = collider.Shape(scale);
    d.Kind = kind;
    d.IsTrigger = kind != host::BodyKind::Character && collider.IsTrigger;
    d.Layer = o.Layer;
    d.Group = group;
    Rigidbody* rb = drives ? EnabledRigidbody(o) : nullptr;
    if (rb) {
        d.Mass = rb->mass_;
        d.UseGravity = rb->useGravity_;
        d.LinearDamping = DampingFromDrag(rb->drag_);
        d.AngularDamping = DampingFromDrag(rb->angularDrag_);
    }

    std::uint32_t index = collider.slot_;
    const bool kept = collider.kept_;
    collider.kept_ = false;
    if (kept) {
        --keptBodies_;
        // descs_ holds what the kept body was made with. Any difference, such as a new layer or
        // mass, rules out reuse.
        if (!SameBody(descs_[index], d)) {  // resized, or its kind changed: made anew
            service_->DestroyBody(slots_[index].Kept);
            FreeSlot(index);
        }
    }
    // FreeSlot has cleared Owner if the body was just destroyed, so this is then false and a slot
    // is picked afresh. A reused slot keeps its generation, so the user id given to its body at
    // creation still matches.
    const bool reuse = kept && slots_[index].Owner == &collider;
    if (!reuse) {
        if (!freeSlots_.empty()) {
            index = freeSlots_.back();
            freeSlots_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.push_back(Slot{});
            slots_.back().Generation = 1;
            descs_.emplace_back();
        }
    }
    // Taken only now, because growing slots_ above may move its elements.
    Slot& s = slots_[index];
    s.Owner = &collider;
    s.Obj = &o;
    s.Kind = kind;
    s.Scale = scale;
    // Scaled once, here: a later change of the object's scale or of Center reaches the slot only
    // when the collider is added again.
    s.Center = collider.Center * s.Scale;
    // Records the pose the body starts with, so that SyncPoses does not send it a second time.
    s.LastPosition = o.Position();
    s.LastRotation = o.Rotation();
    d.UserId = UserId(index, s.Generation);
    d.Pose = PoseFor(s, s.LastPosition, s.LastRotation);
    if (reuse) {
        collider.body_ = s.Kept;
        s.Kept = host::kNoBody;
        service_->SetBodyEnabled(collider.body_, true, d.Pose);
    } else {
        descs_[index] = d;
        collider.body_ = service_->CreateBody(d);
    }
    collider.slot_ = index;
    collider.kind_ = kind;
    s.LiveIndex = static_cast<std::int32_t>(live_.size());
    live_.push_back(index);
    if (rb) {
        rb->collider_ = &collider;
        if (kind == host::BodyKind::Dynamic) {
            // Gives back the velocities Remove saved, so a body switched off and on goes on
            // moving.
            if (rb->velocity_ != Vec3{0, 0, 0}) service_->SetVelocity(collider.body_, ToHost(rb->velocity_));
            if (rb->angularVelocity_ != Vec3{0, 0, 0}) {
                service_->SetAngularVelocity(collider.body_, ToHost(rb->angularVelocity_));
            }
        }
    }
}

void PhysicsWorld::Remove(Collider& collider) {
    if (!collider.InWorld()) return;
    // Looked up before anything changes, since the link is needed to save the velocities of a
    // dynamic body, which cannot be read once the body is gone.
    Rigidbody* rb = collider.AttachedRigidbody();
    if (rb) {
        if (collider.kind_ == host::BodyKind::Dynamic) {
            rb->velocity_ = FromHost(service_->Velocity(collider.body_));
            rb->angularVelocity_ = FromHost(service_->AngularVelocity(collider.body_));
        }
        rb->collider_ = nullptr;
    }
    Slot& s = slots_[collider.slot_];
    const auto at = static_cast<std::size_t>(s.LiveIndex);
    // The last entry fills the gap: in live_ {4, 7, 9}, removing slot 4 gives {9, 7}, and slot 9
    // now records place 0. When the leaving slot is itself the last, these lines write to it, so
    // its -1 must come after them.
    live_[at] = live_.back();
    slots_[live_[at]].LiveIndex = s.LiveIndex;
    live_.pop_back();
    s.LiveIndex = -1;
    Object& o = collider.Owner();
    if (o.IsDestroyed()) {
        service_->DestroyBody(collider.body_);
        FreeSlot(collider.slot_);
    } else {
        // Kept for the next time it is switched on: hit volumes and pooled objects come and go often.
        service_->SetBodyEnabled(collider.body_, false, {});
        s.Kept = collider.body_;
        collider.kept_ = true;
        ++keptBodies_;
    }
    // Must come before Refresh, which skips colliders without a body and so does not add this one
    // again.
    collider.body_ = host::kNoBody;
    // Another collider of the object takes the rigid body over.
    if (rb && o.ActiveInHierarchy() && !o.IsDestroyed()) Refresh(o);
}

void PhysicsWorld::Release(Collider& collider) {
    // Remove keeps the body when only the collider goes and its object lives on; that kept body is
    // what remains to be destroyed here. If Remove destroyed it already, kept_ is false and
    // nothing is left to do.
    Remove(collider);
    if (!collider.kept_) return;
    collider.kept_ = false;
    --keptBodies_;
    service_->DestroyBody(slots_[collider.slot_].Kept);
    FreeSlot(collider.slot_);
}

void PhysicsWorld::FreeSlot(std::uint32_t index) {
    Slot& s = slots_[index];
    // Everything returns to its default except the generation, which goes up by one, so ids held
    // by queued contacts cannot resolve to the slot's next owner.
    s = Slot{.Generation = s.Generation + 1};
    freeSlots_.push_back(index);
}

// Remakes the bodies on this object whose kind, or whose hold on the Rigidbody, no longer fits. It
// does not visit children.
void PhysicsWorld::Refresh(Object& object) {
    if (!service_) return;
    const auto& behaviours = object.Behaviours();
    for (std::size_t i = 0; i < behaviours.size(); ++i) {
        auto* c = dynamic_cast<Collider*>(behaviours[i].get());
        if (!c || !c->InWorld()) continue;
        bool drives = false;
        std::uint32_t group = 0;
        const host::BodyKind kind = KindFor(*c, drives, group);
        // Kind alone is not enough: two kinematic colliders may differ only in which of them holds
        // the Rigidbody.
        if (kind == c->kind_ && drives == (c->AttachedRigidbody() != nullptr)) continue;
        Rigidbody* rb = c->AttachedRigidbody();
        if (rb) rb->collider_ = nullptr;  // so Remove hands nothing over while this walk remakes them
        Remove(*c);
        Add(*c);
    }
}

Collider* PhysicsWorld::Resolve(std::uint64_t userId) const {
    // The low 32 bits are the slot index and the high 32 the generation: 0x0000000200000005 is
    // slot 5, generation 2, and gives null once that slot has been freed. The LiveIndex test also
    // turns away bodies kept out of the world.
    const auto index = static_cast<std::uint32_t>(userId);
    if (index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    return s.Owner && s.LiveIndex >= 0 && s.Generation == static_cast<std::uint32_t>(userId >> 32) ? s.Owner
                                                                                                   : nullptr;
}

host::CharacterMoveResult PhysicsWorld::MoveCharacter(CharacterController& controller, Vec3 displacement) {
    // The controller must be in the world, which CharacterController::Move checks first; otherwise
    // slot_ may belong to another collider.
    Slot& s = slots_[controller.slot_];
    Object& o = *s.Obj;
    const Vec3 p = o.Position();
    const Quat q = o.Rotation();
    // Turning in place is no teleport: only where the capsule stands counts.
    const Vec3 centre = p + q * s.Center;
    const Vec3 lastCentre = s.LastPosition + s.LastRotation * s.Center;
    // The game has placed the object elsewhere since the last move, so the body is set there
    // before the sweep starts. The squared limit 1e-12 means a distance of one millionth of a
    // unit.
    if (glm::dot(centre - lastCentre, centre - lastCentre) > 1e-12f) {
        service_->SetPose(controller.body_, PoseFor(s, p, q));
    }
    const host::CharacterParams params{controller.SlopeLimit, controller.StepOffset * s.Scale,
                                       controller.SkinWidth * s.Scale};
    const host::CharacterMoveResult r =
        service_->MoveCharacter(controller.body_, ToHost(displacement), params);
    // The result is the capsule's centre, so the rotated offset comes off to give the object's
    // position.
    o.SetPosition(FromHost(r.Position) - q * s.Center);
    // Read back rather than taken from the result, because going through a parent may round it,
    // and SyncPoses compares exactly.
    s.LastPosition = o.Position();
    s.LastRotation = q;
    return r;
}

// ---- stepping --------------------------------------------------------------------------------------

void PhysicsWorld::SyncPoses() {
    // Most bodies stand still (static scenery, sleeping piles): only those whose object or a parent of it
    // had its transform set since the last sync can have moved.
    const std::uint32_t since = syncedAt_;
    // Advanced before any pose is read. If the last sync left the clock at 5, moves since then
    // carry at least 5 and are found now, while those made from here on carry at least 6 and are
    // found next time.
    syncedAt_ = Object::AdvanceTransformClock();
    constexpr std::size_t kAhead = 8;  // bodies' objects are scattered: fetch them a few bodies early
    const std::size_t n = live_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kAhead < n) __builtin_prefetch(slots_[live_[i + kAhead]].Obj);
        Slot& s = slots_[live_[i]];
        const Object& o = *s.Obj;
        if (!o.MovedSince(since)) continue;
        const bool root = o.Parent() == nullptr;  // most bodies: no need to walk up the hierarchy
        const Vec3 p = root ? o.LocalPosition() : o.Position();
        const Quat q = root ? o.LocalRotation() : o.Rotation();
        // A stamp says only that a setter ran. Poses from WriteBack are stamped too, and this
        // stops them from being sent straight back to the service.
        if (p == s.LastPosition && q == s.LastRotation) continue;
        if (s.Kind == host::BodyKind::Character) {
            // Worked out before the stored pose is overwritten. Turning about y leaves a centre at
            // (0,1,0) in place, but swings one at (1,0,0) around, and that does count as a move.
            const Vec3 moved = (p + q * s.Center) - (s.LastPosition + s.LastRotation * s.Center);
            s.LastRotation = q;
            if (glm::dot(moved, moved) <= 1e-12f) {
                s.LastPosition = p;
                continue;
            }
        }
        s.LastPosition = p;
        s.LastRotation = q;
        service_->SetPose(s.Owner->body_, PoseFor(s, p, q));
    }
}

void PhysicsWorld::WriteBack() {
    for (const host::MovedBody& m : service_->MovedBodies()) {
        Collider* c = Resolve(m.UserId);
        if (!c) continue;
        Slot& s = slots_[c->slot_];
        // Only dynamic bodies lead their objects; static and kinematic ones follow them, and a
        // controller's object is placed by MoveCharacter.
        if (s.Kind != host::BodyKind::Dynamic) continue;
        const Quat q{m.Pose.Rotation.W, m.Pose.Rotation.X, m.Pose.Rotation.Y, m.Pose.Rotation.Z};
        // The reverse of PoseFor: from the shape's centre back to the object's origin.
        s.Obj->SetPositionAndRotation(FromHost(m.Pose.Position) - q * s.Center, q);
        // Stored as the object now reports it, after parents and normalising, so that the next
        // sync sees no change unless something else moves it.
        s.LastPosition = s.Obj->Position();
        s.LastRotation = s.Obj->Rotation();
    }
}

void PhysicsWorld::Step(float seconds) {
    if (!service_) return;
    // Must precede the simulation, or it would run with old poses and WriteBack could overwrite
    // what the game had set.
    SyncPoses();
    service_->Step(seconds);
    WriteBack();
    const std::vector<host::ContactStart>& starts = service_->ContactStarts();
    // Appended, so the contacts of several steps add up until DeliverContacts clears them.
    pending_.insert(pending_.end(), starts.begin(), starts.end());
}

void PhysicsWorld::DeliverContacts() {
    // Handlers cannot add contacts (no step runs until the next frame), so the list stays put.
    for (std::size_t i = 0; i < pending_.size(); ++i) {
        const host::ContactStart& e = pending_[i];
        // Each contact is told twice, once to each object, with the roles swapped.
        for (int side = 0; side < 2; ++side) {
            const std::uint64_t selfId = side == 0 ? e.A : e.B;
            const std::uint64_t otherId = side == 0 ? e.B : e.A;
            // Normal and relative velocity are given as A sees them, so they are negated for B: a
            // normal of (0,1,0) for A reaches B as (0,-1,0).
            const float sign = side == 0 ? 1.0f : -1.0f;
            Collider* self = Resolve(selfId);
            Collider* other = Resolve(otherId);
            // Ids are resolved only now, so a collider that was removed or hidden after the step
            // drops out here.
            if (!Usable(self) || !Usable(other)) continue;
            Object& receiver = self->Owner();
            Collision collision;
            if (!e.IsTrigger) {
                collision.RelativeVelocity = FromHost(e.RelativeVelocity) * sign;
                // Keeps the count within the Points array and at least 1, as Collision promises.
                collision.PointCount = std::clamp(e.PointCount, 1, Collision::kMaxPoints);
                const Vec3 normal = FromHost(e.Normal) * sign;
                for (int k = 0; k < collision.PointCount; ++k) {
                    collision.Points[static_cast<std::size_t>(k)] = {FromHost(e.Points[k]), normal};
                }
            }
            for (std::size_t k = 0; k < receiver.Behaviours().size(); ++k) {
                // A handler may have hidden, destroyed or removed either side.
                self = Resolve(selfId);
                other = Resolve(otherId);
                if (!Usable(self) || !Usable(other)) break;
                Behaviour& b = *receiver.Behaviours()[k];
                // Checked for each behaviour in turn, because an earlier handler may have disabled
                // this one.
                if (!b.IsActiveAndEnabled()) continue;
                if (e.IsTrigger) {
                    b.OnTriggerEnter(other->Owner());
                } else {
                    collision.Other = &other->Owner();
                    collision.OtherCollider = other;
                    // Set again for each call, since a handler may change the tag and leave an
                    // older view dangling.
                    collision.OtherTag = other->Owner().Tag;
                    b.OnCollisionEnter(collision);
                }
            }
        }
    }
    pending_.clear();
}

// ---- queries ---------------------------------------------------------------------------------------

bool PhysicsWorld::CheckSphere(Vec3 centre, float radius, LayerMask mask, QueryTriggers triggers) {
    return service_ &&
           service_->CheckSphere(ToHost(centre), radius, mask, triggers == QueryTriggers::Collide);
}

std::span<Collider* const> PhysicsWorld::OverlapSphere(Vec3 centre, float radius, LayerMask mask,
                                                       QueryTriggers triggers) {
    // The returned span points into this member, so the next call overwrites it; copy the result
    // before querying again.
    overlapResult_.clear();
    if (!service_) return {};
    service_->OverlapSphere(ToHost(centre), radius, mask, triggers == QueryTriggers::Collide, overlapIds_);
    for (const std::uint64_t id : overlapIds_) {
        if (Collider* c = Resolve(id)) overlapResult_.push_back(c);
    }
    return overlapResult_;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) {
    const float length = glm::length(direction);
    // Written as a negation so that a NaN distance is refused along with zero and negative ones.
    if (!service_ || !(maxDistance > 0) || length < 1e-8f) return std::nullopt;
    // The cap also turns an infinite distance into a usable end point.
    const float reach = std::min(maxDistance, kMaxRayDistance);
    // The direction need not be a unit vector: (0,0,2) with a reach of 10 is scaled by 5 and ends
    // 10 units away.
    return Linecast(origin, origin + direction * (reach / length), mask, triggers);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Ray& ray, float maxDistance, LayerMask mask,
                                                QueryTriggers triggers) {
    return Raycast(ray.Origin, ray.Direction, maxDistance, mask, triggers);
}

std::optional<RaycastHit> PhysicsWorld::Linecast(Vec3 from, Vec3 to, LayerMask mask, QueryTriggers triggers) {
    const float length = glm::length(to - from);
    if (!service_ || length < 1e-8f) return std::nullopt;
    host::RayHit h;
    if (!service_->Raycast(ToHost(from), ToHost(to), mask, triggers == QueryTriggers::Collide, h)) {
        return std::nullopt;
    }
    Collider* c = Resolve(h.UserId);
    if (!c) return std::nullopt;
    return RaycastHit{FromHost(h.Point), FromHost(h.Normal), h.Fraction * length, c, &c->Owner()};
}

Vec3 PhysicsWorld::Gravity() const {
    return service_ ? FromHost(service_->Gravity()) : Vec3{0, 0, 0};
}

void PhysicsWorld::SetGravity(Vec3 gravity) {
    if (service_) service_->SetGravity(ToHost(gravity));
}

}  // namespace engine
