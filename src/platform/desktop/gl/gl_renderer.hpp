#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/renderer.hpp"

namespace desktop {

struct GlRendererOptions {
    std::filesystem::path ShaderDir;  // content/shaders
    int Samples = 4;                  // multisampling of the scene; 0 = off
    int ShadowMapSize = 1024;         // texels a side of the sun's shadow map; 0 = no shadows
    // Drawn for text runs that name no font (the game's default font); null: such runs are not drawn.
    // It must outlive the renderer.
    const host::FontData* FallbackFont = nullptr;
};

// Draws the engine's draw list with OpenGL 3.3 core, using only what OpenGL ES 3.0 also has, so the phone
// port needs only its own context and the shader version header. GPU copies of meshes, textures and fonts
// are made the first time an asset is seen (keyed by its address) and made again when its Version changes.
// Destroy it while its context is current: it deletes what it made in that context.
class GlRenderer final : public host::Renderer {
public:
    // Needs a current OpenGL 3.3 core (or OpenGL ES 3.0) context; null with a clear reason in `error`
    // (no context, a version too low, a shader that fails to compile: file and line from the driver log).
    static std::unique_ptr<GlRenderer> Create(const GlRendererOptions& options, std::string& error);
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    void SetScreen(host::ScreenSize drawablePixels);  // on start and on every resize
    host::ScreenSize Size() const override;
    void Draw(const host::DrawList& list) override;  // the frame; the host swaps buffers after
    // The last drawn frame as RGBA8, rows top first; false when nothing was drawn yet.
    bool ReadPixels(std::vector<std::uint8_t>& rgba) const;

    struct Stats {
        int DrawCalls = 0;        // every draw call of the frame
        int Triangles = 0;        // drawn into the picture (the shadow map's not counted)
        int MeshBatches = 0;      // of those: instanced mesh draws, one per mesh, texture and state
        int ShadowDrawCalls = 0;  // the shadow map's
        int UiBatches = 0;        // canvas quads and text, one per texture change
    };
    Stats LastFrame() const;

    struct Impl;

private:
    explicit GlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace desktop
