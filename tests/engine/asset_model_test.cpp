/*
 * Loads small glTF binaries through the asset store and checks the meshes, material, texture,
 * skeleton and clips that come out, then feeds the parser damaged copies and checks its errors.
 * The damaged copies are made in memory: a fixture is read, split into JSON and binary data,
 * changed in one place and joined again with fresh lengths. That keeps the container valid, so the
 * parser gets as far as the part that was changed.
 */
#include "engine/assets/model_asset.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets.hpp"
#include "support/engine_fixture.hpp"

namespace {

using Json = nlohmann::json;

const std::filesystem::path kFixtures = std::filesystem::path(GAME_BINARY_DIR) / "fixtures";

// A file that cannot be opened gives an empty vector, not an error, so a test that edits the bytes
// has to check them first.
std::vector<std::uint8_t> ReadFixture(const std::string& name) {
    std::ifstream in(kFixtures / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A .glb file split into its JSON and its binary chunk, to be changed and put together again.
struct Glb {
    Json Document;
    std::vector<std::uint8_t> Bin;

    // Takes a whole .glb whose first chunk is the JSON and whose second is the binary data. The
    // file header takes 12 bytes, then come the JSON's length and type, so the JSON starts at 20;
    // the further 8 skip the binary chunk's own length and type. With 100 bytes of JSON, Bin
    // starts at 128.
    static Glb Split(const std::vector<std::uint8_t>& bytes) {
        std::uint32_t jsonLength = 0;
        std::memcpy(&jsonLength, bytes.data() + 12, 4);
        Glb glb;
        glb.Document = Json::parse(bytes.begin() + 20, bytes.begin() + 20 + jsonLength);
        glb.Bin.assign(bytes.begin() + 20 + jsonLength + 8, bytes.end());
        return glb;
    }
    std::vector<std::uint8_t> Join() const {
        // A chunk has to end on a multiple of 4 bytes, and JSON may be padded with spaces: 101
        // characters become 104. This comes before the lengths are written, since they count the
        // padding. Bin goes back with the size it had.
        std::string json = Document.dump();
        while (json.size() % 4) json += ' ';
        std::vector<std::uint8_t> out;
        // Writes the lowest byte first, the order the format asks for, whatever the machine's own:
        // 28 becomes 28, 0, 0, 0.
        const auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        u32(0x46546C67);
        u32(2);
        // The total covers the 12-byte file header and two 8-byte chunk headers, 28 in all, plus
        // both chunks.
        u32(static_cast<std::uint32_t>(28 + json.size() + Bin.size()));
        u32(static_cast<std::uint32_t>(json.size()));
        u32(0x4E4F534A);
        out.insert(out.end(), json.begin(), json.end());
        u32(static_cast<std::uint32_t>(Bin.size()));
        u32(0x004E4942);
        out.insert(out.end(), Bin.begin(), Bin.end());
        return out;
    }
};

host::Float3 Sub(host::Float3 a, host::Float3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

TEST(ModelAsset, ReadsTheCubeWithItsMaterialAndTextureInTheGamesLeftHandedSpace) {
    engine::AssetStore store(kFixtures);
    std::string error;
    const auto model = store.Get<engine::Model>("models/cube.glb", error);
    ASSERT_TRUE(model) << error;
    ASSERT_EQ(model->Meshes.size(), 1u);
    const host::MeshData& cube = model->Meshes[0];
    EXPECT_EQ(cube.Name, "models/cube.glb#Cube");
    // Corners are not shared between faces, because each face needs its own normal: 6 faces of 4
    // corners make 24 vertices, and 6 faces of 2 triangles make 36 indices.
    EXPECT_EQ(cube.Positions.size(), 24u);
    EXPECT_EQ(cube.Normals.size(), 24u);
    EXPECT_EQ(cube.Uvs.size(), 24u);
    EXPECT_EQ(cube.Indices.size(), 36u);
    ASSERT_EQ(cube.Primitives.size(), 1u);
    EXPECT_EQ(cube.Primitives[0].IndexCount, 36u);
    EXPECT_EQ(cube.Primitives[0].Material, 0);
    EXPECT_FALSE(cube.Skinned());
    EXPECT_EQ(cube.BoundsMin, (host::Float3{-0.5f, -0.5f, -0.5f}));
    EXPECT_EQ(cube.BoundsMax, (host::Float3{0.5f, 0.5f, 0.5f}));

    // z is mirrored and the winding kept: every triangle is clockwise seen from the side its normal faces.
    for (std::size_t t = 0; t < cube.Indices.size(); t += 3) {
        const host::Float3 a = cube.Positions[cube.Indices[t]], b = cube.Positions[cube.Indices[t + 1]],
                           c = cube.Positions[cube.Indices[t + 2]];
        const host::Float3 u = Sub(b, a), v = Sub(c, a);
        // Mirroring one axis while keeping the index order turns the cross product against the
        // normal, hence the negative sign expected below. With u = (1, 1, 0), v = (0, 1, 0) and a
        // normal of (0, 0, -1), the cross product is (0, 0, 1) and the dot product -1. The second
        // check uses the cube's size: a corner lies 0.5 along its face's normal, and 0.49 leaves
        // room for rounding.
        const host::Float3 cross{u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z, u.X * v.Y - u.Y * v.X};
        const host::Float3 n = cube.Normals[cube.Indices[t]];
        EXPECT_LT(cross.X * n.X + cross.Y * n.Y + cross.Z * n.Z, 0) << "triangle " << t / 3;
        // The normal points out of the face it belongs to, in the mirrored space too.
        EXPECT_GT(a.X * n.X + a.Y * n.Y + a.Z * n.Z, 0.49f) << "triangle " << t / 3;
    }

    ASSERT_EQ(model->Materials.size(), 1u);
    EXPECT_EQ(model->Materials[0].Name, "Red");
    EXPECT_EQ(model->Materials[0].BaseColor, (host::Rgba{1, 0, 0, 1}));
    ASSERT_EQ(model->Materials[0].Texture, 0);
    const host::TextureData& texture = model->Textures[0];
    EXPECT_EQ(texture.Width, 4);
    EXPECT_EQ(texture.Height, 4);
    // Four bytes a pixel: 4 x 4 x 4 = 64.
    ASSERT_EQ(texture.Pixels.size(), 64u);
    EXPECT_EQ(std::vector<std::uint8_t>(texture.Pixels.begin(), texture.Pixels.begin() + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST(ModelAsset, OrdersTheSkinsJointsParentsFirstAndRemapsTheVertices) {
    engine::AssetStore store(kFixtures);
    std::string error;
    const auto model = store.Get<engine::Model>("models/two_bone.glb", error);
    ASSERT_TRUE(model) << error;
    const engine::Skeleton& skeleton = model->Skeleton;
    // The file lists Tip before Root.
    EXPECT_EQ(skeleton.JointNames, (std::vector<std::string>{"Root", "Tip"}));
    EXPECT_EQ(skeleton.Parents, (std::vector<int>{-1, 0}));
    EXPECT_FLOAT_EQ(skeleton.Rest[1].Translation.y, 1);

    const host::MeshData* strip = model->FindMesh("Strip");
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->Skinned());
    // The mesh carries its own copy of the parents, which has to agree with the skeleton's order
    // or vertices would follow the wrong bones.
    EXPECT_EQ(strip->JointParents, skeleton.Parents);
    EXPECT_FLOAT_EQ(strip->InverseBindMatrices[1](1, 3), -1);  // Tip's undoes its place one unit up
    // The bottom ring follows Root alone, the top ring Tip alone.
    EXPECT_EQ(strip->Joints[0][0], 0);
    EXPECT_FLOAT_EQ(strip->Weights[0].X, 1);
    // Only the joint number is remapped; the slot stays, so slot 1 still pairs with the weight in
    // Y. In the file's order Tip is 0 and Root is 1: left as they were, the two rings would follow
    // each other's joint.
    EXPECT_EQ(strip->Joints[5][1], 1);
    EXPECT_FLOAT_EQ(strip->Weights[5].Y, 1);

    ASSERT_EQ(model->Clips.size(), 2u);
    ASSERT_NE(model->FindClip("Bend"), nullptr);
    EXPECT_FLOAT_EQ(model->FindClip("Bend")->Duration, 1);
    // Channels use the reordered joint numbers too: Bend moves Tip, now 1, and Lift moves Root,
    // now 0.
    EXPECT_EQ(model->FindClip("Bend")->Channels[0].Joint, 1);
    EXPECT_FLOAT_EQ(model->FindClip("Lift")->Duration, 2);
    EXPECT_EQ(model->FindClip("Lift")->Channels[0].Joint, 0);
}

TEST(ModelAsset, IsLoadedOnceAndItsMeshesAreNamedByFileAndMesh) {
    engine::AssetStore store(kFixtures);
    std::string error;
    const auto first = engine::LoadMeshData(store, "models/cube.glb", error);
    const auto named = engine::LoadMeshData(store, "models/cube.glb#Cube", error);
    ASSERT_TRUE(first) << error;
    // Without a mesh name the path gives the cube's only mesh, and the same pointer shows that
    // both names lead to one loaded copy.
    EXPECT_EQ(first.get(), named.get());
    EXPECT_EQ(store.Get<engine::Model>("models/cube.glb", error).get(),
              store.Get<engine::Model>("models/cube.glb", error).get());

    EXPECT_FALSE(engine::LoadMeshData(store, "models/cube.glb#Sphere", error));
    EXPECT_EQ(error, "model \"models/cube.glb\" has no mesh \"Sphere\"");
    EXPECT_FALSE(engine::LoadMeshData(store, "models/none.glb", error));
    EXPECT_NE(error.find("model \"models/none.glb\": "), std::string::npos) << error;
    EXPECT_NE(error.find("no such file"), std::string::npos) << error;
}

TEST(ModelAsset, RefusesMalformedFilesNamingWhatIsWrong) {
    const std::vector<std::uint8_t> cube = ReadFixture("models/cube.glb");
    const std::vector<std::uint8_t> bone = ReadFixture("models/two_bone.glb");
    ASSERT_FALSE(cube.empty());
    // Works on a copy, so each case starts from the intact fixture and carries one change only.
    const auto edit = [](const std::vector<std::uint8_t>& bytes, const std::function<void(Glb&)>& change) {
        Glb glb = Glb::Split(bytes);
        change(glb);
        return glb.Join();
    };
    // The expected text is a fragment of the message, looked for anywhere after the file name.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* expected;
    };
    // Most changes are to the JSON alone, leaving the data behind it as it was. For example, 24
    // positions of three floats take 288 bytes, while a count of 100000 asks for 1200000.
    const Case cases[] = {
        {"no bytes", {}, "not a glTF binary file"},
        {"a PNG", ReadFixture("textures/checker.png"), "not a glTF binary file"},
        {"cut short", std::vector<std::uint8_t>(cube.begin(), cube.begin() + 40), "not a readable glTF file"},
        {"positions past the buffer",
         edit(cube, [](Glb& g) { g.Document["accessors"][0]["count"] = 100000; }),
         "reaches past the end of its buffer"},
        {"an image whose view runs past its buffer",
         edit(cube,
              [](Glb& g) {
                  const int view = g.Document["images"][0]["bufferView"].get<int>();
                  g.Document["bufferViews"][view]["byteOffset"] = 100000;
              }),
         "image 0: its buffer view runs outside its buffer"},
        {"a buffer in another file",
         edit(cube, [](Glb& g) { g.Document["buffers"][0]["uri"] = "../../../etc/passwd"; }),
         "not a readable glTF file"},
        {"indices that are floats",
         edit(cube, [](Glb& g) { g.Document["meshes"][0]["primitives"][0]["indices"] = 1; }),
         "indices: accessor 1 has 3 components per element, not 1"},
        {"an index past the vertices",
         edit(cube,
              [](Glb& g) {
                  // Overwrites the first byte of the index data. The cube's valid indices are 0 to
                  // 23, so 200 is out of range yet still fits in one byte.
                  g.Bin[static_cast<std::size_t>(g.Document["bufferViews"][3]["byteOffset"].get<int>())] =
                      200;
              }),
         "index 200 is past its 24 vertices"},
        {"lines, not triangles",
         edit(cube, [](Glb& g) { g.Document["meshes"][0]["primitives"][0]["mode"] = 1; }),
         "mesh \"Cube\" primitive 0: is not a list of triangles"},
        {"a node its own ancestor",
         edit(bone, [](Glb& g) { g.Document["nodes"][2]["children"] = Json::array({1}); }),
         "is its own ancestor"},
        {"a joint twice",
         edit(bone,
              [](Glb& g) {
                  g.Document["skins"][0]["joints"] = Json::array({1, 1});
              }),
         "skin: joint 1 is not a node of its own"},
        {"key times that fall",
         edit(bone,
              [](Glb& g) {
                  // Goes from the clip's sampler to its input accessor and on to the buffer view,
                  // where the key times are stored.
                  const int view =
                      g.Document["accessors"][g.Document["animations"][0]["samplers"][0]["input"].get<int>()]
                                ["bufferView"];
                  const float late = 5;
                  // Replaces the first key time with 5. Bend lasts 1 second, so the next key comes
                  // earlier than the first. The float is copied bytewise because Bin is a plain
                  // byte array.
                  std::memcpy(&g.Bin[g.Document["bufferViews"][view]["byteOffset"].get<std::size_t>()], &late,
                              4);
              }),
         "animation \"Bend\" channel 0: key times must rise from 0 or later"},
        {"a material that is not there",
         edit(cube, [](Glb& g) { g.Document["meshes"][0]["primitives"][0]["material"] = 3; }),
         "names no material of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Model model;
        std::string error;
        EXPECT_FALSE(engine::ParseGlb(c.bytes, "models/broken.glb", model, error));
        // Searching backwards from position 0 can only match at the very start, so this checks
        // that the message begins with the name passed in. No such file is opened: the bytes come
        // from the case.
        EXPECT_EQ(error.rfind("models/broken.glb: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

}  // namespace
