#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <epoxy/gl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "desktop/gl_scene.hpp"

// Making the OpenGL renderer: what fails, fails with a reason a person can act on, and nothing crashes.
namespace {

namespace fs = std::filesystem;
namespace ts = testing_support;

// A copy of the game's shaders with one file's line replaced.
class BrokenShaders {
public:
    BrokenShaders(const std::string& file, int line, const std::string& text) {
        dir_ = fs::temp_directory_path() / ("gl_shaders_" + std::to_string(::getpid()) + "_" + file);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& entry : fs::directory_iterator(ts::kShaders))
            fs::copy_file(entry.path(), dir_ / entry.path().filename());
        if (line <= 0) {
            fs::remove(dir_ / file);
            return;
        }
        std::ifstream in(dir_ / file);
        std::string all, row;
        for (int n = 1; std::getline(in, row); ++n) all += (n == line ? text : row) + "\n";
        in.close();
        std::ofstream(dir_ / file) << all;
    }
    ~BrokenShaders() { fs::remove_all(dir_); }
    const fs::path& Dir() const { return dir_; }

private:
    fs::path dir_;
};

TEST(GlRendererCreate, AShaderThatDoesNotCompileFailsCreateNamingItsFileAndLine) {
    ts::GlWindow window;
    if (!window.Ok()) GTEST_SKIP() << window.Reason();
    struct Case {
        const char* File;
        int Line;
        const char* Text;
        const char* Expected;
    };
    for (const Case c :
         {Case{"mesh.frag", 30, "    float lit = 0.0 +;", "mesh.frag:30:"},
          Case{"ui.vert", 12, "    v_Uv = a_Uv", "ui.vert:1"},  // the error shows on the next line
          Case{"grade.frag", 12, "    vec4 c = texture(u_Missing, v_Uv);", "grade.frag:12:"},
          Case{"sky.frag", 0, "", "sky.frag: the shader file cannot be read"}}) {
        SCOPED_TRACE(c.File);
        const BrokenShaders shaders(c.File, c.Line, c.Text);
        std::string error;
        const auto renderer = desktop::GlRenderer::Create({shaders.Dir(), 4}, error);
        EXPECT_EQ(renderer, nullptr);
        EXPECT_NE(error.find(c.Expected), std::string::npos) << error;
    }
    // The shaders as they are make a renderer in the same context.
    std::string error;
    EXPECT_NE(desktop::GlRenderer::Create({ts::kShaders, 4}, error), nullptr) << error;
}

TEST(GlRendererCreate, WithoutACurrentContextCreateFailsSayingSo) {
    std::string error;
    EXPECT_EQ(desktop::GlRenderer::Create({ts::kShaders, 4}, error), nullptr);
    EXPECT_NE(error.find("no current OpenGL context"), std::string::npos) << error;
}

// Mesa answers the version it is told to (MESA_GL_VERSION_OVERRIDE, read once per process when its first
// context is made): a 3.0 context in place of a machine that has no better. The check runs in a fresh
// copy of this test program, so no other test's context sees the old version.
constexpr const char* kOldContextTest = "GlRendererCreate.AContextOlderThanOpenGl33IsRefusedWithItsVersion";

TEST(GlRendererCreate, AContextOlderThanOpenGl33IsRefusedWithItsVersion) {
    if (const char* out = std::getenv("GL_TEST_OLD_CONTEXT_RESULT")) {
        // The fresh copy: make the context, try the renderer, say what happened.
        std::string result;
        SDL_GL_ResetAttributes();
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0) SDL_InitSubSystem(SDL_INIT_VIDEO);
        SDL_Window* window = SDL_CreateWindow("old", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
        const auto* version =
            context != nullptr ? reinterpret_cast<const char*>(glGetString(GL_VERSION)) : nullptr;
        const std::string answered = version != nullptr ? version : "";
        if (answered.rfind("3.0", 0) != 0) {
            result = "SKIP the driver gives no 3.0 context: \"" + answered + "\"";
        } else {
            std::string error;
            result = desktop::GlRenderer::Create({ts::kShaders, 4}, error) ? "MADE" : "ERROR " + error;
        }
        if (context != nullptr) SDL_GL_DeleteContext(context);
        if (window != nullptr) SDL_DestroyWindow(window);
        std::ofstream(out) << result;
        return;
    }
    const fs::path out = fs::temp_directory_path() / ("gl_old_context_" + std::to_string(::getpid()));
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    env.push_back("MESA_GL_VERSION_OVERRIDE=3.0");
    env.push_back("GL_TEST_OLD_CONTEXT_RESULT=" + out.string());
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = fs::read_symlink("/proc/self/exe").string(),
                filter = std::string("--gtest_filter=") + kOldContextTest;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the fresh copy failed";
    std::ifstream in(out);
    std::string result((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(out);
    if (result.rfind("SKIP ", 0) == 0) GTEST_SKIP() << result.substr(5);
    ASSERT_EQ(result.rfind("ERROR ", 0), 0u) << result;
    EXPECT_NE(result.find("OpenGL 3.3 is needed"), std::string::npos) << result;
    EXPECT_NE(result.find("\"3.0"), std::string::npos) << result;
}

}  // namespace
