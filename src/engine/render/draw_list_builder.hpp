#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/draw_list.hpp"

namespace engine {

class Camera;
class Canvas;
class Engine;
class MeshRenderer;
class Object;
class Text;
struct Font;

// The render stage: turns what is live at the end of a frame into the frame's draw list.
//
// - Camera passes, one per enabled camera by Depth (ties in the order they were enabled): the whole
//   screen, cleared to the first camera's Background (the later ones clear only depth), a perspective
//   projection for the screen's aspect (which the camera's Aspect is set to, so its rays match the
//   picture) and the view from the camera's object. The colour grade is that of the first enabled
//   global post-processing volume with colour grading on, with each enabled local volume's blended over
//   it by its weight at the camera's position (PostProcessVolume::Weight).
// - In each camera pass, every enabled mesh renderer on an active object whose mesh can be drawn and
//   whose bounds touch the camera's view (skinned meshes are always kept: their pose may leave the
//   bind-pose bounds), with its object's world matrix, its own material instance (tint, texture,
//   texture offset and scale), the materials its model gives each primitive of the mesh (shared by
//   the passes, like the pose) and, for a skinned mesh, its pose; then every playing particle system.
// - Canvas passes, one per enabled top-level canvas by SortOrder (ties in the order enabled): its active
//   objects in hierarchy order (parents before children, children in order), each enabled Image as a
//   quad (its shown sprite with its uv rectangle and 9-slice borders, tint, fill), each enabled Slider
//   as a plain quad filled up to its value (drawn over its object's image, the track), and each enabled
//   Text as a text run (its font, the game's default when it names none, its size scaled to the
//   screen and its alignment split into a row and a column), at the rectangles that
//   ui/canvas_layout.hpp gives, which are the ones pointers are hit-tested against. A Button tints the
//   image on its object by its state (normal, pressed, disabled). A disabled canvas, nested or not,
//   hides everything below it.
//
// It reads components and writes the list only: no game code runs. Once the list's arrays and the
// builder's scratch space have grown to the largest frame so far, building allocates nothing.
class DrawListBuilder {
public:
    void Build(Engine& engine, host::ScreenSize screen, host::DrawList& out);

private:
    // A mesh renderer, worked out once per frame and shared by every camera pass.
    struct Prepared {
        host::Mat4 World;
        const host::MeshData* Mesh = nullptr;
        const host::TextureData* Texture = nullptr;
        const MeshRenderer* Renderer = nullptr;
        host::DrawRange Pose;
        host::DrawRange Materials;
        float Center[3] = {0, 0, 0};  // of the world bounding sphere
        float Radius = -1;            // < 0: never culled
    };

    void PrepareMeshes(Engine& engine, host::DrawList& out);
    void AddCameraPass(Camera& camera, bool first, host::ScreenSize screen, host::ColorGrade grade,
                       Engine& engine, host::DrawList& out);
    void AddCanvasPass(Engine& engine, const Canvas& canvas, host::ScreenSize screen, host::DrawList& out);
    // The label's font: its own, or the default; null (logged once) when it cannot be loaded.
    const host::FontData* FontOf(Engine& engine, Text& text);

    std::vector<Prepared> prepared_;
    std::vector<Camera*> cameras_;
    std::vector<const Canvas*> canvases_;
    std::vector<const Object*> walk_;
    std::shared_ptr<const Font> defaultFont_;
    bool defaultFontTried_ = false;
};

}  // namespace engine
