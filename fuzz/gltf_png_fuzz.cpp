// Any bytes as a glTF binary model and as a PNG texture, through the loaders the asset store uses. Beyond
// not crashing, reading out of bounds or hanging, a model that is accepted must be whole: every index
// names a vertex, every per-vertex array has one entry per vertex or none, skinned vertices name joints of
// the skin, joints come after their parents; and its clips must sample and skin without fault. An
// accepted texture has its width times height pixels. A refusal always names the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/animation/skeleton.hpp"
#include "engine/assets/model_asset.hpp"
#include "engine/assets/texture_asset.hpp"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "gltf_png_fuzz: %s\n", what);
    std::abort();
}

void CheckMesh(const host::MeshData& mesh, const engine::Skeleton& skeleton) {
    const std::size_t n = mesh.Positions.size();
    Require(n > 0, "an accepted mesh has vertices");
    Require(mesh.Normals.empty() || mesh.Normals.size() == n, "one normal per vertex or none");
    Require(mesh.Uvs.empty() || mesh.Uvs.size() == n, "one uv per vertex or none");
    Require(mesh.Indices.size() % 3 == 0, "whole triangles");
    for (std::uint32_t i : mesh.Indices) Require(i < n, "every index names a vertex");
    std::size_t covered = 0;
    for (const host::MeshPrimitive& p : mesh.Primitives) {
        Require(p.FirstIndex == covered, "primitives follow each other");
        covered += p.IndexCount;
    }
    Require(covered == mesh.Indices.size(), "primitives cover the indices");
    if (!mesh.Joints.empty()) {
        Require(mesh.Skinned(), "a mesh with joints is skinned");
        Require(mesh.Weights.size() == n, "one weight set per vertex");
        for (const auto& joints : mesh.Joints) {
            for (std::uint16_t j : joints)
                Require(j < mesh.JointCount(), "skinned vertices name joints of the skin");
        }
        Require(mesh.JointCount() == skeleton.Count(), "the mesh's skin is the model's");
    }
}

void CheckModel(const engine::Model& model) {
    const engine::Skeleton& s = model.Skeleton;
    Require(s.Parents.size() == s.JointNames.size() && s.Rest.size() == s.Count() &&
                s.InverseBind.size() == s.Count() && s.RootParent.size() == s.Count(),
            "the skeleton's arrays agree");
    for (std::size_t j = 0; j < s.Count(); ++j) {
        Require(s.Parents[j] < static_cast<int>(j), "joints come after their parents");
    }
    for (const host::MeshData& mesh : model.Meshes) CheckMesh(mesh, s);
    for (const engine::ModelMaterial& m : model.Materials) {
        Require(m.Texture < static_cast<int>(model.Textures.size()), "a material's texture is the model's");
    }
    std::vector<engine::JointTransform> pose = s.Rest;
    std::vector<glm::mat4> scratch(s.Count());
    std::vector<host::Mat4> skin(s.Count());
    for (const engine::SkeletalClip& clip : model.Clips) {
        Require(std::isfinite(clip.Duration) && clip.Duration >= 0, "a clip lasts a finite time");
        for (const float at : {0.0f, clip.Duration * 0.37f, clip.Duration, clip.Duration + 1}) {
            clip.Sample(at, pose);
            engine::SkinMatrices(s, pose, scratch, skin);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::string error;
    engine::Model model;
    if (engine::ParseGlb(bytes, "models/input.glb", model, error)) {
        CheckModel(model);
    } else {
        Require(error.rfind("models/input.glb: ", 0) == 0, "a refused model is named");
    }
    host::TextureData texture;
    error.clear();
    if (engine::DecodePng(bytes, "textures/input.png", texture, error)) {
        Require(texture.Width > 0 && texture.Height > 0 && texture.Width <= engine::kMaxTextureSide &&
                    texture.Height <= engine::kMaxTextureSide,
                "an accepted texture has a sane size");
        Require(texture.Pixels.size() == static_cast<std::size_t>(texture.Width) * texture.Height * 4,
                "an accepted texture has all its pixels");
    } else {
        Require(error.rfind("textures/input.png: ", 0) == 0, "a refused texture is named");
    }
    return 0;
}
