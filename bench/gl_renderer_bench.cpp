// The OpenGL renderer's CPU cost of submitting the test level's frame, against a hand-written OpenGL loop
// that draws the same meshes with the same shader files and the same states, in the same process and
// context, in turns.
//
// The frame is the one the engine's render stage builds for content/scenes/GameplayTest.json after its
// intro is skipped and the count-down has run (the follow camera on the hero at the start of the course),
// at 1280 x 720. The paired timing draws its camera passes only (shadow map, sky, lit meshes, particles,
// the grade, the copy to the window); the peer knows the scene: its batches, buffers and light are made
// once before timing, so each frame it only writes the instances, uploads them and issues the calls. Each
// side's submission is timed alone: the GPU's work (on Mesa's software renderer, most of a frame) is
// waited for between the two, untimed, so neither side pays for the other's pixels.
//
// BM_GlWholeFrame times our whole frame (canvases too) and reports its draw calls (against the distinct
// mesh and material pairs of its camera passes plus its UI batches) and its heap allocations per frame,
// counted by operator new (alloc_counter.hpp).
//
// Runs without a display on SDL's offscreen video driver (set when no DISPLAY is there):
//   build/<dir>/bench/gl_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// GL_BENCH_PICTURE=/tmp/level.png writes the furnished frame as a PNG to look at (and beside it, in
// /tmp/level.png.ungraded.png, the same without the level's colour grade).

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "alloc_counter.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/engine.hpp"
#include "game/register_game.hpp"
#include "paired_timer.hpp"
#include "platform/desktop/gl/gl_renderer.hpp"
#include "platform/desktop/png_file.hpp"
#include "platform/headless/headless_host.hpp"

namespace {

constexpr host::ScreenSize kScreen{1280, 720};
constexpr int kShadow = 1024;  // the renderer's default shadow map
const std::filesystem::path kShaders = std::filesystem::path(GAME_CONTENT_DIR) / "shaders";

// A hidden window with a current OpenGL 3.3 core context.
struct Window {
    // Both stay null when a step of the constructor fails. Fixture looks only at context to tell
    // whether OpenGL can be used.
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Window() {
        // A video driver chosen by the caller wins over the offscreen one. The variable has to be
        // set before SDL_Init, which picks the driver.
        if (std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr) {
            ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("bench", 0, 0, kScreen.Width, kScreen.Height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window != nullptr) context = SDL_GL_CreateContext(window);
        if (context != nullptr) SDL_GL_SetSwapInterval(0);
    }
    ~Window() {
        // The context goes before the window it was made for, and SDL itself last. The null checks
        // let a half-finished constructor be undone the same way.
        if (context != nullptr) SDL_GL_DeleteContext(context);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

// The test level's frame, as the engine's render stage builds it.
struct LevelFrame {
    // Declared before the engine, which is built from its services, so it is also destroyed after
    // the engine.
    platform::HeadlessHost host;
    engine::Engine engine{host.Services(), engine::EngineConfig{.ContentDir = GAME_CONTENT_DIR}};
    host::DrawList list;     // the whole frame
    host::DrawList cameras;  // its camera passes only
    bool ok = false;

    // Loads the scene, skips the intro, optionally adds the props, runs the game and keeps a copy
    // of the last draw list. ok stays false when the scene does not load or the final frame has no
    // camera; the lists must not be used then, since HandWritten reads the first camera without a
    // check.
    explicit LevelFrame(bool props) {
        host.Renderer.SetSize(kScreen);
        game::RegisterGame(engine.Classes());
        engine.Log().SetMinimumLevel(host::LogLevel::Warning);
        if (!engine.LoadSceneNow("GameplayTest")) return;
        engine.ClickButton("Canvas/CinematicPanel/Skip");
        if (props) AddProps();
        // 300 steps of 1/60 s are five seconds of game time. The props are already in the scene by
        // now, so they are part of the frame that is kept.
        for (int i = 0; i < 300; ++i) {
            host.Input.BeginFrame();
            engine.Tick(1.0 / 60);
        }
        // The copies still hold pointers to mesh and texture data, so that data has to outlive
        // every use of the lists.
        list = host.Renderer.Last();
        cameras = list;
        // Only the canvas data goes. Meshes, materials, poses and particles stay, because the
        // camera passes refer to ranges of them.
        cameras.Canvases.clear();
        cameras.Quads.clear();
        cameras.Texts.clear();
        cameras.TextChars.clear();
        ok = !list.Cameras.empty();
    }

    // What a furnished level repeats, along the course ahead of the hero: 60 ground tiles, 120 crates in
    // two tints, 150 coins.
    void AddProps() {
        // When the hero is not found, the props are laid out from the world's origin.
        engine::Object* hero = engine.Find("Heroes/Zemko");
        const glm::vec3 start = hero ? hero->Position() : glm::vec3(0);
        const auto add = [&](const char* mesh, glm::vec3 at, float scale, engine::Color color) {
            engine::Object& o = engine.CreateObject("Prop");
            o.SetPosition(at);
            o.SetLocalScale(scale);
            auto* r = o.AddComponent<engine::MeshRenderer>();
            r->Mesh = mesh;
            r->Material().Color = color;
        };
        // Six columns by ten rows, two units apart: i % 6 - 3 runs from -3 to 2 and the integer
        // division i / 6 gives the row. Tile 8 lands at x = -2, z = 2 from the start. The small
        // negative height keeps the tiles just under the start point.
        for (int i = 0; i < 60; ++i) {
            add("Plane", start + glm::vec3(float(i % 6 - 3) * 2, -0.01f, float(i / 6) * 2), 0.2f,
                {0.45f, 0.75f, 0.35f, 1});
        }
        // Twelve columns by ten rows, with the tint alternating on odd and even i. Crate 13 lands
        // at x = -6, z = 7.5 from the start and takes the lighter tint.
        for (int i = 0; i < 120; ++i) {
            add("Cube", start + glm::vec3(float(i % 12 - 6) * 1.2f, 0.5f, 6.0f + float(i / 12) * 1.5f), 1,
                i % 2 ? engine::Color{0.7f, 0.5f, 0.3f, 1} : engine::Color{0.6f, 0.4f, 0.2f, 1});
        }
        // Fifteen columns by ten rows. Coin 16 lands at x = -4.8, z = 3.2 from the start. The
        // coins share one mesh and one colour and differ only in position, the best case for
        // instancing.
        for (int i = 0; i < 150; ++i) {
            add("Sphere", start + glm::vec3(float(i % 15 - 7) * 0.8f, 1.2f, 2.0f + float(i / 15) * 1.2f),
                0.4f, {1.0f, 0.8f, 0.1f, 1});
        }
    }

    // Distinct mesh and material pairs (texture, primitive) in the camera passes.
    int Pairs() const {
        // Colour is not part of the key, so draws that differ only in tint count once. A mesh with
        // two primitives drawn ten times with the same textures counts as two.
        std::set<std::tuple<const void*, const void*, std::uint32_t>> pairs;
        for (const host::CameraPass& pass : list.Cameras) {
            for (const host::MeshDraw& d : list.MeshesOf(pass)) {
                if (d.Materials.Count == 0) {
                    // The all-ones value stands for the whole mesh, so such a draw is never
                    // mistaken for one of a single primitive.
                    pairs.insert({d.Mesh, d.Texture, 0xFFFFFFFFu});
                } else {
                    const auto m = list.MaterialsOf(d);
                    for (std::uint32_t p = 0; p < d.Materials.Count; ++p) {
                        // A texture set on the draw itself takes the place of the one in each
                        // material. The HandWritten constructor resolves textures the same way.
                        pairs.insert({d.Mesh, d.Texture ? d.Texture : m[p].Texture, p});
                    }
                }
            }
        }
        return static_cast<int>(pairs.size());
    }
};

// ---- The hand-written loop -------------------------------------------------------------------------

struct Vertex {
    // Sixteen tightly packed floats, 64 bytes. The byte offsets in HandWritten::Mesh (0, 12, 24,
    // 32, 48) depend on this order, so change both together. Joint indices are stored as floats
    // because all the attributes are set up as GL_FLOAT.
    float Position[3], Normal[3], Uv[2], Joints[4], Weights[4];
};
struct Instance {
    // 28 floats, 112 bytes: World at byte 0, Color at 64, UvTransform at 80 and PoseFirst at 96.
    // HandWritten::Groups spells out these offsets, so a change here must be repeated there. Pad
    // fills the last group of four floats.
    float World[16], Color[4], UvTransform[4], PoseFirst, Pad[3];
};

GLuint Compile(GLenum kind, const std::string& file, const char* defines) {
    std::ifstream in(kShaders / file);
    std::stringstream body;
    body << in.rdbuf();
    // GLSL wants #version ahead of everything but comments and blank space, so the defines go
    // after it. The #line directive makes compiler messages count from the shader file's own first
    // line.
    const std::string source = std::string("#version 330 core\n") + defines + "#line 1\n" + body.str();
    const char* text = source.c_str();
    const GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}
// The uniforms the loop sets each frame, looked up once.
struct Uniforms {
    GLint ViewProj, LightViewProj, CameraPos, FogColor, Fog, InverseViewProj, Zenith, Horizon, Ground, World,
        Time, Saturation;
};
// Filled by Link and keyed by program name, shared by all HandWritten instances. U throws
// std::out_of_range for a program that did not come from Link.
std::map<GLuint, Uniforms> uniforms;
const Uniforms& U(GLuint program) {
    return uniforms.at(program);
}

GLuint Link(const char* vs, const char* fs, const char* defines = "") {
    const GLuint p = glCreateProgram();
    const GLuint v = Compile(GL_VERTEX_SHADER, vs, defines), f = Compile(GL_FRAGMENT_SHADER, fs, defines);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // A shader attached to a program is only marked for deletion here; OpenGL keeps it until the
    // program lets go of it.
    glDeleteShader(v);
    glDeleteShader(f);
    // A name the program does not use gives -1, and glUniform calls on -1 are silently ignored.
    // That lets one Uniforms struct, and one setup loop in HandWritten, serve all the programs.
    const auto at = [p](const char* name) { return glGetUniformLocation(p, name); };
    uniforms[p] = {at("u_ViewProj"), at("u_LightViewProj"),   at("u_CameraPos"), at("u_FogColor"),
                   at("u_Fog"),      at("u_InverseViewProj"), at("u_Zenith"),    at("u_Horizon"),
                   at("u_Ground"),   at("u_World"),           at("u_Time"),      at("u_Saturation")};
    return p;
}

// Draws the camera passes of one known frame: what a person would write by hand for this scene.
class HandWritten {
public:
    // Does the work that does not change between frames: programs, targets, batches, vertex
    // buffers and the sun's matrix. It needs a current OpenGL context and a list with at least one
    // camera. The batches remember draws by their index in list.Meshes, so Draw must later be
    // given a list with the same meshes in the same order.
    explicit HandWritten(const host::DrawList& list) {
        lit_ = Link("mesh.vert", "mesh.frag");
        litSkinned_ = Link("mesh.vert", "mesh.frag", "#define SKINNED 1\n");
        shadow_ = Link("mesh.vert", "shadow.frag");
        shadowSkinned_ = Link("mesh.vert", "shadow.frag", "#define SKINNED 1\n");
        sky_ = Link("screen.vert", "sky.frag");
        grade_ = Link("screen.vert", "grade.frag");
        particles_ = Link("particle.vert", "particle.frag");
        const glm::vec3 toSun = glm::normalize(glm::vec3(-0.45f, 0.8f, -0.5f));
        // Uniform values live in the program object, so these constants are set once and hold for
        // every later frame. The samplers fix the texture units: 0 for a draw's texture or the
        // scene, 1 for the shadow map, 2 for the pose matrices.
        for (GLuint p : {lit_, litSkinned_, shadow_, shadowSkinned_, sky_, grade_, particles_}) {
            glUseProgram(p);
            glUniform1i(glGetUniformLocation(p, "u_Texture"), 0);
            glUniform1i(glGetUniformLocation(p, "u_Scene"), 0);
            glUniform1i(glGetUniformLocation(p, "u_ShadowMap"), 1);
            glUniform1i(glGetUniformLocation(p, "u_Pose"), 2);
            glUniform3fv(glGetUniformLocation(p, "u_ToSun"), 1, glm::value_ptr(toSun));
            glUniform3f(glGetUniformLocation(p, "u_SunColor"), 0.75f, 0.72f, 0.65f);
            glUniform3f(glGetUniformLocation(p, "u_SkyAmbient"), 0.52f, 0.56f, 0.62f);
            glUniform3f(glGetUniformLocation(p, "u_GroundAmbient"), 0.36f, 0.33f, 0.30f);
            glUniform1f(glGetUniformLocation(p, "u_ShadowTexel"), 1.0f / kShadow);
        }
        // While white_ is still 0, Texture(nullptr) falls through and builds a single white texel.
        // Later null textures get this one back, so untextured draws can use the same shader as
        // textured ones.
        white_ = Texture(nullptr);
        MakeTargets();

        // The scene's batches, once: mesh, primitive, texture, skinned.
        std::map<std::tuple<const void*, std::uint32_t, const void*, bool>, std::size_t> index;
        for (std::uint32_t i = 0; i < list.Meshes.size(); ++i) {
            const host::MeshDraw& d = list.Meshes[i];
            // A draw whose pose holds fewer matrices than the mesh has joints is treated as
            // unskinned, so the skinned shader is not sent past the end of its pose.
            const bool skinned = d.Mesh->Skinned() && d.Pose.Count >= d.Mesh->JointCount();
            const auto add = [&](std::uint32_t primitive, const host::TextureData* texture,
                                 host::Rgba color) {
                // Draws with an equal key end in one instanced call. Colour is left out because it
                // travels with each instance: the two crate tints share a batch if their textures
                // match.
                const auto key = std::make_tuple(static_cast<const void*>(d.Mesh), primitive,
                                                 static_cast<const void*>(texture), skinned);
                // groups_.size() is the position the new group will take when it is pushed below.
                // For a key already present, try_emplace changes nothing and returns the earlier
                // position.
                auto [it, fresh] = index.try_emplace(key, groups_.size());
                if (fresh) {
                    Group g;
                    g.Vao = Mesh(*d.Mesh);
                    g.Skinned = skinned;
                    g.Texture = Texture(texture);
                    // The all-ones primitive selects the mesh's full index buffer; otherwise the
                    // group covers just that primitive's range of indices.
                    g.First = primitive == 0xFFFFFFFFu ? 0 : d.Mesh->Primitives[primitive].FirstIndex;
                    g.Count = primitive == 0xFFFFFFFFu
                                  ? static_cast<GLsizei>(d.Mesh->Indices.size())
                                  : static_cast<GLsizei>(d.Mesh->Primitives[primitive].IndexCount);
                    groups_.push_back(g);
                }
                groups_[it->second].Items.push_back({i, color});
            };
            // Materials are used only when there is exactly one for each primitive. With none, or
            // a count that does not match, the mesh is drawn whole with the draw's own texture and
            // colour.
            if (d.Materials.Count > 0 && d.Materials.Count == d.Mesh->Primitives.size()) {
                const auto m = list.MaterialsOf(d);
                for (std::uint32_t p = 0; p < d.Materials.Count; ++p) {
                    // The draw's colour multiplies the material's, channel by channel: a base red
                    // of 0.5 under a tint of 0.6 gives 0.3. The product is stored in the Item, so
                    // Draw does not work it out again.
                    add(p, d.Texture ? d.Texture : m[p].Texture,
                        {m[p].BaseColor.R * d.Color.R, m[p].BaseColor.G * d.Color.G,
                         m[p].BaseColor.B * d.Color.B, m[p].BaseColor.A * d.Color.A});
                }
            } else {
                add(0xFFFFFFFFu, d.Texture, d.Color);
            }
        }
        std::size_t instances = 0;
        for (const Group& g : groups_) instances += g.Items.size();
        // Sized for every instance up front, so Draw writes into it by index and does not
        // allocate.
        instances_.resize(instances);
        glGenBuffers(1, &instanceBuffer_);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
        glGenTextures(1, &pose_);
        glBindTexture(GL_TEXTURE_2D, pose_);
        // The texture has a single level, and the default minifying filter expects mipmaps, which
        // would leave it incomplete. Matrices must not be blended with their neighbours either.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // A matrix takes four RGBA texels and a row holds 1024, so 300 matrices need 1200 texels
        // and (1200 + 1023) / 1024 = 2 rows. 1024 is a multiple of 4, so no matrix is split across
        // rows. Without poses this is 0, and the texture still gets one row.
        poseRows_ = static_cast<int>((list.PoseMatrices.size() * 4 + 1023) / 1024);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1024, std::max(poseRows_, 1), 0, GL_RGBA, GL_FLOAT,
                     nullptr);
        poseTexels_.resize(static_cast<std::size_t>(std::max(poseRows_, 1)) * 1024 * 4);
        // The core profile refuses to draw with no vertex array object bound, even when no
        // attribute is read, as for the sky and the grade.
        glGenVertexArrays(1, &emptyVao_);
        // The sun's view of the level, fitted once.
        const glm::vec3 camera(list.Cameras[0].Position.X, list.Cameras[0].Position.Y,
                               list.Cameras[0].Position.Z);
        // The box is 90 units wide and high. The eye sits 90 units from the camera towards the
        // sun, so the depth range 22 to 158 reaches 68 units to either side of the camera. It is
        // fitted to the camera position seen at construction and does not follow later lists.
        light_ = glm::ortho(-45.f, 45.f, -45.f, 45.f, 22.f, 158.f) *
                 glm::lookAt(camera + toSun * 90.0f, camera, glm::vec3(0, 1, 0.001f));
    }

    // Uploads the instances and poses, then for each camera renders the shadow map, the sky and
    // the lit meshes into the multisampled target, and finally resolves, grades and copies to the
    // window. The list must match the one given to the constructor in its meshes and must not hold
    // more pose matrices than that one did.
    void Draw(const host::DrawList& list) {
        // Instances, in the batches' order.
        std::size_t n = 0;
        for (Group& g : groups_) {
            // Groups lie back to back in the buffer: with 3 and 5 items, the first starts at
            // instance 0, the second at 3 and the next at 8. Groups turns this into a byte offset.
            g.FirstInstance = static_cast<GLuint>(n);
            for (const Item& item : g.Items) {
                const host::MeshDraw& d = list.Meshes[item.Draw];
                Instance& in = instances_[n++];
                std::memcpy(in.World, d.World.M.data(), sizeof(in.World));
                // Taken from the Item and not from d.Color, because the material's colour is
                // already multiplied in there.
                std::memcpy(in.Color, &item.Color, sizeof(in.Color));
                in.UvTransform[0] = d.TextureOffset.X;
                in.UvTransform[1] = d.TextureOffset.Y;
                in.UvTransform[2] = d.TextureScale.X;
                in.UvTransform[3] = d.TextureScale.Y;
                in.PoseFirst = static_cast<float>(d.Pose.First);
            }
        }
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        // Giving the buffer new empty storage lets the driver set the old one aside for draws
        // still reading it, so the upload below need not wait for the previous frame.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n * sizeof(Instance)), instances_.data());
        if (!list.PoseMatrices.empty()) {
            // The upload below reads whole rows of 1024 texels, while the matrices may end partway
            // through the last one. poseTexels_ is padded to full rows, so the upload does not
            // read past the end of the list's own array.
            std::memcpy(poseTexels_.data(), list.PoseMatrices.data(),
                        list.PoseMatrices.size() * sizeof(host::Mat4));
            glActiveTexture(GL_TEXTURE2);
            glBindTexture(GL_TEXTURE_2D, pose_);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1024, poseRows_, GL_RGBA, GL_FLOAT, poseTexels_.data());
            // Groups binds each batch's texture on whichever unit is active, so unit 0 has to be
            // active again.
            glActiveTexture(GL_TEXTURE0);
        }
        for (const host::CameraPass& pass : list.Cameras) {
            const glm::mat4 viewProj =
                glm::make_mat4(pass.Projection.M.data()) * glm::make_mat4(pass.View.M.data());
            glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
            glViewport(0, 0, kShadow, kShadow);
            glClear(GL_DEPTH_BUFFER_BIT);
            glEnable(GL_DEPTH_TEST);
            // Culling is off so that both sides of a surface cast shadows. The polygon offset then
            // pushes the stored depth slightly away from the sun, which keeps lit surfaces from
            // shadowing themselves.
            glDisable(GL_CULL_FACE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(1.5f, 2.0f);
            Groups(true, light_, viewProj);
            glDisable(GL_POLYGON_OFFSET_FILL);

            glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
            glViewport(0, 0, kScreen.Width, kScreen.Height);
            glClear(GL_DEPTH_BUFFER_BIT);
            // With the depth test off, OpenGL writes no depth either, so the sky leaves the
            // freshly cleared depth buffer untouched for the meshes. Only depth is cleared above
            // because the sky paints the colour.
            glDisable(GL_DEPTH_TEST);
            glUseProgram(sky_);
            const glm::mat4 inverse = glm::inverse(viewProj);
            glUniformMatrix4fv(U(sky_).InverseViewProj, 1, GL_FALSE, glm::value_ptr(inverse));
            glUniform3f(U(sky_).Zenith, pass.ClearColor.R, pass.ClearColor.G, pass.ClearColor.B);
            glUniform3f(U(sky_).Horizon, 0.8f, 0.85f, 0.9f);
            glUniform3f(U(sky_).Ground, 0.6f, 0.6f, 0.6f);
            glBindVertexArray(emptyVao_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            // Uniforms belong to one program, so the plain and the skinned variant both need the
            // frame's values.
            for (GLuint p : {lit_, litSkinned_}) {
                glUseProgram(p);
                glUniform3f(U(p).CameraPos, pass.Position.X, pass.Position.Y, pass.Position.Z);
                glUniform3f(U(p).FogColor, 0.8f, 0.85f, 0.9f);
                glUniform2f(U(p).Fog, 140, 400);
            }
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glEnable(GL_CULL_FACE);
            // The shadow map is bound for reading only now that its framebuffer is no longer the
            // target; sampling a texture while drawing into it is undefined. Unit 0 is made active
            // again for the batch textures.
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadowDepth_);
            glActiveTexture(GL_TEXTURE0);
            Groups(false, light_, viewProj);
            if (pass.Particles.Count > 0) {
                glEnable(GL_BLEND);
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
                glUseProgram(particles_);
                glUniformMatrix4fv(U(particles_).ViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
                for (const host::ParticleDraw& p : list.ParticlesOf(pass)) {
                    glUniformMatrix4fv(U(particles_).World, 1, GL_FALSE, p.World.M.data());
                    glUniform1f(U(particles_).Time, p.Time);
                    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, 48);
                }
                // glClear obeys the depth mask, so leaving it off would turn the depth clears of
                // the next pass or frame into no-ops.
                glDepthMask(GL_TRUE);
                glDisable(GL_BLEND);
            }
        }
        // A multisampled renderbuffer cannot be sampled by a shader, so the blit first resolves it
        // into sceneColor_. Both rectangles have the same size, as a multisample resolve needs.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, sceneFbo_);
        glBlitFramebuffer(0, 0, kScreen.Width, kScreen.Height, 0, 0, kScreen.Width, kScreen.Height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(grade_);
        glUniform1f(U(grade_).Saturation, list.Cameras[0].Grade.Saturation);
        glBindVertexArray(emptyVao_);
        glBindFramebuffer(GL_FRAMEBUFFER, outFbo_);
        glBindTexture(GL_TEXTURE_2D, sceneColor_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // Switching the target to the window comes before reading outColor_, which was the colour
        // attachment of the framebuffer just left. The same program then runs again with a
        // saturation of 0 for the copy.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glUniform1f(U(grade_).Saturation, 0);
        glBindTexture(GL_TEXTURE_2D, outColor_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
    }

private:
    struct Item {
        // Index into list.Meshes, not a pointer, so the transform is read afresh from the list
        // handed to each Draw.
        std::uint32_t Draw;
        host::Rgba Color;
    };
    // One instanced draw call. The constructor settles every field except FirstInstance, which
    // Draw writes before Groups reads it.
    struct Group {
        GLuint Vao = 0, Texture = 0;
        bool Skinned = false;
        std::uint32_t First = 0;
        GLsizei Count = 0;
        GLuint FirstInstance = 0;
        std::vector<Item> Items;
    };

    // Issues one instanced call per batch, for either the shadow map or the lit pass. The caller
    // has already bound the target and set the depth, culling and offset states, and Draw has
    // filled the instance buffer and each FirstInstance.
    void Groups(bool shadow, const glm::mat4& light, const glm::mat4& viewProj) {
        // Clockwise triangles are the front ones, so the lit pass, which has culling on, drops the
        // counter-clockwise ones.
        glFrontFace(GL_CW);
        const GLuint programs[2] = {shadow ? shadow_ : lit_, shadow ? shadowSkinned_ : litSkinned_};
        for (const GLuint p : programs) {
            glUseProgram(p);
            // For the shadow map the sun's matrix takes the place of the camera's, so the same
            // vertex shader renders the scene from the sun. Both variants are set before the loop,
            // which can then switch programs without touching uniforms.
            glUniformMatrix4fv(U(p).ViewProj, 1, GL_FALSE, glm::value_ptr(shadow ? light : viewProj));
            glUniformMatrix4fv(U(p).LightViewProj, 1, GL_FALSE, glm::value_ptr(light));
        }
        GLuint current = 0;
        // glVertexAttribPointer records the buffer bound here. This binding is not part of a
        // vertex array object, so it holds while the loop moves from one VAO to the next.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        for (const Group& g : groups_) {
            const GLuint p =
                shadow ? (g.Skinned ? shadowSkinned_ : shadow_) : (g.Skinned ? litSkinned_ : lit_);
            // No program is named 0, so the first batch always selects its own; after that,
            // neighbours with the same program skip the call.
            if (p != current) glUseProgram(current = p);
            if (!shadow) glBindTexture(GL_TEXTURE_2D, g.Texture);
            glBindVertexArray(g.Vao);
            // OpenGL 3.3 has no draw call that takes a first instance, so the instance attributes
            // are pointed at the batch's start instead. A batch starting at instance 3 begins at
            // byte 3 * 112 = 336.
            const std::size_t base = std::size_t{g.FirstInstance} * sizeof(Instance);
            // A 4 x 4 matrix fills four attribute slots, 5 to 8, one 16-byte column each.
            for (GLuint c = 0; c < 4; ++c) {
                glVertexAttribPointer(5 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                      reinterpret_cast<void*>(base + c * 16));
            }
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + 64));
            glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + 80));
            glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + 96));
            // The offset is in bytes and the indices are 32 bits wide, so a range starting at
            // index 36 begins at byte 144.
            glDrawElementsInstanced(GL_TRIANGLES, g.Count, GL_UNSIGNED_INT,
                                    reinterpret_cast<void*>(std::size_t{g.First} * 4),
                                    static_cast<GLsizei>(g.Items.size()));
        }
        glBindVertexArray(0);
    }

    // Uploads a mesh once and returns its vertex array object. The cache is keyed by the mesh's
    // address, so batches for different primitives of one mesh share its buffers, and the mesh
    // must stay where it is.
    GLuint Mesh(const host::MeshData& mesh) {
        if (auto it = vaos_.find(&mesh); it != vaos_.end()) return it->second;
        const std::size_t n = mesh.Positions.size();
        std::vector<Vertex> v(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Starts from defaults: a normal pointing up, zero texture coordinates and full weight
            // on joint 0. A normal or texture coordinate array whose length differs from the
            // positions' is ignored, and the defaults stand.
            v[i] = {{mesh.Positions[i].X, mesh.Positions[i].Y, mesh.Positions[i].Z},
                    {0, 1, 0},
                    {0, 0},
                    {0, 0, 0, 0},
                    {1, 0, 0, 0}};
            if (mesh.Normals.size() == n) {
                v[i].Normal[0] = mesh.Normals[i].X;
                v[i].Normal[1] = mesh.Normals[i].Y;
                v[i].Normal[2] = mesh.Normals[i].Z;
            }
            if (mesh.Uvs.size() == n) {
                v[i].Uv[0] = mesh.Uvs[i].X;
                v[i].Uv[1] = mesh.Uvs[i].Y;
            }
            if (mesh.Skinned() && mesh.Weights.size() == n) {
                for (int k = 0; k < 4; ++k) v[i].Joints[k] = mesh.Joints[i][static_cast<std::size_t>(k)];
                v[i].Weights[0] = mesh.Weights[i].X;
                v[i].Weights[1] = mesh.Weights[i].Y;
                v[i].Weights[2] = mesh.Weights[i].Z;
                v[i].Weights[3] = mesh.Weights[i].W;
            }
        }
        GLuint vao = 0, vbo = 0, ibo = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &ibo);
        // The index buffer binding is stored in the vertex array object, so it has to be made
        // while vao is bound. Groups then gets the indices by binding the VAO alone.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices.size() * 4),
                     mesh.Indices.data(), GL_STATIC_DRAW);
        // Component counts and byte offsets of Vertex's five fields, in order: position, normal,
        // texture coordinates, joints, weights.
        const int sizes[5] = {3, 3, 2, 4, 4};
        const std::size_t offsets[5] = {0, 12, 24, 32, 48};
        for (GLuint a = 0; a < 5; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                  reinterpret_cast<void*>(offsets[a]));
        }
        // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
        // Their pointers are left to Groups, because they depend on where the batch's instances
        // start.
        for (GLuint a = 5; a <= 11; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        glBindVertexArray(0);
        vaos_[&mesh] = vao;
        return vao;
    }
    // Uploads a texture once per address and returns the cached name afterwards. A null pointer
    // means the white texel.
    GLuint Texture(const host::TextureData* t) {
        if (t == nullptr && white_ != 0) return white_;
        if (auto it = textures_.find(t); it != textures_.end()) return it->second;
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        const std::uint8_t white[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t ? t->Width : 1, t ? t->Height : 1, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, t ? t->Pixels.data() : white);
        // The minifying filter set next reads mipmaps, so the smaller levels have to be made from
        // level 0 or the texture would be incomplete.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        textures_[t] = id;
        return id;
    }
    // Creates the chain that Draw walks through: the multisampled colour and depth buffers, the
    // resolved scene, the graded picture, and the separate depth texture for the shadow map.
    void MakeTargets() {
        const auto colour = [](GLuint& tex) {
            glGenTextures(1, &tex);
            glBindTexture(GL_TEXTURE_2D, tex);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kScreen.Width, kScreen.Height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            // These textures have one level only, and the default filter would expect mipmaps.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        };
        colour(sceneColor_);
        glGenFramebuffers(1, &sceneFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneColor_, 0);
        colour(outColor_);
        glGenFramebuffers(1, &outFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, outFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, outColor_, 0);
        GLuint rb[2];
        glGenRenderbuffers(2, rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
        // Four samples, the same as Fixture asks of the engine's renderer, so both sides resolve
        // the same amount of data. Colour and depth must agree in sample count for the framebuffer
        // to be complete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, kScreen.Width, kScreen.Height);
        glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, kScreen.Width,
                                         kScreen.Height);
        glGenFramebuffers(1, &msaaFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
        glGenTextures(1, &shadowDepth_);
        glBindTexture(GL_TEXTURE_2D, shadowDepth_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadow, kShadow, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Sampling then returns the result of comparing a reference depth with the stored one, not
        // the depth itself, which is what a GLSL shadow sampler expects.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth_, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    GLuint lit_ = 0, litSkinned_ = 0, shadow_ = 0, shadowSkinned_ = 0, sky_ = 0, grade_ = 0, particles_ = 0;
    GLuint white_ = 0, pose_ = 0, emptyVao_ = 0, instanceBuffer_ = 0;
    GLuint sceneFbo_ = 0, sceneColor_ = 0, outFbo_ = 0, outColor_ = 0, msaaFbo_ = 0, shadowFbo_ = 0,
           shadowDepth_ = 0;
    int poseRows_ = 0;
    glm::mat4 light_{1};
    // Keyed by the address of the source mesh or texture data.
    std::map<const void*, GLuint> vaos_, textures_;
    std::vector<Group> groups_;
    std::vector<Instance> instances_;
    std::vector<float> poseTexels_;
};

// ---- The benchmarks --------------------------------------------------------------------------------

struct Fixture {
    // Declared first so that it is destroyed last: the renderers below own OpenGL objects or names
    // that need the context.
    Window window;
    std::unique_ptr<LevelFrame> level, furnished;
    std::unique_ptr<desktop::GlRenderer> ours;
    std::unique_ptr<HandWritten> peer, furnishedPeer;
    std::string error;

    // Stops at the first failure with the reason in error. In every such case ours is still null,
    // so the benchmarks test only that pointer before using the rest.
    Fixture() {
        if (window.context == nullptr) {
            error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
            return;
        }
        level = std::make_unique<LevelFrame>(false);
        furnished = std::make_unique<LevelFrame>(true);
        if (!level->ok || !furnished->ok) {
            error = "the test level did not load";
            return;
        }
        ours = desktop::GlRenderer::Create({kShaders, 4}, error);
        if (!ours) return;
        ours->SetScreen(kScreen);
        // Each peer is built from the list it will later draw, since its batches hold indices into
        // that list's meshes.
        peer = std::make_unique<HandWritten>(level->cameras);
        furnishedPeer = std::make_unique<HandWritten>(furnished->cameras);
        if (const char* file = std::getenv("GL_BENCH_PICTURE")) {
            // The furnished frame as drawn, and beside it without the level's colour grade.
            host::DrawList ungraded = furnished->list;
            for (host::CameraPass& pass : ungraded.Cameras) pass.Grade.Enabled = false;
            for (const auto& [list, name] : {std::pair{&furnished->list, std::string(file)},
                                             std::pair{&ungraded, std::string(file) + ".ungraded.png"}}) {
                ours->Draw(*list);
                std::vector<std::uint8_t> rgba;
                ours->ReadPixels(rgba);
                std::string e;
                desktop::WritePng(name, kScreen.Width, kScreen.Height, rgba, e);
            }
        }
    }
    static Fixture& Get() {
        // Built on first use and shared by the benchmarks, so the levels load and the window opens
        // only once.
        static Fixture f;
        return f;
    }
};

// Takes a copy because nth_element reorders its input. An even count gives the upper of the two
// middle values: 3 for {1, 2, 3, 4}. An empty vector gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The calling thread's own CPU time: the submission's cost, without the waits for the software
// renderer's threads that some calls (the multisample resolve) make.
double ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Argument 0: the test level as it is (the hero); 1: furnished with repeated props.
void BM_GlSubmitLevelFrame(benchmark::State& state) {
    Fixture& f = Fixture::Get();
    if (!f.ours) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    LevelFrame& level = state.range(0) == 0 ? *f.level : *f.furnished;
    HandWritten& handWritten = state.range(0) == 0 ? *f.peer : *f.furnishedPeer;
    const host::DrawList& list = level.cameras;
    for (int i = 0; i < 5; ++i) {  // warm: every upload made, every array grown
        f.ours->Draw(list);
        handWritten.Draw(list);
    }
    // Finishes the warm-up's rendering so that it does not run on into the first timed call.
    glFinish();
    // The iteration count is known before the loop, so the sample arrays are reserved in full and
    // do not reallocate between measurements.
    const std::size_t n = static_cast<std::size_t>(state.max_iterations);
    std::vector<double> ours, peer, ratios, oursWall, peerWall;
    for (auto* v : {&ours, &peer, &ratios, &oursWall, &peerWall}) v->reserve(n);
    bool oursFirst = true;
    using Clock = std::chrono::steady_clock;
    double wall = 0;
    // Returns the thread's CPU time for one submission and leaves the elapsed time in wall, which
    // the caller must read before the next call overwrites it. Both clocks are read before
    // glFinish, so waiting for the pixels counts in neither.
    const auto timed = [&wall](auto&& draw) {
        const Clock::time_point t0 = Clock::now();
        const double c0 = ThreadCpuNs();
        draw();
        const double cpu = ThreadCpuNs() - c0;
        wall = static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
        glFinish();  // the pixels, untimed
        return cpu;
    };
    for (auto _ : state) {
        double a = 0, b = 0, aWall = 0, bWall = 0;
        // The two sides swap places on every iteration, so whatever going first gains or costs
        // falls on both equally.
        if (oursFirst) {
            a = timed([&] { f.ours->Draw(list); });
            aWall = wall;
            b = timed([&] { handWritten.Draw(list); });
            bWall = wall;
        } else {
            b = timed([&] { handWritten.Draw(list); });
            bWall = wall;
            a = timed([&] { f.ours->Draw(list); });
            aWall = wall;
        }
        oursFirst = !oursFirst;
        ours.push_back(a);
        peer.push_back(b);
        oursWall.push_back(aWall);
        peerWall.push_back(bWall);
        // The ratio is taken within one iteration, where both sides ran under nearly the same
        // conditions, and the median is taken over those ratios. It can therefore differ from the
        // quotient of the two medians. A pair of 300 and 200 gives 1.5.
        ratios.push_back(b > 0 ? a / b : 0);
    }
    // Samples are in nanoseconds; dividing by 1000 gives the microseconds named in the counters.
    state.counters["ours_cpu_us/frame"] = Median(ours) / 1000;
    state.counters["handwritten_cpu_us/frame"] = Median(peer) / 1000;
    state.counters["ours/handwritten"] = Median(ratios);
    state.counters["ours_wall_us/frame"] = Median(oursWall) / 1000;
    state.counters["handwritten_wall_us/frame"] = Median(peerWall) / 1000;
    state.counters["mesh_draws"] = static_cast<double>(list.Meshes.size());
    state.counters["mesh_batches"] = f.ours->LastFrame().MeshBatches;
    state.counters["mesh_material_pairs"] = level.Pairs();
}

// Arguments: the level (0 as it is, 1 furnished), multisampling, the shadow map's size. The wall time is
// the call's own, which on the software renderer includes the waits of the multisample resolve.
void BM_GlWholeFrame(benchmark::State& state) {
    Fixture& f = Fixture::Get();
    if (!f.ours) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    LevelFrame& level = state.range(0) == 0 ? *f.level : *f.furnished;
    const host::DrawList& list = level.list;
    std::string error;
    // Sample count and shadow map size are passed at creation, so each argument set gets its own
    // renderer. The fixture's one serves here only as a sign that the context and the levels are
    // ready.
    const auto renderer = desktop::GlRenderer::Create(
        {kShaders, static_cast<int>(state.range(1)), static_cast<int>(state.range(2))}, error);
    if (!renderer) {
        state.SkipWithError(error.c_str());
        return;
    }
    renderer->SetScreen(kScreen);
    desktop::GlRenderer& ours = *renderer;
    // Uploads and array growth happen in these frames, which keeps them out of the times and the
    // allocation average.
    for (int i = 0; i < 5; ++i) ours.Draw(list);
    glFinish();
    std::uint64_t allocations = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        // The two readings enclose the Draw call alone, so allocations made by the benchmark
        // library or by glFinish are left out.
        const std::uint64_t before = bench::AllocationCount();
        ours.Draw(list);
        allocations += bench::AllocationCount() - before;
        ++frames;
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    const desktop::GlRenderer::Stats s = ours.LastFrame();
    // The lower bound of 1 avoids dividing by zero if the loop ran no frame.
    state.counters["allocations/frame"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<std::int64_t>(frames, 1));
    state.counters["draw_calls"] = s.DrawCalls;
    state.counters["mesh_batches"] = s.MeshBatches;
    state.counters["shadow_draw_calls"] = s.ShadowDrawCalls;
    state.counters["ui_batches"] = s.UiBatches;
    state.counters["mesh_material_pairs"] = level.Pairs();
    state.counters["ui_quads"] = static_cast<double>(list.Quads.size());
    state.counters["text_runs"] = static_cast<double>(list.Texts.size());
    state.counters["triangles"] = s.Triangles;
}

}  // namespace

// A fixed, even iteration count lets each side go first exactly 75 times per run.
BENCHMARK(BM_GlSubmitLevelFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(150)
    ->Apply(bench::WithSpread);
// Rows that differ in one argument show what that feature costs: {0, 4, 2048} against {0, 0, 2048}
// for multisampling, and against {0, 4, 0} for the shadow map.
BENCHMARK(BM_GlWholeFrame)
    ->Args({0, 4, 2048})
    ->Args({0, 0, 2048})
    ->Args({0, 4, 0})
    ->Args({0, 0, 0})
    ->Args({0, 4, 1024})
    ->Args({1, 4, 1024})
    ->Args({1, 0, 1024})
    ->Args({1, 4, 2048})
    ->Args({1, 0, 0})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(100)
    ->Apply(bench::WithSpread);
