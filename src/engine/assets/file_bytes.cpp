/*
 * Loads an asset file in one piece after checking that it is a regular file within the size limit;
 * a failure gives a message that starts with the path.
 */
#include "engine/assets/file_bytes.hpp"

#include <fstream>
#include <system_error>

namespace engine {

bool ReadFileBytes(const std::filesystem::path& file, std::vector<std::uint8_t>& out, std::string& error) {
    std::error_code ec;
    // The error_code overload returns false rather than throwing, so a directory or an unreachable
    // path ends here too.
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = file.string() + ": no such file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = file.string() + ": cannot be read";
        return false;
    }
    if (size > kMaxAssetFileBytes) {
        error = file.string() + ": larger than " + std::to_string(kMaxAssetFileBytes >> 20) + " MB";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    out.resize(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size))) {
        error = file.string() + ": cannot be read";
        return false;
    }
    return true;
}

}  // namespace engine
