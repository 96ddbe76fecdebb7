#pragma once

#include "host/draw_list.hpp"

namespace host {

// Draws the frame's draw list. It owns the GPU side of the meshes, textures and fonts the list points
// to (uploaded when first seen, again when their Version changes); the list itself is only borrowed for
// the call.
class Renderer {
public:
    virtual ~Renderer() = default;
    // The screen (window, phone display) in pixels; the render stage lays canvases and viewports out
    // for it, and the UI event stage hit-tests pointers against the same layout.
    virtual ScreenSize Size() const = 0;
    virtual void Draw(const DrawList& list) = 0;
};

}  // namespace host
