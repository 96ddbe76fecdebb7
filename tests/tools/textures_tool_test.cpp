#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets.hpp"
#include "engine/assets/model_asset.hpp"
#include "engine/assets/texture_asset.hpp"
#include "support/engine_fixture.hpp"
#include "support/tool_run.hpp"

// The level's textures and block shapes as tools/make_textures writes them and content/ holds them.
namespace {

namespace fs = std::filesystem;

const fs::path kContent = GAME_CONTENT_DIR;
const char* const kFiles[] = {"textures/checker.png", "textures/lava.png", "textures/wood.png",
                              "textures/hazard.png", "models/blocks.glb"};

using testing_support::ReadBytes;

// Runs the tool with the output folder as its one argument; its exit status.
int RunTool(const fs::path& output) {
    return testing_support::RunProgram(MAKE_TEXTURES, {output.string()});
}

TEST(TexturesTool, WritesTheCommittedFilesByteForByte) {
    testing_support::TempContent first, second;
    ASSERT_EQ(RunTool(first.Dir()), 0);
    ASSERT_EQ(RunTool(second.Dir()), 0);
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> fresh = ReadBytes(first.Dir() / file);
        ASSERT_FALSE(fresh.empty());
        EXPECT_EQ(fresh, ReadBytes(second.Dir() / file));
        // Run `cmake --build <build dir> --target level_textures` after changing the tool.
        EXPECT_TRUE(fresh == ReadBytes(kContent / file))
            << "content/" << file << " is not what the tool writes";
    }
}

TEST(TexturesTool, RefusesAMissingOrUnwritableFolder) {
    testing_support::TempContent out;
    std::ofstream(out.Dir() / "file") << "not a folder";
    EXPECT_EQ(RunTool(out.Dir() / "file"), 1);
    // No argument at all: the usage, and a failing status.
    EXPECT_EQ(testing_support::RunProgram(MAKE_TEXTURES, {}), 2);
}

// Scrolling and tiling surfaces need textures whose opposite edges meet without a seam.
TEST(LevelTextures, TileWithoutASeamAndLoadAsOpaquePictures) {
    engine::AssetStore store(kContent);
    for (const char* file : {"textures/checker.png", "textures/lava.png", "textures/hazard.png"}) {
        SCOPED_TRACE(file);
        std::string error;
        const auto texture = store.Get<engine::Texture>(file, error);
        ASSERT_TRUE(texture) << error;
        const host::TextureData& t = texture->Data;
        ASSERT_EQ(t.Width, 64);
        ASSERT_EQ(t.Height, 64);
        const auto at = [&](int x, int y, int c) { return int(t.Pixels[(y * t.Width + x) * 4 + c]); };
        // Across each edge no bigger step than between neighbours inside the same row or column.
        const auto step = [&](int x0, int y0, int x1, int y1) {
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(at(x1, y1, c) - at(x0, y0, c)));
            return most;
        };
        for (int i = 0; i < 64; ++i) {
            int insideRow = 0, insideColumn = 0;
            for (int k = 0; k + 1 < 64; ++k) {
                insideRow = std::max(insideRow, step(k, i, k + 1, i));
                insideColumn = std::max(insideColumn, step(i, k, i, k + 1));
            }
            EXPECT_LE(step(63, i, 0, i), insideRow + 4) << "row " << i;
            EXPECT_LE(step(i, 63, i, 0), insideColumn + 4) << "column " << i;
            EXPECT_EQ(at(i, i, 3), 255);
        }
    }
}

host::Float3 Sub(host::Float3 a, host::Float3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
host::Float3 Cross(host::Float3 a, host::Float3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
float Dot(host::Float3 a, host::Float3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

TEST(LevelBlocks, AreCentredBoxesOfTheirCollidersSizesWoundToFaceOutward) {
    engine::AssetStore store(kContent);
    std::string error;
    const auto model = store.Get<engine::Model>("models/blocks.glb", error);
    ASSERT_TRUE(model) << error;
    struct Case {
        const char* Name;
        host::Float3 Size;
    };
    const Case cases[] = {
        {"Ground", {80, 1, 50}}, {"Wall", {24, 3, 0.5f}},        {"Lava", {2, 1, 4}},
        {"Spikes", {3, 1, 1}},   {"LowBox", {0.8f, 0.5f, 0.8f}}, {"Coin", {0.6f, 0.6f, 0.12f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const host::MeshData* mesh = model->FindMesh(c.Name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_NEAR(mesh->BoundsMin.X, -c.Size.X / 2, 1e-5);
        EXPECT_NEAR(mesh->BoundsMax.X, c.Size.X / 2, 1e-5);
        EXPECT_NEAR(mesh->BoundsMin.Y, -c.Size.Y / 2, 1e-5);
        EXPECT_NEAR(mesh->BoundsMax.Y, c.Size.Y / 2, 1e-5);
        EXPECT_NEAR(mesh->BoundsMin.Z, -c.Size.Z / 2, 1e-5);
        EXPECT_NEAR(mesh->BoundsMax.Z, c.Size.Z / 2, 1e-5);
        ASSERT_EQ(mesh->Indices.size(), 36u);
        // The game's left-handed space: a front face is clockwise, so the right-handed cross product of
        // its edges points inward, against the face's outward normal.
        for (std::size_t t = 0; t + 2 < mesh->Indices.size(); t += 3) {
            const std::uint32_t a = mesh->Indices[t], b = mesh->Indices[t + 1], d = mesh->Indices[t + 2];
            const host::Float3 n = Cross(Sub(mesh->Positions[b], mesh->Positions[a]),
                                         Sub(mesh->Positions[d], mesh->Positions[a]));
            EXPECT_LT(Dot(n, mesh->Normals[a]), 0) << "triangle " << t / 3;
            EXPECT_GT(Dot(mesh->Normals[a], mesh->Positions[a]), 0)
                << "normal facing out, triangle " << t / 3;
        }
        // One texture per two units of a face: the top of the ground repeats 40 x 25 times.
        float uMax = 0;
        for (const host::Float2& uv : mesh->Uvs) uMax = std::max(uMax, uv.X);
        EXPECT_NEAR(uMax, std::max({c.Size.X, c.Size.Y, c.Size.Z}) / 2, 1e-4);
    }
}

}  // namespace
