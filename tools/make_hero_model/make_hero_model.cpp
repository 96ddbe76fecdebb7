// Writes the hero's model (content/models/hero.glb) from code: a low-poly figure of boxes and tapered
// prisms in flat colours, each part bound whole to one joint of a small skeleton, and the skeletal clips
// the hero's animator controllers play. The same bytes every run, so the committed file can be checked
// against a fresh one.
//
// Usage: make_hero_model <output .glb>
//
// The figure is built in the game's space (left-handed, x right, y up, z forward) and mirrored into
// glTF's right-handed space (z negated) as it is written, which the model reader undoes. It stands on
// y = 0, 1.8 units tall and at most 0.45 from its axis, inside the hero's 2 x 0.5 capsule, facing +z.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "glb_builder.hpp"

namespace {

using glb::GlbBuilder;
using glb::Json;

constexpr double kPi = 3.14159265358979323846;

struct V3 {
    double X = 0, Y = 0, Z = 0;
};
V3 operator+(V3 a, V3 b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
V3 operator-(V3 a, V3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
V3 operator*(V3 a, double s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
V3 Cross(V3 a, V3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
double Dot(V3 a, V3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
V3 Normalised(V3 a) {
    const double length = std::sqrt(Dot(a, a));
    return length > 0 ? a * (1 / length) : V3{0, 1, 0};
}

// Six decimals: what is written does not hang on the last bits of the maths library.
float Round(double v) {
    const double r = std::round(v * 1e6) / 1e6;
    return static_cast<float>(r == 0 ? 0.0 : r);  // no negative zero
}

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

enum MaterialId : int { Skin, Shirt, Trousers, Shoes, Eyes, kMaterialCount };

struct MaterialInfo {
    const char* Name;
    std::array<double, 4> Color;
};

const MaterialInfo kMaterials[kMaterialCount] = {{"Skin", {0.96, 0.76, 0.6, 1}},
                                                 {"Shirt", {0.85, 0.25, 0.16, 1}},
                                                 {"Trousers", {0.2, 0.3, 0.62, 1}},
                                                 {"Shoes", {0.28, 0.18, 0.12, 1}},
                                                 {"Eyes", {0.08, 0.08, 0.1, 1}}};

// The vertices of one material's triangles, flat-shaded (three vertices of their own per triangle).
struct Part {
    std::vector<V3> Positions, Normals;
    std::vector<int> Joints;
};

class Figure {
public:
    // A quad a, b, c, d going round its face, facing `outward`.
    void Quad(MaterialId m, int joint, V3 a, V3 b, V3 c, V3 d, V3 outward) {
        Triangle(m, joint, a, b, c, outward);
        Triangle(m, joint, a, c, d, outward);
    }
    void Triangle(MaterialId m, int joint, V3 a, V3 b, V3 c, V3 outward) {
        const V3 n = Normalised(Cross(b - a, c - a));
        // Wound clockwise seen from outside in the game's left-handed space, which becomes glTF's
        // counter-clockwise once mirrored: numerically, the normal of (a, b, c) points inward here.
        if (Dot(n, outward) > 0) std::swap(b, c);
        Part& p = parts_[m];
        for (V3 v : {a, b, c}) {
            p.Positions.push_back(v);
            p.Normals.push_back(Normalised(outward));
            p.Joints.push_back(joint);
        }
    }
    // An axis-aligned box.
    void Box(MaterialId m, int joint, V3 center, V3 half) {
        const auto corner = [&](int sx, int sy, int sz) {
            return V3{center.X + sx * half.X, center.Y + sy * half.Y, center.Z + sz * half.Z};
        };
        for (int axis = 0; axis < 3; ++axis) {
            for (int side : {-1, 1}) {
                V3 n;
                (axis == 0 ? n.X : axis == 1 ? n.Y : n.Z) = side;
                // The four corners of that face, going round it.
                const int uv[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                V3 q[4];
                for (int k = 0; k < 4; ++k) {
                    const int u = uv[k][0], w = uv[k][1];
                    q[k] = axis == 0   ? corner(side, u, w)
                           : axis == 1 ? corner(u, side, w)
                                       : corner(u, w, side);
                }
                Quad(m, joint, q[0], q[1], q[2], q[3], n);
            }
        }
    }
    // A prism with `sides` flat sides from `top` down to `bottom` (vertical), tapering from one radius
    // to the other, with both ends closed. Flat-shaded, so each side is lit as one facet.
    void Limb(MaterialId m, int joint, V3 top, V3 bottom, double topRadius, double bottomRadius, int sides) {
        const double start = kPi / sides;  // a flat side faces forward
        for (int s = 0; s < sides; ++s) {
            const double a0 = start + 2 * kPi * s / sides, a1 = start + 2 * kPi * (s + 1) / sides;
            const V3 d0{std::sin(a0), 0, std::cos(a0)}, d1{std::sin(a1), 0, std::cos(a1)};
            const V3 t0 = top + d0 * topRadius, t1 = top + d1 * topRadius;
            const V3 b0 = bottom + d0 * bottomRadius, b1 = bottom + d1 * bottomRadius;
            const V3 mid = (d0 + d1) * 0.5;
            Quad(m, joint, t0, t1, b1, b0, mid);
            Triangle(m, joint, top, t0, t1, V3{0, 1, 0});
            Triangle(m, joint, bottom, b1, b0, V3{0, -1, 0});
        }
    }

    const Part& Of(MaterialId m) const { return parts_[m]; }

private:
    Part parts_[kMaterialCount];
};

Figure BuildFigure() {
    Figure f;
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

// ---- the clips ---------------------------------------------------------------------------------------

struct Q {
    double X = 0, Y = 0, Z = 0, W = 1;
};
Q operator*(Q a, Q b) {
    return {a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
            a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z};
}
Q AxisAngle(V3 axis, double degrees) {
    const double h = degrees * kPi / 360;
    const V3 a = Normalised(axis) * std::sin(h);
    return {a.X, a.Y, a.Z, std::cos(h)};
}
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
                {{0, Swing(30)}, {0.25, Swing(170)}, {0.4, Swing(60)}, {0.55, Swing(60)}, {1.0, Swing(30)}})
            .Rotate(LowerArmR,
                    {{0, Swing(60)}, {0.25, Swing(30)}, {0.4, Swing(0)}, {0.55, Swing(0)}, {1.0, Swing(60)}})
            .Rotate(
                UpperArmL,
                {{0, Swing(25)}, {0.25, Swing(160)}, {0.4, Swing(60)}, {0.55, Swing(60)}, {1.0, Swing(25)}}));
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
    return clips;
}

// ---- writing -----------------------------------------------------------------------------------------

// Into glTF's right-handed space: z mirrored (for a rotation, its x and y parts negated).
std::vector<float> FileVector(V3 v) {
    return {Round(v.X), Round(v.Y), Round(-v.Z)};
}
std::vector<float> FileRotation(Q q) {
    if (q.W < 0) q = {-q.X, -q.Y, -q.Z, -q.W};  // one sign for each rotation
    return {Round(-q.X), Round(-q.Y), Round(q.Z), Round(q.W)};
}
template <class T>
void Append(std::vector<T>& to, const std::vector<T>& values) {
    to.insert(to.end(), values.begin(), values.end());
}

bool WriteHero(const glb::fs::path& file) {
    GlbBuilder b("make_hero_model");
    const Figure figure = BuildFigure();

    for (const MaterialInfo& m : kMaterials) {
        Json pbr;
        pbr["baseColorFactor"] = {Round(m.Color[0]), Round(m.Color[1]), Round(m.Color[2]), Round(m.Color[3])};
        pbr["metallicFactor"] = 0;
        pbr["roughnessFactor"] = 1;
        b.Add("materials", Json{{"name", m.Name}, {"pbrMetallicRoughness", pbr}});
    }

    Json primitives = Json::array();
    for (int m = 0; m < kMaterialCount; ++m) {
        const Part& part = figure.Of(static_cast<MaterialId>(m));
        std::vector<float> positions, normals, weights;
        std::vector<std::uint16_t> joints, indices;
        // Corners shared by a facet's triangles (same place, normal and joint) are written once.
        std::map<std::tuple<std::vector<float>, std::vector<float>, int>, std::uint16_t> written;
        for (std::size_t v = 0; v < part.Positions.size(); ++v) {
            auto key =
                std::make_tuple(FileVector(part.Positions[v]), FileVector(part.Normals[v]), part.Joints[v]);
            const auto [it, added] = written.emplace(key, static_cast<std::uint16_t>(written.size()));
            if (added) {
                Append(positions, std::get<0>(key));
                Append(normals, std::get<1>(key));
                joints.insert(joints.end(), {static_cast<std::uint16_t>(part.Joints[v]), 0, 0, 0});
                weights.insert(weights.end(), {1, 0, 0, 0});
            }
            indices.push_back(it->second);
        }
        Json primitive;
        primitive["attributes"] = {{"POSITION", b.Floats(positions, "VEC3", 3, true, 34962)},
                                   {"NORMAL", b.Floats(normals, "VEC3", 3, false, 34962)},
                                   {"JOINTS_0", b.Shorts(joints, "VEC4", 4, 34962)},
                                   {"WEIGHTS_0", b.Floats(weights, "VEC4", 4, false, 34962)}};
        primitive["indices"] = b.Shorts(indices, "SCALAR", 1, 34963);
        primitive["material"] = m;
        primitives.push_back(primitive);
    }
    b.Add("meshes", Json{{"name", "Hero"}, {"primitives", primitives}});

    // Node 0 draws the mesh; nodes 1.. are the joints, in skeleton order, with identity rotations in
    // the bind pose (so each inverse bind matrix only undoes the joint's place).
    b.Add("nodes", Json{{"name", "Hero"}, {"mesh", 0}, {"skin", 0}});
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
    b.Add("skins", Json{{"name", "Hero"},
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

    b.Add("scenes", Json{{"name", "Hero"}, {"nodes", roots}});
    b.Root["scene"] = 0;
    return b.Write(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_hero_model <output .glb>\n");
        return 2;
    }
    if (!WriteHero(argv[1])) {
        std::fprintf(stderr, "make_hero_model: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
