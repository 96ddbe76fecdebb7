#include "engine/render/builtin_meshes.hpp"

#include <cmath>
#include <numbers>

namespace engine {

namespace {

using host::Float2;
using host::Float3;

struct Builder {
    host::MeshData mesh;

    // A quad whose corners a, b, c, d go clockwise seen from its front.
    void Quad(Float3 a, Float3 b, Float3 c, Float3 d, Float3 normal) {
        const auto base = static_cast<std::uint32_t>(mesh.Positions.size());
        for (Float3 p : {a, b, c, d}) {
            mesh.Positions.push_back(p);
            mesh.Normals.push_back(normal);
        }
        // a top-left, b top-right, c bottom-right, d bottom-left of the texture
        for (Float2 uv : {Float2{0, 0}, Float2{1, 0}, Float2{1, 1}, Float2{0, 1}}) mesh.Uvs.push_back(uv);
        for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.Indices.push_back(base + i);
    }

    std::shared_ptr<const host::MeshData> Finish(std::string_view name) {
        mesh.Name = name;
        mesh.Primitives.push_back({0, static_cast<std::uint32_t>(mesh.Indices.size()), -1});
        Float3 lo = mesh.Positions.front(), hi = lo;
        for (const Float3& p : mesh.Positions) {
            lo = {std::fmin(lo.X, p.X), std::fmin(lo.Y, p.Y), std::fmin(lo.Z, p.Z)};
            hi = {std::fmax(hi.X, p.X), std::fmax(hi.Y, p.Y), std::fmax(hi.Z, p.Z)};
        }
        mesh.BoundsMin = lo;
        mesh.BoundsMax = hi;
        return std::make_shared<const host::MeshData>(std::move(mesh));
    }
};

// Left-handed, y up: seen from outside each face, corners go clockwise.
std::shared_ptr<const host::MeshData> MakeCube() {
    Builder b;
    const float h = 0.5f;
    b.Quad({-h, h, -h}, {h, h, -h}, {h, -h, -h}, {-h, -h, -h}, {0, 0, -1});  // front (-z)
    b.Quad({h, h, h}, {-h, h, h}, {-h, -h, h}, {h, -h, h}, {0, 0, 1});       // back (+z)
    b.Quad({-h, h, h}, {-h, h, -h}, {-h, -h, -h}, {-h, -h, h}, {-1, 0, 0});  // left
    b.Quad({h, h, -h}, {h, h, h}, {h, -h, h}, {h, -h, -h}, {1, 0, 0});       // right
    b.Quad({-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});       // top
    b.Quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});  // bottom
    return b.Finish("Cube");
}

std::shared_ptr<const host::MeshData> MakePlane() {
    Builder b;
    b.Quad({-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {-5, 0, -5}, {0, 1, 0});
    return b.Finish("Plane");
}

std::shared_ptr<const host::MeshData> MakeQuad() {
    Builder b;
    b.Quad({-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, -0.5f, 0}, {0, 0, -1});
    return b.Finish("Quad");
}

std::shared_ptr<const host::MeshData> MakeSphere() {
    Builder b;
    constexpr int kRings = 12, kSegments = 24;
    const float pi = std::numbers::pi_v<float>;
    for (int r = 0; r <= kRings; ++r) {
        const float v = float(r) / kRings;
        const float polar = v * pi;  // 0 at the top
        for (int s = 0; s <= kSegments; ++s) {
            const float u = float(s) / kSegments;
            const float azimuth = -u * 2 * pi;
            const Float3 n{std::sin(polar) * std::sin(azimuth), std::cos(polar),
                           std::sin(polar) * std::cos(azimuth)};
            b.mesh.Positions.push_back({n.X * 0.5f, n.Y * 0.5f, n.Z * 0.5f});
            b.mesh.Normals.push_back(n);
            b.mesh.Uvs.push_back({u, v});
        }
    }
    // Azimuth turns from +z towards -x, so seen from outside the next segment is to the right and the
    // next ring below: (r, s) -> (r, s+1) -> (r+1, s+1) goes clockwise, and the texture reads unmirrored.
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            const auto i0 = static_cast<std::uint32_t>(r * (kSegments + 1) + s);
            const auto i1 = i0 + 1, i2 = i0 + kSegments + 1, i3 = i2 + 1;
            for (std::uint32_t i : {i0, i1, i3, i0, i3, i2}) b.mesh.Indices.push_back(i);
        }
    }
    return b.Finish("Sphere");
}

}  // namespace

std::shared_ptr<const host::MeshData> BuiltinMesh(std::string_view name) {
    static const auto cube = MakeCube();
    static const auto sphere = MakeSphere();
    static const auto plane = MakePlane();
    static const auto quad = MakeQuad();
    if (name == "Cube") return cube;
    if (name == "Sphere") return sphere;
    if (name == "Plane") return plane;
    if (name == "Quad") return quad;
    return nullptr;
}

}  // namespace engine
