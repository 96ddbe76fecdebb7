#pragma once

#include <span>

#include "host/draw_list.hpp"
#include "host/render_data.hpp"

namespace engine {

class Engine;
class MeshRenderer;

// Finds the CPU data a mesh renderer draws with: its mesh (a built-in shape or a mesh of a model) and its
// material's texture, loaded once through the engine's asset store and kept on the renderer until a name
// changes. A name that cannot be drawn is logged once, naming the object and the file, and the renderer
// is left out (a missing texture draws the mesh in its plain colour).
class RenderAssets {
public:
    static const host::MeshData* MeshOf(Engine& engine, MeshRenderer& renderer);
    // The materials of the primitives of the mesh MeshOf gave, one per primitive, as the mesh's model
    // gives them (white and untextured for a primitive it gives none); empty for a mesh not of a model or
    // of a model without materials. Worked out with the mesh, so reading it allocates nothing.
    static std::span<const host::PrimitiveMaterial> MaterialsOf(const MeshRenderer& renderer);
    static const host::TextureData* TextureOf(Engine& engine, MeshRenderer& renderer);
};

}  // namespace engine
