#include "online_services.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace app {

namespace {

// Beside the running program first (the game and its module are built into one folder), then where the
// build put it (test programs run from other folders).
std::vector<std::filesystem::path> Candidates() {
    std::vector<std::filesystem::path> places;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) places.push_back(self.parent_path() / kOnlineModule);
#ifdef GAME_ONLINE_MODULE
    places.emplace_back(GAME_ONLINE_MODULE);
#endif
    return places;
}

}  // namespace

std::unique_ptr<OnlineServices> LoadOnlineServices(const OnlineSettings& settings, std::string& error) {
    static std::once_flag once;
    static CreateOnlineServices create = nullptr;
    static std::string loadError;
    std::call_once(once, [] {
        loadError = std::string(kOnlineModule) + " was not found";
        for (const std::filesystem::path& file : Candidates()) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            // Never closed: its threads, callbacks and libcurl's global state may outlive any one run.
            void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                const char* why = ::dlerror();
                loadError = file.string() + " cannot be loaded: " + (why ? why : "unknown reason");
                return;
            }
            create = reinterpret_cast<CreateOnlineServices>(::dlsym(module, kCreateOnlineServices));
            if (!create) loadError = file.string() + " has no " + kCreateOnlineServices;
            return;
        }
    });
    if (!create) {
        error = "the online services are not available (" + loadError + ")";
        return nullptr;
    }
    return std::unique_ptr<OnlineServices>(create(settings));
}

}  // namespace app
