/*
 * Checks that the pixel buffer matches the stated size exactly, then lets stb_image_write encode
 * and write it, turning either failure into a readable message.
 */
#include "platform/desktop/png_file.hpp"

#include <cerrno>
#include <cstring>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace desktop {

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgba,
              std::string& error) {
    // The signs are tested first, so the casts never see a negative; a 2x3 picture needs exactly
    // 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "no picture to write (" + std::to_string(width) + "x" + std::to_string(height) + ", " +
                std::to_string(rgba.size()) + " bytes)";
        return false;
    }
    // Cleared so that a code left by an earlier call is not given as this write's reason.
    errno = 0;
    if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = file.string() + " could not be written" +
                (errno ? std::string(" (") + std::strerror(errno) + ")" : "");
        return false;
    }
    return true;
}

}  // namespace desktop
