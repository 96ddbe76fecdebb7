/*
 * Files a behaviour that goes live or dead on the component list of its class, using one dispatch
 * for both, so that an item is removed from the same list it was added to.
 */
#include "engine/render/render_lists.hpp"

#include "engine/components/camera.hpp"
#include "engine/components/canvas.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/components/particle_system.hpp"
#include "engine/components/post_process_volume.hpp"

namespace engine {

namespace {

// Exact classes: every listed component class is final, so comparing descriptions is a cast-free test.
template <class T, class F>
bool IfClass(Behaviour& b, F&& then) {
    // The result tells Dispatch whether to go on to the next class.
    if (&b.Class() != &ClassOf<T>()) return false;
    then(static_cast<T&>(b));
    return true;
}

// The || chain stops at the first class that matches. A behaviour of no listed class runs through
// every test and changes nothing.
template <class F>
void Dispatch(Behaviour& b, RenderLists& lists, F&& apply) {
    IfClass<MeshRenderer>(b, [&](MeshRenderer& c) { apply(lists.MeshRenderers, c); }) ||
        IfClass<Camera>(b, [&](Camera& c) { apply(lists.Cameras, c); }) ||
        IfClass<ParticleSystem>(b, [&](ParticleSystem& c) { apply(lists.ParticleSystems, c); }) ||
        IfClass<Canvas>(b, [&](Canvas& c) { apply(lists.Canvases, c); }) ||
        IfClass<PostProcessVolume>(b, [&](PostProcessVolume& c) { apply(lists.PostProcessVolumes, c); });
}

}  // namespace

void RenderLists::OnLive(Behaviour& behaviour) {
    Dispatch(behaviour, *this, [](auto& list, auto& item) { list.Add(item); });
}

void RenderLists::OnDead(Behaviour& behaviour) {
    Dispatch(behaviour, *this, [](auto& list, auto& item) { list.Remove(item); });
}

}  // namespace engine
