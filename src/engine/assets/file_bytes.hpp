#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// The largest asset file read whole; a bigger one is refused before anything is allocated for it.
inline constexpr std::uintmax_t kMaxAssetFileBytes = 256u << 20;

// Reads a whole file; false and `error` ("<path>: cannot be read", "...: larger than ...") otherwise.
bool ReadFileBytes(const std::filesystem::path& file, std::vector<std::uint8_t>& out, std::string& error);

}  // namespace engine
