// Any bytes as a scene layout and up to three templates, through the engine's layout loader with the
// game's classes registered, as a scene load builds them. The input is split at lines holding only "%%":
// the first part is the scene file, the next ones the templates "A", "B" and "C" (the game's own
// templates can be named too). Beyond not crashing or hanging, the loader must keep its promise: a layout
// is refused exactly when it has errors, and each error names the file it is in. What it builds is then
// copied whole, as templates are copied at run time.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/assets.hpp"
#include "engine/engine.hpp"
#include "engine/layout.hpp"
#include "engine/scene.hpp"
#include "game/register_game.hpp"
#include "host/null_services.hpp"

namespace {

namespace fs = std::filesystem;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "layout_fuzz: %s\n", what);
    std::abort();
}

// A content folder of this process: the game's own content, with scenes/ and prefabs/ of its own so that
// each input writes its files there; the game's templates are linked in beside the input's.
class Content {
public:
    Content() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/layout_fuzz.XXXXXX";
        Require(mkdtemp(pattern.data()) != nullptr, "cannot make a content folder");
        dir_ = pattern;
        const fs::path game = GAME_CONTENT_DIR;
        for (const auto& entry : fs::directory_iterator(game)) {
            const std::string name = entry.path().filename().string();
            if (name != "scenes" && name != "prefabs")
                fs::create_directory_symlink(entry.path(), dir_ / name);
        }
        fs::create_directory(dir_ / "scenes");
        fs::create_directory(dir_ / "prefabs");
        for (const auto& entry : fs::directory_iterator(game / "prefabs")) {
            fs::create_symlink(entry.path(), dir_ / "prefabs" / entry.path().filename());
        }
    }
    ~Content() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const fs::path& Dir() const { return dir_; }

    void Write(const fs::path& file, std::string_view text) const {
        std::ofstream out(dir_ / file, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        Require(static_cast<bool>(out), "cannot write an input file");
    }
    void Remove(const fs::path& file) const {
        std::error_code ignored;
        fs::remove(dir_ / file, ignored);
    }

private:
    fs::path dir_;
};

std::vector<std::string_view> Parts(std::string_view input) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = input.find("\n%%\n");
        if (at == std::string_view::npos) break;
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + 4);
    }
    parts.push_back(input);
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static const Content content;
    const std::vector<std::string_view> parts =
        Parts(std::string_view(reinterpret_cast<const char*>(bytes), size));
    static const char* const kTemplates[] = {"A", "B", "C"};
    for (std::size_t k = 0; k < 3; ++k) {
        const fs::path file = fs::path("prefabs") / (std::string(kTemplates[k]) + ".json");
        if (k + 1 < parts.size())
            content.Write(file, parts[k + 1]);
        else
            content.Remove(file);
    }
    const fs::path sceneFile = fs::path("scenes") / "Fuzz.json";
    content.Write(sceneFile, parts[0]);

    // A fresh engine each time: templates are loaded once per engine.
    host::NullLogSink sink;
    host::Services services;
    services.Log = &sink;
    engine::EngineConfig config;
    config.ContentDir = content.Dir();
    engine::Engine engine(services, config);
    game::RegisterGame(engine.Classes());

    engine::Json layout;
    std::string error;
    const std::string file = (content.Dir() / sceneFile).string();
    if (!engine::ReadJsonFile(file, layout, error)) {
        Require(error.rfind(file, 0) == 0, "an unreadable scene's error does not name its file");
        return 0;
    }
    engine::Scene scene("Fuzz");
    engine::LayoutBuilder builder(engine, scene, file);
    const bool built = builder.Build(layout);
    Require(built == builder.Errors().empty(), "a layout was refused without an error, or built with one");
    for (const std::string& e : builder.Errors()) {
        Require(e.rfind(file + ": ", 0) == 0, "a layout error does not name its file");
    }
    // What the layout built copies whole, as a template is copied at run time (references remapped).
    if (built) {
        engine::Scene copies("Copies");
        for (const engine::Object* root : scene.Roots()) engine::CloneTree(engine, *root, copies, nullptr);
        Require(copies.Objects().size() == scene.Objects().size(), "a copy has another number of objects");
    }
    return 0;
}
