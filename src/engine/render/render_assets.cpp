/*
 * Resolves the names on a mesh renderer to CPU data and caches the results on the renderer,
 * reloading only when a name differs from the one last tried. MeshOf also fills the material list
 * that MaterialsOf hands out, so it has to be called first. TextureOf works independently of both,
 * and the pointers returned are borrowed from the renderer.
 */
#include "engine/render/render_assets.hpp"

#include "engine/assets/model_asset.hpp"
#include "engine/assets/texture_asset.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "engine/render/builtin_meshes.hpp"

namespace engine {

namespace {

// Built-in shapes are tried first, so a model cannot replace one by taking its name.
std::shared_ptr<const host::MeshData> LoadMesh(Engine& engine, const std::string& name, std::string& error) {
    if (auto builtin = BuiltinMesh(name)) return builtin;
    return LoadMeshData(engine.Assets(), name, error);
}

std::shared_ptr<const host::TextureData> LoadTexture(Engine& engine, const std::string& name,
                                                     std::string& error) {
    return LoadTextureData(engine.Assets(), name, error);
}

// The model's materials for each primitive of `mesh`, or nothing when the model gives its primitives none.
void PrimitiveMaterials(const Model& model, const host::MeshData& mesh,
                        std::vector<host::PrimitiveMaterial>& out) {
    out.clear();
    bool any = false;
    for (const host::MeshPrimitive& primitive : mesh.Primitives) {
        host::PrimitiveMaterial material;
        // A negative or too large index counts as no material. The default entry is still pushed,
        // so entry i always belongs to primitive i.
        if (primitive.Material >= 0 &&
            static_cast<std::size_t>(primitive.Material) < model.Materials.size()) {
            const ModelMaterial& m = model.Materials[static_cast<std::size_t>(primitive.Material)];
            material.BaseColor = m.BaseColor;
            if (m.Texture >= 0 && static_cast<std::size_t>(m.Texture) < model.Textures.size())
                material.Texture = &model.Textures[static_cast<std::size_t>(m.Texture)];
            // Source and Texture point into the model, so they hold only while the model lives and
            // its arrays stay put.
            material.Source = &m;
            any = true;
        }
        out.push_back(material);
    }
    // When no primitive found a material the defaults are dropped, and an empty list tells the
    // draw list builder to add none.
    if (!any) out.clear();
}

}  // namespace

const host::MeshData* RenderAssets::MeshOf(Engine& engine, MeshRenderer& r) {
    // The name is stored before loading, so a failed mesh stays null without another attempt or
    // message.
    if (!r.resolved_ || r.resolvedMesh_ != r.Mesh) {
        r.resolvedMesh_ = r.Mesh;
        r.meshData_ = nullptr;
        r.primitiveMaterials_.clear();
        if (!r.Mesh.empty()) {
            std::string error;
            r.meshData_ = LoadMesh(engine, r.Mesh, error);
            if (!r.meshData_) {
                engine.Log().Error("MeshRenderer of " + r.Owner().Path() + ": mesh \"" + r.Mesh +
                                   "\" cannot be drawn: " + error);
            } else if (!BuiltinMesh(r.Mesh)) {
                // The mesh came from a model, which the store holds by its file name.
                const std::string file = r.Mesh.substr(0, r.Mesh.find('#'));
                // A name such as "hut.glb#Door" is looked up as "hut.glb"; without a '#', the
                // whole name is the file.
                if (const std::shared_ptr<Model> model = engine.Assets().Get<Model>(file, error))
                    PrimitiveMaterials(*model, *r.meshData_, r.primitiveMaterials_);
            }
        }
        r.resolved_ = true;
    }
    return r.meshData_.get();
}

std::span<const host::PrimitiveMaterial> RenderAssets::MaterialsOf(const MeshRenderer& r) {
    return r.primitiveMaterials_;
}

const host::TextureData* RenderAssets::TextureOf(Engine& engine, MeshRenderer& r) {
    const std::string& name = r.Material().Texture;
    // Clearing the name also lands here and drops the old texture.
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
