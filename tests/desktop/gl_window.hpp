#pragma once

#include <SDL.h>

#include <string>

#include <gtest/gtest.h>

#include "host/draw_list.hpp"

namespace testing_support {

// A hidden SDL window with a current OpenGL context, on the video driver the environment names (ctest
// sets SDL_VIDEODRIVER=offscreen, which needs no display; Xvfb works too). A machine that can make no
// context at all leaves Ok() false and Reason() saying why, for GTEST_SKIP.
class GlWindow {
public:
    enum class Api { Core33, Es30 };

    explicit GlWindow(int width = 320, int height = 240, Api api = Api::Core33) {
        // Video stays up for the rest of the process once started: under Xvfb, opening and closing the
        // display for every test now and then finds it refusing the next connection.
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            reason_ = std::string("SDL video does not start: ") + SDL_GetError();
            return;
        }
        SDL_GL_ResetAttributes();
        if (api == Api::Es30) {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        } else {
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        }
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        window_ = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_ == nullptr) {
            reason_ = std::string("no OpenGL window: ") + SDL_GetError();
            return;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (context_ == nullptr) {
            reason_ = std::string("no OpenGL ") + (api == Api::Es30 ? "ES 3.0" : "3.3 core") +
                      " context: " + SDL_GetError();
            return;
        }
        SDL_GL_MakeCurrent(window_, context_);
    }
    ~GlWindow() {
        if (context_ != nullptr) SDL_GL_DeleteContext(context_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    bool Ok() const { return context_ != nullptr; }
    const std::string& Reason() const { return reason_; }
    SDL_Window* Window() const { return window_; }
    void Swap() const { SDL_GL_SwapWindow(window_); }

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::string reason_;
};

// One RGBA8 picture read back from a renderer, rows top first.
struct Picture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;

    struct Rgb {
        int R = 0, G = 0, B = 0, A = 0;
    };
    Rgb At(int x, int y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 4;
        return {Pixels[i], Pixels[i + 1], Pixels[i + 2], Pixels[i + 3]};
    }
    Rgb AtFraction(float fx, float fy) const {
        return At(static_cast<int>(fx * static_cast<float>(Width - 1) + 0.5f),
                  static_cast<int>(fy * static_cast<float>(Height - 1) + 0.5f));
    }
};

}  // namespace testing_support
