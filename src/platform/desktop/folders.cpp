#include "platform/desktop/folders.hpp"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace desktop {

namespace fs = std::filesystem;

fs::path PlayerPrefsFolder(std::string& error) {
    char* path = SDL_GetPrefPath("ZemkosRun", "ZemkosRun");
    if (!path) {
        error = std::string("the system has no folder for the player's files (") + SDL_GetError() + ")";
        return {};
    }
    fs::path folder = path;
    SDL_free(path);
    return folder;
}

bool UsablePrefsFolder(const fs::path& given, std::string& error) {
    fs::path dir = given;
    if (!dir.has_filename() && dir.has_relative_path()) dir = dir.parent_path();  // "prefs/" is "prefs"
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (status.type() == fs::file_type::not_found) {
        const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
        const fs::file_status parentStatus = fs::status(parent, ec);
        if (parentStatus.type() == fs::file_type::not_found) {
            error = "its parent folder " + parent.string() + " does not exist";
            return false;
        }
        if (ec || !fs::is_directory(parentStatus)) {
            error = "its parent " + parent.string() + " is not a folder";
            return false;
        }
        if (!fs::create_directory(dir, ec) || ec) {
            error =
                "cannot make the folder (" + (ec ? ec.message() : std::string("it appeared meanwhile")) + ")";
            return false;
        }
    } else if (ec) {
        error = "cannot be used (" + ec.message() + ")";
        return false;
    } else if (!fs::is_directory(status)) {
        error = "is not a folder";
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        error = std::string("cannot be written to (") + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

std::vector<fs::path> ContentCandidates(const fs::path& workingDir, const fs::path& executableDir,
                                        const fs::path& sourceContent) {
    std::vector<fs::path> candidates;
    if (!workingDir.empty()) candidates.push_back(workingDir / "content");
    if (!executableDir.empty()) {
        candidates.push_back(executableDir / "content");
        candidates.push_back(executableDir / ".." / ".." / "content");         // build/<dir>/<exe>
        candidates.push_back(executableDir / ".." / ".." / ".." / "content");  // build/<dir>/app/<exe>
    }
    if (!sourceContent.empty()) candidates.push_back(sourceContent);
    return candidates;
}

fs::path FindContent(const std::vector<fs::path>& candidates) {
    std::error_code ec;
    for (const fs::path& c : candidates) {
        if (!fs::is_regular_file(c / "game.json", ec)) continue;
        fs::path found = fs::weakly_canonical(c, ec);
        return ec || found.empty() ? c : found;
    }
    return {};
}

fs::path ExecutableFolder() {
    char* base = SDL_GetBasePath();
    if (!base) return {};
    fs::path folder = base;
    SDL_free(base);
    return folder;
}

}  // namespace desktop
