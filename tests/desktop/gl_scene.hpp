#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "desktop/gl_window.hpp"
#include "engine/assets/font_asset.hpp"
#include "host/draw_list.hpp"
#include "platform/desktop/gl/gl_renderer.hpp"
#include "platform/desktop/png_file.hpp"

// Small draw lists made by hand for the renderer's tests and benchmarks, in the game's space (left-handed,
// y up, a camera looking along +z sees +x on its right).
namespace testing_support {

inline host::Mat4 ToHost(const glm::mat4& m) {
    host::Mat4 out;
    const float* p = glm::value_ptr(m);
    for (int i = 0; i < 16; ++i) out.M[static_cast<std::size_t>(i)] = p[i];
    return out;
}

// A camera pass over the whole screen at `eye` looking at `target`, as the render stage makes one.
inline host::CameraPass CameraAt(host::ScreenSize screen, glm::vec3 eye, glm::vec3 target,
                                 glm::vec3 up = {0, 1, 0}, float fovDegrees = 60) {
    const glm::vec3 f = glm::normalize(target - eye);
    const glm::vec3 r = glm::normalize(glm::cross(up, f));
    const glm::vec3 u = glm::cross(f, r);
    glm::mat4 world(1);
    world[0] = glm::vec4(r, 0);
    world[1] = glm::vec4(u, 0);
    world[2] = glm::vec4(f, 0);
    world[3] = glm::vec4(eye, 1);
    host::CameraPass pass;
    pass.Viewport = {0, 0, static_cast<float>(screen.Width), static_cast<float>(screen.Height)};
    pass.ClearColor = {0.30f, 0.55f, 0.90f, 1};
    pass.Projection = ToHost(glm::perspectiveRH_NO(
        glm::radians(fovDegrees), static_cast<float>(screen.Width) / static_cast<float>(screen.Height), 0.3f,
        200.0f));
    pass.View = ToHost(glm::scale(glm::mat4(1), glm::vec3(1, 1, -1)) * glm::inverse(world));
    pass.Position = {eye.x, eye.y, eye.z};
    return pass;
}

// Where a world point lands on the screen, in pixels from the top-left.
inline glm::vec2 Project(const host::CameraPass& pass, host::ScreenSize screen, glm::vec3 p) {
    const glm::mat4 proj = glm::make_mat4(pass.Projection.M.data()),
                    view = glm::make_mat4(pass.View.M.data());
    const glm::vec4 clip = proj * view * glm::vec4(p, 1);
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(screen.Width),
            (0.5f - ndc.y * 0.5f) * static_cast<float>(screen.Height)};
}

// Appends a quad facing -z (towards a camera looking along +z), wound clockwise seen from the front.
inline void AddQuad(host::MeshData& mesh, glm::vec2 lo, glm::vec2 hi, float z = 0) {
    const auto first = static_cast<std::uint32_t>(mesh.Positions.size());
    const glm::vec2 corners[4] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
    for (const glm::vec2& c : corners) {
        mesh.Positions.push_back({c.x, c.y, z});
        mesh.Normals.push_back({0, 0, -1});
        mesh.Uvs.push_back({(c.x - lo.x) / (hi.x - lo.x), 1 - (c.y - lo.y) / (hi.y - lo.y)});
    }
    for (std::uint32_t k : {0u, 3u, 2u, 0u, 2u, 1u}) mesh.Indices.push_back(first + k);
}

inline void Bounds(host::MeshData& mesh) {
    mesh.BoundsMin = {1e30f, 1e30f, 1e30f};
    mesh.BoundsMax = {-1e30f, -1e30f, -1e30f};
    for (const host::Float3& p : mesh.Positions) {
        mesh.BoundsMin = {std::min(mesh.BoundsMin.X, p.X), std::min(mesh.BoundsMin.Y, p.Y),
                          std::min(mesh.BoundsMin.Z, p.Z)};
        mesh.BoundsMax = {std::max(mesh.BoundsMax.X, p.X), std::max(mesh.BoundsMax.Y, p.Y),
                          std::max(mesh.BoundsMax.Z, p.Z)};
    }
}

// A texture of `width` x `height` made of flat cells, `cells[row][column]` RGBA8.
inline host::TextureData CellTexture(int width, int height,
                                     const std::vector<std::vector<std::uint32_t>>& cells) {
    host::TextureData t;
    t.Name = "cells";
    t.Width = width;
    t.Height = height;
    t.Pixels.resize(static_cast<std::size_t>(width * height * 4));
    const int rows = static_cast<int>(cells.size()), columns = static_cast<int>(cells[0].size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = cells[static_cast<std::size_t>(y * rows / height)]
                                         [static_cast<std::size_t>(x * columns / width)];
            std::uint8_t* p = &t.Pixels[static_cast<std::size_t>((y * width + x) * 4)];
            p[0] = static_cast<std::uint8_t>(c >> 24);
            p[1] = static_cast<std::uint8_t>(c >> 16);
            p[2] = static_cast<std::uint8_t>(c >> 8);
            p[3] = static_cast<std::uint8_t>(c);
        }
    }
    return t;
}

inline host::MeshDraw MeshAt(const host::MeshData& mesh, const glm::mat4& world, host::Rgba color = {}) {
    host::MeshDraw d;
    d.World = ToHost(world);
    d.Mesh = &mesh;
    d.Color = color;
    return d;
}

// Closes the last camera pass's mesh range over what was appended since it was opened.
inline void EndPass(host::DrawList& list) {
    host::CameraPass& pass = list.Cameras.back();
    pass.Meshes.Count = static_cast<std::uint32_t>(list.Meshes.size()) - pass.Meshes.First;
    pass.Particles.Count = static_cast<std::uint32_t>(list.Particles.size()) - pass.Particles.First;
}
inline void BeginPass(host::DrawList& list, const host::CameraPass& pass) {
    list.Cameras.push_back(pass);
    list.Cameras.back().Meshes.First = static_cast<std::uint32_t>(list.Meshes.size());
    list.Cameras.back().Particles.First = static_cast<std::uint32_t>(list.Particles.size());
}

inline const std::filesystem::path kShaders = std::filesystem::path(GAME_CONTENT_DIR) / "shaders";
inline const std::filesystem::path kFixtures = std::filesystem::path(GAME_BINARY_DIR) / "fixtures";

struct Setup {
    GlWindow::Api Api;
    host::ScreenSize Screen;
    const char* Name;
};

// A renderer in a window of each setup's API and size; skipped where no context can be made.
class GlRendererTest : public ::testing::TestWithParam<Setup> {
protected:
    void SetUp() override {
        window =
            std::make_unique<GlWindow>(GetParam().Screen.Width, GetParam().Screen.Height, GetParam().Api);
        if (!window->Ok()) GTEST_SKIP() << window->Reason();
        std::string error;
        renderer = desktop::GlRenderer::Create({kShaders, 4}, error);
        ASSERT_TRUE(renderer) << error;
        renderer->SetScreen(GetParam().Screen);
        screen = GetParam().Screen;
    }
    void TearDown() override {
        renderer.reset();
        window.reset();
    }

    Picture Render(const host::DrawList& list) {
        renderer->Draw(list);
        window->Swap();
        Picture p{screen.Width, screen.Height, {}};
        EXPECT_TRUE(renderer->ReadPixels(p.Pixels));
        EXPECT_EQ(p.Pixels.size(), static_cast<std::size_t>(screen.Width * screen.Height * 4));
        if (const char* dir = std::getenv("GL_TEST_PICTURES")) {
            // For a person to look at: GL_TEST_PICTURES=/tmp ctest -R Gl
            const std::string name =
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
            std::string file = name;
            for (char& c : file) {
                if (c == '/') c = '_';
            }
            std::string error;
            desktop::WritePng(std::filesystem::path(dir) / (file + ".png"), p.Width, p.Height, p.Pixels,
                              error);
        }
        return p;
    }
    glm::ivec2 PixelOf(const host::CameraPass& pass, glm::vec3 world) const {
        const glm::vec2 p = Project(pass, screen, world);
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
    }
    host::DrawList ListWith(const host::CameraPass& pass) const {
        host::DrawList list;
        list.Screen = screen;
        BeginPass(list, pass);
        return list;
    }

    std::unique_ptr<GlWindow> window;
    std::unique_ptr<desktop::GlRenderer> renderer;
    host::ScreenSize screen;
};

// DejaVu Sans from the fixture assets (tools/make_fixture_assets), rasterised at `pixels`; an empty
// font with `error` set when it cannot be read.
inline host::FontData FixtureFont(int pixels, std::string& error) {
    host::FontData font;
    std::ifstream in(kFixtures / "fonts" / "DejaVuSans.ttf", std::ios::binary);
    if (!in) {
        error = "no fixture font: the fixture assets are made by tools/make_fixture_assets";
        return font;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (!engine::RasteriseFont(bytes, "DejaVuSans.ttf", pixels, font, error)) font = {};
    return font;
}

// OpenGL 3.3 core at two window sizes (landscape and portrait), and OpenGL ES 3.0.
inline const auto kGlSetups = ::testing::Values(Setup{GlWindow::Api::Core33, {320, 240}, "Core33_320x240"},
                                                Setup{GlWindow::Api::Core33, {270, 480}, "Core33_270x480"},
                                                Setup{GlWindow::Api::Es30, {320, 240}, "Es30_320x240"});
inline std::string SetupName(const ::testing::TestParamInfo<Setup>& setup) {
    return setup.param.Name;
}

}  // namespace testing_support
