#include "platform/common/bullet_physics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include <LinearMath/btAlignedAllocator.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

namespace platform {

namespace {

// Bullet's broadphase frees and allocates a tree node whenever a body starts or stops moving, and its
// caches come and go with contacts: small blocks, again and again. Its blocks are kept here in free lists
// by size instead of going back to the heap, so steady play costs the heap nothing. New blocks come from
// operator new. Installed for the whole process before main, so every Bullet block passes through it; a
// block from before (none expected) is told apart by the mark beside it and goes back to free().
class BulletBlocks {
public:
    static void* Allocate(std::size_t size) {
        const std::size_t sizeClass = (size + kGrain - 1) / kGrain;
        if (sizeClass >= kClasses) return Mark(::operator new(size + kHeader), 0);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (FreeBlock* b = free_[sizeClass]) {
                free_[sizeClass] = b->Next;
                return Mark(b, sizeClass);
            }
        }
        const std::size_t bytes = sizeClass * kGrain + kHeader;
        return Mark(::operator new(bytes), sizeClass);
    }
    static void Free(void* p) {
        if (!p) return;
        auto* header = static_cast<std::uint64_t*>(p) - 2;
        if (header[1] != kMark) {
            std::free(p);
            return;
        }
        const std::uint64_t sizeClass = header[0];
        if (sizeClass == 0) {
            ::operator delete(header);
            return;
        }
        auto* b = reinterpret_cast<FreeBlock*>(header);
        std::lock_guard<std::mutex> lock(mutex_);
        b->Next = free_[sizeClass];
        free_[sizeClass] = b;
    }

private:
    struct FreeBlock {
        FreeBlock* Next;
    };
    static constexpr std::size_t kGrain = 16;
    static constexpr std::size_t kClasses = 129;  // pooled up to 2 KiB
    static constexpr std::size_t kHeader = 16;    // keeps the block 16-byte aligned
    static constexpr std::uint64_t kMark = 0xB10C5B10C5B10C5BULL;

    // The mark sits where a malloc'd block keeps its chunk size, which never reads as the mark.
    static void* Mark(void* block, std::uint64_t sizeClass) {
        auto* header = static_cast<std::uint64_t*>(block);
        header[0] = sizeClass;
        header[1] = kMark;
        return header + 2;
    }

    static inline std::mutex mutex_;
    static inline FreeBlock* free_[kClasses] = {};
};

[[maybe_unused]] const bool bulletBlocksInstalled = [] {
    btAlignedAllocSetCustom(BulletBlocks::Allocate, BulletBlocks::Free);
    return true;
}();

constexpr float kSolidTouch = 0.01f;        // solid points this close count as touching
constexpr float kPenetrationSlop = 0.001f;  // a character overlapping less than this is not pushed out
constexpr int kMaxSlides = 4;
constexpr int kMaxDepenetration = 4;
constexpr float kMinGap = 0.001f;

btVector3 ToBt(host::PhysicsVector v) {
    return {v.X, v.Y, v.Z};
}
host::PhysicsVector FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btTransform ToBt(const host::BodyPose& p) {
    btQuaternion q(p.Rotation.X, p.Rotation.Y, p.Rotation.Z, p.Rotation.W);
    if (q.length2() < 1e-12f) q = btQuaternion::getIdentity();
    return btTransform(q.normalized(), ToBt(p.Position));
}
host::BodyPose FromBt(const btTransform& t) {
    const btQuaternion q = t.getRotation();
    return {FromBt(t.getOrigin()), {q.w(), q.x(), q.y(), q.z()}};
}

std::unique_ptr<btCollisionShape> MakeShape(const host::ShapeDesc& s) {
    switch (s.Type) {
        case host::ShapeType::Sphere:
            return std::make_unique<btSphereShape>(std::max(s.Radius, 1e-3f));
        case host::ShapeType::Capsule: {
            const float r = std::max(s.Radius, 1e-3f);
            return std::make_unique<btCapsuleShape>(r, std::max(0.0f, s.Height - 2 * r));
        }
        case host::ShapeType::Box:
        default: {
            const btVector3 half(std::max(s.HalfExtents.X, 1e-3f), std::max(s.HalfExtents.Y, 1e-3f),
                                 std::max(s.HalfExtents.Z, 1e-3f));
            auto box = std::make_unique<btBoxShape>(half);
            // The default margin rounds the edges of thin boxes away: keep it below a quarter of the thinnest
            // side.
            box->setMargin(std::min(box->getMargin(), half.minAxis() * 0.5f));
            return box;
        }
    }
}

// Bullet predicts the pose of every dynamic body each step, asleep or not (damping, integration, a
// renormalised rotation); a sleeping body stands still with no velocity, and its predicted pose is already
// where it stands, so only the awake ones need it. Most of a level's loose props sleep most of the time.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); i++) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

// The solver sizes its work lists to each step's contacts exactly, so every step with more contacts than
// any before reallocates them; grown to twice what is needed, they keep up with piles that settle and
// topple again after a few steps.
class ContactSolver final : public btSequentialImpulseConstraintSolver {
public:
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer,
                        btDispatcher* dispatcher) override {
        int contacts = 0;
        for (int i = 0; i < numManifolds; ++i) contacts += manifolds[i]->getNumContacts();
        Ahead(m_tmpSolverBodyPool, numBodies + 1);
        Ahead(m_tmpSolverContactConstraintPool, contacts);
        Ahead(m_orderTmpConstraintPool, contacts);
        Ahead(m_tmpSolverContactFrictionConstraintPool, 2 * contacts);
        Ahead(m_orderFrictionConstraintPool, 2 * contacts);
        return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds,
                                                               constraints, numConstraints, info, debugDrawer,
                                                               dispatcher);
    }

private:
    template <class List>
    static void Ahead(List& list, int needed) {
        if (list.capacity() < needed) list.reserve(2 * needed);
    }
};

// Pair -> the step in which it last touched, so that a start is a pair that did not touch in the step
// before. Open addressing with linear probing; once grown to the scene's size it allocates no more.
class TouchTable {
public:
    TouchTable() { slots_.assign(1024, Slot{}); }

    // True when the pair starts touching in `step`.
    bool Touch(std::uint64_t key, std::uint64_t step) {
        if ((count_ + 1) * 2 > slots_.size()) Prune(step);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.Key == key) {
                const bool started = s.Step + 1 < step;
                s.Step = step;
                return started;
            }
            if (s.Key == 0) {
                s = {key, step};
                ++count_;
                return true;
            }
        }
    }

private:
    struct Slot {
        std::uint64_t Key = 0;
        std::uint64_t Step = 0;
    };
    static std::size_t Hash(std::uint64_t k) {
        k ^= k >> 33;
        k *= 0xff51afd7ed558ccdULL;
        k ^= k >> 33;
        return static_cast<std::size_t>(k);
    }
    // Keeps the pairs that touched in this step or the one before, in a table at most a quarter full.
    void Prune(std::uint64_t step) {
        std::size_t live = 0;
        for (const Slot& s : slots_) live += s.Key != 0 && s.Step + 1 >= step;
        std::size_t size = slots_.size();
        while ((live + 1) * 4 > size) size *= 2;
        spare_.assign(size, Slot{});
        const std::size_t mask = size - 1;
        for (const Slot& s : slots_) {
            if (s.Key == 0 || s.Step + 1 < step) continue;
            std::size_t i = Hash(s.Key) & mask;
            while (spare_[i].Key != 0) i = (i + 1) & mask;
            spare_[i] = s;
        }
        slots_.swap(spare_);
        count_ = live;
    }

    std::vector<Slot> slots_;
    std::vector<Slot> spare_;
    std::size_t count_ = 0;
};

}  // namespace

struct BulletPhysics::Impl {
    struct Touch {
        std::uint32_t Slot;
        std::uint32_t Serial;
        btVector3 Point;
        btVector3 Normal;
    };

    struct Body {
        std::unique_ptr<btCollisionShape> Shape;
        std::unique_ptr<btRigidBody> Rigid;
        host::BodyKind Kind = host::BodyKind::Static;
        bool Trigger = false;
        std::uint32_t LayerBit = 1;
        std::uint32_t Group = 0;
        std::uint64_t UserId = 0;
        std::uint32_t Serial = 0;
        std::uint32_t Slot = 0;
        std::int32_t ListIndex = -1;  // in dynamics or characters
        bool Enabled = true;
        int EnabledActivation = ACTIVE_TAG;  // what a disabled body goes back to
        bool WasAwake = true;
        bool UseGravity = true;
        // Characters: what the moves since the last step touched.
        std::vector<Touch> MoveTouches;
        bool TouchesStale = false;
        bool Grounded = false;
        bool NeedsDepenetration = true;
    };

    static bool Moves(const Body& b) {
        return b.Kind == host::BodyKind::Dynamic || b.Kind == host::BodyKind::Character;
    }

    // Which pairs are tested at all: exactly those that may report (see host::ContactStart), plus the
    // dynamic pairs that push each other.
    static bool ShouldPair(const Body& a, const Body& b) {
        if (!a.Enabled || !b.Enabled) return false;
        if (a.Group != 0 && a.Group == b.Group) return false;
        if (a.Kind == host::BodyKind::Static && b.Kind == host::BodyKind::Static) return false;
        return a.Trigger || b.Trigger || Moves(a) || Moves(b);
    }

    struct PairFilter final : btOverlapFilterCallback {
        explicit PairFilter(const Impl& owner) : impl(owner) {}
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            const Body* a = impl.BodyOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
            const Body* b = impl.BodyOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
            return a && b && ShouldPair(*a, *b);
        }
        const Impl& impl;
    };

    // What a query or a character's sweep may find.
    struct QueryFilter {
        const Impl* Owner = nullptr;
        std::uint32_t Mask = ~0u;
        bool Triggers = true;
        const Body* Self = nullptr;  // a character: never itself, nor its own group
        const Body* Accept(const btBroadphaseProxy* proxy) const {
            const Body* b = Owner->BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            if (!b || b == Self || !b->Enabled || (b->LayerBit & Mask) == 0 || (b->Trigger && !Triggers)) {
                return nullptr;
            }
            if (Self && Self->Group != 0 && b->Group == Self->Group) return nullptr;
            return b;
        }
    };

    struct SweepHit {
        bool Hit = false;
        const Body* Other = nullptr;
        btVector3 Normal{0, 0, 0};  // towards the swept capsule
        btVector3 Point{0, 0, 0};
    };

    struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
        SweepCallback(const QueryFilter& f, const btVector3& d) : filter(f), dir(d) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return filter.Accept(proxy) != nullptr;
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
            const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                                   : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                         r.m_hitNormalLocal;
            // Surfaces met edge-on or left behind do not block the move.
            if (n.dot(dir) > -1e-3f || r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            hit.Hit = true;
            hit.Other = filter.Owner->BodyOf(r.m_hitCollisionObject);
            hit.Normal = n;
            hit.Point = r.m_hitPointLocal;
            return m_closestHitFraction;
        }
        const QueryFilter& filter;
        btVector3 dir;
        SweepHit hit;
    };

    struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
        OverlapCallback(const QueryFilter& f, const btCollisionObject& q, std::vector<std::uint64_t>* o)
            : filter(f), query(q), out(o) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return !(any && !out) && filter.Accept(proxy) != nullptr;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper* w1, int, int) override {
            if (cp.getDistance() > 0) return 0;
            const btCollisionObject* other =
                w0->getCollisionObject() == &query ? w1->getCollisionObject() : w0->getCollisionObject();
            const Body* b = filter.Owner->BodyOf(other);
            if (!b) return 0;
            any = true;
            if (out && std::find(out->begin(), out->end(), b->UserId) == out->end())
                out->push_back(b->UserId);
            return 0;
        }
        const QueryFilter& filter;
        const btCollisionObject& query;
        std::vector<std::uint64_t>* out;
        bool any = false;
    };

    struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
        PenetrationCallback(const QueryFilter& f, const btCollisionObject& s) : filter(f), self(s) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return filter.Accept(proxy) != nullptr;
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            const float d = -cp.getDistance();
            if (d <= depth) return 0;
            depth = d;
            push = w0->getCollisionObject() == &self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
            return 0;
        }
        const QueryFilter& filter;
        const btCollisionObject& self;
        float depth = 0;
        btVector3 push{0, 0, 0};
    };

    struct RayCallback final : btCollisionWorld::RayResultCallback {
        explicit RayCallback(const QueryFilter& f) : filter(f) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return filter.Accept(proxy) != nullptr;
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            normal = normalInWorldSpace
                         ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return m_closestHitFraction;
        }
        const QueryFilter& filter;
        btVector3 normal{0, 1, 0};
    };

    // One try at a character move; a step up that lands on too steep a surface is tried again without it.
    struct Attempt {
        static constexpr int kMaxHits = 16;
        btVector3 P{0, 0, 0};
        std::uint8_t Flags = host::kCollidedNone;
        bool BadStep = false;
        bool SideBlocked = false;  // the side pass met something
        bool ProbedBelow = false;  // a down pass ran
        int HitCount = 0;
        SweepHit Hits[kMaxHits];
        void Add(const SweepHit& h) {
            if (HitCount < kMaxHits) Hits[HitCount++] = h;
        }
    };

    Impl() : filter(*this) {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Sleeping and static bodies keep their bounds; the ones placed from outside are refreshed by hand.
        world.setForceUpdateAllAabbs(false);
        world.getPairCache()->setOverlapFilterCallback(&filter);
        queryObject.setCollisionShape(&queryShape);
        starts.reserve(256);
        moved.reserve(512);
    }

    ~Impl() {
        for (auto& b : bodies) {
            if (b) world.removeRigidBody(b->Rigid.get());
        }
    }

    const Body* BodyOf(const btCollisionObject* o) const {
        const int i = o->getUserIndex();
        if (i < 0 || static_cast<std::size_t>(i) >= bodies.size()) return nullptr;
        return bodies[static_cast<std::size_t>(i)].get();
    }
    Body* Find(host::BodyId id) const {
        if (id == host::kNoBody || id > bodies.size()) return nullptr;
        return bodies[id - 1].get();
    }
    Body* Alive(std::uint32_t slot, std::uint32_t serial) const {
        Body* b = slot < bodies.size() ? bodies[slot].get() : nullptr;
        return b && b->Serial == serial ? b : nullptr;
    }
    void Refresh(Body& b) {
        world.updateSingleAabb(b.Rigid.get());
        if (b.Kind == host::BodyKind::Dynamic) b.Rigid->activate(true);
    }
    static void ListRemove(std::vector<Body*>& list, Body& b) {
        if (b.ListIndex < 0) return;
        const auto i = static_cast<std::size_t>(b.ListIndex);
        list[i] = list.back();
        list[i]->ListIndex = b.ListIndex;
        list.pop_back();
        b.ListIndex = -1;
    }

    host::BodyId Create(const host::BodyDesc& d) {
        auto body = std::make_unique<Body>();
        Body& b = *body;
        b.Shape = MakeShape(d.Shape);
        b.Kind = d.Kind;
        b.Trigger = d.IsTrigger;
        b.LayerBit = 1u << std::clamp(d.Layer, 0, 31);
        b.Group = d.Group;
        b.UserId = d.UserId;
        b.Serial = nextSerial++;
        b.UseGravity = d.UseGravity;
        const bool dynamic = d.Kind == host::BodyKind::Dynamic;
        const float mass = dynamic ? std::max(d.Mass, 1e-4f) : 0.0f;
        btVector3 inertia(0, 0, 0);
        if (dynamic) b.Shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.Shape.get(), inertia);
        info.m_startWorldTransform = ToBt(d.Pose);
        if (d.Kind == host::BodyKind::Character)
            info.m_startWorldTransform.setRotation(btQuaternion::getIdentity());
        info.m_linearDamping = std::clamp(d.LinearDamping, 0.0f, 1.0f);
        info.m_angularDamping = std::clamp(d.AngularDamping, 0.0f, 1.0f);
        b.Rigid = std::make_unique<btRigidBody>(info);
        btRigidBody& r = *b.Rigid;
        int flags = r.getCollisionFlags();
        if (d.Kind == host::BodyKind::Kinematic || d.Kind == host::BodyKind::Character) {
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        }
        if (d.IsTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        r.setCollisionFlags(flags);
        if (!d.UseGravity) r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        if (d.Kind == host::BodyKind::Kinematic || d.Kind == host::BodyKind::Character) {
            r.setActivationState(DISABLE_DEACTIVATION);
        }
        if (dynamic) {
            // Swept collision once it moves more than half its size in a step.
            btVector3 aabbMin, aabbMax;
            b.Shape->getAabb(btTransform::getIdentity(), aabbMin, aabbMax);
            const float smallest = (aabbMax - aabbMin).minAxis() * 0.5f;
            r.setCcdMotionThreshold(smallest);
            r.setCcdSweptSphereRadius(smallest * 0.8f);
        }

        std::uint32_t slot;
        if (!freeSlots.empty()) {
            slot = freeSlots.back();
            freeSlots.pop_back();
        } else {
            slot = static_cast<std::uint32_t>(bodies.size());
            bodies.emplace_back();
        }
        b.Slot = slot;
        r.setUserIndex(static_cast<int>(slot));
        r.setUserIndex2(static_cast<int>(b.Serial));
        r.setUserIndex3((d.IsTrigger ? kTriggerFlag : 0) |
                        (d.Kind == host::BodyKind::Character ? kCharacterFlag : 0));
        bodies[slot] = std::move(body);  // before adding: the broadphase pairs it at once
        world.addRigidBody(&r, static_cast<int>(b.LayerBit), -1);
        if (dynamic && !d.UseGravity) r.setGravity(btVector3(0, 0, 0));
        if (dynamic) {
            b.ListIndex = static_cast<std::int32_t>(dynamics.size());
            dynamics.push_back(&b);
        } else if (d.Kind == host::BodyKind::Character) {
            b.ListIndex = static_cast<std::int32_t>(characters.size());
            characters.push_back(&b);
            b.MoveTouches.reserve(16);
        }
        return slot + 1;
    }

    void Destroy(host::BodyId id) {
        Body* b = Find(id);
        if (!b) return;
        world.removeRigidBody(b->Rigid.get());
        if (b->Kind == host::BodyKind::Dynamic) ListRemove(dynamics, *b);
        if (b->Kind == host::BodyKind::Character) ListRemove(characters, *b);
        freeSlots.push_back(b->Slot);
        bodies[b->Slot].reset();
    }

    // Adds the pairs a body overlaps now; the broadphase itself only pairs what moves into reach.
    struct PairAdder final : btBroadphaseAabbCallback {
        PairAdder(btBroadphaseProxy* s, btOverlappingPairCache& c) : self(s), cache(c) {}
        bool process(const btBroadphaseProxy* other) override {
            if (other != self) cache.addOverlappingPair(self, const_cast<btBroadphaseProxy*>(other));
            return true;
        }
        btBroadphaseProxy* self;
        btOverlappingPairCache& cache;
    };

    // A disabled body stays in the world with its proxy (taking it out and back in would allocate one),
    // but without pairs: the pair filter and every query skip it, and it is not simulated.
    void SetEnabled(Body& b, bool enabled, const host::BodyPose& pose) {
        if (b.Enabled == enabled) return;
        btRigidBody& r = *b.Rigid;
        btBroadphaseProxy* proxy = r.getBroadphaseHandle();
        btOverlappingPairCache& cache = *world.getPairCache();
        if (!enabled) {
            b.Enabled = false;
            b.EnabledActivation = r.getActivationState();
            cache.removeOverlappingPairsContainingProxy(proxy, &dispatcher);
            r.forceActivationState(DISABLE_SIMULATION);
            if (b.Kind == host::BodyKind::Dynamic) ListRemove(dynamics, b);
            if (b.Kind == host::BodyKind::Character) ListRemove(characters, b);
            b.MoveTouches.clear();
            return;
        }
        b.Enabled = true;
        // A fresh serial: what it touched before it was disabled starts again.
        b.Serial = nextSerial++;
        r.setUserIndex2(static_cast<int>(b.Serial));
        btTransform t = ToBt(pose);
        if (b.Kind == host::BodyKind::Character) t.setRotation(btQuaternion::getIdentity());
        r.setWorldTransform(t);
        r.setInterpolationWorldTransform(t);
        if (b.Kind == host::BodyKind::Dynamic) {
            r.setLinearVelocity(btVector3(0, 0, 0));
            r.setAngularVelocity(btVector3(0, 0, 0));
            r.setInterpolationLinearVelocity(btVector3(0, 0, 0));
            r.setInterpolationAngularVelocity(btVector3(0, 0, 0));
            r.clearForces();
            r.forceActivationState(ACTIVE_TAG);
            r.setDeactivationTime(0);
            b.WasAwake = true;
            b.ListIndex = static_cast<std::int32_t>(dynamics.size());
            dynamics.push_back(&b);
        } else {
            r.forceActivationState(b.EnabledActivation);
        }
        if (b.Kind == host::BodyKind::Character) {
            b.ListIndex = static_cast<std::int32_t>(characters.size());
            characters.push_back(&b);
            b.TouchesStale = false;
            b.Grounded = false;
            b.NeedsDepenetration = true;
        }
        world.updateSingleAabb(&r);
        PairAdder adder(proxy, cache);
        world.getBroadphase()->aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, adder);
    }

    // Moves p along dir by up to `distance`, stopping where the first solid is `gap` away along its normal
    // (less when met at a grazing angle); the distance moved. A surface that stays out of reach is no hit.
    // `backOff`: a capsule found nearer than `gap` moves back to it (by `gap` at most), so one that glided
    // in close over an edge settles at its skin again when it next looks down.
    float Sweep(const Body& c, btVector3& p, const btVector3& dir, float distance, float gap, SweepHit& hit,
                bool backOff = false) {
        constexpr float kGrazing = 0.25f;
        const float probe = distance + gap / kGrazing;
        const btTransform from(btQuaternion::getIdentity(), p);
        const btTransform to(btQuaternion::getIdentity(), p + dir * probe);
        const QueryFilter f{this, ~0u, false, &c};
        SweepCallback cb(f, dir);
        world.convexSweepTest(static_cast<const btConvexShape*>(c.Shape.get()), from, to, cb);
        hit = cb.hit;
        const float stop =
            hit.Hit ? cb.m_closestHitFraction * probe - gap / std::max(-dir.dot(hit.Normal), kGrazing)
                    : distance;
        if (stop >= distance) {
            hit.Hit = false;
            p += dir * distance;
            return distance;
        }
        const float moved = std::max(stop, backOff ? -gap : 0.0f);
        p += dir * moved;
        return moved;
    }

    void Depenetrate(Body& c, btVector3& p) {
        const QueryFilter f{this, ~0u, false, &c};
        for (int i = 0; i < kMaxDepenetration; ++i) {
            c.Rigid->getWorldTransform().setOrigin(p);
            PenetrationCallback cb(f, *c.Rigid);
            world.contactTest(c.Rigid.get(), cb);
            if (cb.depth <= kPenetrationSlop) break;
            p += cb.push * cb.depth;
        }
    }

    // A capsule resting on the edge of a ledge meets it at a slant; what counts is the surface beyond it.
    bool StandsOnEdge(const Body& c, const btVector3& centre, const SweepHit& hit, float cosLimit,
                      float reach) {
        if (hit.Point.y() > reach) return false;
        btVector3 out = hit.Point - centre;
        out.setY(0);
        if (out.length2() < 1e-10f) return false;
        out.normalize();
        const btVector3 from = hit.Point + out * 0.02f + btVector3(0, 0.1f, 0);
        const btVector3 to = from - btVector3(0, 0.3f, 0);
        const QueryFilter f{this, ~0u, false, &c};
        RayCallback cb(f);
        world.rayTest(from, to, cb);
        return cb.hasHit() && cb.m_closestHitFraction > 0 && cb.normal.normalized().y() >= cosLimit;
    }

    // `feet` is the height of the capsule's bottom before the move: what the side pass meets higher than
    // `climb` above it is a wall, however its surface leans (a capsule would ride up any edge otherwise).
    void TryMove(const Body& c, Attempt& a, const btVector3& h, float up, float down, float stepOffset,
                 float gap, float cosLimit, float feet, float climb) {
        btVector3& p = a.P;
        SweepHit hit;
        float lift = 0;
        if (up + stepOffset > 0) {
            const float moved = Sweep(c, p, btVector3(0, 1, 0), up + stepOffset, gap, hit);
            if (hit.Hit) {
                a.Add(hit);
                if (up > 0 && moved < up) a.Flags |= host::kCollidedAbove;
            }
            lift = std::max(0.0f, moved - up);
        }

        btVector3 remaining = h;
        for (int i = 0; i < kMaxSlides && remaining.length2() > 1e-12f; ++i) {
            const float len = remaining.length();
            const btVector3 dir = remaining / len;
            const float moved = Sweep(c, p, dir, len, gap, hit);
            if (!hit.Hit) break;
            a.Add(hit);
            a.SideBlocked = true;
            btVector3 plane = hit.Normal;
            // A wall, a slope too steep, a ledge too high or a ceiling: slide sideways only.
            if (plane.y() < cosLimit || hit.Point.y() > feet + climb) {
                a.Flags |= host::kCollidedSides;
                plane.setY(0);
                if (plane.length2() < 1e-8f) break;
                plane.normalize();
            }
            btVector3 left = dir * (len - moved);
            left -= plane * left.dot(plane);
            if (left.dot(h) <= 0) break;  // no turning back in a corner
            remaining = left;
        }

        const float drop = down + lift;
        if (drop <= 0) return;
        a.ProbedBelow = true;
        btVector3 rem(0, -drop, 0);
        for (int i = 0; i < kMaxSlides && rem.length2() > 1e-12f; ++i) {
            const float len = rem.length();
            const btVector3 dir = rem / len;
            const float moved = Sweep(c, p, dir, len, gap, hit, i == 0);
            if (!hit.Hit) break;
            a.Add(hit);
            if (hit.Normal.y() >= cosLimit || StandsOnEdge(c, p, hit, cosLimit, feet + climb)) {
                a.Flags |= host::kCollidedBelow;
                break;
            }
            if (lift > 0 && i == 0) a.BadStep = true;
            a.Flags |= host::kCollidedSides;  // slides down what is too steep to stand on
            btVector3 left = dir * (len - std::max(moved, 0.0f));
            left -= hit.Normal * left.dot(hit.Normal);
            if (left.y() > -1e-6f) break;
            rem = left;
        }
    }

    host::CharacterMoveResult MoveCharacter(Body& c, const btVector3& d,
                                            const host::CharacterParams& params) {
        host::CharacterMoveResult result;
        if (c.TouchesStale) {
            c.MoveTouches.clear();
            c.TouchesStale = false;
        }
        btVector3 start = c.Rigid->getWorldTransform().getOrigin();
        if (c.NeedsDepenetration) {
            Depenetrate(c, start);
            c.NeedsDepenetration = false;
        }
        const float gap = std::max(params.SkinWidth, kMinGap);
        const float cosLimit =
            std::cos(std::clamp(params.SlopeLimit, 0.0f, 90.0f) * SIMD_RADS_PER_DEG) - 1e-4f;
        const btVector3 h(d.x(), 0, d.z());
        const float up = std::max(0.0f, float(d.y()));
        const float down = std::max(0.0f, -float(d.y()));
        const bool stepping = h.length2() > 1e-12f && c.Grounded && params.StepOffset > 0;
        const auto& capsule = static_cast<const btCapsuleShape&>(*c.Shape);
        const float feet = start.y() - capsule.getHalfHeight() - capsule.getRadius();
        const float climb = std::max(params.StepOffset, 0.0f) + 1e-3f;

        // Most moves meet nothing at the hero's own height: tried flat first, a step is climbed only when
        // that is blocked. Unblocked, the stepped pass would end where the flat one does (what stands in the
        // step's band at the destination is in the flat pass's way too).
        Attempt* a = &attempts[0];
        *a = Attempt{};
        a->P = start;
        TryMove(c, *a, h, up, down, 0.0f, gap, cosLimit, feet, climb);
        if (stepping && a->SideBlocked) {
            Attempt& stepped = attempts[1];
            stepped = Attempt{};
            stepped.P = start;
            TryMove(c, stepped, h, up, down, params.StepOffset, gap, cosLimit, feet, climb);
            if (!stepped.BadStep) a = &stepped;
        }

        for (int i = 0; i < a->HitCount; ++i) {
            const SweepHit& hit = a->Hits[i];
            if (!hit.Other) continue;
            bool seen = false;
            for (int k = 0; k < result.HitCount && !seen; ++k)
                seen = result.Hits[k].UserId == hit.Other->UserId;
            if (!seen && result.HitCount < host::CharacterMoveResult::kMaxHits) {
                result.Hits[result.HitCount++] = {hit.Other->UserId, FromBt(hit.Point), FromBt(hit.Normal)};
            }
            seen = false;
            for (const Touch& t : c.MoveTouches) seen = seen || t.Serial == hit.Other->Serial;
            if (!seen) c.MoveTouches.push_back({hit.Other->Slot, hit.Other->Serial, hit.Point, hit.Normal});
        }
        // A move that never looked down (flat over open ground) leaves what is known of the ground as it was.
        if (d.length2() > 0 && (a->ProbedBelow || !stepping))
            c.Grounded = (a->Flags & host::kCollidedBelow) != 0;
        result.Flags = a->Flags;
        result.Position = FromBt(a->P);
        c.Rigid->getWorldTransform().setOrigin(a->P);
        world.updateSingleAabb(c.Rigid.get());
        return result;
    }

    // Flags kept on the collision object, so the walk over the manifolds reads no body records.
    static constexpr int kTriggerFlag = 1;
    static constexpr int kCharacterFlag = 2;
    static std::uint64_t PairKey(const btCollisionObject& a, const btCollisionObject& b) {
        const auto sa = static_cast<std::uint32_t>(a.getUserIndex2());
        const auto sb = static_cast<std::uint32_t>(b.getUserIndex2());
        return (std::uint64_t(std::min(sa, sb)) << 32) | std::max(sa, sb);
    }

    void CollectContacts() {
        const int n = dispatcher.getNumManifolds();
        constexpr int kAhead = 4;  // manifolds live apart from each other: fetch them a few early
        for (int i = 0; i < n; ++i) {
            if (i + kAhead < n) __builtin_prefetch(dispatcher.getManifoldByIndexInternal(i + kAhead));
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int count = m->getNumContacts();
            if (count == 0) continue;
            const btCollisionObject& oa = *m->getBody0();
            const btCollisionObject& ob = *m->getBody1();
            const int flags = oa.getUserIndex3() | ob.getUserIndex3();
            const float limit = (flags & kTriggerFlag)     ? 0.0f
                                : (flags & kCharacterFlag) ? -kPenetrationSlop
                                                           : kSolidTouch;
            int first = 0;
            while (first < count && m->getContactPoint(first).getDistance() > limit) ++first;
            if (first == count || !touches.Touch(PairKey(oa, ob), step)) continue;
            const Body* a = BodyOf(&oa);
            const Body* b = BodyOf(&ob);
            if (!a || !b) continue;
            host::ContactStart e;
            for (int k = first; k < count && e.PointCount < 4; ++k) {
                const btManifoldPoint& p = m->getContactPoint(k);
                if (p.getDistance() > limit) continue;
                e.Points[e.PointCount++] = FromBt((p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f);
            }
            e.A = a->UserId;
            e.B = b->UserId;
            e.IsTrigger = (flags & kTriggerFlag) != 0;
            e.Normal = FromBt(m->getContactPoint(first).m_normalWorldOnB);
            e.RelativeVelocity = FromBt(a->Rigid->getLinearVelocity() - b->Rigid->getLinearVelocity());
            starts.push_back(e);
        }
        for (const Body* c : characters) {
            for (const Touch& t : c->MoveTouches) {
                const Body* o = Alive(t.Slot, t.Serial);
                if (!o || !touches.Touch(PairKey(*c->Rigid, *o->Rigid), step)) continue;
                host::ContactStart e;
                e.A = c->UserId;
                e.B = o->UserId;
                e.Normal = FromBt(t.Normal);
                e.RelativeVelocity = FromBt(c->Rigid->getLinearVelocity() - o->Rigid->getLinearVelocity());
                e.PointCount = 1;
                e.Points[0] = FromBt(t.Point);
                starts.push_back(e);
            }
        }
    }

    void Step(float seconds) {
        starts.clear();
        moved.clear();
        if (seconds <= 0) return;
        world.stepSimulation(seconds, 0);
        ++step;
        CollectContacts();
        for (Body* c : characters) {
            c->TouchesStale = true;
            c->NeedsDepenetration = true;
        }
        for (Body* d : dynamics) {
            const bool awake = d->Rigid->isActive();
            if (awake || d->WasAwake) moved.push_back({d->UserId, FromBt(d->Rigid->getWorldTransform())});
            d->WasAwake = awake;
        }
    }

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    ContactSolver solver;
    DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    std::vector<std::unique_ptr<Body>> bodies;  // by slot
    std::vector<std::uint32_t> freeSlots;
    std::vector<Body*> dynamics;
    std::vector<Body*> characters;
    std::uint32_t nextSerial = 1;
    std::uint64_t step = 1;
    TouchTable touches;
    std::vector<host::ContactStart> starts;
    std::vector<host::MovedBody> moved;
    btSphereShape queryShape{1};
    btCollisionObject queryObject;
    Attempt attempts[2];  // the flat pass and the stepped one
};

BulletPhysics::BulletPhysics() : impl_(std::make_unique<Impl>()) {}
BulletPhysics::~BulletPhysics() = default;

host::BodyId BulletPhysics::CreateBody(const host::BodyDesc& desc) {
    return impl_->Create(desc);
}
void BulletPhysics::DestroyBody(host::BodyId body) {
    impl_->Destroy(body);
}

void BulletPhysics::SetBodyEnabled(host::BodyId id, bool enabled, const host::BodyPose& pose) {
    if (Impl::Body* b = impl_->Find(id)) impl_->SetEnabled(*b, enabled, pose);
}

void BulletPhysics::SetPose(host::BodyId id, const host::BodyPose& pose) {
    Impl::Body* b = impl_->Find(id);
    if (!b || !b->Enabled) return;
    btTransform t = ToBt(pose);
    btRigidBody& r = *b->Rigid;
    if (b->Kind == host::BodyKind::Character) {
        t.setRotation(btQuaternion::getIdentity());
        b->MoveTouches.clear();
        b->NeedsDepenetration = true;
    }
    r.setWorldTransform(t);
    // Kinematic bodies keep the pose of the last step as their start, so the step sees how fast they moved.
    if (b->Kind != host::BodyKind::Kinematic) r.setInterpolationWorldTransform(t);
    impl_->Refresh(*b);
}

host::BodyPose BulletPhysics::Pose(host::BodyId id) const {
    const Impl::Body* b = impl_->Find(id);
    return b ? FromBt(b->Rigid->getWorldTransform()) : host::BodyPose{};
}

host::PhysicsVector BulletPhysics::Velocity(host::BodyId id) const {
    const Impl::Body* b = impl_->Find(id);
    return b ? FromBt(b->Rigid->getLinearVelocity()) : host::PhysicsVector{};
}

void BulletPhysics::SetVelocity(host::BodyId id, host::PhysicsVector v) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->Kind != host::BodyKind::Dynamic) return;
    b->Rigid->setLinearVelocity(ToBt(v));
    b->Rigid->activate(true);
}

host::PhysicsVector BulletPhysics::AngularVelocity(host::BodyId id) const {
    const Impl::Body* b = impl_->Find(id);
    return b ? FromBt(b->Rigid->getAngularVelocity()) : host::PhysicsVector{};
}

void BulletPhysics::SetAngularVelocity(host::BodyId id, host::PhysicsVector w) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->Kind != host::BodyKind::Dynamic) return;
    b->Rigid->setAngularVelocity(ToBt(w));
    b->Rigid->activate(true);
}

void BulletPhysics::AddForce(host::BodyId id, host::PhysicsVector force) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->Kind != host::BodyKind::Dynamic) return;
    b->Rigid->applyCentralForce(ToBt(force));
    b->Rigid->activate(true);
}

void BulletPhysics::AddImpulse(host::BodyId id, host::PhysicsVector impulse) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->Kind != host::BodyKind::Dynamic) return;
    b->Rigid->applyCentralImpulse(ToBt(impulse));
    b->Rigid->activate(true);
}

void BulletPhysics::SetMass(host::BodyId id, float mass) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->Kind != host::BodyKind::Dynamic) return;
    mass = std::max(mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    b->Shape->calculateLocalInertia(mass, inertia);
    b->Rigid->setMassProps(mass, inertia);
    b->Rigid->updateInertiaTensor();
    b->Rigid->activate(true);
}

void BulletPhysics::SetUseGravity(host::BodyId id, bool useGravity) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->Kind != host::BodyKind::Dynamic) return;
    btRigidBody& r = *b->Rigid;
    b->UseGravity = useGravity;
    if (useGravity) {
        r.setFlags(r.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        r.setGravity(impl_->world.getGravity());
    } else {
        r.setFlags(r.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        r.setGravity(btVector3(0, 0, 0));
    }
    r.activate(true);
}

void BulletPhysics::SetGravity(host::PhysicsVector gravity) {
    impl_->world.setGravity(ToBt(gravity));
    for (Impl::Body* d : impl_->dynamics) {  // the world only tells the awake ones
        if (d->UseGravity) d->Rigid->setGravity(ToBt(gravity));
    }
}

host::PhysicsVector BulletPhysics::Gravity() const {
    return FromBt(impl_->world.getGravity());
}

host::CharacterMoveResult BulletPhysics::MoveCharacter(host::BodyId id, host::PhysicsVector displacement,
                                                       const host::CharacterParams& params) {
    Impl::Body* b = impl_->Find(id);
    if (!b || b->Kind != host::BodyKind::Character || !b->Enabled) return {};
    return impl_->MoveCharacter(*b, ToBt(displacement), params);
}

void BulletPhysics::OverlapSphere(host::PhysicsVector centre, float radius, std::uint32_t layerMask,
                                  bool triggers, std::vector<std::uint64_t>& out) {
    out.clear();
    if (radius <= 0) return;
    impl_->queryShape.setUnscaledRadius(radius);
    impl_->queryObject.getWorldTransform().setOrigin(ToBt(centre));
    const Impl::QueryFilter f{impl_.get(), layerMask, triggers, nullptr};
    Impl::OverlapCallback cb(f, impl_->queryObject, &out);
    impl_->world.contactTest(&impl_->queryObject, cb);
}

bool BulletPhysics::CheckSphere(host::PhysicsVector centre, float radius, std::uint32_t layerMask,
                                bool triggers) {
    if (radius <= 0) return false;
    impl_->queryShape.setUnscaledRadius(radius);
    impl_->queryObject.getWorldTransform().setOrigin(ToBt(centre));
    const Impl::QueryFilter f{impl_.get(), layerMask, triggers, nullptr};
    Impl::OverlapCallback cb(f, impl_->queryObject, nullptr);
    impl_->world.contactTest(&impl_->queryObject, cb);
    return cb.any;
}

bool BulletPhysics::Raycast(host::PhysicsVector from, host::PhysicsVector to, std::uint32_t layerMask,
                            bool triggers, host::RayHit& hit) {
    const btVector3 a = ToBt(from);
    const btVector3 b = ToBt(to);
    if ((b - a).length2() < 1e-12f) return false;
    const Impl::QueryFilter f{impl_.get(), layerMask, triggers, nullptr};
    Impl::RayCallback cb(f);
    impl_->world.rayTest(a, b, cb);
    if (!cb.hasHit()) return false;
    const Impl::Body* body = impl_->BodyOf(cb.m_collisionObject);
    if (!body) return false;
    hit.UserId = body->UserId;
    hit.Fraction = cb.m_closestHitFraction;
    hit.Point = FromBt(a.lerp(b, cb.m_closestHitFraction));
    hit.Normal = FromBt(cb.normal.normalized());
    return true;
}

void BulletPhysics::Step(float seconds) {
    impl_->Step(seconds);
}
const std::vector<host::ContactStart>& BulletPhysics::ContactStarts() const {
    return impl_->starts;
}
const std::vector<host::MovedBody>& BulletPhysics::MovedBodies() const {
    return impl_->moved;
}

int BulletPhysics::BodyCount() const {
    return static_cast<int>(impl_->bodies.size() - impl_->freeSlots.size());
}

}  // namespace platform
