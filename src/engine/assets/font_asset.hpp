#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/render_data.hpp"

namespace engine {

class AssetStore;

// The game's font, for labels that name none (DejaVu Sans, from Debian's fonts-dejavu-core; its
// copyright file lies next to it).
inline constexpr const char* kDefaultFont = "fonts/DejaVuSans.ttf";

// The pixel size a font is rasterised at when its name gives none; text of other sizes is scaled from it.
inline constexpr int kDefaultFontPixels = 48;

// Rasterises a TrueType face's printable Latin-1 characters (32..126, 160..255) at `pixelSize` into a
// glyph atlas. False and `error` naming `name` when FreeType cannot read the face.
bool RasteriseFont(std::span<const std::uint8_t> bytes, const std::string& name, int pixelSize,
                   host::FontData& out, std::string& error);

// A TrueType font under content/ ("fonts/DejaVuSans.ttf", or "fonts/DejaVuSans.ttf@32" for another
// pixel size than kDefaultFontPixels, from 4 to 256), rasterised once and shared.
struct Font {
    host::FontData Data;
    static constexpr bool kLoadsInBackground = true;
    static std::shared_ptr<Font> LoadAsset(AssetStore& store, const std::string& name, std::string& error);
};

}  // namespace engine
