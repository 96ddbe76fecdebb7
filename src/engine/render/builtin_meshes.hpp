#pragma once

#include <memory>
#include <string_view>

#include "host/render_data.hpp"

namespace engine {

// The shapes a layout can name without a model file, built once per process, each with normals, uvs
// and bounds: "Cube" (1 unit, centred), "Sphere" (diameter 1), "Plane" (10 x 10 units in x and z,
// facing up), "Quad" (1 x 1 in x and y, facing -z, towards a camera that looks along +z).
// Null for any other name.
std::shared_ptr<const host::MeshData> BuiltinMesh(std::string_view name);

}  // namespace engine
