/*
 * Keeps a copy of the newest draw list and answers lookups by scanning it. The pointers returned
 * lead into that copy, so they must not be kept across the next Draw.
 */
#include "platform/headless/recording_renderer.hpp"

namespace platform {

namespace {

template <class T>
const T* BySource(const std::vector<T>& items, const void* source) {
    // Compares addresses only and never follows them, so a source that has since been destroyed
    // can still be looked up.
    for (const T& item : items) {
        if (item.Source == source) return &item;
    }
    return nullptr;
}

}  // namespace

void RecordingRenderer::Draw(const host::DrawList& list) {
    last_ = list;
    ++framesDrawn_;
}

const host::MeshDraw* RecordingRenderer::MeshOf(const void* component) const {
    return BySource(last_.Meshes, component);
}

const host::UiQuad* RecordingRenderer::QuadOf(const void* component) const {
    return BySource(last_.Quads, component);
}

const host::TextRun* RecordingRenderer::TextRunOf(const void* component) const {
    return BySource(last_.Texts, component);
}

const host::TextRun* RecordingRenderer::FindText(std::string_view text) const {
    for (const host::TextRun& run : last_.Texts) {
        if (last_.TextOf(run) == text) return &run;
    }
    return nullptr;
}

}  // namespace platform
