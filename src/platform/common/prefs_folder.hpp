#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Whether `dir` can hold the preferences store: a folder that is there (or made now, in a parent that is)
// and can be written to. False with the reason ("its parent folder /x does not exist") otherwise; `made`
// says whether this call made the folder, so that a caller whose store then fails can take it away again.
bool UsablePrefsFolder(const std::filesystem::path& dir, std::string& error, bool* made = nullptr);

}  // namespace platform
