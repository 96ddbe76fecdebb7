/*
 * Finds the folders the game reads and writes. ContentCandidates lists places without touching the
 * disk, FindContent then takes the first that holds the marker file, and the two SDL lookups give
 * an empty path when SDL has no answer.
 */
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
    // Copied before SDL_free, since SDL leaves the string to the caller and it must go back
    // through SDL's own allocator.
    fs::path folder = path;
    SDL_free(path);
    return folder;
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
        // Takes the ".." steps out of the path; where that fails the candidate itself is returned,
        // as it is already known to hold the file.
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
