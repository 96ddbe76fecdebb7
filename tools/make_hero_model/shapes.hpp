// Flat-shaded low-poly shapes built in the game's space (left-handed, x right, y up, z forward) and
// written into glTF's right-handed space (z mirrored), which the game's model reader undoes. Shared by the
// tools that write the heroes, what they wear and the level kit.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "glb_builder.hpp"

namespace shapes {

using glb::GlbBuilder;
using glb::Json;

constexpr double kPi = 3.14159265358979323846;

struct V3 {
    double X = 0, Y = 0, Z = 0;
};
inline V3 operator+(V3 a, V3 b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
inline V3 operator-(V3 a, V3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
inline V3 operator*(V3 a, double s) {
    return {a.X * s, a.Y * s, a.Z * s};
}
inline V3 Cross(V3 a, V3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
inline double Dot(V3 a, V3 b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
inline V3 Normalised(V3 a) {
    const double length = std::sqrt(Dot(a, a));
    return length > 0 ? a * (1 / length) : V3{0, 1, 0};
}

// Six decimals: what is written does not hang on the last bits of the maths library.
inline float Round(double v) {
    const double r = std::round(v * 1e6) / 1e6;
    return static_cast<float>(r == 0 ? 0.0 : r);  // no negative zero
}

struct Q {
    double X = 0, Y = 0, Z = 0, W = 1;
};
inline Q operator*(Q a, Q b) {
    return {a.W * b.X + a.X * b.W + a.Y * b.Z - a.Z * b.Y, a.W * b.Y - a.X * b.Z + a.Y * b.W + a.Z * b.X,
            a.W * b.Z + a.X * b.Y - a.Y * b.X + a.Z * b.W, a.W * b.W - a.X * b.X - a.Y * b.Y - a.Z * b.Z};
}
inline Q AxisAngle(V3 axis, double degrees) {
    const double h = degrees * kPi / 360;
    const V3 a = Normalised(axis) * std::sin(h);
    return {a.X, a.Y, a.Z, std::cos(h)};
}

struct MaterialInfo {
    const char* Name;
    std::array<double, 4> Color;
};

// The vertices of one material's triangles, flat-shaded (three vertices of their own per triangle), each
// bound whole to one joint (0 for meshes without a skin).
struct Part {
    std::vector<V3> Positions, Normals;
    std::vector<int> Joints;
};

class Shape {
public:
    explicit Shape(std::size_t materials) : parts_(materials) {}

    // A quad a, b, c, d going round its face, facing `outward`.
    void Quad(int m, int joint, V3 a, V3 b, V3 c, V3 d, V3 outward) {
        Triangle(m, joint, a, b, c, outward);
        Triangle(m, joint, a, c, d, outward);
    }
    void Triangle(int m, int joint, V3 a, V3 b, V3 c, V3 outward) {
        const V3 n = Normalised(Cross(b - a, c - a));
        // Wound clockwise seen from outside in the game's left-handed space, which becomes glTF's
        // counter-clockwise once mirrored: numerically, the normal of (a, b, c) points inward here.
        if (Dot(n, outward) > 0) std::swap(b, c);
        Part& p = parts_.at(static_cast<std::size_t>(m));
        for (V3 v : {a, b, c}) {
            p.Positions.push_back(v);
            p.Normals.push_back(Normalised(outward));
            p.Joints.push_back(joint);
        }
    }
    // An axis-aligned box.
    void Box(int m, int joint, V3 center, V3 half) {
        const auto corner = [&](int sx, int sy, int sz) {
            return V3{center.X + sx * half.X, center.Y + sy * half.Y, center.Z + sz * half.Z};
        };
        for (int axis = 0; axis < 3; ++axis) {
            for (int side : {-1, 1}) {
                V3 n;
                (axis == 0 ? n.X : axis == 1 ? n.Y : n.Z) = side;
                const int uv[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
                V3 q[4];
                for (int k = 0; k < 4; ++k) {
                    const int u = uv[k][0], w = uv[k][1];
                    q[k] = axis == 0   ? corner(side, u, w)
                           : axis == 1 ? corner(u, side, w)
                                       : corner(u, w, side);
                }
                Quad(m, joint, q[0], q[1], q[2], q[3], n);
            }
        }
    }
    // A prism with `sides` flat sides from `top` down to `bottom` (vertical), tapering from one radius
    // to the other, with both ends closed. Flat-shaded, so each side is lit as one facet.
    void Limb(int m, int joint, V3 top, V3 bottom, double topRadius, double bottomRadius, int sides) {
        const double start = kPi / sides;  // a flat side faces forward
        for (int s = 0; s < sides; ++s) {
            const double a0 = start + 2 * kPi * s / sides, a1 = start + 2 * kPi * (s + 1) / sides;
            const V3 d0{std::sin(a0), 0, std::cos(a0)}, d1{std::sin(a1), 0, std::cos(a1)};
            const V3 t0 = top + d0 * topRadius, t1 = top + d1 * topRadius;
            const V3 b0 = bottom + d0 * bottomRadius, b1 = bottom + d1 * bottomRadius;
            const V3 mid = (d0 + d1) * 0.5;
            if (topRadius <= 0)
                Triangle(m, joint, top, b1, b0, mid);  // a point: one triangle per side
            else if (bottomRadius <= 0)
                Triangle(m, joint, t0, t1, bottom, mid);
            else
                Quad(m, joint, t0, t1, b1, b0, mid);
            if (topRadius > 0) Triangle(m, joint, top, t0, t1, V3{0, 1, 0});
            if (bottomRadius > 0) Triangle(m, joint, bottom, b1, b0, V3{0, -1, 0});
        }
    }
    // The same prism along any axis, from `a` to `b`; `twist` turns it about that axis (degrees).
    void Frustum(int m, int joint, V3 a, V3 b, double radiusA, double radiusB, int sides, double twist = 0) {
        const V3 axis = Normalised(b - a);
        const V3 ref = std::fabs(axis.Y) < 0.9 ? V3{0, 1, 0} : V3{0, 0, 1};
        const V3 u = Normalised(Cross(ref, axis)), v = Cross(axis, u);
        const double start = kPi / sides + twist * kPi / 180;
        for (int s = 0; s < sides; ++s) {
            const double a0 = start + 2 * kPi * s / sides, a1 = start + 2 * kPi * (s + 1) / sides;
            const V3 d0 = u * std::sin(a0) + v * std::cos(a0), d1 = u * std::sin(a1) + v * std::cos(a1);
            const V3 p0 = a + d0 * radiusA, p1 = a + d1 * radiusA;
            const V3 q0 = b + d0 * radiusB, q1 = b + d1 * radiusB;
            const V3 side = Normalised((d0 + d1) * 0.5 + axis * ((radiusA - radiusB) / Length(b - a)));
            if (radiusA <= 0)
                Triangle(m, joint, a, q1, q0, side);
            else if (radiusB <= 0)
                Triangle(m, joint, p0, p1, b, side);
            else
                Quad(m, joint, p0, p1, q1, q0, side);
            if (radiusA > 0) Triangle(m, joint, a, p0, p1, axis * -1);
            if (radiusB > 0) Triangle(m, joint, b, q1, q0, axis);
        }
    }
    // A ring of `sides` straight bars round `center` in the plane facing `normal` (a spectacle frame).
    void Ring(int m, int joint, V3 center, V3 normal, double radius, double bar, int sides,
              double stretchX = 1) {
        const V3 n = Normalised(normal);
        const V3 ref = std::fabs(n.Y) < 0.9 ? V3{0, 1, 0} : V3{0, 0, 1};
        const V3 u = Normalised(Cross(ref, n)), v = Cross(n, u);
        for (int s = 0; s < sides; ++s) {
            const double a0 = kPi / sides + 2 * kPi * s / sides, a1 = a0 + 2 * kPi / sides;
            const V3 p0 = center + u * (std::sin(a0) * radius * stretchX) + v * (std::cos(a0) * radius);
            const V3 p1 = center + u * (std::sin(a1) * radius * stretchX) + v * (std::cos(a1) * radius);
            Frustum(m, joint, p0, p1, bar, bar, 4, 45);
        }
    }
    // A flat polygon plate (a lens, a brim) of `sides` corners round `center`, `thickness` along `normal`.
    void Disc(int m, int joint, V3 center, V3 normal, double radius, double thickness, int sides,
              double stretchX = 1) {
        const V3 n = Normalised(normal) * (thickness / 2);
        if (stretchX == 1) {
            Frustum(m, joint, center - n, center + n, radius, radius, sides);
            return;
        }
        const V3 nn = Normalised(normal);
        const V3 ref = std::fabs(nn.Y) < 0.9 ? V3{0, 1, 0} : V3{0, 0, 1};
        const V3 u = Normalised(Cross(ref, nn)), v = Cross(nn, u);
        for (int s = 0; s < sides; ++s) {
            const double a0 = kPi / sides + 2 * kPi * s / sides, a1 = a0 + 2 * kPi / sides;
            const V3 d0 = u * (std::sin(a0) * radius * stretchX) + v * (std::cos(a0) * radius);
            const V3 d1 = u * (std::sin(a1) * radius * stretchX) + v * (std::cos(a1) * radius);
            Quad(m, joint, center - n + d0, center - n + d1, center + n + d1, center + n + d0,
                 Normalised(d0 + d1));
            Triangle(m, joint, center + n, center + n + d0, center + n + d1, nn);
            Triangle(m, joint, center - n, center - n + d1, center - n + d0, nn * -1);
        }
    }

    std::size_t MaterialCount() const { return parts_.size(); }
    const Part& Of(std::size_t m) const { return parts_[m]; }

private:
    static double Length(V3 a) { return std::sqrt(Dot(a, a)); }
    std::vector<Part> parts_;
};

// Into glTF's right-handed space: z mirrored (for a rotation, its x and y parts negated).
inline std::vector<float> FileVector(V3 v) {
    return {Round(v.X), Round(v.Y), Round(-v.Z)};
}
inline std::vector<float> FileRotation(Q q) {
    if (q.W < 0) q = {-q.X, -q.Y, -q.Z, -q.W};  // one sign for each rotation
    return {Round(-q.X), Round(-q.Y), Round(q.Z), Round(q.W)};
}
template <class T>
void Append(std::vector<T>& to, const std::vector<T>& values) {
    to.insert(to.end(), values.begin(), values.end());
}

inline void AddMaterials(GlbBuilder& b, const std::vector<MaterialInfo>& materials) {
    for (const MaterialInfo& m : materials) {
        Json pbr;
        pbr["baseColorFactor"] = {Round(m.Color[0]), Round(m.Color[1]), Round(m.Color[2]), Round(m.Color[3])};
        pbr["metallicFactor"] = 0;
        pbr["roughnessFactor"] = 1;
        b.Add("materials", Json{{"name", m.Name}, {"pbrMetallicRoughness", pbr}});
    }
}

// The mesh's primitives, one per material that has triangles (materials numbered as in the file);
// `skinned` adds each vertex's joint with weight 1.
inline Json Primitives(GlbBuilder& b, const Shape& shape, bool skinned) {
    Json primitives = Json::array();
    for (std::size_t m = 0; m < shape.MaterialCount(); ++m) {
        const Part& part = shape.Of(m);
        if (part.Positions.empty()) continue;
        std::vector<float> positions, normals, weights;
        std::vector<std::uint16_t> joints, indices;
        // Corners shared by a facet's triangles (same place, normal and joint) are written once.
        std::map<std::tuple<std::vector<float>, std::vector<float>, int>, std::uint16_t> written;
        for (std::size_t v = 0; v < part.Positions.size(); ++v) {
            auto key =
                std::make_tuple(FileVector(part.Positions[v]), FileVector(part.Normals[v]), part.Joints[v]);
            const auto [it, added] = written.emplace(key, static_cast<std::uint16_t>(written.size()));
            if (added) {
                Append(positions, std::get<0>(key));
                Append(normals, std::get<1>(key));
                joints.insert(joints.end(), {static_cast<std::uint16_t>(part.Joints[v]), 0, 0, 0});
                weights.insert(weights.end(), {1, 0, 0, 0});
            }
            indices.push_back(it->second);
        }
        Json primitive;
        primitive["attributes"] = {{"POSITION", b.Floats(positions, "VEC3", 3, true, 34962)},
                                   {"NORMAL", b.Floats(normals, "VEC3", 3, false, 34962)}};
        if (skinned) {
            primitive["attributes"]["JOINTS_0"] = b.Shorts(joints, "VEC4", 4, 34962);
            primitive["attributes"]["WEIGHTS_0"] = b.Floats(weights, "VEC4", 4, false, 34962);
        }
        primitive["indices"] = b.Shorts(indices, "SCALAR", 1, 34963);
        primitive["material"] = m;
        primitives.push_back(primitive);
    }
    return primitives;
}

}  // namespace shapes
