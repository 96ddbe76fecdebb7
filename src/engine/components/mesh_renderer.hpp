#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"
#include "host/draw_list.hpp"
#include "host/render_data.hpp"

namespace engine {

// How a surface is drawn: a texture, its tint, and where the texture sits on the surface (offset and
// scale in texture widths and heights; scrolling surfaces move the offset).
struct Material {
    std::string Texture;  // under content/, e.g. "textures/lava.png"; empty for plain colour
    engine::Color Color;
    Vec2 MainTextureOffset{0, 0};
    Vec2 MainTextureScale{1, 1};
    static void Describe(FieldsBuilder<Material>& f);
};

// Draws a mesh on its object with a material of its own: the layout gives each renderer its material, and a
// copy of the object copies it, so changing one renderer's material never changes another's. The render
// stage draws every enabled one on an active object (see render/draw_list_builder.hpp).
class MeshRenderer final : public Behaviour {
    ENGINE_BEHAVIOUR(MeshRenderer)
public:
    static void Describe(ClassBuilder<MeshRenderer>& c);
    // Looks up the mesh and the texture when the renderer is made (a copy of a template too), so that a
    // shot, a crate or debris made during play does not allocate for its names in its first frame's
    // render stage. Names set later are looked up by the render stage.
    void Awake() override;
    engine::Material& Material() { return material_; }
    const engine::Material& Material() const { return material_; }

    // Skinned meshes: the pose to draw, one matrix per joint of the mesh's skin, each taking a bind-pose
    // point of the model to its posed place in the model (the joint's model matrix times its inverse bind
    // matrix; see host::MeshDraw). The animator that plays this mesh's clips writes it after sampling;
    // empty (or of the wrong length) draws the bind pose.
    std::vector<host::Mat4>& Pose() { return pose_; }
    const std::vector<host::Mat4>& Pose() const { return pose_; }

    // Draws a mesh made in code (generated shapes, tests) instead of one named by Mesh, which takes its
    // name; setting Mesh to another name later looks that one up again.
    void SetMeshData(std::shared_ptr<const host::MeshData> mesh);

    // A built-in shape ("Cube", "Plane", "Quad", "Sphere") or a mesh of a model under content/: "models/
    // hero.glb" for its first mesh, "models/hero.glb#Body" for the mesh of that name.
    std::string Mesh;

private:
    friend class RenderAssets;
    friend class DrawListBuilder;

    engine::Material material_;
    std::vector<host::Mat4> pose_;
    // What Mesh and the material's Texture were resolved to, and from which names, so that the render
    // stage looks them up again only when a name changes. Errors are logged once per name.
    std::string resolvedMesh_;
    std::shared_ptr<const host::MeshData> meshData_;
    // One per primitive of a model's mesh, from the model's materials; empty for other meshes. Points into
    // the model, which meshData_ keeps alive.
    std::vector<host::PrimitiveMaterial> primitiveMaterials_;
    std::string resolvedTexture_;
    std::shared_ptr<const host::TextureData> textureData_;
    bool resolved_ = false;
    // The render stage's world matrix and bounding sphere, kept while nothing above or at the object moves
    // (transform clock 0: not worked out yet).
    std::uint32_t worldClock_ = 0;
    const host::MeshData* worldMesh_ = nullptr;
    host::Mat4 world_;
    float worldCenter_[3] = {0, 0, 0};
    float worldRadius_ = -1;
};

}  // namespace engine
