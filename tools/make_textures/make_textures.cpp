// Writes the level's textures and block shapes from code into the content folder given:
// textures/checker.png (two soft greys, tinted by each surface's colour), textures/lava.png (molten
// orange that tiles, for scrolling), textures/wood.png (a crate face: planks in a frame) and
// textures/hazard.png (yellow and black stripes), and models/blocks.glb, boxes of the sizes of the
// level's colliders, so a renderer on a collider's object draws exactly what the hero touches.
// The same bytes every run, so the committed files can be checked against fresh ones.
//
// Usage: make_textures <content folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "glb_builder.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;
using glb::GlbBuilder;
using glb::Json;

constexpr int kSize = 64;  // pixels a side; every texture tiles
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double R, G, B;
};

Rgb Mix(Rgb a, Rgb b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t};
}

template <class Shade>
std::vector<std::uint8_t> Png(Shade shade) {
    std::vector<std::uint8_t> pixels(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgb c = shade(x, y);
            std::uint8_t* p = &pixels[(y * kSize + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(std::clamp(c.R, 0.0, 1.0) * 255));
            p[1] = static_cast<std::uint8_t>(std::lround(std::clamp(c.G, 0.0, 1.0) * 255));
            p[2] = static_cast<std::uint8_t>(std::lround(std::clamp(c.B, 0.0, 1.0) * 255));
            p[3] = 255;
        }
    }
    std::vector<std::uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            out->insert(out->end(), static_cast<std::uint8_t*>(data),
                        static_cast<std::uint8_t*>(data) + size);
        },
        &png, kSize, kSize, 4, pixels.data(), kSize * 4);
    return png;
}

// Two squares a side, light and a little darker, with a faint line at the edges so tiles read.
std::vector<std::uint8_t> Checker() {
    return Png([](int x, int y) {
        const bool dark = ((x / 32) + (y / 32)) % 2 == 1;
        double v = dark ? 0.82 : 1.0;
        if (x % 32 == 0 || y % 32 == 0 || x % 32 == 31 || y % 32 == 31) v *= 0.9;
        return Rgb{v, v, v};
    });
}

// Waves of heat made of sines whose periods divide the tile, so it repeats without a seam.
std::vector<std::uint8_t> Lava() {
    return Png([](int x, int y) {
        const double u = 2 * kPi * x / kSize, v = 2 * kPi * y / kSize;
        const double heat = 0.5 + 0.22 * std::sin(u + 2 * std::sin(v)) +
                            0.18 * std::sin(2 * v + std::cos(2 * u)) + 0.1 * std::sin(3 * (u + v));
        const Rgb crust{0.55, 0.08, 0.02}, molten{1.0, 0.35, 0.05}, glow{1.0, 0.85, 0.25};
        return heat < 0.55 ? Mix(crust, molten, heat / 0.55) : Mix(molten, glow, (heat - 0.55) / 0.45);
    });
}

// A crate face: a dark frame round three planks, with grain lines along them.
std::vector<std::uint8_t> Wood() {
    return Png([](int x, int y) {
        const Rgb light{0.80, 0.55, 0.30}, dark{0.50, 0.31, 0.15};
        const bool frame = x < 6 || y < 6 || x >= kSize - 6 || y >= kSize - 6;
        if (frame) return Mix(dark, light, 0.25);
        const int plank = (y - 6) / 18;
        if ((y - 6) % 18 == 0) return dark;  // gap between planks
        const double grain =
            0.5 + 0.5 * std::sin(2 * kPi * (x * 2.0 / kSize + plank * 0.3) + 1.5 * std::sin(y * 0.7));
        return Mix(light, Mix(light, dark, 0.45), grain * 0.6);
    });
}

// Diagonal yellow and black bands, four across the tile.
std::vector<std::uint8_t> Hazard() {
    return Png([](int x, int y) {
        const bool black = ((x + y) / 16) % 2 == 1;
        return black ? Rgb{0.12, 0.12, 0.14} : Rgb{1.0, 0.82, 0.1};
    });
}

struct Block {
    const char* Name;
    float Size[3];
};

// The level's boxes by the collider they dress.
constexpr Block kBlocks[] = {
    {"Ground", {80, 1, 50}},
    {"Wall", {24, 3, 0.5f}},
    {"Slope", {4.6f, 0.2f, 3}},
    {"Ledge", {4, 1, 3}},
    {"Lava", {2, 1, 4}},
    {"Spikes", {3, 1, 1}},
    {"LowBox", {0.8f, 0.5f, 0.8f}},
    {"Arrow", {1, 0.1f, 0.1f}},
    {"Gate", {4, 2, 0.5f}},
    {"Plank", {0.8f, 0.08f, 0.25f}},
    {"Coin", {0.6f, 0.6f, 0.12f}},
    {"GoldenCoin", {0.8f, 0.8f, 0.16f}},
    {"Pole", {0.2f, 3, 0.2f}},
    {"Flag", {1.2f, 0.8f, 0.06f}},
};

// Boxes centred on the origin, one quad per face with outward normals; the uvs run one texture per two
// units of the face, so a checker square is one unit whatever the box's size.
bool WriteBlocks(const fs::path& file) {
    GlbBuilder b("make_textures");
    Json nodes = Json::array();
    for (const Block& block : kBlocks) {
        std::vector<float> positions, normals, uvs;
        std::vector<std::uint16_t> indices;
        struct Face {
            float N[3], U[3], V[3];
        };
        const Face faces[6] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                               {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                               {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
        const float* s = block.Size;
        for (const Face& f : faces) {
            const auto first = static_cast<std::uint16_t>(positions.size() / 3);
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            float uExtent = 0, vExtent = 0;  // the face's width and height in units
            for (int k = 0; k < 3; ++k) {
                uExtent += std::fabs(f.U[k]) * s[k];
                vExtent += std::fabs(f.V[k]) * s[k];
            }
            for (const auto& c : corners) {
                for (int k = 0; k < 3; ++k)
                    positions.push_back(0.5f * s[k] * (f.N[k] + c[0] * f.U[k] + c[1] * f.V[k]));
                for (int k = 0; k < 3; ++k) normals.push_back(f.N[k]);
                uvs.push_back((c[0] + 1) / 2 * uExtent / 2);
                uvs.push_back((1 - c[1]) / 2 * vExtent / 2);
            }
            for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(first + k));
        }
        const int pos = b.Floats(positions, "VEC3", 3, true, 34962);
        const int nor = b.Floats(normals, "VEC3", 3, false, 34962);
        const int uv = b.Floats(uvs, "VEC2", 2, false, 34962);
        const int idx = b.Shorts(indices, "SCALAR", 1, 34963);
        Json primitive;
        primitive["attributes"] = {{"POSITION", pos}, {"NORMAL", nor}, {"TEXCOORD_0", uv}};
        primitive["indices"] = idx;
        const int mesh =
            b.Add("meshes", Json{{"name", block.Name}, {"primitives", Json::array({primitive})}});
        nodes.push_back(b.Add("nodes", {{"name", block.Name}, {"mesh", mesh}}));
    }
    b.Add("scenes", {{"nodes", nodes}});
    b.Root["scene"] = 0;
    return b.Write(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures <content folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    bool ok = false;
    try {
        ok = GlbBuilder::WriteBytes(out / "textures" / "checker.png", Checker()) &&
             GlbBuilder::WriteBytes(out / "textures" / "lava.png", Lava()) &&
             GlbBuilder::WriteBytes(out / "textures" / "wood.png", Wood()) &&
             GlbBuilder::WriteBytes(out / "textures" / "hazard.png", Hazard()) &&
             WriteBlocks(out / "models" / "blocks.glb");
    } catch (const fs::filesystem_error&) {
        ok = false;  // a folder that cannot be made
    }
    if (!ok) {
        std::fprintf(stderr, "make_textures: cannot write into %s\n", out.string().c_str());
        return 1;
    }
    return 0;
}
