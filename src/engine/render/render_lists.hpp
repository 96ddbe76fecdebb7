#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

namespace engine {

class Behaviour;
class Camera;
class Canvas;
class MeshRenderer;
class ParticleSystem;
class PostProcessVolume;

// The live components of one type, in the order they were enabled: a component is on its list only
// while it is enabled on an active object. Adding allocates only when the list grows past its largest
// size so far; removing keeps the order (a search and a shift: removals are rare next to the frames
// that walk the list).
template <class T>
class ComponentList {
public:
    void Add(T& item) { items_.push_back(&item); }
    void Remove(T& item) {
        if (auto it = std::find(items_.rbegin(), items_.rend(), &item); it != items_.rend()) {
            items_.erase(std::next(it).base());
        }
    }
    std::span<T* const> Items() const { return items_; }
    std::size_t Count() const { return items_.size(); }

private:
    std::vector<T*> items_;
};

// What the render stage draws and the UI event stage hit-tests, kept by the engine as behaviours go live
// and dead, so neither stage scans every behaviour of the scene.
class RenderLists {
public:
    ComponentList<Camera> Cameras;
    ComponentList<MeshRenderer> MeshRenderers;
    ComponentList<ParticleSystem> ParticleSystems;
    ComponentList<PostProcessVolume> PostProcessVolumes;
    ComponentList<Canvas> Canvases;

    // Called by the engine right after a behaviour's OnEnable, and right before its OnDisable.
    void OnLive(Behaviour& behaviour);
    void OnDead(Behaviour& behaviour);
};

}  // namespace engine
