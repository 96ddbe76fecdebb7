/*
 * Turns PNG bytes into four-channel pixels and shares them as assets. Texture::LoadAsset reads a
 * file under the content directory and gives its bytes to DecodePng, which checks the chunk layout
 * and the picture's size before stb_image unpacks anything. LoadTextureData gets a Texture from
 * the store and exposes just its pixel data. Failures come back as false or null with the reason
 * in `error`.
 */
#include "engine/assets/texture_asset.hpp"

#include <cstring>

#include "engine/assets.hpp"
#include "engine/assets/file_bytes.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// Equal to kMaxTextureSide. stb_image applies this limit itself, so if only one of the two is
// raised, the smaller still decides.
#define STBI_MAX_DIMENSIONS 8192
#include <stb_image.h>

namespace engine {

// `out` is written only once decoding has succeeded, so a failure leaves it as it was.
bool DecodePng(std::span<const std::uint8_t> bytes, const std::string& name, host::TextureData& out,
               std::string& error) {
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
        error = name + ": not a PNG file";
        return false;
    }
    // Walk the chunks first: stb_image copies from an empty image data chunk into a buffer it has not
    // made yet (undefined behaviour, even if harmless in practice), and a chunk running past the end is
    // better named here than as a decoder failure.
    for (std::size_t at = sizeof kSignature; at < bytes.size();) {
        // A chunk is 12 bytes plus its data: length, type and checksum, 4 each. This check also
        // keeps the length and type reads below in bounds.
        if (bytes.size() - at < 12) {
            error = name + ": broken PNG data (a chunk is cut short)";
            return false;
        }
        // Big-endian: bytes 00 00 00 0D give 13, so a first chunk of that length, at offset 8,
        // puts the next at 8 + 12 + 13 = 33.
        const std::uint32_t length = std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
                                     std::uint32_t(bytes[at + 2]) << 8 | std::uint32_t(bytes[at + 3]);
        // The subtraction cannot wrap, as at least 12 bytes remain here.
        if (length > bytes.size() - at - 12) {
            error = name + ": broken PNG data (a chunk runs past the end)";
            return false;
        }
        const std::uint8_t* type = bytes.data() + at + 4;
        if (length == 0 && std::memcmp(type, "IDAT", 4) == 0) {
            error = name + ": broken PNG data (an empty IDAT chunk)";
            return false;
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += 12 + static_cast<std::size_t>(length);
    }
    // stb_image takes the length as an int, so a larger size would not survive the cast.
    if (bytes.size() > 0x7fffffff) {
        error = name + ": too large";
        return false;
    }
    const int length = static_cast<int>(bytes.size());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels)) {
        error = name + ": unreadable PNG header (" + stbi_failure_reason() + ")";
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
        error = name + ": " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels is outside 1.." + std::to_string(kMaxTextureSide) + " per side";
        return false;
    }
    // The final 4 forces four channels whatever the file holds; `channels` receives the file's own
    // count and must not size the copy. A 2x3 picture gives 24 bytes.
    stbi_uc* pixels = stbi_load_from_memory(bytes.data(), length, &width, &height, &channels, 4);
    if (!pixels) {
        error = name + ": broken PNG data (" + stbi_failure_reason() + ")";
        return false;
    }
    out.Name = name;
    out.Width = width;
    out.Height = height;
    out.Pixels.assign(pixels,
                      pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    ++out.Version;
    return true;
}

std::shared_ptr<Texture> Texture::LoadAsset(AssetStore& store, const std::string& name, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(store.ContentDir() / name, bytes, error)) {
        error = "texture \"" + name + "\": " + error;
        return nullptr;
    }
    auto texture = std::make_shared<Texture>();
    if (!DecodePng(bytes, name, texture->Data, error)) {
        error = "texture \"" + name + "\": " + error;
        return nullptr;
    }
    // Overrides the increment made by DecodePng, so a loaded texture starts at 1 whatever the
    // default.
    texture->Data.Version = 1;
    return texture;
}

std::shared_ptr<const host::TextureData> LoadTextureData(AssetStore& store, const std::string& name,
                                                         std::string& error) {
    std::shared_ptr<Texture> texture = store.Get<Texture>(name, error);
    if (!texture) return nullptr;
    // Shares ownership of the whole Texture while pointing at its member, so no pixels are copied.
    return {texture, &texture->Data};
}

}  // namespace engine
