#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/skeleton.hpp"
#include "host/render_data.hpp"

namespace engine {

class AssetStore;

// A material of a model as its file gives it: the base colour and the base colour texture.
struct ModelMaterial {
    std::string Name;
    host::Rgba BaseColor;
    int Texture = -1;  // index into Model::Textures, -1 for none
};

// A glTF 2.0 binary file (.glb) under content/ ("models/hero.glb"): its meshes, its skin, its skeletal
// clips and its materials, converted into the game's left-handed space (z negated). Loaded once and
// shared. Only embedded data is read: a file that names other files is refused, so a model never reads
// outside itself. One skin per file (the hero's); every skinned mesh uses it.
struct Model {
    std::string Name;
    std::vector<host::MeshData> Meshes;  // "<file>#<mesh name>", in the file's order
    std::vector<ModelMaterial> Materials;
    std::vector<host::TextureData> Textures;  // the file's images, decoded
    engine::Skeleton Skeleton;                // empty when nothing is skinned
    std::vector<SkeletalClip> Clips;          // the file's animations on the skin's joints

    // By the name the file gives it (the part after '#'); null when there is none.
    const host::MeshData* FindMesh(std::string_view meshName) const;
    const SkeletalClip* FindClip(std::string_view clipName) const;

    static constexpr bool kLoadsInBackground = true;
    static std::shared_ptr<Model> LoadAsset(AssetStore& store, const std::string& name, std::string& error);
};

// Reads a .glb file's bytes; false and `error` (naming `name`, and the mesh, accessor or animation at
// fault) for anything malformed or out of bounds. Never reads another file.
bool ParseGlb(std::span<const std::uint8_t> bytes, const std::string& name, Model& out, std::string& error);

// A mesh named as layouts name them: "models/hero.glb" for the file's first mesh, "models/hero.glb#Body"
// for the mesh of that name. The mesh stays alive as long as the pointer. Null and `error` otherwise.
std::shared_ptr<const host::MeshData> LoadMeshData(AssetStore& store, std::string_view name,
                                                   std::string& error);

}  // namespace engine
