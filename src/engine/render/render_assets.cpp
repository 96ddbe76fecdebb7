#include "engine/render/render_assets.hpp"

#include "engine/assets/model_asset.hpp"
#include "engine/assets/texture_asset.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "engine/render/builtin_meshes.hpp"

namespace engine {

namespace {

std::shared_ptr<const host::MeshData> LoadMesh(Engine& engine, const std::string& name, std::string& error) {
    if (auto builtin = BuiltinMesh(name)) return builtin;
    return LoadMeshData(engine.Assets(), name, error);
}

std::shared_ptr<const host::TextureData> LoadTexture(Engine& engine, const std::string& name,
                                                     std::string& error) {
    return LoadTextureData(engine.Assets(), name, error);
}

}  // namespace

const host::MeshData* RenderAssets::MeshOf(Engine& engine, MeshRenderer& r) {
    if (!r.resolved_ || r.resolvedMesh_ != r.Mesh) {
        r.resolvedMesh_ = r.Mesh;
        r.meshData_ = nullptr;
        if (!r.Mesh.empty()) {
            std::string error;
            r.meshData_ = LoadMesh(engine, r.Mesh, error);
            if (!r.meshData_) {
                engine.Log().Error("MeshRenderer of " + r.Owner().Path() + ": mesh \"" + r.Mesh +
                                   "\" cannot be drawn: " + error);
            }
        }
        r.resolved_ = true;
    }
    return r.meshData_.get();
}

const host::TextureData* RenderAssets::TextureOf(Engine& engine, MeshRenderer& r) {
    const std::string& name = r.Material().Texture;
    if (r.resolvedTexture_ != name) {
        r.resolvedTexture_ = name;
        r.textureData_ = nullptr;
        if (!name.empty()) {
            std::string error;
            r.textureData_ = LoadTexture(engine, name, error);
            if (!r.textureData_) {
                engine.Log().Error("MeshRenderer of " + r.Owner().Path() + ": texture \"" + name +
                                   "\" cannot be drawn: " + error);
            }
        }
    }
    return r.textureData_.get();
}

}  // namespace engine
