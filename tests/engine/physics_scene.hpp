/*
 * Builds the objects that the physics tests share and supplies two behaviours, one that moves a
 * hero and one that writes down contacts. Spawn does the building; Box, Ground and Hero pass it
 * their own setup. Walker drives the controller from Update, while ContactRecorder stores what the
 * engine hands to its contact callbacks, for a test to read later.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/physics/box_collider.hpp"
#include "engine/physics/character_controller.hpp"
#include "engine/physics/collision.hpp"
#include "engine/physics/rigidbody.hpp"
#include "engine/physics/sphere_collider.hpp"

// Small scenes for the physics tests. Objects are built asleep and woken once set up, since a collider's
// shape is read when its body is made.
namespace physics_scene {

using engine::Vec3;

// The setup gets the component while the object is asleep, so whatever it changes or adds is there
// when the body is made. The position is local with a parent and in the world without one.
template <class T, class F>
T& Spawn(engine::Engine& e, const std::string& name, Vec3 position, F&& setUp,
         engine::Object* parent = nullptr) {
    engine::Object& o = e.CreateObject(name, parent);
    o.SetActive(false);
    if (parent)
        o.SetLocalPosition(position);
    else
        o.SetPosition(position);
    T* t = o.AddComponent<T>();
    setUp(*t);
    o.SetActive(true);
    return *t;
}

inline engine::BoxCollider& Box(engine::Engine& e, const std::string& name, Vec3 position, Vec3 size,
                                Vec3 euler = {0, 0, 0}, engine::Object* parent = nullptr) {
    return Spawn<engine::BoxCollider>(
        e, name, position,
        [&](engine::BoxCollider& c) {
            c.Size = size;
            c.Owner().SetEulerAngles(euler);
        },
        parent);
}

// The top face is at y = 0 and reaches 30 units from the origin along x and z.
inline engine::BoxCollider& Ground(engine::Engine& e) {
    engine::BoxCollider& g = Box(e, "Ground", {0, -0.5f, 0}, {60, 1, 60});
    g.Owner().Tag = "Ground";
    return g;
}

// An upright hero: feet at its object's position, 2 high, radius 0.5.
inline engine::CharacterController& Hero(engine::Engine& e, Vec3 feet) {
    return Spawn<engine::CharacterController>(e, "Hero", feet, [](engine::CharacterController& c) {
        c.Center = {0, 1, 0};
        c.Owner().Tag = "Player";
    });
}

// Walks its controller the way the hero does: the stick's move, then gravity with the ground stick.
class Walker : public engine::Behaviour {
    ENGINE_BEHAVIOUR(Walker)
public:
    Vec3 Speed{0, 0, 0};
    float Vertical = 0;
    void Update() override {
        auto* cc = Owner().GetComponent<engine::CharacterController>();
        const float dt = GetTime().DeltaTime;
        // On the ground the fall speed goes back to -5, or it would keep growing; the rest of it
        // presses the controller down. At 60 frames a second the frame's downward move is then
        // 5.327 / 60, about 0.09.
        if (cc->IsGrounded() && Vertical < 0) Vertical = -5;
        cc->Move(Speed * dt);
        Vertical += -9.81f * 2 * dt;
        cc->Move({0, Vertical * dt, 0});
    }
};

// Everything its object's contacts deliver.
class ContactRecorder : public engine::Behaviour {
    ENGINE_BEHAVIOUR(ContactRecorder)
public:
    struct Entry {
        bool Trigger = false;
        std::string Other;
        std::string Tag;
        int PointCount = 0;
        Vec3 Point{0, 0, 0};
        Vec3 Normal{0, 0, 0};
        std::int64_t Frame = 0;
    };
    std::vector<Entry> Entries;
    bool HideSelfOnContact = false;

    void OnCollisionEnter(const engine::Collision& c) override {
        // Reads the first point unchecked, so a collision must come with at least one. Name and
        // tag are stored as strings of the entry's own, which outlives the callback.
        Entries.push_back({false, c.Other->Name, std::string(c.OtherTag), c.PointCount, c.Points[0].Point,
                           c.Points[0].Normal, GetTime().FrameCount});
        // Hides only after the entry is stored, so the contact that caused it still counts.
        if (HideSelfOnContact) Owner().SetActive(false);
    }
    void OnTriggerEnter(engine::Object& other) override {
        Entries.push_back({true, other.Name, other.Tag, 0, {}, {}, GetTime().FrameCount});
        if (HideSelfOnContact) Owner().SetActive(false);
    }
    int Count(const std::string& other) const {
        int n = 0;
        // Each match adds 1; triggers and collisions count alike.
        for (const Entry& e : Entries) n += e.Other == other;
        return n;
    }
};

}  // namespace physics_scene
