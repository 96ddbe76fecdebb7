/*
 * Decides whether a path can serve as a writable folder, making its last level if just that is
 * missing, and otherwise gives the reason.
 */
#include "platform/common/prefs_folder.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

bool UsablePrefsFolder(const fs::path& given, std::string& error, bool* made) {
    if (made) *made = false;
    fs::path dir = given;
    if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();  // "prefs/" is "prefs"
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    // The type is tested before ec, because a missing path may set ec too.
    if (status.type() == fs::file_type::not_found) {
        // A bare "prefs" has no parent path, so the current folder stands in.
        const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
        const fs::file_status parentStatus = fs::status(parent, ec);
        if (parentStatus.type() == fs::file_type::not_found) {
            error = "its parent folder " + parent.string() + " does not exist";
            return false;
        }
        if (ec || !fs::is_directory(parentStatus)) {
            error =
                "its parent " + parent.string() + " is not a folder" + (ec ? " (" + ec.message() + ")" : "");
            return false;
        }
        // Makes one level. False without an error means the path came into being since the status
        // check.
        if (!fs::create_directory(dir, ec) || ec) {
            error =
                "cannot make the folder (" + (ec ? ec.message() : std::string("it appeared meanwhile")) + ")";
            return false;
        }
        if (made) *made = true;
    } else if (ec) {
        error = "cannot be used (" + ec.message() + ")";
        return false;
    } else if (!fs::is_directory(status)) {
        error = "is not a folder";
        return false;
    }
    // Creating files in a folder takes write and search permission. If this fails for a folder
    // just made, made stays true.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = std::string("cannot be written to (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

}  // namespace platform
