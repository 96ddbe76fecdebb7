#pragma once

#include <string>

#include "engine/behaviour.hpp"
#include "engine/field_codec.hpp"
#include "engine/math.hpp"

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
// copy of the object copies it, so changing one renderer's material never changes another's. Nothing is
// drawn yet; the desktop renderer reads these.
class MeshRenderer final : public Behaviour {
    ENGINE_BEHAVIOUR(MeshRenderer)
public:
    static void Describe(ClassBuilder<MeshRenderer>& c);
    engine::Material& Material() { return material_; }
    const engine::Material& Material() const { return material_; }

    std::string Mesh;  // a built-in shape ("Cube", "Plane", ...) or a model under content/

private:
    engine::Material material_;
};

}  // namespace engine
