#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The CPU side of what a renderer draws: plain data, so that a renderer (the headless recorder, OpenGL)
// needs no engine header. The asset loaders fill these once; a renderer uploads each one the first time
// it sees it and keeps the GPU side keyed by the object's address and its Version, which a loader bumps
// whenever it changes the contents in place.
namespace host {

struct Float2 {
    float X = 0, Y = 0;
    friend bool operator==(const Float2&, const Float2&) = default;
};
struct Float3 {
    float X = 0, Y = 0, Z = 0;
    friend bool operator==(const Float3&, const Float3&) = default;
};
struct Float4 {
    float X = 0, Y = 0, Z = 0, W = 0;
    friend bool operator==(const Float4&, const Float4&) = default;
};

// A colour with straight (not premultiplied) alpha, each channel 0..1.
struct Rgba {
    float R = 1, G = 1, B = 1, A = 1;
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A 4x4 matrix, column-major as OpenGL and glTF store it: M[column * 4 + row]. Points are columns
// (p' = M p), so the translation is M[12], M[13], M[14].
struct Mat4 {
    std::array<float, 16> M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float operator()(int row, int column) const { return M[static_cast<std::size_t>(column * 4 + row)]; }
    friend bool operator==(const Mat4&, const Mat4&) = default;
};

// Bumped by a loader that changes an asset's contents in place; a renderer re-uploads when it differs
// from the one it uploaded.
using AssetVersion = std::uint32_t;

// A run of a mesh's indices drawn with one material of its model (-1: the renderer's own material only).
struct MeshPrimitive {
    std::uint32_t FirstIndex = 0;
    std::uint32_t IndexCount = 0;
    int Material = -1;
    friend bool operator==(const MeshPrimitive&, const MeshPrimitive&) = default;
};

// A triangle mesh in its model's space (left-handed, y up, as the game's space). Per-vertex arrays have
// Positions.size() entries, except those that are empty (no uvs, not skinned). Indices are triangles. The
// game's own shapes (the built-in meshes, the models tools/ writes) are wound clockwise seen from their
// front in this left-handed space. A glTF model is read with z negated (positions, normals, joint matrices)
// and its winding kept as stored, so a file written the usual way (counter-clockwise in its right-handed
// space) comes out wound the other way round. The view matrix's z flip mirrors the viewer with the world,
// so the game's shapes stay clockwise on the screen: the OpenGL renderer draws with clockwise front faces
// and reverses that for a mesh whose winding disagrees with its normals. Uv (0,0) is the top-left of a
// texture, as glTF has it.
struct MeshData {
    std::string Name;  // what logs and tests call it: the file, or "file#mesh" for one mesh of a model
    std::vector<Float3> Positions;
    std::vector<Float3> Normals;
    std::vector<Float2> Uvs;
    // Skinned meshes only: up to four joints per vertex (indices into the skin's joints) and their weights.
    std::vector<std::array<std::uint16_t, 4>> Joints;
    std::vector<Float4> Weights;
    std::vector<std::uint32_t> Indices;
    std::vector<MeshPrimitive> Primitives;
    // Skinned meshes only, one per joint of the skin: the matrix taking a model-space point into the
    // joint's bind space, and the joint's parent (an index into these, -1 for a root); parents come
    // before their children.
    std::vector<Mat4> InverseBindMatrices;
    std::vector<int> JointParents;
    Float3 BoundsMin, BoundsMax;  // of Positions
    AssetVersion Version = 1;

    bool Skinned() const { return !InverseBindMatrices.empty() && Joints.size() == Positions.size(); }
    std::size_t JointCount() const { return InverseBindMatrices.size(); }
};

// An RGBA8 picture: Width * Height * 4 bytes, rows from the top, straight alpha.
struct TextureData {
    std::string Name;  // the file under content/, or a made-up name for generated textures
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
    AssetVersion Version = 1;
};

// Where one glyph sits in its font's atlas and how it is placed on a line, in pixels at the font's size.
// BearingX/BearingY go from the pen position on the baseline to the bitmap's top-left corner (y up).
struct GlyphMetrics {
    std::uint32_t Codepoint = 0;
    int AtlasX = 0, AtlasY = 0;  // top-left of the bitmap in the atlas
    int Width = 0, Height = 0;   // of the bitmap
    int BearingX = 0, BearingY = 0;
    float Advance = 0;  // pen move to the next glyph
};

// A TrueType face rasterised at one pixel size into a single-channel-in-RGBA atlas (white, coverage in
// alpha), with the metrics to lay text out. Glyphs are sorted by Codepoint.
struct FontData {
    std::string Name;
    int PixelSize = 0;
    float LineHeight = 0;  // baseline to baseline
    float Ascent = 0;      // above the baseline, positive
    float Descent = 0;     // below the baseline, positive
    TextureData Atlas;
    std::vector<GlyphMetrics> Glyphs;
    AssetVersion Version = 1;

    // The glyph of that code point, or null when the atlas lacks it.
    const GlyphMetrics* Find(std::uint32_t codepoint) const;
};

inline const GlyphMetrics* FontData::Find(std::uint32_t codepoint) const {
    std::size_t lo = 0, hi = Glyphs.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (Glyphs[mid].Codepoint < codepoint)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < Glyphs.size() && Glyphs[lo].Codepoint == codepoint ? &Glyphs[lo] : nullptr;
}

}  // namespace host
