#pragma once

#include <string_view>

#include "host/renderer.hpp"

namespace platform {

// Draws nothing and keeps a copy of the last draw list, so tests and scripted runs can check what would
// be on screen. The copy reuses its storage: recording a warm frame allocates nothing. The meshes,
// textures and fonts it points to are the asset store's, alive while their assets are; Source pointers
// are identities only and may name components destroyed since.
class RecordingRenderer final : public host::Renderer {
public:
    explicit RecordingRenderer(host::ScreenSize size = {1920, 1080}) : size_(size) {}

    host::ScreenSize Size() const override { return size_; }
    void Draw(const host::DrawList& list) override;

    // A phone, a window of another shape: takes effect from the next frame's render stage.
    void SetSize(host::ScreenSize size) { size_ = size; }

    const host::DrawList& Last() const { return last_; }
    int FramesDrawn() const { return framesDrawn_; }

    // What the last list drew of one component (a mesh renderer, image, text), in the first pass that
    // has it; null when it was not drawn.
    const host::MeshDraw* MeshOf(const void* component) const;
    const host::UiQuad* QuadOf(const void* component) const;
    const host::TextRun* TextRunOf(const void* component) const;
    // The first text run showing exactly `text`, or null.
    const host::TextRun* FindText(std::string_view text) const;

private:
    host::ScreenSize size_;
    host::DrawList last_;
    int framesDrawn_ = 0;
};

}  // namespace platform
