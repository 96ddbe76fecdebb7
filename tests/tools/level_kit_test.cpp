/*
 * Checks the generated level kit from three sides. The first test runs the generator into a
 * temporary folder and compares its bytes with the committed model. The second loads that model
 * through the asset store and holds its meshes to the table of boxes, to untextured materials and
 * to one winding. The third scans prefab and scene JSON for model references and looks each one
 * up. The tests share only the content folder path, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/assets/model_asset.hpp"
#include "support/engine_fixture.hpp"
#include "support/tool_run.hpp"

// The level kit as tools/make_level_kit writes it and content/models/kit.glb holds it, and every mesh of a
// model that the game's prefabs and scenes name.
namespace {

namespace fs = std::filesystem;

const fs::path kContent = GAME_CONTENT_DIR;

int RunTool(const fs::path& output) {
    return testing_support::RunProgram(MAKE_LEVEL_KIT, {output.string()});
}

TEST(LevelKitTool, WritesTheCommittedFileByteForByteAndRefusesABadOutput) {
    testing_support::TempContent out;
    ASSERT_EQ(RunTool(out.Dir() / "first.glb"), 0);
    ASSERT_EQ(RunTool(out.Dir() / "second.glb"), 0);
    const std::vector<std::uint8_t> fresh = testing_support::ReadBytes(out.Dir() / "first.glb");
    // Two empty results would compare equal, so the comparisons below mean something only once
    // this holds.
    ASSERT_FALSE(fresh.empty());
    EXPECT_EQ(fresh, testing_support::ReadBytes(out.Dir() / "second.glb"));
    // Run `cmake --build <build dir> --target level_kit` after changing the tool.
    EXPECT_TRUE(fresh == testing_support::ReadBytes(kContent / "models/kit.glb"))
        << "content/models/kit.glb is not what tools/make_level_kit writes";
    // The temporary folder itself is passed as the output file, and any failing status will do.
    // With no argument the status must be exactly 2.
    EXPECT_NE(RunTool(out.Dir()), 0) << "an output that is a folder";
    EXPECT_EQ(testing_support::RunProgram(MAKE_LEVEL_KIT, {}), 2);
}

struct Fit {
    const char* Mesh;
    host::Float3 Min, Max;  // the box the mesh must stay inside
    // A fraction applied to each axis alone: CoinDisc has a Y side of 0.6 and a fill of 0.5, so
    // its mesh must be at least 0.3 high. This catches a mesh that shrank yet still fits its box.
    float Fill;             // how much of each side of that box it must span, at least
};

// Meshes that dress a collider keep to its box; the others keep to the place their notes give.
const Fit kFits[] = {
    {"Crate", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 0.95f},
    {"CratePlank", {-0.4f, -0.05f, -0.13f}, {0.4f, 0.05f, 0.13f}, 0.7f},
    {"CoinDisc", {-0.3f, -0.3f, -0.1f}, {0.3f, 0.3f, 0.1f}, 0.5f},
    {"GoldenCoinDisc", {-0.4f, -0.4f, -0.15f}, {0.4f, 0.4f, 0.15f}, 0.5f},
    {"Spider", {-0.55f, -0.25f, -0.45f}, {0.55f, 0.3f, 0.45f}, 0.7f},
    {"ArrowDart", {-0.5f, -0.07f, -0.07f}, {0.5f, 0.07f, 0.07f}, 0.6f},
    {"SpikeTrap", {-1.5f, -0.5f, -0.5f}, {1.5f, 0.5f, 0.5f}, 0.9f},
    {"Checkpoint", {-0.37f, 0, -0.37f}, {0.9f, 2.6f, 0.37f}, 0.8f},
    {"FinishMarker", {-0.9f, 0, -0.9f}, {0.9f, 2.8f, 0.9f}, 0.9f},
    {"Bomb", {-0.41f, -0.41f, -0.41f}, {0.41f, 0.7f, 0.41f}, 0.9f},
    {"Bullet", {-0.065f, -0.065f, -0.12f}, {0.065f, 0.065f, 0.12f}, 0.75f},
    {"Swirl", {-0.9f, -0.4f, -0.9f}, {0.9f, 0.35f, 0.9f}, 0.8f},
    {"Tree", {-1.2f, 0, -1.2f}, {1.2f, 3.7f, 1.2f}, 0.8f},
    {"Rock", {-0.8f, 0, -0.8f}, {0.8f, 0.6f, 0.8f}, 0.5f},
    {"Bush", {-0.9f, 0, -0.7f}, {0.9f, 0.95f, 0.7f}, 0.6f},
    {"Fence", {-1.05f, 0, -0.12f}, {1.05f, 1.05f, 0.12f}, 0.6f},
    {"Cloud", {-2.5f, -1, -1.3f}, {2.5f, 1.3f, 1.3f}, 0.6f},
    {"GrassTile", {-1, -0.5f, -1}, {1, 0.5f, 1}, 0.98f},
    {"GrassLedge", {-2, -0.5f, -1.5f}, {2, 0.5f, 1.5f}, 0.98f},
    {"StoneWall", {-1, -1.5f, -0.25f}, {1, 1.5f, 0.25f}, 0.98f},
};

TEST(LevelKit, EveryMeshKeepsToItsPlaceIsFlatColouredAndWoundClockwise) {
    engine::AssetStore store(kContent);
    std::string error;
    const auto kit = store.Get<engine::Model>("models/kit.glb", error);
    ASSERT_TRUE(kit) << error;
    // A mesh added to the kit needs a row in kFits, or this count fails; the shard is the one mesh
    // without a row.
    EXPECT_EQ(kit->Meshes.size(), std::size(kFits) + 1);  // and the crate's shard, loose debris
    for (const Fit& fit : kFits) {
        SCOPED_TRACE(fit.Mesh);
        const host::MeshData* mesh = kit->FindMesh(fit.Mesh);
        ASSERT_NE(mesh, nullptr);
        EXPECT_FALSE(mesh->Skinned());
        const float min[3] = {mesh->BoundsMin.X, mesh->BoundsMin.Y, mesh->BoundsMin.Z};
        const float max[3] = {mesh->BoundsMax.X, mesh->BoundsMax.Y, mesh->BoundsMax.Z};
        const float lo[3] = {fit.Min.X, fit.Min.Y, fit.Min.Z}, hi[3] = {fit.Max.X, fit.Max.Y, fit.Max.Z};
        for (int a = 0; a < 3; ++a) {
            SCOPED_TRACE(a);
            // The small margin absorbs float rounding for meshes that reach exactly to the box.
            EXPECT_GE(min[a], lo[a] - 1e-4f);
            EXPECT_LE(max[a], hi[a] + 1e-4f);
            EXPECT_GE(max[a] - min[a], fit.Fill * (hi[a] - lo[a]));
        }
        for (const host::MeshPrimitive& p : mesh->Primitives) {
            // Must stop here on a negative index, since the cast below would turn it into a huge
            // one.
            ASSERT_GE(p.Material, 0);
            EXPECT_EQ(kit->Materials[static_cast<std::size_t>(p.Material)].Texture, -1);
        }
        // Adding 2 to t, rather than subtracting from the unsigned size, keeps an empty index list
        // from wrapping around.
        for (std::size_t t = 0; t + 2 < mesh->Indices.size(); t += 3) {
            const host::Float3 a = mesh->Positions[mesh->Indices[t]],
                               b = mesh->Positions[mesh->Indices[t + 1]],
                               c = mesh->Positions[mesh->Indices[t + 2]];
            const host::Float3 u{b.X - a.X, b.Y - a.Y, b.Z - a.Z}, v{c.X - a.X, c.Y - a.Y, c.Z - a.Z};
            const host::Float3 n{u.Y * v.Z - u.Z * v.Y, u.Z * v.X - u.X * v.Z, u.X * v.Y - u.Y * v.X};
            const host::Float3 normal = mesh->Normals[mesh->Indices[t]];
            // With a at the origin, b at (1, 0, 0) and c at (0, 1, 0), n is (0, 0, 1), so the
            // stored normal must have a negative Z. A triangle with no area gives 0 and fails too.
            // Only the normal of the first corner is compared.
            ASSERT_LT(n.X * normal.X + n.Y * normal.Y + n.Z * normal.Z, 0) << "triangle " << t / 3;
        }
    }
}

// Every "models/<file>.glb#<Mesh>" that a prefab or a scene names is a mesh of that model.
TEST(LevelKit, EveryModelMeshTheContentNamesExists) {
    engine::AssetStore store(kContent);
    // The quotes belong to the match, so a reference must fill a whole JSON string. Group 1 is the
    // file and group 2 the mesh; a name with characters outside these sets is not collected.
    const std::regex reference(R"re("(models/[A-Za-z0-9_]+\.glb)#([A-Za-z0-9_.]+)")re");
    std::map<std::string, std::set<std::string>> named;  // model file -> meshes
    for (const char* folder : {"prefabs", "scenes"}) {
        for (const auto& entry : fs::directory_iterator(kContent / folder)) {
            if (entry.path().extension() != ".json") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // The regex iterators point into this string, so it has to be a named variable that
            // outlives the loop.
            const std::string s = text.str();
            for (auto it = std::sregex_iterator(s.begin(), s.end(), reference); it != std::sregex_iterator();
                 ++it)
                named[(*it)[1]].insert((*it)[2]);
        }
    }
    // Without these two checks, a scan that matched nothing would leave the loop below empty and
    // the test would pass.
    EXPECT_TRUE(named.count("models/kit.glb"));
    EXPECT_TRUE(named.count("models/caps.glb"));
    for (const auto& [file, meshes] : named) {
        SCOPED_TRACE(file);
        std::string error;
        const auto model = store.Get<engine::Model>(file, error);
        ASSERT_TRUE(model) << error;
        for (const std::string& mesh : meshes) EXPECT_NE(model->FindMesh(mesh), nullptr) << mesh;
    }
}

}  // namespace
