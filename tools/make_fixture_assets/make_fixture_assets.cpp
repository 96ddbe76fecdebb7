// Writes the small assets the tests load, from code, into the folder given (laid out as a content
// folder): a textured cube, a mesh of three primitives with two materials and a skinned two-bone strip
// with two clips as glTF binaries, a PNG, a 9-slice sprite file, and a copy of Debian's DejaVu Sans
// (fonts-dejavu-core; its licence travels with it).
// The same bytes every run, so a test can name exact values.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "glb_builder.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;
using glb::GlbBuilder;
using glb::Json;

constexpr const char* kDebianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDebianFontLicence = "/usr/share/doc/fonts-dejavu-core/copyright";

// A 4x4 picture: red, green, blue and white quarters (each 2x2), opaque but for the white quarter at
// half alpha.
std::vector<std::uint8_t> CheckerPng() {
    std::uint8_t pixels[4 * 4 * 4];
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = &pixels[(y * 4 + x) * 4];
            const int quarter = (y / 2) * 2 + x / 2;
            const std::uint8_t colours[4][4] = {
                {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}};
            std::memcpy(p, colours[quarter], 4);
        }
    }
    std::vector<std::uint8_t> png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<std::uint8_t>*>(context);
            out->insert(out->end(), static_cast<std::uint8_t*>(data),
                        static_cast<std::uint8_t*>(data) + size);
        },
        &png, 4, 4, 4, pixels, 16);
    return png;
}

// A unit cube centred on the origin, one quad per face, with normals and uvs, a red material with the
// checker texture.
bool WriteCube(const fs::path& file, const std::vector<std::uint8_t>& png) {
    GlbBuilder b("make_fixture_assets");
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint16_t> indices;
    // Per face: its normal and two axes across it with u x v = normal, so that the corners (-u -v),
    // (+u -v), (+u +v), (-u +v) go counter-clockwise seen from outside (glTF's front faces).
    struct Face {
        float N[3], U[3], V[3];
    };
    const Face faces[6] = {{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                           {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                           {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}};
    for (const Face& f : faces) {
        const std::uint16_t first = static_cast<std::uint16_t>(positions.size() / 3);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            for (int k = 0; k < 3; ++k) positions.push_back(0.5f * (f.N[k] + c[0] * f.U[k] + c[1] * f.V[k]));
            for (int k = 0; k < 3; ++k) normals.push_back(f.N[k]);
            uvs.push_back((c[0] + 1) / 2);
            uvs.push_back((1 - c[1]) / 2);
        }
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<std::uint16_t>(first + k));
    }
    const int pos = b.Floats(positions, "VEC3", 3, true, 34962);
    const int nor = b.Floats(normals, "VEC3", 3, false, 34962);
    const int uv = b.Floats(uvs, "VEC2", 2, false, 34962);
    const int idx = b.Shorts(indices, "SCALAR", 1, 34963);
    b.Image(png);
    b.Add("textures", {{"source", 0}});
    Json pbr;
    pbr["baseColorFactor"] = {1, 0, 0, 1};
    pbr["baseColorTexture"]["index"] = 0;
    b.Add("materials", Json{{"name", "Red"}, {"pbrMetallicRoughness", pbr}});
    Json primitive;
    primitive["attributes"] = {{"POSITION", pos}, {"NORMAL", nor}, {"TEXCOORD_0", uv}};
    primitive["indices"] = idx;
    primitive["material"] = 0;
    b.Add("meshes", Json{{"name", "Cube"}, {"primitives", Json::array({primitive})}});
    b.Add("nodes", {{"name", "Cube"}, {"mesh", 0}});
    b.Add("scenes", {{"nodes", {0}}});
    b.Root["scene"] = 0;
    return b.Write(file);
}

// A strip two units tall along +y, two bones: "Root" at the origin and its child "Tip" one unit up.
// The lower ring of vertices follows Root, the upper one Tip, the middle one both by half.
// Clip "Bend": Tip turns 90 degrees about +z over one second. Clip "Lift": Root rises one unit over two
// seconds. The joints are listed child first, so a reader must order them itself.
bool WriteTwoBone(const fs::path& file) {
    GlbBuilder b("make_fixture_assets");
    std::vector<float> positions, normals;
    std::vector<std::uint16_t> joints, indices;
    std::vector<float> weights;
    // Skin joint 0 is Tip, joint 1 is Root.
    for (int ring = 0; ring < 3; ++ring) {
        for (float x : {-0.25f, 0.25f}) {
            positions.insert(positions.end(), {x, static_cast<float>(ring), 0});
            normals.insert(normals.end(), {0, 0, 1});
            joints.insert(joints.end(), {1, 0, 0, 0});
            const float tip = ring == 0 ? 0.0f : ring == 1 ? 0.5f : 1.0f;
            weights.insert(weights.end(), {1 - tip, tip, 0, 0});
        }
    }
    for (int ring = 0; ring < 2; ++ring) {
        const auto a = static_cast<std::uint16_t>(ring * 2);
        indices.insert(indices.end(),
                       {a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 3), a,
                        static_cast<std::uint16_t>(a + 3), static_cast<std::uint16_t>(a + 2)});
    }
    const int pos = b.Floats(positions, "VEC3", 3, true, 34962);
    const int nor = b.Floats(normals, "VEC3", 3, false, 34962);
    const int jnt = b.Shorts(joints, "VEC4", 4, 34962);
    const int wgt = b.Floats(weights, "VEC4", 4, false, 34962);
    const int idx = b.Shorts(indices, "SCALAR", 1, 34963);
    // Inverse bind matrices (column-major): Tip's undoes its place one unit up; Root's is identity.
    const std::vector<float> ibm = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1,
                                    1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0,  0, 1};
    const int inv = b.Floats(ibm, "MAT4", 16);
    const float s = std::sqrt(0.5f);
    const int bendTimes = b.Floats({0, 1}, "SCALAR", 1, true);
    const int bendValues = b.Floats({0, 0, 0, 1, 0, 0, s, s}, "VEC4", 4);
    const int liftTimes = b.Floats({0, 2}, "SCALAR", 1, true);
    const int liftValues = b.Floats({0, 0, 0, 0, 1, 0}, "VEC3", 3);
    Json strip;
    strip["attributes"] = {{"POSITION", pos}, {"NORMAL", nor}, {"JOINTS_0", jnt}, {"WEIGHTS_0", wgt}};
    strip["indices"] = idx;
    b.Add("meshes", Json{{"name", "Strip"}, {"primitives", Json::array({strip})}});
    b.Add("nodes", {{"name", "Strip"}, {"mesh", 0}, {"skin", 0}});  // 0
    b.Add("nodes", {{"name", "Root"}, {"children", {2}}});          // 1
    b.Add("nodes", {{"name", "Tip"}, {"translation", {0, 1, 0}}});  // 2
    b.Add("skins", {{"joints", {2, 1}}, {"inverseBindMatrices", inv}, {"skeleton", 1}});
    const auto clip = [&](const char* name, int times, int values, int node, const char* path) {
        Json sampler = {{"input", times}, {"output", values}, {"interpolation", "LINEAR"}};
        Json channel;
        channel["sampler"] = 0;
        channel["target"] = {{"node", node}, {"path", path}};
        b.Add(
            "animations",
            Json{{"name", name}, {"samplers", Json::array({sampler})}, {"channels", Json::array({channel})}});
    };
    clip("Bend", bendTimes, bendValues, 2, "rotation");
    clip("Lift", liftTimes, liftValues, 1, "translation");
    b.Add("scenes", {{"nodes", {0, 1}}});
    b.Root["scene"] = 0;
    return b.Write(file);
}

// Three unit squares side by side on the x axis, facing -z, as the three primitives of one mesh "Pair":
// the first with the material "Blue" (plain blue), the second with "Checkered" (the checker texture at
// half alpha), the third with none. The squares are at x = -1.5..-0.5, -0.5..0.5 and 0.5..1.5.
bool WriteTwoMaterials(const fs::path& file, const std::vector<std::uint8_t>& png) {
    GlbBuilder b("make_fixture_assets");
    b.Image(png);
    b.Add("textures", {{"source", 0}});
    Json blue;
    blue["baseColorFactor"] = {0, 0, 1, 1};
    b.Add("materials", Json{{"name", "Blue"}, {"pbrMetallicRoughness", blue}});
    Json checkered;
    checkered["baseColorFactor"] = {1, 1, 1, 0.5};
    checkered["baseColorTexture"]["index"] = 0;
    b.Add("materials", Json{{"name", "Checkered"}, {"pbrMetallicRoughness", checkered}});
    Json primitives = Json::array();
    for (int square = 0; square < 3; ++square) {
        const float x0 = static_cast<float>(square) - 1.5f;
        // glTF's -z faces the game's +z camera side after the mirror; counter-clockwise seen from -z.
        const std::vector<float> positions = {x0, 0, 0, x0, 1, 0, x0 + 1, 1, 0, x0 + 1, 0, 0};
        const std::vector<float> normals = {0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1};
        const std::vector<float> uvs = {0, 1, 0, 0, 1, 0, 1, 1};
        Json primitive;
        primitive["attributes"] = {{"POSITION", b.Floats(positions, "VEC3", 3, true, 34962)},
                                   {"NORMAL", b.Floats(normals, "VEC3", 3, false, 34962)},
                                   {"TEXCOORD_0", b.Floats(uvs, "VEC2", 2, false, 34962)}};
        primitive["indices"] = b.Shorts({0, 1, 2, 0, 2, 3}, "SCALAR", 1, 34963);
        if (square < 2) primitive["material"] = square;
        primitives.push_back(primitive);
    }
    b.Add("meshes", Json{{"name", "Pair"}, {"primitives", primitives}});
    b.Add("nodes", {{"name", "Pair"}, {"mesh", 0}});
    b.Add("scenes", {{"nodes", {0}}});
    b.Root["scene"] = 0;
    return b.Write(file);
}

bool WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream f(file, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fixture_assets <output folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const std::vector<std::uint8_t> png = CheckerPng();
    std::error_code ec;
    bool ok = GlbBuilder::WriteBytes(out / "textures" / "checker.png", png) &&
              WriteCube(out / "models" / "cube.glb", png) && WriteTwoBone(out / "models" / "two_bone.glb") &&
              WriteTwoMaterials(out / "models" / "two_materials.glb", png) &&
              WriteText(out / "sprites" / "panel.json",
                        R"({"texture": "textures/checker.png", "rect": [0, 0, 4, 4], "border": [1, 1, 1, 1]})"
                        "\n");
    fs::create_directories(out / "fonts", ec);
    ok = ok && fs::copy_file(kDebianFont, out / "fonts" / "DejaVuSans.ttf",
                             fs::copy_options::overwrite_existing, ec);
    if (ok && fs::exists(kDebianFontLicence)) {
        fs::copy_file(kDebianFontLicence, out / "fonts" / "DejaVuSans.copyright",
                      fs::copy_options::overwrite_existing, ec);
    }
    if (!ok) {
        std::fprintf(stderr, "make_fixture_assets: cannot write into %s%s%s\n", out.string().c_str(),
                     ec ? ": " : "", ec ? ec.message().c_str() : "");
        return 1;
    }
    return 0;
}
