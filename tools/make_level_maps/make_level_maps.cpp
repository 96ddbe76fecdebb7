// Draws every level of the gameplay scene from above, from the scene layout itself: docs/levels/level<N>.png,
// the course running left to right. Prints one line per level (length, countdown, what is in it) for the
// levels page. Usage: make_level_maps CONTENT_DIR OUT_DIR
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// Scales lengths and disc radii alike: a piece 2 units long along z comes out 24 pixels wide.
constexpr int kPixelsPerUnit = 12;
constexpr float kMargin = 4;  // units of floor shown around the course

struct Rgb {
    std::uint8_t r, g, b;
};

// One thing to draw, flattened to the ground plane; height is dropped. sx and sz are full widths,
// not halves, and already have any quarter turn applied, so drawing needs no rotation.
struct Piece {
    std::string kind;
    float x, z;    // centre, world units
    float sx, sz;  // extent on the ground
};

// An RGB picture held as three bytes per pixel, row by row from the top left. Shapes simply
// overwrite what is beneath them, so the order of calls decides what stays visible.
class Canvas {
public:
    Canvas(int w, int h, Rgb fill) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h * 3)) {
        for (int i = 0; i < w * h; ++i) Set(i, fill);
    }
    // Rounds outward, low edges down and high edges up, so a thin piece still shows: 10.4 to 10.6
    // fills pixel 10. Clamping to the canvas matters because Set does no bounds check.
    void Rect(float x0, float y0, float x1, float y1, Rgb c) {
        const int a = std::max(0, static_cast<int>(std::floor(x0))),
                  b = std::min(w_, static_cast<int>(std::ceil(x1)));
        const int d = std::max(0, static_cast<int>(std::floor(y0))),
                  e = std::min(h_, static_cast<int>(std::ceil(y1)));
        for (int y = d; y < e; ++y)
            for (int x = a; x < b; ++x) Set(y * w_ + x, c);
    }
    // Fills the pixels whose coordinates lie within r of the centre. The bounds test comes before
    // Set, so a disc over the edge is cut off and does not wrap into the next row.
    void Disc(float cx, float cy, float r, Rgb c) {
        for (int y = static_cast<int>(cy - r); y <= static_cast<int>(cy + r); ++y)
            for (int x = static_cast<int>(cx - r); x <= static_cast<int>(cx + r); ++x)
                if (x >= 0 && y >= 0 && x < w_ && y < h_ &&
                    (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    Set(y * w_ + x, c);
    }
    // The last argument is the row stride in bytes, with no padding between rows. The PNG writer
    // returns 0 on failure, which becomes false here.
    bool Write(const fs::path& file) const {
        return stbi_write_png(file.string().c_str(), w_, h_, 3, px_.data(), w_ * 3) != 0;
    }

private:
    void Set(int i, Rgb c) {
        px_[static_cast<std::size_t>(i) * 3] = c.r;
        px_[static_cast<std::size_t>(i) * 3 + 1] = c.g;
        px_[static_cast<std::size_t>(i) * 3 + 2] = c.b;
    }
    int w_, h_;
    std::vector<std::uint8_t> px_;
};

// Reads one number of a vector stored as a JSON array; a missing, short or non-numeric entry gives
// the fallback rather than an exception.
float Num(const Json& v, std::size_t i, float fallback = 0) {
    return v.is_array() && v.size() > i && v[i].is_number() ? v[i].get<float>() : fallback;
}

// The collider size of an entry, if it has one.
bool ColliderSize(const Json& o, float& sx, float& sz) {
    // The first usable collider wins, and a box without a Size is passed over. Index 2 is z; the
    // height at index 1 is not needed from above. sx and sz are left untouched when the result is
    // false, which Collect relies on for its defaults.
    for (const Json& c : o.value("components", Json::array())) {
        const std::string type = c.value("type", "");
        const Json f = c.value("fields", Json::object());
        if (type == "BoxCollider" && f.contains("Size")) {
            sx = Num(f["Size"], 0, 1);
            sz = Num(f["Size"], 2, 1);
            return true;
        }
        if (type == "SphereCollider") {
            sx = sz = 2 * f.value("Radius", 0.5f);
            return true;
        }
    }
    return false;
}

// The order of the tests matters: tags for lava and checkpoints come first, then a prefab settles
// the answer alone, even as "" for one not listed. Spiders and arrows must be tested before the
// general Traps case, which would otherwise call them spikes. An empty result means the entry is
// not drawn.
std::string KindOf(const Json& o) {
    const std::string tag = o.value("tag", ""), name = o.value("name", ""), prefab = o.value("prefab", "");
    if (tag == "Lava") return "lava";
    if (tag == "MidCheckPoint") return "checkpoint";
    if (!prefab.empty())
        return prefab == "Crate"        ? "crate"
               : prefab == "Coin"       ? "coin"
               : prefab == "GoldenCoin" ? "golden coin"
                                        : "";
    if (name.rfind("Spider", 0) == 0 && tag == "Traps") return "spider";
    if (name.rfind("Arrow", 0) == 0 && tag == "Traps") return "arrow";
    if (tag == "Traps") return "spikes";
    if (name.rfind("Ground", 0) == 0) return "ground";
    if (name.rfind("Wall", 0) == 0) return "wall";
    if (name.rfind("Ledge", 0) == 0) return "ledge";
    return "";
}

// Walks a course, turning each piece's collider by its y rotation (a quarter turn swaps its sides).
void Collect(const Json& o, float px, float pz, std::vector<Piece>& out) {
    // Positions add up down the tree, so a child at z 3 under a parent at z 10 lands at 13. Only
    // offsets are passed on; a parent's rotation does not turn its children.
    const float x = px + Num(o.value("position", Json::array()), 0),
                z = pz + Num(o.value("position", Json::array()), 2);
    const std::string kind = KindOf(o);
    if (!kind.empty()) {
        float sx = 1, sz = 1;
        // These sizes stand only when the entry has no collider of its own, as ColliderSize
        // overwrites them when it finds one.
        if (kind == "coin") sx = sz = 0.7f;
        if (kind == "golden coin") sx = sz = 0.9f;
        if (kind == "crate") sx = sz = 1;
        if (!ColliderSize(o, sx, sz) && kind != "coin" && kind != "golden coin" && kind != "crate")
            sx = sz = 1;
        // Folding to a half turn treats opposite directions alike: -90 and 270 both give 90 and
        // swap the sides, while 180 gives 0 and leaves them.
        const float yaw = Num(o.value("rotation", Json::array()), 1);
        if (std::fmod(std::abs(yaw), 180.0f) > 45 && std::fmod(std::abs(yaw), 180.0f) < 135)
            std::swap(sx, sz);
        out.push_back({kind, x, z, sx, sz});
    }
    // Children are visited even when the entry itself has no kind, so plain grouping objects still
    // pass on their offset.
    for (const Json& c : o.value("children", Json::array())) Collect(c, x, z, out);
}

// Looks at direct children only and returns the first match. The pointer leads into `o`, so it is
// valid only while `o` lives; null means no such child.
const Json* Child(const Json& o, const std::string& name) {
    const auto children = o.find("children");
    if (children == o.end() || !children->is_array()) return nullptr;
    for (const Json& c : *children)
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_level_maps CONTENT_DIR OUT_DIR\n");
        return 2;
    }
    const fs::path content = argv[1], out = argv[2];
    std::ifstream in(content / "scenes" / "Gameplay.json");
    // With exceptions turned off, a missing or malformed file gives a discarded value, caught by
    // the test below.
    const Json scene = Json::parse(in, nullptr, false);
    if (scene.is_discarded() || !scene.contains("objects")) {
        std::fprintf(stderr, "make_level_maps: %s is not a layout\n",
                     (content / "scenes" / "Gameplay.json").c_str());
        return 1;
    }
    // Points into `scene`, which must outlive it. The countdowns come from a component that may
    // sit on any root object, hence the scan of them all.
    const Json* levels = nullptr;
    Json times = Json::array();
    for (const Json& root : scene["objects"]) {
        if (root.value("name", "") == "Levels") levels = &root;
        for (const Json& c : root.value("components", Json::array()))
            if (c.value("type", "") == "GameplayHandler")
                times = c["fields"].value("GameLevels", Json::array());
    }
    if (!levels) {
        std::fprintf(stderr, "make_level_maps: no \"Levels\" in the gameplay scene\n");
        return 1;
    }
    fs::create_directories(out);
    // Ground has no entry because it is drawn separately. A new kind needs a colour here as well
    // as a place in `order`, since colours.at throws on an unknown one.
    const std::map<std::string, Rgb> colours = {
        {"wall", {150, 110, 80}},      {"ledge", {235, 150, 60}}, {"lava", {245, 90, 20}},
        {"spikes", {120, 120, 130}},   {"crate", {170, 110, 55}}, {"spider", {110, 40, 140}},
        {"arrow", {215, 25, 35}},      {"coin", {250, 210, 30}},  {"golden coin", {255, 150, 0}},
        {"checkpoint", {25, 215, 240}}};
    // Counts from 0 and ties together the level's position in the scene, its picture's name and
    // its entry in `times`.
    int n = 0;
    for (const Json& level : levels->value("children", Json::array())) {
        std::vector<Piece> pieces;
        const Json* course = Child(level, "Course");
        if (course) Collect(*course, 0, 0, pieces);
        const auto at = [&](const char* name, int axis) {
            const Json* o = Child(level, name);
            return o ? Num(o->value("position", Json::array()), static_cast<std::size_t>(axis)) : 0.0f;
        };
        const float startZ = at("PlayerPos", 2), finishZ = at("CheckPointPos", 2),
                    secZ = at("SecPlayerPos", 2);
        // The map covers the walls and the course, with a margin of floor.
        float x0 = -3, x1 = 3, z0 = startZ - kMargin, z1 = finishZ + kMargin;
        for (const Piece& p : pieces) {
            // Ground may reach far past the course, so it does not widen the picture; Rect cuts
            // off the excess.
            if (p.kind == "ground") continue;
            x0 = std::min(x0, p.x - p.sx / 2 - 1);
            x1 = std::max(x1, p.x + p.sx / 2 + 1);
        }
        // Start at z 0 and finish at z 100 give (104 + 4) * 12 = 1296 pixels across. The starting
        // bounds of -3 and 3 keep the height at 72 or more.
        const int w = static_cast<int>((z1 - z0) * kPixelsPerUnit),
                  h = static_cast<int>((x1 - x0) * kPixelsPerUnit);
        Canvas canvas(w, h, {70, 70, 70});
        // Course along the picture's width; the hero's left (negative x) at the top.
        const auto px = [&](float z) { return (z - z0) * kPixelsPerUnit; };
        const auto py = [&](float x) { return (x - x0) * kPixelsPerUnit; };
        // The axes trade places: world z becomes the picture's x, and world x its y.
        const auto draw = [&](const Piece& p, Rgb c) {
            canvas.Rect(px(p.z - p.sz / 2), py(p.x - p.sx / 2), px(p.z + p.sz / 2), py(p.x + p.sx / 2), c);
        };
        std::map<std::string, int> count;
        for (const Piece& p : pieces) {
            if (p.kind == "ground") draw(p, {110, 170, 90});
        }
        // Painted from first to last, so coins end up on top of whatever they overlap. The same
        // order lists the kinds in the printed summary.
        const char* order[] = {"wall",  "ledge",  "lava",  "spikes", "checkpoint",
                               "crate", "spider", "arrow", "coin",   "golden coin"};
        for (const char* kind : order) {
            for (const Piece& p : pieces) {
                if (p.kind != kind) continue;
                ++count[p.kind];
                if (p.kind == "coin" || p.kind == "golden coin")
                    canvas.Disc(px(p.z), py(p.x), p.sx / 2 * kPixelsPerUnit, colours.at(p.kind));
                else
                    draw(p, colours.at(p.kind));
            }
        }
        // Start, second start and finish go on last so that no piece hides them. They are placed
        // on the centre line, x = 0, whatever x their objects have.
        canvas.Disc(px(startZ), py(0), 0.6f * kPixelsPerUnit, {40, 200, 60});
        canvas.Disc(px(secZ), py(0), 0.4f * kPixelsPerUnit, {20, 140, 240});
        canvas.Disc(px(finishZ), py(0), 1.5f * kPixelsPerUnit, {240, 50, 190});
        const fs::path file = out / ("level" + std::to_string(n) + ".png");
        if (!canvas.Write(file)) {
            std::fprintf(stderr, "make_level_maps: cannot write %s\n", file.c_str());
            return 1;
        }
        // A level beyond the end of the list of times is reported with 0 seconds.
        const float seconds =
            n < static_cast<int>(times.size()) ? times[static_cast<std::size_t>(n)].value("Time", 0.0f) : 0;
        std::string what;
        for (const char* kind : order) {
            // Walls are left out of the summary, and both sorts of coin have their own figures in
            // the printed line. Two lava pieces and one ledge give "1 ledge, 2 lava pools".
            if (!count[kind] || std::string(kind) == "wall" || std::string(kind) == "coin" ||
                std::string(kind) == "golden coin")
                continue;
            const std::string label = std::string(kind) == "lava"     ? "lava pool"
                                      : std::string(kind) == "spikes" ? "spike row"
                                                                      : kind;
            what += (what.empty() ? "" : ", ") + std::to_string(count[kind]) + " " + label +
                    (count[kind] > 1 ? "s" : "");
        }
        // The length runs from start to finish without the margins.
        std::printf("level %d: length %.0f, time %.0f s, coins %d + %d golden; %s\n", n, finishZ - startZ,
                    seconds, count["coin"], count["golden coin"], what.c_str());
        ++n;
    }
    return 0;
}
