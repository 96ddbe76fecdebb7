#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/render_data.hpp"

namespace engine {

class AssetStore;

// The largest picture accepted, per side: anything bigger is a broken or hostile file, not a texture.
inline constexpr int kMaxTextureSide = 8192;

// Decodes a PNG file's bytes into straight-alpha RGBA8 (grey, palette and 16-bit pictures are converted).
// False, and `error` naming `name` and what is wrong, for anything that is not a whole, sane PNG.
bool DecodePng(std::span<const std::uint8_t> bytes, const std::string& name, host::TextureData& out,
               std::string& error);

// A PNG under content/ ("textures/lava.png"), decoded once and shared by every user.
struct Texture {
    host::TextureData Data;
    static constexpr bool kLoadsInBackground = true;
    static std::shared_ptr<Texture> LoadAsset(AssetStore& store, const std::string& name, std::string& error);
};

// The store's texture of that name as the renderer's data (kept alive by the asset), or null with `error`.
std::shared_ptr<const host::TextureData> LoadTextureData(AssetStore& store, const std::string& name,
                                                         std::string& error);

}  // namespace engine
