#pragma once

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
    static const host::TextureData* TextureOf(Engine& engine, MeshRenderer& renderer);
};

}  // namespace engine
