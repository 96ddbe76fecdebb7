/*
 * Packs numbers and images into one binary buffer while building the JSON that describes them.
 * Each piece of data gets a view, and the accessor or image on top refers to that view by index.
 * Callers use the returned indices in the meshes, nodes and materials they add to Root themselves.
 * Write comes last and frames both parts as a .glb.
 */
#pragma once

// Writes glTF 2.0 binary files (.glb) from code: one buffer, appended to as accessors are added, and the
// JSON of the file. The same calls give the same bytes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace glb {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The binary buffer of one file and its views and accessors, appended to as data is added.
class GlbBuilder {
public:
    explicit GlbBuilder(const char* generator)
        : Root({{"asset", {{"version", "2.0"}, {"generator", generator}}}}) {}
    Json Root;

    // Adds the values as one accessor; returns its index.
    int Floats(const std::vector<float>& values, const char* type, int components, bool withBounds = false,
               int target = 0) {
        const int view = View(values.data(), values.size() * 4, target);
        Json a = {{"bufferView", view},
                  {"componentType", 5126},
                  {"count", values.size() / static_cast<std::size_t>(components)},
                  {"type", type}};
        // Bounds are taken per component: {0, 0, 0, 1, 2, -1} with three components gives min [0,
        // 0, -1] and max [1, 2, 0]. glTF requires them for vertex positions and animation times.
        if (withBounds) {
            std::vector<float> lo(static_cast<std::size_t>(components), 1e30f),
                hi(static_cast<std::size_t>(components), -1e30f);
            for (std::size_t i = 0; i < values.size(); ++i) {
                lo[i % static_cast<std::size_t>(components)] =
                    std::min(lo[i % static_cast<std::size_t>(components)], values[i]);
                hi[i % static_cast<std::size_t>(components)] =
                    std::max(hi[i % static_cast<std::size_t>(components)], values[i]);
            }
            a["min"] = lo;
            a["max"] = hi;
        }
        return Add("accessors", a);
    }
    int Shorts(const std::vector<std::uint16_t>& values, const char* type, int components, int target = 0) {
        const int view = View(values.data(), values.size() * 2, target);
        return Add("accessors", {{"bufferView", view},
                                 {"componentType", 5123},
                                 {"count", values.size() / static_cast<std::size_t>(components)},
                                 {"type", type}});
    }
    int Image(const std::vector<std::uint8_t>& png, const char* name = "checker") {
        const int view = View(png.data(), png.size(), 0);
        return Add("images", {{"bufferView", view}, {"mimeType", "image/png"}, {"name", name}});
    }
    // Creates the list on first use. The result is the item's position in it, which is how glTF
    // objects refer to each other.
    int Add(const char* list, Json item) {
        Json& l = Root[list];
        if (l.is_null()) l = Json::array();
        l.push_back(std::move(item));
        return static_cast<int>(l.size()) - 1;
    }

    bool Write(const fs::path& file) {
        // Records the length before padding; glTF lets the binary chunk be up to three bytes
        // longer than its buffer. It must be set before the dump to be in the file.
        Root["buffers"] = Json::array({{{"byteLength", bin_.size()}}});
        std::string json = Root.dump();
        while (json.size() % 4) json += ' ';
        while (bin_.size() % 4) bin_.push_back(0);
        std::vector<std::uint8_t> out;
        // Shifts out the lowest byte first, as the format is little-endian.
        const auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        u32(0x46546C67);  // "glTF"
        u32(2);
        // The total counts the 12-byte header and an 8-byte header per chunk: 104 bytes of JSON
        // and 72 of data give 204.
        u32(static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin_.size()));
        u32(static_cast<std::uint32_t>(json.size()));
        u32(0x4E4F534A);  // "JSON"
        out.insert(out.end(), json.begin(), json.end());
        u32(static_cast<std::uint32_t>(bin_.size()));
        u32(0x004E4942);  // "BIN"
        out.insert(out.end(), bin_.begin(), bin_.end());
        return WriteBytes(file, out);
    }

    static bool WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream f(file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(f);
    }

private:
    // Starts each view on a multiple of four: after 6 bytes of shorts the next begins at 8. The
    // padding is not counted in either view's length, and a target of 0 is left out of the JSON.
    int View(const void* data, std::size_t bytes, int target) {
        while (bin_.size() % 4) bin_.push_back(0);
        const std::size_t offset = bin_.size();
        const auto* p = static_cast<const std::uint8_t*>(data);
        bin_.insert(bin_.end(), p, p + bytes);
        Json v = {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}};
        if (target) v["target"] = target;
        return Add("bufferViews", v);
    }
    std::vector<std::uint8_t> bin_;
};

}  // namespace glb
