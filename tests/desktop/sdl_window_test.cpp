/*
 * Opens real SDL windows through desktop::Window::Create and checks its two outcomes: a window
 * with a core context that reports its sizes, or a null pointer with an error text. The noDisplay
 * flag tells a machine without a display from a driver without the wanted OpenGL.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/sdl_window.hpp"

namespace {

// ctest runs these on SDL's offscreen video driver (Mesa), which has OpenGL 3.3 core.
TEST(SdlWindow, OpensWithAnOpenGl33CoreContextAndReportsItsSizes) {
    desktop::WindowOptions options;
    options.Size = {320, 200};
    std::string error;
    // Starts as true, so the check below passes only if Create itself clears the flag.
    bool noDisplay = true;
    auto window = desktop::Window::Create(options, error, &noDisplay);
    ASSERT_NE(window, nullptr) << error;
    EXPECT_FALSE(noDisplay);
    EXPECT_EQ(window->WindowSize(), (host::ScreenSize{320, 200}));
    EXPECT_EQ(window->DrawableSize(), (host::ScreenSize{320, 200}));
    EXPECT_NE(window->Description().find("OpenGL"), std::string::npos) << window->Description();
    EXPECT_FALSE(window->Fullscreen());
    window->Swap();
}

TEST(SdlWindow, AContextOfAVersionTheDriverLacksIsAClearErrorNotACrash) {
    desktop::WindowOptions options;
    options.Size = {64, 64};
    // No OpenGL 9.9 exists, so the display is found but the context request must fail.
    options.GlMajor = 9;
    options.GlMinor = 9;
    std::string error;
    bool noDisplay = true;
    auto window = desktop::Window::Create(options, error, &noDisplay);
    EXPECT_EQ(window, nullptr);
    EXPECT_FALSE(noDisplay) << "there is a display, only not that OpenGL";
    EXPECT_NE(error.find("OpenGL 9.9 core"), std::string::npos) << error;
    EXPECT_NE(error.find("OpenGL 3.3"), std::string::npos) << "says what the game needs: " << error;
    // A window after the failure still opens: nothing was left half made.
    options.GlMajor = 3;
    options.GlMinor = 3;
    EXPECT_NE(desktop::Window::Create(options, error), nullptr) << error;
}

}  // namespace
