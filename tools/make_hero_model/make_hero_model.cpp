// Writes the heroes' models and what they wear from code: content/models/hero.glb (Zemko) and tavik.glb,
// low-poly figures of boxes and tapered prisms in flat colours, each part bound whole to one joint of the
// same small skeleton, with the skeletal clips the hero's animator controllers play; caps.glb and
// glasses.glb, the shop's six caps and six glasses, modelled on the "Head" joint. The same bytes every
// run, so the committed files can be checked against fresh ones.
//
// Usage: make_hero_model <models folder>
//
// The figures are built in the game's space (left-handed, x right, y up, z forward) and mirrored into
// glTF's right-handed space (z negated) as they are written, which the model reader undoes. Each stands
// on y = 0, 1.8 units tall and at most 0.45 from its axis, inside the hero's 2 x 0.5 capsule, facing +z.
// Both heroes have the same head, a 0.28 cube whose bottom is the Head joint, so that every cap and pair
// of glasses fits either.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "shapes.hpp"

namespace {

using namespace shapes;

// ---- the skeleton ------------------------------------------------------------------------------------

// In the order the model reader keeps them: by depth, parents first.
enum Joint : int {
    Hips,
    Spine,
    UpperLegL,
    UpperLegR,
    Head,
    UpperArmL,
    UpperArmR,
    LowerLegL,
    LowerLegR,
    LowerArmL,
    LowerArmR,
    kJointCount
};

struct JointInfo {
    const char* Name;
    int Parent;
    V3 At;  // in the model, bind pose
};

// The hero's right is +x.
const JointInfo kJoints[kJointCount] = {
    {"Hips", -1, {0, 0.95, 0}},
    {"Spine", Hips, {0, 1.1, 0}},
    {"UpperLeg.L", Hips, {-0.12, 0.9, 0}},
    {"UpperLeg.R", Hips, {0.12, 0.9, 0}},
    {"Head", Spine, {0, 1.5, 0}},
    {"UpperArm.L", Spine, {-0.3, 1.42, 0}},
    {"UpperArm.R", Spine, {0.3, 1.42, 0}},
    {"LowerLeg.L", UpperLegL, {-0.12, 0.48, 0}},
    {"LowerLeg.R", UpperLegR, {0.12, 0.48, 0}},
    {"LowerArm.L", UpperArmL, {-0.34, 1.14, 0}},
    {"LowerArm.R", UpperArmR, {0.34, 1.14, 0}},
};

// ---- the mesh -----------------------------------------------------------------------------------------

enum MaterialId : int { Skin, Shirt, Trousers, Shoes, Eyes, Hair, kMaterialCount };

// One palette per hero, in MaterialId order.
const std::vector<MaterialInfo> kZemkoMaterials = {{"Skin", {0.96, 0.76, 0.6, 1}},
                                                   {"Shirt", {0.85, 0.25, 0.16, 1}},
                                                   {"Trousers", {0.2, 0.3, 0.62, 1}},
                                                   {"Shoes", {0.28, 0.18, 0.12, 1}},
                                                   {"Eyes", {0.08, 0.08, 0.1, 1}}};
const std::vector<MaterialInfo> kTavikMaterials = {
    {"Skin", {0.55, 0.36, 0.24, 1}},  {"Hoodie", {0.2, 0.62, 0.34, 1}}, {"Trousers", {0.3, 0.3, 0.34, 1}},
    {"Shoes", {0.95, 0.95, 0.92, 1}}, {"Eyes", {0.1, 0.2, 0.3, 1}},     {"Hair", {0.12, 0.08, 0.06, 1}}};

using Figure = Shape;

Figure BuildZemko() {
    Figure f(kZemkoMaterials.size());
    // Torso and pelvis.
    f.Box(Shirt, Spine, {0, 1.29, 0}, {0.24, 0.21, 0.14});
    f.Box(Trousers, Hips, {0, 0.97, 0}, {0.21, 0.09, 0.13});
    // Head: a box, eyes and a nose on its front (+z), hair on top.
    f.Box(Skin, Head, {0, 1.64, 0}, {0.14, 0.14, 0.14});
    f.Box(Eyes, Head, {-0.055, 1.67, 0.145}, {0.025, 0.03, 0.01});
    f.Box(Eyes, Head, {0.055, 1.67, 0.145}, {0.025, 0.03, 0.01});
    f.Box(Skin, Head, {0, 1.62, 0.155}, {0.02, 0.03, 0.02});
    f.Box(Shoes, Head, {0, 1.785, -0.01}, {0.15, 0.015, 0.15});
    // Arms: sleeves on the upper arms, bare forearms, hands.
    for (int side : {-1, 1}) {
        const int upper = side < 0 ? UpperArmL : UpperArmR;
        const int lower = side < 0 ? LowerArmL : LowerArmR;
        const V3 shoulder = kJoints[upper].At, elbow = kJoints[lower].At;
        f.Limb(Shirt, upper, shoulder + V3{0, 0.04, 0}, elbow, 0.075, 0.06, 6);
        f.Limb(Skin, lower, elbow + V3{0, 0.02, 0}, {elbow.X, 0.9, 0}, 0.055, 0.045, 6);
        f.Box(Skin, lower, {elbow.X, 0.86, 0}, {0.045, 0.045, 0.05});
    }
    // Legs: trousers down to the ankles, shoes pointing forward.
    for (int side : {-1, 1}) {
        const int upper = side < 0 ? UpperLegL : UpperLegR;
        const int lower = side < 0 ? LowerLegL : LowerLegR;
        const V3 hip = kJoints[upper].At, knee = kJoints[lower].At;
        f.Limb(Trousers, upper, hip + V3{0, 0.04, 0}, knee, 0.1, 0.08, 6);
        f.Limb(Trousers, lower, knee + V3{0, 0.02, 0}, {knee.X, 0.09, 0}, 0.075, 0.06, 6);
        f.Box(Shoes, lower, {knee.X, 0.045, 0.04}, {0.065, 0.045, 0.12});
    }
    return f;
}

// The second hero: stockier, in a hooded top with a backpack, sneakers and a tuft of hair at the back
// (nothing on the crown, where the caps go).
Figure BuildTavik() {
    Figure f(kTavikMaterials.size());
    constexpr int Hoodie = Shirt;
    f.Box(Hoodie, Spine, {0, 1.28, 0}, {0.27, 0.22, 0.16});
    f.Box(Hoodie, Spine, {0, 1.2, 0.17}, {0.13, 0.06, 0.015});    // the front pocket
    f.Box(Trousers, Spine, {0, 1.3, -0.22}, {0.17, 0.19, 0.07});  // the backpack
    f.Box(Hoodie, Spine, {0, 1.47, -0.1}, {0.2, 0.04, 0.08});     // the hood, down on the shoulders
    f.Box(Trousers, Hips, {0, 0.97, 0}, {0.23, 0.1, 0.14});
    f.Box(Skin, Head, {0, 1.64, 0}, {0.14, 0.14, 0.14});
    f.Box(Eyes, Head, {-0.055, 1.66, 0.145}, {0.03, 0.025, 0.01});
    f.Box(Eyes, Head, {0.055, 1.66, 0.145}, {0.03, 0.025, 0.01});
    f.Box(Skin, Head, {0, 1.61, 0.155}, {0.025, 0.025, 0.02});
    f.Box(Hair, Head, {0, 1.785, -0.01}, {0.15, 0.015, 0.15});
    f.Box(Hair, Head, {0, 1.7, -0.15}, {0.15, 0.09, 0.02});                // the back of the head
    f.Limb(Hair, Head, {0, 1.74, -0.17}, {0, 1.6, -0.26}, 0.05, 0.02, 5);  // the tuft
    f.Box(Hair, Head, {-0.145, 1.7, -0.02}, {0.01, 0.08, 0.1});            // sideburns
    f.Box(Hair, Head, {0.145, 1.7, -0.02}, {0.01, 0.08, 0.1});
    for (int side : {-1, 1}) {
        const int upper = side < 0 ? UpperArmL : UpperArmR;
        const int lower = side < 0 ? LowerArmL : LowerArmR;
        const V3 shoulder = kJoints[upper].At, elbow = kJoints[lower].At;
        f.Limb(Hoodie, upper, shoulder + V3{0, 0.05, 0}, elbow, 0.085, 0.07, 6);
        f.Limb(Hoodie, lower, elbow + V3{0, 0.02, 0}, {elbow.X, 0.93, 0}, 0.068, 0.06, 6);  // long sleeves
        f.Box(Skin, lower, {elbow.X, 0.87, 0}, {0.05, 0.05, 0.055});
    }
    for (int side : {-1, 1}) {
        const int upper = side < 0 ? UpperLegL : UpperLegR;
        const int lower = side < 0 ? LowerLegL : LowerLegR;
        const V3 hip = kJoints[upper].At, knee = kJoints[lower].At;
        f.Limb(Trousers, upper, hip + V3{0, 0.04, 0}, knee, 0.11, 0.09, 6);
        f.Limb(Trousers, lower, knee + V3{0, 0.02, 0}, {knee.X, 0.11, 0}, 0.085, 0.075, 6);
        f.Box(Shoes, lower, {knee.X, 0.05, 0.04}, {0.075, 0.05, 0.13});
    }
    return f;
}

// ---- the clips ---------------------------------------------------------------------------------------

// Swings a limb hanging down (or a body part) so that its lower end moves forward (+z) by `degrees`.
Q Swing(double degrees) {
    return AxisAngle({1, 0, 0}, -degrees);
}
// Raises an arm sideways, away from the body, by `degrees`; side -1 is the left arm.
Q Raise(int side, double degrees) {
    return AxisAngle({0, 0, 1}, side * degrees);
}
// Turns about the vertical axis, to the hero's right for positive `degrees`.
Q Turn(double degrees) {
    return AxisAngle({0, 1, 0}, degrees);
}

struct RotationKey {
    double Time;
    Q Value;
};
struct TranslationKey {
    double Time;
    V3 Value;  // the joint's place relative to its parent, as in the bind pose plus the move
};

struct Clip {
    std::string Name;
    std::vector<std::pair<int, std::vector<RotationKey>>> Rotations;
    std::vector<std::pair<int, std::vector<TranslationKey>>> Translations;

    Clip& Rotate(int joint, std::vector<RotationKey> keys) {
        Rotations.emplace_back(joint, std::move(keys));
        return *this;
    }
    // Moves the hips by `offsets` from their bind place, at those times.
    Clip& MoveHips(std::vector<TranslationKey> offsets) {
        for (TranslationKey& k : offsets) k.Value = kJoints[Hips].At + k.Value;
        Translations.emplace_back(Hips, std::move(offsets));
        return *this;
    }
};

// Keys of a looping cycle: `values` spread evenly over `length` seconds, the first repeated at the end.
std::vector<RotationKey> Cycle(double length, std::initializer_list<Q> values) {
    std::vector<RotationKey> keys;
    const std::size_t n = values.size();
    std::size_t i = 0;
    for (const Q& q : values) keys.push_back({length * static_cast<double>(i++) / static_cast<double>(n), q});
    keys.push_back({length, *values.begin()});
    return keys;
}
std::vector<TranslationKey> Bob(double length, std::initializer_list<double> heights) {
    std::vector<TranslationKey> keys;
    const std::size_t n = heights.size();
    std::size_t i = 0;
    for (double h : heights)
        keys.push_back({length * static_cast<double>(i++) / static_cast<double>(n), V3{0, h, 0}});
    keys.push_back({length, V3{0, *heights.begin(), 0}});
    return keys;
}

// A punch of one arm: wind up, strike at `hit` seconds (held to `hold`), back by `end`.
Clip Punch(const char* name, int side, double hit, double hold, double end) {
    const int upper = side < 0 ? UpperArmL : UpperArmR;
    const int lower = side < 0 ? LowerArmL : LowerArmR;
    const int other = side < 0 ? UpperArmR : UpperArmL;
    const int otherLower = side < 0 ? LowerArmR : LowerArmL;
    Clip c{name, {}, {}};
    c.Rotate(Spine, {{0, Turn(0)},
                     {hit * 0.5, Turn(side * 15)},
                     {hit, Turn(-side * 25)},
                     {hold, Turn(-side * 25)},
                     {end, Turn(0)}});
    c.Rotate(
        upper,
        {{0, Swing(20)}, {hit * 0.5, Swing(-10)}, {hit, Swing(90)}, {hold, Swing(90)}, {end, Swing(20)}});
    c.Rotate(lower,
             {{0, Swing(70)}, {hit * 0.5, Swing(110)}, {hit, Swing(0)}, {hold, Swing(0)}, {end, Swing(70)}});
    c.Rotate(other, {{0, Swing(20)}, {end, Swing(20)}});
    c.Rotate(otherLower, {{0, Swing(90)}, {end, Swing(90)}});
    return c;
}

// A swing of the weapon in the right hand across the body, from `from` to `to` degrees of turn.
Clip WeaponSwing(const char* name, double from, double to, double hit, double hold, double end) {
    Clip c{name, {}, {}};
    c.Rotate(Spine, {{0, Turn(0)},
                     {hit * 0.5, Turn(from * 0.5)},
                     {hit, Turn(to * 0.5)},
                     {hold, Turn(to * 0.5)},
                     {end, Turn(0)}});
    c.Rotate(UpperArmR, {{0, Swing(30)},
                         {hit * 0.5, Swing(70) * Raise(1, from)},
                         {hit, Swing(70) * Raise(1, to)},
                         {hold, Swing(70) * Raise(1, to)},
                         {end, Swing(30)}});
    c.Rotate(LowerArmR,
             {{0, Swing(60)}, {hit * 0.5, Swing(40)}, {hit, Swing(10)}, {hold, Swing(10)}, {end, Swing(60)}});
    c.Rotate(UpperArmL, {{0, Swing(25) * Raise(-1, 10)}, {end, Swing(25) * Raise(-1, 10)}});
    return c;
}

std::vector<Clip> BuildClips() {
    std::vector<Clip> clips;
    // Standing, breathing: two seconds.
    clips.push_back(Clip{"Idle", {}, {}}
                        .Rotate(Spine, Cycle(2.0, {Swing(0), Swing(-3)}))
                        .Rotate(Head, Cycle(2.0, {Swing(0), Swing(2)}))
                        .Rotate(UpperArmL, Cycle(2.0, {Raise(-1, 6), Raise(-1, 9)}))
                        .Rotate(UpperArmR, Cycle(2.0, {Raise(1, 6), Raise(1, 9)}))
                        .Rotate(LowerArmL, Cycle(2.0, {Swing(10), Swing(14)}))
                        .Rotate(LowerArmR, Cycle(2.0, {Swing(10), Swing(14)}))
                        .MoveHips(Bob(2.0, {0, -0.01})));
    // A run cycle of 0.7 seconds, one stride per foot: the left foot is forward at 0 and the right at
    // 0.35; each is down just after (the footsteps at 0.2 and 0.55).
    constexpr double run = 0.7;
    clips.push_back(Clip{"Run", {}, {}}
                        .Rotate(Hips, Cycle(run, {Turn(-8), Turn(0), Turn(8), Turn(0)}))
                        .Rotate(Spine, Cycle(run, {Swing(-12) * Turn(12), Swing(-12), Swing(-12) * Turn(-12),
                                                   Swing(-12)}))
                        .Rotate(UpperLegL, Cycle(run, {Swing(40), Swing(0), Swing(-35), Swing(0)}))
                        .Rotate(LowerLegL, Cycle(run, {Swing(-10), Swing(-20), Swing(-80), Swing(-50)}))
                        .Rotate(UpperLegR, Cycle(run, {Swing(-35), Swing(0), Swing(40), Swing(0)}))
                        .Rotate(LowerLegR, Cycle(run, {Swing(-80), Swing(-50), Swing(-10), Swing(-20)}))
                        .Rotate(UpperArmL, Cycle(run, {Swing(-35), Swing(0), Swing(40), Swing(0)}))
                        .Rotate(LowerArmL, Cycle(run, {Swing(70), Swing(80), Swing(90), Swing(80)}))
                        .Rotate(UpperArmR, Cycle(run, {Swing(40), Swing(0), Swing(-35), Swing(0)}))
                        .Rotate(LowerArmR, Cycle(run, {Swing(90), Swing(80), Swing(70), Swing(80)}))
                        .MoveHips(Bob(run, {-0.02, 0.04, -0.02, 0.04})));
    // Take-off to the top: a crouch, then stretched with the arms up.
    clips.push_back(
        Clip{"Jump", {}, {}}
            .Rotate(Spine, {{0, Swing(-15)}, {0.15, Swing(5)}, {0.5, Swing(0)}})
            .Rotate(UpperArmL,
                    {{0, Swing(-20)}, {0.2, Swing(150) * Raise(-1, 20)}, {0.5, Swing(130) * Raise(-1, 30)}})
            .Rotate(UpperArmR,
                    {{0, Swing(-20)}, {0.2, Swing(150) * Raise(1, 20)}, {0.5, Swing(130) * Raise(1, 30)}})
            .Rotate(UpperLegL, {{0, Swing(50)}, {0.2, Swing(5)}, {0.5, Swing(45)}})
            .Rotate(LowerLegL, {{0, Swing(-80)}, {0.2, Swing(-5)}, {0.5, Swing(-70)}})
            .Rotate(UpperLegR, {{0, Swing(50)}, {0.2, Swing(-10)}, {0.5, Swing(20)}})
            .Rotate(LowerLegR, {{0, Swing(-80)}, {0.2, Swing(-10)}, {0.5, Swing(-40)}})
            .MoveHips({{0, {0, -0.13, 0}}, {0.2, {0, 0.02, 0}}, {0.5, {0, 0, 0}}}));
    // Falling, looped: the arms wave to keep balance.
    clips.push_back(Clip{"Fall", {}, {}}
                        .Rotate(UpperArmL, Cycle(0.5, {Raise(-1, 110), Raise(-1, 80)}))
                        .Rotate(UpperArmR, Cycle(0.5, {Raise(1, 80), Raise(1, 110)}))
                        .Rotate(LowerArmL, Cycle(0.5, {Swing(20), Swing(40)}))
                        .Rotate(LowerArmR, Cycle(0.5, {Swing(40), Swing(20)}))
                        .Rotate(UpperLegL, Cycle(0.5, {Swing(25), Swing(15)}))
                        .Rotate(LowerLegL, Cycle(0.5, {Swing(-40), Swing(-30)}))
                        .Rotate(UpperLegR, Cycle(0.5, {Swing(10), Swing(20)}))
                        .Rotate(LowerLegR, Cycle(0.5, {Swing(-25), Swing(-35)})));
    // Touch-down: knees give, then the hero stands. The hips drop as far as the bent legs reach.
    clips.push_back(
        Clip{"Land", {}, {}}
            .Rotate(Spine, {{0, Swing(0)}, {0.12, Swing(-20)}, {0.5, Swing(0)}})
            .Rotate(UpperLegL, {{0, Swing(20)}, {0.12, Swing(50)}, {0.3, Swing(28)}, {0.5, Swing(0)}})
            .Rotate(LowerLegL, {{0, Swing(-30)}, {0.12, Swing(-90)}, {0.3, Swing(-50)}, {0.5, Swing(0)}})
            .Rotate(UpperLegR, {{0, Swing(20)}, {0.12, Swing(50)}, {0.3, Swing(28)}, {0.5, Swing(0)}})
            .Rotate(LowerLegR, {{0, Swing(-30)}, {0.12, Swing(-90)}, {0.3, Swing(-50)}, {0.5, Swing(0)}})
            .Rotate(UpperArmL, {{0, Raise(-1, 40)}, {0.12, Raise(-1, 25)}, {0.5, Raise(-1, 6)}})
            .Rotate(UpperArmR, {{0, Raise(1, 40)}, {0.12, Raise(1, 25)}, {0.5, Raise(1, 6)}})
            .MoveHips({{0, {0, 0, 0}}, {0.12, {0, -0.16, 0}}, {0.3, {0, -0.025, 0}}, {0.5, {0, 0, 0}}}));
    // Bare hands: the right fist strikes at 0.1 to 0.25, the left at 0.15 to 0.3 (the fist volumes).
    clips.push_back(Punch("PunchRight", 1, 0.1, 0.25, 0.7));
    clips.push_back(Punch("PunchLeft", -1, 0.15, 0.3, 0.8));
    // The weapon chain: two swings across and back, and an overhead finish.
    clips.push_back(WeaponSwing("SwingA", 30, -60, 0.15, 0.35, 0.8));
    clips.push_back(WeaponSwing("SwingB", -60, 40, 0.15, 0.35, 0.8));
    clips.push_back(
        Clip{"SwingC", {}, {}}
            .Rotate(
                Spine,
                {{0, Swing(0)}, {0.25, Swing(15)}, {0.4, Swing(-25)}, {0.55, Swing(-25)}, {1.0, Swing(0)}})
            .Rotate(
                UpperArmR,
                {{0, Swing(30)}, {0.25, Swing(170)}, {0.4, Swing(100)}, {0.55, Swing(100)}, {1.0, Swing(30)}})
            .Rotate(LowerArmR,
                    {{0, Swing(60)}, {0.25, Swing(30)}, {0.4, Swing(0)}, {0.55, Swing(0)}, {1.0, Swing(60)}})
            .Rotate(
                UpperArmL,
                {{0, Swing(25)}, {0.25, Swing(160)}, {0.4, Swing(95)}, {0.55, Swing(95)}, {1.0, Swing(25)}}));
    // The spin attack: a whole turn on the spot, arms out.
    clips.push_back(
        Clip{"Spin", {}, {}}
            .Rotate(Hips, {{0, Turn(0)},
                           {0.2, Turn(90)},
                           {0.4, Turn(180)},
                           {0.6, Turn(270)},
                           {0.8, Turn(360)},
                           {1.0, Turn(360)}})
            .Rotate(UpperArmL,
                    {{0, Raise(-1, 6)}, {0.1, Raise(-1, 85)}, {0.8, Raise(-1, 85)}, {1.0, Raise(-1, 6)}})
            .Rotate(UpperArmR,
                    {{0, Raise(1, 6)}, {0.1, Raise(1, 85)}, {0.8, Raise(1, 85)}, {1.0, Raise(1, 6)}}));
    // Falling over backwards, for the hero's death.
    clips.push_back(Clip{"Die", {}, {}}
                        .Rotate(Hips, {{0, Swing(0)}, {0.6, Swing(80)}, {1.0, Swing(90)}})
                        .Rotate(UpperArmL, {{0, Raise(-1, 6)}, {0.6, Raise(-1, 70)}, {1.0, Raise(-1, 80)}})
                        .Rotate(UpperArmR, {{0, Raise(1, 6)}, {0.6, Raise(1, 70)}, {1.0, Raise(1, 80)}})
                        .Rotate(UpperLegL, {{0, Swing(0)}, {0.6, Swing(30)}, {1.0, Swing(10)}})
                        .Rotate(UpperLegR, {{0, Swing(0)}, {0.6, Swing(20)}, {1.0, Swing(5)}})
                        .MoveHips({{0, {0, 0, 0}}, {0.6, {0, -0.6, -0.4}}, {1.0, {0, -0.8, -0.5}}}));
    // Both guns forward, a kick of the recoil at 0.05, back down by 0.4 (the twin shot; arms only).
    clips.push_back(
        Clip{"Shoot", {}, {}}
            .Rotate(UpperArmL, {{0, Swing(80)}, {0.05, Swing(100)}, {0.2, Swing(88)}, {0.4, Swing(80)}})
            .Rotate(UpperArmR, {{0, Swing(80)}, {0.05, Swing(100)}, {0.2, Swing(88)}, {0.4, Swing(80)}})
            .Rotate(LowerArmL, {{0, Swing(10)}, {0.05, Swing(25)}, {0.4, Swing(10)}})
            .Rotate(LowerArmR, {{0, Swing(10)}, {0.05, Swing(25)}, {0.4, Swing(10)}}));
    // An overhand throw of the right arm (the big bomb, a prop): back at 0.25, let go at 0.4.
    clips.push_back(
        Clip{"Throw", {}, {}}
            .Rotate(
                Spine,
                {{0, Turn(0)}, {0.25, Turn(25) * Swing(8)}, {0.4, Turn(-20) * Swing(-12)}, {0.7, Turn(0)}})
            .Rotate(UpperArmR,
                    {{0, Swing(20)}, {0.25, Swing(160) * Raise(1, 20)}, {0.4, Swing(100)}, {0.7, Swing(20)}})
            .Rotate(LowerArmR, {{0, Swing(30)}, {0.25, Swing(110)}, {0.4, Swing(10)}, {0.7, Swing(30)}})
            .Rotate(UpperArmL, {{0, Swing(20)}, {0.25, Swing(60)}, {0.4, Swing(-20)}, {0.7, Swing(20)}}));
    return clips;
}

// ---- what the heroes wear -------------------------------------------------------------------------------

// Modelled in the Head joint's space: the head is the box x, z in -0.14..0.14, y in 0..0.28, with hair to
// 0.3; the eyes at y 0.165, x -0.055 and 0.055, their front at z 0.155, the nose to 0.175.
enum WearColour : int {
    Red,
    White,
    Black,
    Blue,
    Gold,
    Brown,
    Green,
    Pink,
    Yellow,
    Purple,
    DarkLens,
    SkyLens,
    Cyan,
    Orange,
    kWearColours
};

const std::vector<MaterialInfo> kWearMaterials = {
    {"Red", {0.86, 0.16, 0.14, 1}},      {"White", {0.96, 0.96, 0.94, 1}},
    {"Black", {0.1, 0.1, 0.12, 1}},      {"Blue", {0.16, 0.36, 0.8, 1}},
    {"Gold", {0.95, 0.74, 0.2, 1}},      {"Brown", {0.5, 0.32, 0.17, 1}},
    {"Green", {0.2, 0.66, 0.3, 1}},      {"Pink", {0.96, 0.44, 0.7, 1}},
    {"Yellow", {0.98, 0.88, 0.2, 1}},    {"Purple", {0.54, 0.26, 0.76, 1}},
    {"DarkLens", {0.12, 0.14, 0.22, 1}}, {"SkyLens", {0.62, 0.84, 0.96, 1}},
    {"Cyan", {0.2, 0.86, 0.9, 1}},       {"Orange", {0.98, 0.52, 0.12, 1}}};

// A four-sided prism lined up with the head box (flat sides to the front and the sides), `half` the half
// width at each end.
void Square(Shape& s, int m, double bottom, double top, double halfBottom, double halfTop) {
    s.Limb(m, 0, {0, top, 0}, {0, bottom, 0}, halfTop * std::sqrt(2.0), halfBottom * std::sqrt(2.0), 4);
}

std::vector<Shape> BuildCaps() {
    std::vector<Shape> caps(6, Shape(kWearMaterials.size()));
    {  // 0: a baseball cap, red with a white button and a peak to the front
        Shape& c = caps[0];
        Square(c, Red, 0.2, 0.34, 0.168, 0.14);
        Square(c, Red, 0.34, 0.39, 0.14, 0.07);
        c.Box(Red, 0, {0, 0.212, 0.25}, {0.15, 0.012, 0.1});
        c.Box(White, 0, {0, 0.395, 0}, {0.022, 0.012, 0.022});
        c.Box(White, 0, {0, 0.27, 0.169}, {0.06, 0.035, 0.004});  // the badge
    }
    {  // 1: a top hat with a red band
        Shape& c = caps[1];
        Square(c, Black, 0.27, 0.29, 0.24, 0.24);
        Square(c, Black, 0.29, 0.62, 0.14, 0.155);
        Square(c, Red, 0.29, 0.35, 0.148, 0.151);
    }
    {  // 2: a woolly hat, blue with a white turn-up and a pompom
        Shape& c = caps[2];
        Square(c, White, 0.2, 0.25, 0.176, 0.176);
        Square(c, Blue, 0.25, 0.34, 0.168, 0.165);
        Square(c, Blue, 0.34, 0.42, 0.165, 0.08);
        c.Frustum(White, 0, {0, 0.41, 0}, {0, 0.51, 0}, 0.05, 0.05, 6);
        c.Frustum(White, 0, {0, 0.44, -0.03}, {0, 0.48, 0.03}, 0.06, 0.06, 6);
    }
    {  // 3: a cowboy hat, brown with a black band and a dented crown
        Shape& c = caps[3];
        c.Limb(Brown, 0, {0, 0.275, 0}, {0, 0.255, 0}, 0.36, 0.36, 8);
        for (int side : {-1, 1})
            c.Box(Brown, 0, {side * 0.33, 0.3, 0}, {0.03, 0.04, 0.16});  // the rolled edges
        Square(c, Brown, 0.275, 0.44, 0.16, 0.13);
        Square(c, Black, 0.275, 0.32, 0.165, 0.158);
        c.Box(Brown, 0, {0, 0.45, 0}, {0.06, 0.012, 0.1});
    }
    {  // 4: a golden crown with red gems and eight points
        Shape& c = caps[4];
        c.Limb(Gold, 0, {0, 0.37, 0}, {0, 0.26, 0}, 0.225, 0.215, 8);
        for (int k = 0; k < 8; ++k) {
            const double a = kPi / 8 + 2 * kPi * k / 8;
            const V3 at{0.2 * std::sin(a), 0, 0.2 * std::cos(a)};
            c.Limb(Gold, 0, at + V3{0, 0.47, 0}, at + V3{0, 0.37, 0}, 0, 0.05, 4);
        }
        for (int k = 0; k < 4; ++k) {
            const double a = 2 * kPi * k / 4;
            const V3 out{std::sin(a), 0, std::cos(a)};
            c.Frustum(Red, 0, out * 0.2 + V3{0, 0.315, 0}, out * 0.235 + V3{0, 0.315, 0}, 0.035, 0.025, 6);
        }
    }
    {  // 5: a party cone, pink with yellow stripes and a purple ball on top
        Shape& c = caps[5];
        c.Limb(Pink, 0, {0, 0.68, 0}, {0, 0.26, 0}, 0, 0.2, 8);
        for (const double y : {0.33, 0.45, 0.57}) {
            const double r = 0.2 * (0.68 - y) / 0.42 + 0.008;
            c.Limb(Yellow, 0, {0, y + 0.025, 0}, {0, y - 0.025, 0}, r - 0.012, r, 8);
        }
        c.Frustum(Purple, 0, {0, 0.65, 0}, {0, 0.73, 0}, 0.045, 0.045, 6);
        c.Frustum(Purple, 0, {0, 0.69, -0.045}, {0, 0.69, 0.045}, 0.045, 0.045, 6);
    }
    return caps;
}

// A pair of lenses with their frames, the bridge and the arms back along the sides of the head.
void Spectacles(Shape& g, int frame, int lensLeft, int lensRight, double radius, int sides, double stretch,
                double bar) {
    for (int side : {-1, 1}) {
        const V3 at{side * (0.03 + radius * stretch), 0.17, 0.185};
        g.Disc(side < 0 ? lensLeft : lensRight, 0, at, {0, 0, 1}, radius, 0.008, sides, stretch);
        g.Ring(frame, 0, at + V3{0, 0, 0.002}, {0, 0, 1}, radius + bar * 0.5, bar, sides, stretch);
        g.Box(frame, 0, {side * 0.152, 0.18, 0.09}, {0.007, 0.008, 0.095});
        g.Box(frame, 0, {side * (0.152 + 0.5 * (0.03 + 2 * radius * stretch - 0.152)), 0.18, 0.185},
              {std::fabs(0.03 + 2 * radius * stretch - 0.152) * 0.5 + 0.007, 0.008, 0.007});
    }
    g.Box(frame, 0, {0, 0.18, 0.188}, {0.034, 0.007, 0.007});
}

std::vector<Shape> BuildGlasses() {
    std::vector<Shape> glasses(6, Shape(kWearMaterials.size()));
    // 0: dark sunglasses in black frames.
    Spectacles(glasses[0], Black, DarkLens, DarkLens, 0.045, 4, 1.2, 0.012);
    // 1: round golden frames with sky-blue lenses.
    Spectacles(glasses[1], Gold, SkyLens, SkyLens, 0.045, 10, 1.0, 0.008);
    {  // 2: pink star-shaped party glasses with yellow lenses
        Shape& g = glasses[2];
        Spectacles(g, Pink, Yellow, Yellow, 0.045, 5, 1.0, 0.01);
        for (int side : {-1, 1}) {
            const V3 at{side * 0.075, 0.17, 0.19};
            for (int k = 0; k < 5; ++k) {
                const double a = 2 * kPi * k / 5;
                const V3 out{std::sin(a), std::cos(a), 0};
                g.Frustum(Pink, 0, at + out * 0.045, at + out * 0.085, 0.018, 0, 3);
            }
        }
    }
    {  // 3: ski goggles: one wide orange lens, a black frame and a strap round the head
        Shape& g = glasses[3];
        g.Disc(Orange, 0, {0, 0.17, 0.19}, {0, 0, 1}, 0.06, 0.01, 6, 2.1);
        g.Ring(Black, 0, {0, 0.17, 0.192}, {0, 0, 1}, 0.066, 0.014, 6, 2.1);
        for (int side : {-1, 1}) g.Box(Black, 0, {side * 0.152, 0.17, 0.01}, {0.007, 0.022, 0.17});
        g.Box(Black, 0, {0, 0.17, -0.152}, {0.159, 0.022, 0.007});
    }
    // 4: cinema glasses in white frames, one red and one cyan lens.
    Spectacles(glasses[4], White, Red, Cyan, 0.045, 4, 1.2, 0.012);
    {  // 5: thick black square frames with pale lenses and a plaster on the bridge
        Shape& g = glasses[5];
        Spectacles(g, Black, SkyLens, SkyLens, 0.05, 4, 1.0, 0.02);
        g.Box(White, 0, {0, 0.18, 0.196}, {0.02, 0.018, 0.004});
    }
    return glasses;
}

// ---- writing -----------------------------------------------------------------------------------------

// A hero: its figure as the skinned mesh `meshName`, the skeleton and every clip.
bool WriteHero(const glb::fs::path& file, const char* meshName, const Figure& figure,
               const std::vector<MaterialInfo>& materials) {
    GlbBuilder b("make_hero_model");
    AddMaterials(b, materials);
    b.Add("meshes", Json{{"name", meshName}, {"primitives", Primitives(b, figure, true)}});

    // Node 0 draws the mesh; nodes 1.. are the joints, in skeleton order, with identity rotations in
    // the bind pose (so each inverse bind matrix only undoes the joint's place).
    b.Add("nodes", Json{{"name", meshName}, {"mesh", 0}, {"skin", 0}});
    std::vector<float> inverseBind;
    Json jointNodes = Json::array();
    Json roots = Json::array({0});
    for (int j = 0; j < kJointCount; ++j) {
        const JointInfo& info = kJoints[j];
        const V3 local = info.Parent < 0 ? info.At : info.At - kJoints[info.Parent].At;
        Json node = {{"name", info.Name}, {"translation", FileVector(local)}};
        Json children = Json::array();
        for (int c = j + 1; c < kJointCount; ++c) {
            if (kJoints[c].Parent == j) children.push_back(c + 1);
        }
        if (!children.empty()) node["children"] = children;
        b.Add("nodes", node);
        jointNodes.push_back(j + 1);
        if (info.Parent < 0) roots.push_back(j + 1);
        const std::vector<float> at = FileVector(info.At);
        Append(inverseBind,
               {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, Round(-at[0]), Round(-at[1]), Round(-at[2]), 1});
    }
    b.Add("skins", Json{{"name", meshName},
                        {"joints", jointNodes},
                        {"skeleton", 1},
                        {"inverseBindMatrices", b.Floats(inverseBind, "MAT4", 16)}});

    for (const Clip& clip : BuildClips()) {
        Json samplers = Json::array(), channels = Json::array();
        const auto channel = [&](int joint, const char* path, const std::vector<float>& times,
                                 const std::vector<float>& values, const char* type, int components) {
            const int input = b.Floats(times, "SCALAR", 1, true);
            const int output = b.Floats(values, type, components);
            samplers.push_back({{"input", input}, {"output", output}, {"interpolation", "LINEAR"}});
            Json c;
            c["sampler"] = samplers.size() - 1;
            c["target"] = {{"node", joint + 1}, {"path", path}};
            channels.push_back(c);
        };
        for (const auto& [joint, keys] : clip.Rotations) {
            std::vector<float> times, values;
            for (const RotationKey& k : keys) {
                times.push_back(Round(k.Time));
                Append(values, FileRotation(k.Value));
            }
            channel(joint, "rotation", times, values, "VEC4", 4);
        }
        for (const auto& [joint, keys] : clip.Translations) {
            std::vector<float> times, values;
            for (const TranslationKey& k : keys) {
                times.push_back(Round(k.Time));
                Append(values, FileVector(k.Value));
            }
            channel(joint, "translation", times, values, "VEC3", 3);
        }
        b.Add("animations", Json{{"name", clip.Name}, {"samplers", samplers}, {"channels", channels}});
    }

    b.Add("scenes", Json{{"name", meshName}, {"nodes", roots}});
    b.Root["scene"] = 0;
    return b.Write(file);
}

// The items of one kind as static meshes `prefix`0, 1... in the Head joint's space, sharing one palette.
bool WriteWearables(const glb::fs::path& file, const char* prefix, const std::vector<Shape>& items) {
    GlbBuilder b("make_hero_model");
    AddMaterials(b, kWearMaterials);
    Json roots = Json::array();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string name = prefix + std::to_string(i);
        b.Add("meshes", Json{{"name", name}, {"primitives", Primitives(b, items[i], false)}});
        b.Add("nodes", Json{{"name", name}, {"mesh", i}});
        roots.push_back(i);
    }
    b.Add("scenes", Json{{"name", prefix}, {"nodes", roots}});
    b.Root["scene"] = 0;
    return b.Write(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hero_model <models folder>\n");
        return 2;
    }
    const glb::fs::path dir = argv[1];
    std::error_code error;
    if (!glb::fs::is_directory(dir, error)) {
        std::fprintf(stderr, "make_hero_model: %s is not a folder\n", argv[1]);
        return 1;
    }
    const struct {
        const char* File;
        bool (*Write)(const glb::fs::path&);
    } outputs[] = {
        {"hero.glb",
         [](const glb::fs::path& f) { return WriteHero(f, "Hero", BuildZemko(), kZemkoMaterials); }},
        {"tavik.glb",
         [](const glb::fs::path& f) { return WriteHero(f, "Tavik", BuildTavik(), kTavikMaterials); }},
        {"caps.glb", [](const glb::fs::path& f) { return WriteWearables(f, "Cap", BuildCaps()); }},
        {"glasses.glb", [](const glb::fs::path& f) { return WriteWearables(f, "Glasses", BuildGlasses()); }},
    };
    for (const auto& o : outputs) {
        if (!o.Write(dir / o.File)) {
            std::fprintf(stderr, "make_hero_model: cannot write %s\n", (dir / o.File).string().c_str());
            return 1;
        }
    }
    return 0;
}
