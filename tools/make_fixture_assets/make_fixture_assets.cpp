// Writes the small assets the tests load, from code, into the folder given (laid out as a content
// folder): a textured cube and a skinned two-bone strip with two clips as glTF binaries, a PNG, a 9-slice
// sprite file, and a copy of Debian's DejaVu Sans (fonts-dejavu-core; its licence travels with it).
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

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr const char* kDebianFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kDebianFontLicence = "/usr/share/doc/fonts-dejavu-core/copyright";

// The binary buffer of one file and its views and accessors, appended to as data is added.
class GlbBuilder {
public:
    Json Root = {{"asset", {{"version", "2.0"}, {"generator", "make_fixture_assets"}}}};

    // Adds the values as one accessor; returns its index.
    int Floats(const std::vector<float>& values, const char* type, int components, bool withBounds = false,
               int target = 0) {
        const int view = View(values.data(), values.size() * 4, target);
        Json a = {{"bufferView", view},
                  {"componentType", 5126},
                  {"count", values.size() / static_cast<std::size_t>(components)},
                  {"type", type}};
        if (withBounds) {
            std::vector<float> lo(static_cast<std::size_t>(components), 1e30f),
                hi(static_cast<std::size_t>(components), -1e30f);
            for (std::size_t i = 0; i < values.size(); ++i) {
                lo[i % static_cast<std::size_t>(components)] =
                    std::min(lo[i % static_cast<std::size_t>(components)], values[i]);
                hi[i % static_cast<std::size_t>(components)] =
                    std::max(hi[i % static_cast<std::size_t>(components)], values[i]);
            }
            a["min"] = lo;
            a["max"] = hi;
        }
        return Add("accessors", a);
    }
    int Shorts(const std::vector<std::uint16_t>& values, const char* type, int components, int target = 0) {
        const int view = View(values.data(), values.size() * 2, target);
        return Add("accessors", {{"bufferView", view},
                                 {"componentType", 5123},
                                 {"count", values.size() / static_cast<std::size_t>(components)},
                                 {"type", type}});
    }
    int Image(const std::vector<std::uint8_t>& png) {
        const int view = View(png.data(), png.size(), 0);
        return Add("images", {{"bufferView", view}, {"mimeType", "image/png"}, {"name", "checker"}});
    }
    int Add(const char* list, Json item) {
        Json& l = Root[list];
        if (l.is_null()) l = Json::array();
        l.push_back(std::move(item));
        return static_cast<int>(l.size()) - 1;
    }

    bool Write(const fs::path& file) {
        Root["buffers"] = Json::array({{{"byteLength", bin_.size()}}});
        std::string json = Root.dump();
        while (json.size() % 4) json += ' ';
        while (bin_.size() % 4) bin_.push_back(0);
        std::vector<std::uint8_t> out;
        const auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        u32(0x46546C67);  // "glTF"
        u32(2);
        u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin_.size()));
        u32(static_cast<std::uint32_t>(json.size()));
        u32(0x4E4F534A);  // "JSON"
        out.insert(out.end(), json.begin(), json.end());
        u32(static_cast<std::uint32_t>(bin_.size()));
        u32(0x004E4942);  // "BIN"
        out.insert(out.end(), bin_.begin(), bin_.end());
        return WriteBytes(file, out);
    }

    static bool WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(f);
    }

private:
    int View(const void* data, std::size_t bytes, int target) {
        while (bin_.size() % 4) bin_.push_back(0);
        const std::size_t offset = bin_.size();
        const auto* p = static_cast<const std::uint8_t*>(data);
        bin_.insert(bin_.end(), p, p + bytes);
        Json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}};
        if (target) v["target"] = target;
        return Add("bufferViews", v);
    }
    std::vector<std::uint8_t> bin_;
};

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
    GlbBuilder b;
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
    GlbBuilder b;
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
