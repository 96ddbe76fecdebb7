/*
 * Fills in a renderer's mesh and texture before it is drawn, by name through RenderAssets when the
 * renderer wakes, or straight from a mesh made in code.
 */
#include "engine/components/mesh_renderer.hpp"

#include "engine/object.hpp"
#include "engine/render/render_assets.hpp"

namespace engine {

void Material::Describe(FieldsBuilder<Material>& f) {
    f.Field("Texture", &Material::Texture)
        .Field("Color", &Material::Color)
        .Field("MainTextureOffset", &Material::MainTextureOffset)
        .Field("MainTextureScale", &Material::MainTextureScale);
}

void MeshRenderer::Awake() {
    Engine& engine = Owner().GetEngine();
    RenderAssets::MeshOf(engine, *this);
    RenderAssets::TextureOf(engine, *this);
}

void MeshRenderer::SetMeshData(std::shared_ptr<const host::MeshData> mesh) {
    Mesh = mesh ? mesh->Name : std::string();
    // Recorded as the name already looked up, so the render stage sees no change and keeps this
    // mesh.
    resolvedMesh_ = Mesh;
    meshData_ = std::move(mesh);
    primitiveMaterials_.clear();
    resolved_ = true;
}

void MeshRenderer::Describe(ClassBuilder<MeshRenderer>& c) {
    c.Field("Mesh", &MeshRenderer::Mesh).Field("Material", &MeshRenderer::material_);
}

}  // namespace engine
