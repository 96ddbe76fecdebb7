#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace desktop {

// The player's own folder for the game's preferences (SDL_GetPrefPath: ~/.local/share/ZemkosRun/ZemkosRun/
// on Linux, the app's private storage on a phone), made when missing; empty with the reason in `error`
// when the system has none.
std::filesystem::path PlayerPrefsFolder(std::string& error);

// Where to look for the content folder when none is named, in order: the folder the game is started in,
// next to the executable (an installed copy), a build folder's source tree two and three levels up, and the
// source tree the executable was built from.
std::vector<std::filesystem::path> ContentCandidates(const std::filesystem::path& workingDir,
                                                     const std::filesystem::path& executableDir,
                                                     const std::filesystem::path& sourceContent);
// The first candidate holding the game's list of scenes (game.json); empty when none does.
std::filesystem::path FindContent(const std::vector<std::filesystem::path>& candidates);
// The folder of the running executable (SDL_GetBasePath); empty when unknown.
std::filesystem::path ExecutableFolder();

}  // namespace desktop
