// Writes the level kit (content/models/kit.glb) from code: low-poly flat-coloured meshes for what a level
// is dressed with beyond the plain blocks of blocks.glb: crates and their debris, coins, spiders, arrows,
// spike traps, checkpoint and finish markers, the hero's bomb and bullets, the spin's swirl, and props
// (trees, rocks, bushes, fences, clouds). Each mesh is centred as its prefab's collider is, so a renderer
// on a collider's object draws what the hero touches. The same bytes every run, so the committed file can
// be checked against a fresh one.
//
// Usage: make_level_kit <output .glb>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "shapes.hpp"

namespace {

using namespace shapes;

enum Colour : int {
    Wood,
    DarkWood,
    Gold,
    DeepGold,
    SpiderBody,
    SpiderLeg,
    EyeRed,
    Steel,
    DarkSteel,
    Feather,
    FlagRed,
    FlagGreen,
    Stone,
    Leaf,
    DarkLeaf,
    Bark,
    Cloud,
    BombBlack,
    Fuse,
    Spark,
    Swirl,
    White,
    Grass,
    Dirt,
    kColours
};

const std::vector<MaterialInfo> kMaterials = {
    {"Wood", {0.78, 0.52, 0.27, 1}},       {"DarkWood", {0.5, 0.3, 0.14, 1}},
    {"Gold", {1, 0.8, 0.12, 1}},           {"DeepGold", {0.86, 0.56, 0.05, 1}},
    {"SpiderBody", {0.24, 0.12, 0.32, 1}}, {"SpiderLeg", {0.14, 0.08, 0.18, 1}},
    {"EyeRed", {1, 0.2, 0.15, 1}},         {"Steel", {0.72, 0.74, 0.78, 1}},
    {"DarkSteel", {0.36, 0.38, 0.42, 1}},  {"Feather", {0.95, 0.3, 0.25, 1}},
    {"FlagRed", {0.9, 0.18, 0.16, 1}},     {"FlagGreen", {0.2, 0.78, 0.3, 1}},
    {"Stone", {0.58, 0.58, 0.6, 1}},       {"Leaf", {0.3, 0.7, 0.26, 1}},
    {"DarkLeaf", {0.18, 0.5, 0.2, 1}},     {"Bark", {0.45, 0.3, 0.18, 1}},
    {"Cloud", {0.97, 0.98, 1, 1}},         {"BombBlack", {0.14, 0.14, 0.2, 1}},
    {"Fuse", {0.85, 0.75, 0.5, 1}},        {"Spark", {1, 0.55, 0.1, 1}},
    {"Swirl", {0.55, 0.85, 1, 1}},         {"White", {0.96, 0.96, 0.94, 1}},
    {"Grass", {0.42, 0.74, 0.3, 1}},       {"Dirt", {0.56, 0.4, 0.26, 1}}};

struct KitMesh {
    std::string Name;
    Shape Body{kMaterials.size()};
};

// A ball of `rings` bands of `sides` facets: stacked frusta, flat-shaded.
void Ball(Shape& s, int m, V3 center, double radius, int sides, int rings, double squashY = 1) {
    for (int r = 0; r < rings; ++r) {
        const double a0 = kPi * r / rings, a1 = kPi * (r + 1) / rings;
        const V3 top = center + V3{0, radius * squashY * std::cos(a0), 0};
        const V3 bottom = center + V3{0, radius * squashY * std::cos(a1), 0};
        // The poles exactly on the axis: a point, not a sliver of a side.
        const double r0 = r == 0 ? 0 : radius * std::sin(a0), r1 = r + 1 == rings ? 0 : radius * std::sin(a1);
        s.Limb(m, 0, top, bottom, r0, r1, sides);
    }
}

KitMesh Crate() {
    // A 1 x 1 x 1 crate: planks in a dark frame on every face, a cross brace front and back.
    KitMesh k{"Crate"};
    Shape& s = k.Body;
    s.Box(Wood, 0, {0, 0, 0}, {0.46, 0.46, 0.46});
    for (int a = 0; a < 3; ++a) {
        for (int u : {-1, 1}) {
            for (int v : {-1, 1}) {
                // The twelve edges of the frame.
                V3 c, h;
                if (a == 0) c = {0, u * 0.44, v * 0.44}, h = {0.5, 0.06, 0.06};
                if (a == 1) c = {u * 0.44, 0, v * 0.44}, h = {0.06, 0.5, 0.06};
                if (a == 2) c = {u * 0.44, v * 0.44, 0}, h = {0.06, 0.06, 0.5};
                s.Box(DarkWood, 0, c, h);
            }
        }
    }
    for (int side : {-1, 1}) {
        const double z = side * 0.45;
        s.Frustum(DarkWood, 0, {-0.38, -0.38, z}, {0.38, 0.38, z}, 0.05, 0.05, 4, 45);
        for (double y : {-0.13, 0.13}) s.Box(DarkWood, 0, {0, y, z}, {0.4, 0.008, 0.01});  // plank seams
    }
    return k;
}

KitMesh Plank() {
    // A broken plank of a crate: 0.8 x 0.08 x 0.25 as blocks.glb's Plank, one end splintered.
    KitMesh k{"CratePlank"};
    Shape& s = k.Body;
    s.Box(Wood, 0, {-0.05, 0, 0}, {0.35, 0.04, 0.125});
    s.Frustum(Wood, 0, {0.3, 0, -0.06}, {0.385, 0, -0.08}, 0.04, 0.01, 3);
    s.Frustum(Wood, 0, {0.3, 0, 0.05}, {0.385, 0, 0.09}, 0.04, 0.012, 3);
    s.Box(DarkWood, 0, {-0.3, 0, 0}, {0.05, 0.045, 0.13});
    return k;
}

KitMesh Shard() {
    KitMesh k{"CrateShard"};
    k.Body.Frustum(DarkWood, 0, {-0.15, 0, 0}, {0.15, 0.02, 0.03}, 0.06, 0.015, 3);
    return k;
}

KitMesh Coin(const char* name, double radius, double thickness, bool golden) {
    // Upright, facing z, spun about y by its pickup: a rim, a face and a raised mark on both sides.
    KitMesh k{name};
    Shape& s = k.Body;
    const int outer = golden ? DeepGold : Gold, inner = golden ? Gold : DeepGold;
    s.Disc(outer, 0, {0, 0, 0}, {0, 0, 1}, radius, thickness, 12);
    s.Disc(inner, 0, {0, 0, 0}, {0, 0, 1}, radius * 0.72, thickness * 1.3, 12);
    if (golden) {
        for (int side : {-1, 1}) {  // a star
            for (int p = 0; p < 5; ++p) {
                const double a = 2 * kPi * p / 5;
                const V3 at{0, 0, side * thickness * 0.6};
                s.Frustum(DeepGold, 0, at,
                          at + V3{radius * 0.55 * std::sin(a), radius * 0.55 * std::cos(a), 0}, radius * 0.08,
                          0, 3);
            }
        }
    } else {
        for (int side : {-1, 1})
            s.Box(outer, 0, {0, 0, side * thickness * 0.66}, {radius * 0.12, radius * 0.4, 0.01});
    }
    return k;
}

KitMesh Spider() {
    // About 1 wide and 0.5 tall, standing on y = -0.25 (its collider's bottom), facing +z: a round
    // abdomen, a head with red eyes and fangs, four legs a side.
    KitMesh k{"Spider"};
    Shape& s = k.Body;
    Ball(s, SpiderBody, {0, 0.05, -0.12}, 0.24, 8, 4, 0.8);
    Ball(s, SpiderBody, {0, 0, 0.16}, 0.14, 8, 3);
    for (int side : {-1, 1}) {
        s.Box(EyeRed, 0, {side * 0.05, 0.06, 0.28}, {0.03, 0.03, 0.015});
        s.Frustum(White, 0, {side * 0.04, -0.06, 0.26}, {side * 0.03, -0.14, 0.29}, 0.018, 0, 3);
        for (int leg = 0; leg < 4; ++leg) {
            const double z = 0.2 - leg * 0.13;
            const V3 hip{side * 0.1, 0, z}, knee{side * 0.36, 0.16, z + (leg - 1.5) * 0.06};
            const V3 foot{side * 0.5, -0.238, z + (leg - 1.5) * 0.12};
            s.Frustum(SpiderLeg, 0, hip, knee, 0.03, 0.025, 4);
            s.Frustum(SpiderLeg, 0, knee, foot, 0.025, 0.012, 4);
        }
    }
    s.Box(EyeRed, 0, {0, 0.18, -0.14}, {0.08, 0.015, 0.1});  // the mark on its back
    return k;
}

KitMesh Arrow() {
    // 1 long along x as blocks.glb's Arrow (0.1 thick): a wooden shaft, a steel head at +x, feathers.
    KitMesh k{"ArrowDart"};
    Shape& s = k.Body;
    s.Frustum(Wood, 0, {-0.5, 0, 0}, {0.34, 0, 0}, 0.025, 0.025, 6);
    s.Frustum(Steel, 0, {0.32, 0, 0}, {0.5, 0, 0}, 0.06, 0, 4);
    for (int f = 0; f < 3; ++f) {
        const double a = 2 * kPi * f / 3;
        s.Frustum(Feather, 0, {-0.46, 0, 0}, {-0.3, 0.05 * std::cos(a), 0.05 * std::sin(a)}, 0.012, 0.03, 3);
    }
    return k;
}

KitMesh Spikes() {
    // A trap of 3 x 1 x 1 as blocks.glb's Spikes: a steel base plate and two rows of points.
    KitMesh k{"SpikeTrap"};
    Shape& s = k.Body;
    s.Box(DarkSteel, 0, {0, -0.4, 0}, {1.5, 0.1, 0.5});
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 2; ++j) {
            const V3 at{-1.25 + i * 0.5, -0.3, -0.22 + j * 0.44};
            s.Limb(Steel, 0, at + V3{0, 0.8, 0}, at, 0, 0.2, 4);
        }
    }
    return k;
}

KitMesh Checkpoint() {
    // A mid-level checkpoint, standing on y = 0: a stone base, a pole 2.4 tall and a green pennant.
    KitMesh k{"Checkpoint"};
    Shape& s = k.Body;
    s.Limb(Stone, 0, {0, 0.2, 0}, {0, 0, 0}, 0.3, 0.36, 6);
    s.Limb(Steel, 0, {0, 2.4, 0}, {0, 0.2, 0}, 0.05, 0.06, 6);
    Ball(s, Gold, {0, 2.46, 0}, 0.09, 6, 3);
    s.Frustum(FlagGreen, 0, {0.05, 2.3, 0}, {0.85, 2.05, 0}, 0.22, 0.02, 3, 90);
    return k;
}

KitMesh Finish() {
    // The finish marker, standing on y = 0 and spun by its behaviour: a stepped pedestal carrying a golden
    // ring with a star in it, 3 tall.
    KitMesh k{"FinishMarker"};
    Shape& s = k.Body;
    s.Limb(Stone, 0, {0, 0.25, 0}, {0, 0, 0}, 0.8, 0.9, 8);
    s.Limb(Stone, 0, {0, 0.45, 0}, {0, 0.25, 0}, 0.55, 0.62, 8);
    s.Limb(DeepGold, 0, {0, 1.1, 0}, {0, 0.45, 0}, 0.08, 0.12, 6);
    s.Ring(Gold, 0, {0, 1.9, 0}, {0, 0, 1}, 0.75, 0.1, 16);
    for (int p = 0; p < 5; ++p) {
        const double a = 2 * kPi * p / 5;
        const V3 c{0, 1.9, 0};
        s.Frustum(FlagRed, 0, c, c + V3{0.5 * std::sin(a), 0.5 * std::cos(a), 0}, 0.16, 0, 3);
    }
    s.Disc(FlagRed, 0, {0, 1.9, 0}, {0, 0, 1}, 0.2, 0.14, 10);
    return k;
}

KitMesh Bomb() {
    // The big bomb, radius 0.4 about its centre: a black ball, a steel cap, a fuse with its spark.
    KitMesh k{"Bomb"};
    Shape& s = k.Body;
    Ball(s, BombBlack, {0, 0, 0}, 0.4, 10, 6);
    s.Limb(DarkSteel, 0, {0, 0.46, 0}, {0, 0.34, 0}, 0.11, 0.12, 8);
    s.Frustum(Fuse, 0, {0, 0.46, 0}, {0.06, 0.6, 0.03}, 0.025, 0.02, 4);
    Ball(s, Spark, {0.07, 0.63, 0.035}, 0.05, 5, 3);
    s.Disc(White, 0, {0.16, 0.16, 0.33}, {0.3, 0.3, 0.9}, 0.07, 0.02, 6);  // the shine
    return k;
}

KitMesh Bullet() {
    // Radius 0.1 about its centre, pointing +z.
    KitMesh k{"Bullet"};
    Shape& s = k.Body;
    s.Frustum(Gold, 0, {0, 0, -0.1}, {0, 0, 0.04}, 0.06, 0.06, 6);
    s.Frustum(Spark, 0, {0, 0, 0.04}, {0, 0, 0.12}, 0.06, 0, 6);
    return k;
}

KitMesh SwirlMesh() {
    // The spin's colour effect round the hero: two slanted rings of bars about the vertical axis.
    KitMesh k{"Swirl"};
    Shape& s = k.Body;
    for (int ring = 0; ring < 2; ++ring) {
        constexpr int kBars = 14;
        for (int i = 0; i < kBars; ++i) {
            const double a0 = 2 * kPi * i / kBars, a1 = 2 * kPi * (i + 0.7) / kBars;
            const double y0 = (ring == 0 ? -0.25 : 0.2) + 0.12 * std::sin(a0);
            const double y1 = (ring == 0 ? -0.25 : 0.2) + 0.12 * std::sin(a1);
            s.Frustum(Swirl, 0, {0.85 * std::sin(a0), y0, 0.85 * std::cos(a0)},
                      {0.85 * std::sin(a1), y1, 0.85 * std::cos(a1)}, 0.03, 0.005, 4);
        }
    }
    return k;
}

KitMesh Tree() {
    // A tree standing on y = 0, 3.6 tall: a trunk and three stacked cones of leaves.
    KitMesh k{"Tree"};
    Shape& s = k.Body;
    s.Limb(Bark, 0, {0, 1.2, 0}, {0, 0, 0}, 0.15, 0.22, 6);
    s.Limb(DarkLeaf, 0, {0, 2.2, 0}, {0, 0.9, 0}, 0, 1.1, 7);
    s.Limb(Leaf, 0, {0, 2.9, 0}, {0, 1.7, 0}, 0, 0.85, 7);
    s.Limb(DarkLeaf, 0, {0, 3.6, 0}, {0, 2.5, 0}, 0, 0.6, 7);
    return k;
}

KitMesh Rock() {
    KitMesh k{"Rock"};
    Shape& s = k.Body;
    s.Limb(Stone, 0, {0.05, 0.55, 0.02}, {0, 0, 0}, 0.3, 0.6, 5);
    s.Limb(Stone, 0, {0.35, 0.3, -0.2}, {0.4, 0, -0.25}, 0.12, 0.3, 5);
    return k;
}

KitMesh Bush() {
    KitMesh k{"Bush"};
    Shape& s = k.Body;
    Ball(s, Leaf, {0, 0.45, 0}, 0.45, 7, 4);
    Ball(s, DarkLeaf, {0.4, 0.3, 0.1}, 0.3, 6, 3);
    Ball(s, DarkLeaf, {-0.35, 0.28, -0.1}, 0.28, 6, 3);
    return k;
}

KitMesh Fence() {
    // Two units of fence along x, standing on y = 0.
    KitMesh k{"Fence"};
    Shape& s = k.Body;
    for (double x : {-0.9, 0.0, 0.9}) {
        s.Box(Wood, 0, {x, 0.45, 0}, {0.07, 0.45, 0.07});
        s.Limb(Wood, 0, {x, 1.02, 0}, {x, 0.9, 0}, 0, 0.1, 4);
    }
    for (double y : {0.35, 0.7}) s.Box(DarkWood, 0, {0, y, 0.08}, {1.0, 0.06, 0.025});
    return k;
}

KitMesh CloudMesh() {
    KitMesh k{"Cloud"};
    Shape& s = k.Body;
    Ball(s, Cloud, {0, 0, 0}, 1.2, 8, 4, 0.6);
    Ball(s, Cloud, {1.3, -0.2, 0.1}, 0.9, 8, 4, 0.6);
    Ball(s, Cloud, {-1.2, -0.25, -0.1}, 0.8, 8, 4, 0.6);
    Ball(s, Cloud, {0.4, 0.5, 0}, 0.8, 8, 4, 0.7);
    return k;
}

// A block of ground of `size`, centred: dirt with a grass layer on top that hangs a little over the sides
// in tufts, so the edge reads from the camera.
KitMesh GroundTile(const char* name, V3 size) {
    KitMesh k{name};
    Shape& s = k.Body;
    const V3 h = size * 0.5;
    s.Box(Dirt, 0, {0, -0.1, 0}, {h.X - 0.02, h.Y - 0.1, h.Z - 0.02});
    s.Box(Grass, 0, {0, h.Y - 0.1, 0}, {h.X, 0.1, h.Z});
    const int alongX = static_cast<int>(size.X / 0.5), alongZ = static_cast<int>(size.Z / 0.5);
    for (int i = 0; i < alongX; ++i) {
        const double x = -h.X + 0.25 + i * 0.5;
        for (int side : {-1, 1})
            s.Limb(Grass, 0, {x, h.Y - 0.18, side * (h.Z - 0.06)}, {x, h.Y - 0.3, side * (h.Z - 0.06)}, 0.08,
                   0, 4);
    }
    for (int i = 0; i < alongZ; ++i) {
        const double z = -h.Z + 0.25 + i * 0.5;
        for (int side : {-1, 1})
            s.Limb(Grass, 0, {side * (h.X - 0.06), h.Y - 0.18, z}, {side * (h.X - 0.06), h.Y - 0.3, z}, 0.08,
                   0, 4);
    }
    return k;
}

KitMesh StoneWall() {
    // A wall segment of 2 x 3 x 0.5, centred: stones in staggered courses on a grey core.
    KitMesh k{"StoneWall"};
    Shape& s = k.Body;
    s.Box(Stone, 0, {0, 0, 0}, {0.98, 1.5, 0.23});
    for (int row = 0; row < 6; ++row) {
        const double y = -1.25 + row * 0.5, shift = row % 2 ? 0.25 : 0;
        for (int i = 0; i < 4; ++i) {
            const double x = -0.75 + i * 0.5 + shift;
            if (x > 0.8) continue;
            const int m = (row + i) % 3 == 0 ? DarkSteel : Stone;
            s.Box(m, 0, {x, y, 0}, {0.22, 0.22, 0.25});
        }
    }
    return k;
}

bool WriteKit(const glb::fs::path& file) {
    GlbBuilder b("make_level_kit");
    AddMaterials(b, kMaterials);
    const std::vector<KitMesh> kit = {Crate(),
                                      Plank(),
                                      Shard(),
                                      Coin("CoinDisc", 0.3, 0.12, false),
                                      Coin("GoldenCoinDisc", 0.4, 0.16, true),
                                      Spider(),
                                      Arrow(),
                                      Spikes(),
                                      Checkpoint(),
                                      Finish(),
                                      Bomb(),
                                      Bullet(),
                                      SwirlMesh(),
                                      Tree(),
                                      Rock(),
                                      Bush(),
                                      Fence(),
                                      CloudMesh(),
                                      GroundTile("GrassTile", {2, 1, 2}),
                                      GroundTile("GrassLedge", {4, 1, 3}),
                                      StoneWall()};
    Json roots = Json::array();
    for (std::size_t i = 0; i < kit.size(); ++i) {
        b.Add("meshes", Json{{"name", kit[i].Name}, {"primitives", Primitives(b, kit[i].Body, false)}});
        b.Add("nodes", Json{{"name", kit[i].Name}, {"mesh", i}});
        roots.push_back(i);
    }
    b.Add("scenes", Json{{"name", "Kit"}, {"nodes", roots}});
    b.Root["scene"] = 0;
    return b.Write(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_level_kit <output .glb>\n");
        return 2;
    }
    if (!WriteKit(argv[1])) {
        std::fprintf(stderr, "make_level_kit: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
