#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/render_data.hpp"

// What one frame draws, as plain data: built by the engine's render stage at the end of the frame and
// handed to the Renderer, which only uploads and draws it. Tests assert on the same data.
//
// Everything is flat: a pass names the ranges of the shared arrays it uses, so that Clear() keeps every
// array's capacity and a warm frame builds its list without allocating.
//
// Screen space is in pixels of the renderer's screen, origin at the top-left corner, x right, y down, as
// windows and touch screens report pointers (hit tests use the same rectangles).
namespace host {

struct ScreenSize {
    int Width = 0;
    int Height = 0;
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

struct ScreenRect {
    float X = 0, Y = 0;  // top-left corner
    float Width = 0, Height = 0;
    bool Contains(float x, float y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    Float2 Center() const { return {X + Width * 0.5f, Y + Height * 0.5f}; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// A slice [First, First + Count) of one of the draw list's arrays.
struct DrawRange {
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
};

// The material a mesh's model gives one primitive of the mesh (its base colour and base colour texture).
struct PrimitiveMaterial {
    Rgba BaseColor;                        // straight alpha; white for a primitive its model gives none
    const TextureData* Texture = nullptr;  // the model's base colour texture; null: none
    const void* Source = nullptr;          // the model's material: an identity for tests and logs
};

// One mesh renderer as drawn this frame.
//
// A mesh with Materials (Count == Mesh->Primitives.size(), one per primitive, in order) is drawn
// primitive by primitive: primitive i with colour Materials[i].BaseColor times Color (channel by
// channel, alpha too), textured by the renderer's own Texture when it has one, else by
// Materials[i].Texture, else untextured; TextureOffset and TextureScale apply to whichever texture is
// drawn. A mesh without (Count 0: built-in shapes, meshes made in code, models with no materials) is
// drawn whole with Color and Texture, as before.
struct MeshDraw {
    Mat4 World;                            // model to world
    const MeshData* Mesh = nullptr;        // never null in a draw list
    Rgba Color;                            // the renderer's material tint
    const TextureData* Texture = nullptr;  // null: plain colour
    Float2 TextureOffset{0, 0};            // the material's main texture offset, in texture widths/heights
    Float2 TextureScale{1, 1};
    // Skinned meshes: one matrix per joint of the mesh's skin in DrawList::PoseMatrices, each taking a
    // bind-pose point in model space to its posed place in model space (joint's model matrix times its
    // inverse bind matrix); World is applied after. Count 0: drawn in its bind pose.
    DrawRange Pose;
    const void* Source = nullptr;  // the component drawn: an identity for tests and logs, never read
    DrawRange Materials;           // in DrawList::Materials, see above
};

// One particle system that is playing this frame.
struct ParticleDraw {
    Mat4 World;
    float Time = 0;      // seconds since it started playing (scaled time)
    float Duration = 0;  // seconds of one cycle
    bool Looping = false;
    const void* Source = nullptr;
};

// The picture's colour grade: the post-processing volumes' at the camera (global, then local ones by
// their weight), or neutral.
struct ColorGrade {
    bool Enabled = false;
    float Saturation = 0;  // -100 (grey) .. 100; 0 leaves the colours as they are
};

enum class ClearKind : std::uint8_t { Color, DepthOnly, Nothing };

// One enabled camera; passes come in the order of their cameras' Depth (lowest first, ties in the order
// the cameras were enabled).
struct CameraPass {
    ScreenRect Viewport;  // the whole screen for a full-screen camera
    ClearKind Clear = ClearKind::Color;
    Rgba ClearColor{0.19f, 0.30f, 0.47f, 1};
    Mat4 Projection;  // view space to clip space (OpenGL's -1..1 depth)
    Mat4 View;        // world to view space
    Float3 Position;  // of the camera in the world
    ColorGrade Grade;
    DrawRange Meshes;     // in DrawList::Meshes
    DrawRange Particles;  // in DrawList::Particles
    const void* Source = nullptr;
};

// How a UI image shows its Fill: Horizontal cuts it at Fill of its width from the left, Vertical at Fill
// of its height from the bottom, Radial360 sweeps Fill of a full turn clockwise from the top about its
// centre, as a clock hand does, starting at its FillOrigin. Fill 1 is the whole image whatever the method.
enum class UiFill : std::uint8_t { Horizontal, Vertical, Radial360 };
// Where a radial fill starts: the top, or a quarter, a half, three quarters of a turn clockwise from it.
enum class UiFillOrigin : std::uint8_t { Top, Right, Bottom, Left };

// One UI rectangle. Angle turns it about the centre of Rect (radians, counter-clockwise as seen on the
// screen): a UI object's own z rotation and those of the UI parents above it. Rect is then the
// rectangle before the turn, moved to where the parents' turns carry its centre. Hit tests stay on the
// unturned rectangle (ui::ScreenRectOf), and text runs are drawn unturned.
struct UiQuad {
    ScreenRect Rect;                       // the element's whole rectangle, before the fill cut
    const TextureData* Texture = nullptr;  // null: a plain coloured rectangle
    Float4 Uv{0, 0, 1, 1};                 // u0, v0 (top-left), u1, v1 (bottom-right) of the sprite
    Float4 Border{0, 0, 0, 0};             // 9-slice borders in texture pixels: left, top, right, bottom
    Rgba Color;                            // tint, already multiplied by the button's state colour
    float Fill = 1;                        // 0..1
    std::uint32_t Order = 0;               // drawing order within its canvas, shared with text runs
    const void* Source = nullptr;          // the UI component (image, slider part, ...)
    UiFill Method = UiFill::Horizontal;
    float Angle = 0;
    UiFillOrigin Origin = UiFillOrigin::Top;  // Radial360 only
};

enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class TextVerticalAlign : std::uint8_t { Top, Middle, Bottom };

// A label's text, laid out inside Rect: lines break at '\n' only; each line is placed by Align (its
// advance width against the rectangle's left edge, centre or right edge), and the block of lines by
// VerticalAlign: Top puts the first baseline one Ascent below the rectangle's top, Bottom the last
// baseline one Descent above its bottom, Middle centres the block (lines * LineHeight) vertically.
// Font metrics are at Font->PixelSize; a renderer scales them by PixelSize / Font->PixelSize.
struct TextRun {
    ScreenRect Rect;                 // the label's rectangle; the text is laid out inside it
    const FontData* Font = nullptr;  // the label's font (the game's default when it names none); null
                                     // only when no font could be loaded: the renderer's fallback font
    float PixelSize = 0;             // font size scaled to the screen
    DrawRange Text;                  // bytes of UTF-8 in DrawList::TextChars; see DrawList::TextOf
    Rgba Color;
    TextAlign Align = TextAlign::Left;
    std::uint32_t Order = 0;
    const void* Source = nullptr;
    TextVerticalAlign VerticalAlign = TextVerticalAlign::Top;
};

// One enabled canvas; passes come after every camera pass, in the order of the canvases' SortOrder
// (lowest first, ties in the order they were enabled). Quads and texts are each in hierarchy order;
// a renderer draws them merged by Order.
struct CanvasPass {
    int SortOrder = 0;
    float Scale = 1;  // screen pixels per canvas unit
    DrawRange Quads;  // in DrawList::Quads
    DrawRange Texts;  // in DrawList::Texts
    const void* Source = nullptr;
};

struct DrawList {
    ScreenSize Screen;
    std::int64_t Frame = 0;  // the engine's frame count when built

    std::vector<CameraPass> Cameras;
    std::vector<MeshDraw> Meshes;
    std::vector<ParticleDraw> Particles;
    std::vector<Mat4> PoseMatrices;
    std::vector<PrimitiveMaterial> Materials;
    std::vector<CanvasPass> Canvases;
    std::vector<UiQuad> Quads;
    std::vector<TextRun> Texts;
    std::string TextChars;

    // Empties every array and keeps its capacity.
    void Clear() {
        Cameras.clear();
        Meshes.clear();
        Particles.clear();
        PoseMatrices.clear();
        Materials.clear();
        Canvases.clear();
        Quads.clear();
        Texts.clear();
        TextChars.clear();
    }

    std::span<const MeshDraw> MeshesOf(const CameraPass& pass) const { return Slice(Meshes, pass.Meshes); }
    std::span<const ParticleDraw> ParticlesOf(const CameraPass& pass) const {
        return Slice(Particles, pass.Particles);
    }
    std::span<const Mat4> PoseOf(const MeshDraw& draw) const { return Slice(PoseMatrices, draw.Pose); }
    std::span<const PrimitiveMaterial> MaterialsOf(const MeshDraw& draw) const {
        return Slice(Materials, draw.Materials);
    }
    std::span<const UiQuad> QuadsOf(const CanvasPass& pass) const { return Slice(Quads, pass.Quads); }
    std::span<const TextRun> TextsOf(const CanvasPass& pass) const { return Slice(Texts, pass.Texts); }
    std::string_view TextOf(const TextRun& run) const {
        return std::string_view(TextChars).substr(run.Text.First, run.Text.Count);
    }

private:
    template <class T>
    static std::span<const T> Slice(const std::vector<T>& all, DrawRange range) {
        return std::span<const T>(all).subspan(range.First, range.Count);
    }
};

}  // namespace host
