#include "engine/components/mesh_renderer.hpp"

namespace engine {

void Material::Describe(FieldsBuilder<Material>& f) {
    f.Field("Texture", &Material::Texture)
        .Field("Color", &Material::Color)
        .Field("MainTextureOffset", &Material::MainTextureOffset)
        .Field("MainTextureScale", &Material::MainTextureScale);
}

void MeshRenderer::Describe(ClassBuilder<MeshRenderer>& c) {
    c.Field("Mesh", &MeshRenderer::Mesh).Field("Material", &MeshRenderer::material_);
}

}  // namespace engine
