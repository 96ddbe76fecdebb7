// A level-sized scene (a hero with a character controller moving every frame, 300 dynamic bodies, 200
// static ones) played frame by frame through the engine (Engine::Tick with the hero's behaviour: ground
// test, stick move, gravity move, camera line test), against raw Bullet stepping the same bodies in the
// same run with the same fixed step and the hero done by hand with plain sweeps and queries.
//
// Two scenes: "Settled" is steady play, the bodies at rest (asleep) after a warm-up; "Busy" replays the
// first two seconds after the dynamic bodies are dropped onto the level (falling, stacking, tumbling).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "alloc_counter.hpp"
#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/sphere_collider.hpp"
#include "paired_timer.hpp"
#include "platform/common/bullet_physics.hpp"

namespace {

// A multiple of 6, because Level stacks these in piles of 6: 300 gives 50 piles, in five rows of
// ten that still fit on the ground tiles.
constexpr int kDynamic = 300;
// Includes the 100 ground tiles, so the walls and pillars fill up the other 100.
constexpr int kStatic = 200;
constexpr double kFrame = 1.0 / 60;
// Longer than a frame, so some frames run no physics step: at 60 frames and 50 steps a second,
// RawScene steps in five frames out of six.
constexpr float kFixed = 0.02f;
constexpr int kGroundLayer = 8;
// Two seconds at kFrame. The iteration counts below are multiples of it, so that a run ends on a
// whole replay.
constexpr int kBusyFrames = 120;

struct BoxSpec {
    engine::Vec3 Position;
    // Full edge lengths. Bullet's box shape takes half extents, so RawScene halves them.
    engine::Vec3 Size;
};
struct BodySpec {
    engine::Vec3 Position;
    bool Ball;  // a ball of radius 0.4, else a unit crate
};

// The level: 100 ground tiles, 100 walls and pillars, 300 crates and balls in piles.
struct Level {
    std::vector<BoxSpec> Statics;
    std::vector<BodySpec> Dynamics;

    explicit Level(bool dropped) {
        // Ten by ten tiles, 8 wide, with centres from -36 to 36, cover -40 to 40 without gaps. The
        // centre at -0.5 and the height of 1 put the top at y = 0, on which everything else
        // stands.
        for (int i = 0; i < 100; ++i)
            Statics.push_back({{float(i % 10) * 8 - 36, -0.5f, float(i / 10) * 8 - 36}, {8, 1, 8}});
        // A fixed seed, so every run and both sides get the same level.
        std::uint32_t seed = 12345;
        // Yields a float from 0 up to but not including 1: the top 24 bits of the state fit a
        // float exactly, so rounding can't reach 1. The unsigned multiplication wraps by design.
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) / float(1 << 24);
        };
        while (Statics.size() < kStatic) {
            // Braces evaluate their parts from left to right, so the order of the draws, and with
            // it the level, doesn't depend on the compiler. Parentheses would not promise that.
            const engine::Vec3 size{0.5f + 2.5f * next(), 1 + 3 * next(), 0.5f + 2.5f * next()};
            // Half the height as y stands the box on the ground. z stays below 10, clear of the
            // piles, which begin at 14.
            const engine::Vec3 at{next() * 70 - 35, size.y / 2, next() * 45 - 35};
            if (std::abs(at.x) < 11 && std::abs(at.z) < 11) continue;  // the hero's circle stays clear
            Statics.push_back({at, size});
        }
        for (int i = 0; i < kDynamic; ++i) {
            const int pile = i / 6;  // 50 piles of 6
            const int level = i % 6;
            // Every other level is shifted by 0.3, so the bodies in a pile overlap only partly.
            const float x = float(pile % 10) * 6 - 27 + (level % 2) * 0.3f;
            const float z = float(pile / 10) * 5 + 14;  // beyond the walls and the hero's circle
            // At rest the centres are 1 apart, so crates start out touching and balls have just
            // 0.1 to fall. Dropped, they start from 3 up to 10.5, with gaps between them.
            const float y = dropped ? 3 + float(level) * 1.5f : 0.5f + float(level) * 1.0f;
            Dynamics.push_back({{x, y, z}, i % 3 == 2});
        }
    }
};

// What the hero does every frame, shared by both sides.
engine::Vec3 HeroDirection(float t) {
    // The heading turns by half a radian a second, so at kHeroSpeed the path has a radius of 4 /
    // 0.5 = 8. At t = 0 it points along +x, which is why a start at z = -8 puts the circle's
    // middle at the origin.
    return {std::cos(t * 0.5f), 0, std::sin(t * 0.5f)};
}
constexpr float kHeroSpeed = 4;

// ---- through the engine ----------------------------------------------------------------------------

class HeroMover : public engine::Behaviour {
    ENGINE_BEHAVIOUR(HeroMover)
public:
    // RawScene::Frame repeats these steps in the same order and with the same numbers. Change both
    // together, or the two sides no longer do the same work.
    void Update() override {
        const float dt = GetTime().DeltaTime;
        time_ += dt;
        engine::PhysicsWorld& physics = GetEngine().Physics();
        auto* cc = Owner().GetComponent<engine::CharacterController>();
        const engine::Vec3 feet = Owner().Position();
        // Walls carry the ground layer as well as tiles, so standing within 1 of a wall also
        // counts as grounded; crates and balls don't.
        const bool grounded = physics.CheckSphere(feet, 1, engine::LayerBit(kGroundLayer));
        // Without this reset the falling speed would grow for as long as the hero stands. From -5,
        // one frame's gravity gives about -5.33, a push of 0.09 into the ground that keeps him on
        // it.
        if (grounded && vertical_ < 0) vertical_ = -5;
        const engine::Vec3 dir = HeroDirection(time_);
        cc->Move(dir * (kHeroSpeed * dt));
        vertical_ += -9.81f * 2 * dt;
        cc->Move({0, vertical_ * dt, 0});
        const engine::Vec3 head = Owner().Position() + engine::Vec3{0, 1.5f, 0};
        if (auto hit = physics.Linecast(head, head - dir * 4.0f + engine::Vec3{0, 1, 0}))
            seen_ += hit->Distance;
    }
    float Seen() const { return seen_; }

private:
    float time_ = 0;
    float vertical_ = 0;
    float seen_ = 0;
};

struct EngineScene {
    // Declared before Engine, which is handed its address: it must be built first and destroyed
    // last.
    platform::BulletPhysics Physics;
    engine::Engine Engine;
    engine::CharacterController* Hero = nullptr;

    static host::Services WithPhysics(host::Physics& p) {
        host::Services s;
        s.Physics = &p;
        return host::WithNullServices(s);
    }

    explicit EngineScene(const Level& level) : Engine(WithPhysics(Physics), engine::EngineConfig{}) {
        for (const BoxSpec& b : level.Statics) {
            engine::Object& o = Engine.CreateObject("Static");
            // Each object is set up while inactive and switched on once, with its layer, position
            // and components already in place.
            o.SetActive(false);
            o.Layer = kGroundLayer;
            o.SetPosition(b.Position);
            o.AddComponent<engine::BoxCollider>()->Size = b.Size;
            o.SetActive(true);
        }
        for (const BodySpec& d : level.Dynamics) {
            engine::Object& o = Engine.CreateObject(d.Ball ? "Ball" : "Crate");
            o.SetActive(false);
            o.SetPosition(d.Position);
            if (d.Ball)
                o.AddComponent<engine::SphereCollider>()->Radius = 0.4f;
            else
                o.AddComponent<engine::BoxCollider>();
            o.AddComponent<engine::Rigidbody>();
            o.SetActive(true);
        }
        engine::Object& hero = Engine.CreateObject("Hero");
        hero.SetActive(false);
        hero.SetPosition({0, 0.1f, -8});  // walks a circle of radius 8 around the middle
        Hero = hero.AddComponent<engine::CharacterController>();
        Hero->Center = {0, 1, 0};
        hero.AddComponent<HeroMover>();
        hero.SetActive(true);
    }
    void Frame() { Engine.Tick(kFrame); }
    // Depends on both the moves and the line tests, so that handing it to DoNotOptimize keeps
    // their results in use.
    float Checksum() { return Hero->Owner().Position().x + Hero->Owner().GetComponent<HeroMover>()->Seen(); }
};

// ---- raw Bullet ------------------------------------------------------------------------------------

struct RawScene {
    // World keeps pointers to these four, so they stand above it and outlive it.
    btDefaultCollisionConfiguration Config;
    btCollisionDispatcher Dispatcher{&Config};
    btDbvtBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    btDiscreteDynamicsWorld World{&Dispatcher, &Broadphase, &Solver, &Config};
    // Bullet doesn't own shapes or bodies. Shapes comes before Bodies so that each body is
    // destroyed before the shape it points to.
    std::vector<std::unique_ptr<btCollisionShape>> Shapes;
    std::vector<std::unique_ptr<btRigidBody>> Bodies;
    // Bullet's height leaves out the caps: 1 plus two radii of 0.5 makes a capsule 2 tall, with
    // its centre 1 above the feet.
    btCapsuleShape HeroShape{0.5f, 1};
    std::unique_ptr<btRigidBody> Hero;
    btSphereShape Probe{1};
    // Never added to World; it only carries the probe's shape and position into contactTest.
    btCollisionObject ProbeObject;
    double accumulator = 0;
    float time = 0;
    float vertical = 0;
    float seen = 0;

    explicit RawScene(const Level& level) {
        World.setGravity(btVector3(0, -9.81f, 0));
        World.setForceUpdateAllAabbs(false);  // as the engine's world
        for (const BoxSpec& b : level.Statics) {
            Add(std::make_unique<btBoxShape>(btVector3(b.Size.x, b.Size.y, b.Size.z) * 0.5f), 0, b.Position,
                1 << kGroundLayer);
        }
        for (const BodySpec& d : level.Dynamics) {
            std::unique_ptr<btCollisionShape> shape;
            if (d.Ball)
                shape = std::make_unique<btSphereShape>(0.4f);
            else
                shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
            btRigidBody& r = Add(std::move(shape), 1, d.Position, 1);
            // Bullet sweeps a body only when it moves more than 0.4 in one step, which at kFixed
            // means faster than 20 units a second.
            r.setCcdMotionThreshold(0.4f);
            r.setCcdSweptSphereRadius(0.32f);
        }
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &HeroShape);
        info.m_startWorldTransform.setOrigin(btVector3(0, 1.1f, -8));
        Hero = std::make_unique<btRigidBody>(info);
        // The flag has to be set before addRigidBody, which reads it to choose the body's
        // collision group and mask.
        Hero->setCollisionFlags(Hero->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        Hero->setActivationState(DISABLE_DEACTIVATION);
        World.addRigidBody(Hero.get());
        ProbeObject.setCollisionShape(&Probe);
    }
    // Hero and Bodies are declared after World and so die before it. They are taken out here
    // because World's destructor still visits every body it holds.
    ~RawScene() {
        World.removeRigidBody(Hero.get());
        for (auto& b : Bodies) World.removeRigidBody(b.get());
    }

    // Mass 0 makes a static body, with its inertia left at zero. The returned reference stays
    // valid as Bodies grows, since the vector moves only the pointers.
    btRigidBody& Add(std::unique_ptr<btCollisionShape> shape, float mass, engine::Vec3 at, int group) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape.get(), inertia);
        info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
        // Bullet multiplies the spin by (1 - damping) to the power of the time step, so this
        // value, about 0.049, gives a decay of exactly exp(-0.05 * dt).
        info.m_angularDamping = 1 - std::exp(-0.05f);  // a Rigidbody's default angular drag
        Bodies.push_back(std::make_unique<btRigidBody>(info));
        Shapes.push_back(std::move(shape));
        World.addRigidBody(Bodies.back().get(), group, -1);
        return *Bodies.back();
    }

    // The sweep starts inside the hero's own body, which would otherwise be reported as a hit at
    // once.
    struct NotHero : btCollisionWorld::ClosestConvexResultCallback {
        NotHero(const btCollisionObject* self, const btVector3& a, const btVector3& b)
            : ClosestConvexResultCallback(a, b), me(self) {}
        bool needsCollision(btBroadphaseProxy* p) const override {
            return p->m_clientObject != me && ClosestConvexResultCallback::needsCollision(p);
        }
        const btCollisionObject* me;
    };
    struct AnyContact : btCollisionWorld::ContactResultCallback {
        bool any = false;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
            // Bullet may also report points of shapes that are close but still apart, with a
            // positive distance; those aren't contact.
            any = any || cp.getDistance() <= 0;
            return 0;
        }
    };

    // Sweeps the capsule along d and stops at the first hit, without sliding. It stays 1% of d
    // short of the hit: a hit at 0.5 moves him 0.49 of the way, and one below 0.01 leaves him in
    // place instead of moving him back.
    void Move(const btVector3& d) {
        btTransform& t = Hero->getWorldTransform();
        const btVector3 from = t.getOrigin();
        NotHero cb(Hero.get(), from, from + d);
        World.convexSweepTest(&HeroShape, btTransform(btQuaternion::getIdentity(), from),
                              btTransform(btQuaternion::getIdentity(), from + d), cb);
        const float f = cb.hasHit() ? std::max(0.0f, float(cb.m_closestHitFraction) - 0.01f) : 1.0f;
        t.setOrigin(from + d * f);
        // Setting the transform by hand leaves the old box in the broadphase, so it is refreshed
        // for the next query or step.
        World.updateSingleAabb(Hero.get());
    }

    void Frame() {
        accumulator += float(kFrame);
        while (accumulator >= kFixed) {
            // With 0 substeps Bullet advances by exactly kFixed in one step and keeps no time of
            // its own; the accumulator here does that.
            World.stepSimulation(kFixed, 0);
            accumulator -= kFixed;
        }
        const float dt = float(kFrame);
        time += dt;
        const btVector3 centre = Hero->getWorldTransform().getOrigin();
        ProbeObject.getWorldTransform().setOrigin(centre - btVector3(0, 1, 0));
        AnyContact ground;
        // Only the statics were added with this group, so the hero's own body and the dynamic ones
        // are left out.
        ground.m_collisionFilterMask = 1 << kGroundLayer;
        World.contactTest(&ProbeObject, ground);
        if (ground.any && vertical < 0) vertical = -5;
        const engine::Vec3 dir = HeroDirection(time);
        Move(btVector3(dir.x, 0, dir.z) * (kHeroSpeed * dt));
        vertical += -9.81f * 2 * dt;
        Move(btVector3(0, vertical * dt, 0));
        const btVector3 head = Hero->getWorldTransform().getOrigin() + btVector3(0, 0.5f, 0);
        const btVector3 end = head - btVector3(dir.x, dir.y, dir.z) * 4 + btVector3(0, 1, 0);
        btCollisionWorld::ClosestRayResultCallback ray(head, end);
        World.rayTest(head, end, ray);
        // The fraction times the ray's length of about 4.12 is a distance, as the engine's side
        // sums.
        if (ray.hasHit()) seen += ray.m_closestHitFraction * (end - head).length();
    }
    float Checksum() { return Hero->getWorldTransform().getOrigin().x() + seen; }
};

// ---- benchmarks ------------------------------------------------------------------------------------

template <class Scene>
void Settled(benchmark::State& state) {
    const Level level(false);
    Scene scene(level);
    for (int i = 0; i < 600; ++i) scene.Frame();  // ten seconds: everything at rest, tables grown
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint64_t before = bench::AllocationCount();
        scene.Frame();
        allocations += bench::AllocationCount() - before;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(scene.Checksum());
}

template <class Scene>
void Busy(benchmark::State& state) {
    const Level level(true);
    std::unique_ptr<Scene> scene;
    // Starts at the limit so that the first iteration builds the scene.
    int frame = kBusyFrames;
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        if (frame == kBusyFrames) {
            state.PauseTiming();
            // Frees the old scene before the new one is built, so two never exist at once. The
            // allocation count is read after this block, so rebuilding isn't counted.
            scene.reset();
            scene = std::make_unique<Scene>(level);
            frame = 0;
            state.ResumeTiming();
        }
        const std::uint64_t before = bench::AllocationCount();
        scene->Frame();
        allocations += bench::AllocationCount() - before;
        ++frame;
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(scene->Checksum());
}

void BM_PhysicsSettledEngineTick(benchmark::State& s) {
    Settled<EngineScene>(s);
}
void BM_PhysicsSettledRawBullet(benchmark::State& s) {
    Settled<RawScene>(s);
}
void BM_PhysicsBusyEngineTick(benchmark::State& s) {
    Busy<EngineScene>(s);
}
void BM_PhysicsBusyRawBullet(benchmark::State& s) {
    Busy<RawScene>(s);
}
BENCHMARK(BM_PhysicsSettledEngineTick);
BENCHMARK(BM_PhysicsSettledRawBullet);
// Exactly ten replays, so each of the 120 frames weighs the same in the average; a count chosen by
// the library could stop partway through a replay.
BENCHMARK(BM_PhysicsBusyEngineTick)->Iterations(kBusyFrames * 10);
BENCHMARK(BM_PhysicsBusyRawBullet)->Iterations(kBusyFrames * 10);

// Both sides in each iteration, each timed apart (see PairedTimer). Arg 0: settled; 1: busy (both rebuilt
// every 2 s).
void BM_PhysicsPaired(benchmark::State& state) {
    const bool busy = state.range(0) == 1;
    const Level level(busy);
    std::unique_ptr<EngineScene> ours;
    std::unique_ptr<RawScene> raw;
    const auto build = [&] {
        ours = std::make_unique<EngineScene>(level);
        raw = std::make_unique<RawScene>(level);
        if (busy) return;
        for (int i = 0; i < 600; ++i) {  // ten seconds: everything at rest, tables grown
            ours->Frame();
            raw->Frame();
        }
    };
    build();
    bench::PairedTimer timer(state);
    int frame = 0;
    for (auto _ : state) {
        // The count goes up even when the test succeeds. Iterations 1 to 120 play the first build;
        // iteration 121 rebuilds and sets frame to 1, because it goes on to play the new scene's
        // first frame itself.
        if (busy && frame++ == kBusyFrames) {
            state.PauseTiming();
            build();
            frame = 1;
            state.ResumeTiming();
        }
        // The lambdas capture the pointers by reference, so they follow a rebuild.
        timer.Time([&] { ours->Frame(); }, [&] { raw->Frame(); });
    }
    timer.Report<std::micro>(state, "ours", "raw");
    benchmark::DoNotOptimize(ours->Checksum() + raw->Checksum());
}
BENCHMARK(BM_PhysicsPaired)
    ->ArgName("busy")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kBusyFrames * 10)
    ->Apply(bench::WithSpread);

}  // namespace
