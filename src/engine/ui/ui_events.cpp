/*
 * Routes each frame's host pointer events to UI controls. Run feeds them to Dispatch, which on a
 * down hit-tests the sorted canvases, climbs from the topmost element to the control that handles
 * it, and records a press by pointer id; moves and the up go to that recorded control. The press
 * is checked again at each event, because its control may have been disabled or destroyed in
 * between. Click drives the same path with a scripted pointer, so it meets the same covers and
 * refusals as a finger.
 */
#include "engine/ui/ui_events.hpp"

#include "engine/components/canvas.hpp"
#include "engine/components/image.hpp"
#include "engine/engine.hpp"

namespace engine::ui {

namespace {

// An object the pointer can land on: an enabled raycast-target image or an enabled control.
bool IsElement(const Object& o) {
    // The class test comes first, so an image counts only by its flag; another component counts if
    // it handles pointers, even while it refuses them.
    for (const auto& b : o.Behaviours()) {
        if (!b->Enabled()) continue;
        if (&b->Class() == &ClassOf<Image>()) {
            if (static_cast<const Image&>(*b).RaycastTarget) return true;
        } else if (dynamic_cast<const PointerHandler*>(b.get())) {
            return true;
        }
    }
    return false;
}

const Canvas* CanvasComponent(const Object& o) {
    // Enabled or not: callers need to see a disabled canvas to cut off what lies below it.
    for (const auto& b : o.Behaviours()) {
        if (&b->Class() == &ClassOf<Canvas>()) return static_cast<const Canvas*>(b.get());
    }
    return nullptr;
}

}  // namespace

void UiEvents::Run() {
    for (const host::PointerEvent& e : controls_.Host().Pointers()) Dispatch(e);
    // Last, so that keys pressed by the handlers above read as down in this very frame.
    controls_.BeginFrame();
}

void UiEvents::SortCanvases() {
    // Draw order: SortOrder, ties in the order enabled. Insertion sort: stable, and no buffer to allocate.
    canvases_.clear();
    for (Canvas* c : engine_.Renderables().Canvases.Items()) {
        if (CanvasOf(c->Owner()) != c) continue;  // a nested canvas is part of its outer one
        canvases_.push_back(c);
        // Strictly greater keeps ties in order: 0, 5, 0 becomes 0, 0, 5 with the first 0 still
        // first.
        for (std::size_t i = canvases_.size() - 1; i > 0 && canvases_[i - 1]->SortOrder > c->SortOrder; --i) {
            std::swap(canvases_[i - 1], canvases_[i]);
        }
    }
}

bool UiEvents::FindIn(Object& object, const Object& canvasObject, const CanvasScaling& scaling, Vec2 screen,
                      Hit& hit) {
    if (!object.ActiveInHierarchy() || object.IsDestroyed()) return false;
    // The canvas's own object is never a hit, only what is below it.
    if (&object != &canvasObject) {
        if (const Canvas* nested = CanvasComponent(object); nested && !nested->Enabled()) return false;
        if (IsElement(object) && ScreenRectOf(object, canvasObject, scaling).Contains(screen.x, screen.y)) {
            hit = {&object, scaling.Scale};
        }
    }
    // Children are tried even when the point is outside this object, since they may reach past it.
    // The hit is shared and overwritten, so the last match wins: a child over its parent, a later
    // sibling over an earlier one.
    for (Object* child : object.Children()) FindIn(*child, canvasObject, scaling, screen, hit);
    return hit.Element != nullptr;
}

UiEvents::Hit UiEvents::Find(Vec2 screen) {
    SortCanvases();
    const host::ScreenSize size = engine_.Services().Renderer->Size();
    Hit hit;
    for (Canvas* canvas : canvases_) {
        // Later canvases draw on top: a hit there replaces one below.
        FindIn(canvas->Owner(), canvas->Owner(), ScalingOf(*canvas, size), screen, hit);
    }
    return hit;
}

Object* UiEvents::HitTest(Vec2 screen) {
    return Find(screen).Element;
}

Behaviour* UiEvents::ControlAbove(Object* element, PointerHandler** handler) {
    for (Object* o = element; o; o = o->Parent()) {
        for (const auto& b : o->Behaviours()) {
            if (!b->IsActiveAndEnabled()) continue;
            if (auto* h = dynamic_cast<PointerHandler*>(b.get())) {
                if (handler) *handler = h;
                return b.get();
            }
        }
        // The canvas object's own behaviours have been tried by now; a nested canvas does not end
        // the climb.
        if (CanvasComponent(*o) && CanvasOf(*o) == CanvasComponent(*o)) break;  // the canvas: no further
    }
    return nullptr;
}

Behaviour* UiEvents::ControlAt(Vec2 screen) {
    return ControlAbove(HitTest(screen), nullptr);
}

bool UiEvents::Reachable(Behaviour& control) {
    if (!control.IsActiveAndEnabled()) return false;
    const Canvas* canvas = CanvasOf(control.Owner());
    if (!canvas || !canvas->IsActiveAndEnabled()) return false;
    for (const Object* o = &control.Owner(); o; o = o->Parent()) {
        // A disabled nested canvas cuts its controls off too, as it does in FindIn.
        if (const Canvas* c = CanvasComponent(*o); c && !c->Enabled()) return false;
    }
    return true;
}

// Worked out for each event, because the control or the screen size may have changed since the
// press.
bool UiEvents::DataFor(Behaviour& control, const host::PointerEvent& event, PointerData& data) {
    const Canvas* canvas = CanvasOf(control.Owner());
    if (!canvas) return false;
    const CanvasScaling scaling = ScalingOf(*canvas, engine_.Services().Renderer->Size());
    data.Id = event.Id;
    data.Screen = {event.X, event.Y};
    data.Rect = ScreenRectOf(control.Owner(), canvas->Owner(), scaling);
    data.Scale = scaling.Scale;
    return true;
}

UiEvents::Press* UiEvents::PressOf(int id) {
    for (Press& p : presses_) {
        if (p.Id == id) return &p;
    }
    return nullptr;
}

void UiEvents::EndPress(int id) {
    for (std::size_t i = 0; i < presses_.size(); ++i) {
        if (presses_[i].Id == id) {
            // Order does not matter here, so the last entry fills the gap. A pointer from PressOf
            // must not be used after this.
            presses_[i] = presses_.back();
            presses_.pop_back();
            return;
        }
    }
}

void UiEvents::Dispatch(const host::PointerEvent& event) {
    const Vec2 at(event.X, event.Y);
    Press* press = PressOf(event.Id);
    Behaviour* held = press ? press->Control.Get() : nullptr;
    PointerHandler* heldHandler = held ? dynamic_cast<PointerHandler*>(held) : nullptr;
    if (press && (!heldHandler || !Reachable(*held))) {
        // Its control went away during the press (disabled, destroyed, its canvas switched off).
        if (heldHandler) heldHandler->OnPointerCancel();
        EndPress(event.Id);
        press = nullptr;
        held = nullptr;
        heldHandler = nullptr;
    }
    PointerData data;
    switch (event.Kind) {
        case host::PointerKind::Down: {
            if (heldHandler) {  // a second down without an up: the first press ends where it was
                heldHandler->OnPointerCancel();
                EndPress(event.Id);
            }
            Object* element = HitTest(at);
            lastPressed_ = element;
            PointerHandler* handler = nullptr;
            Behaviour* control = ControlAbove(element, &handler);
            // No press is recorded on a refusal, so the moves and the up that follow for this id
            // are ignored.
            if (!control || !handler->AcceptsPointer() || !DataFor(*control, event, data)) return;
            presses_.push_back({event.Id, control});
            handler->OnPointerDown(data);
            return;
        }
        case host::PointerKind::Move:
            if (heldHandler && DataFor(*held, event, data)) heldHandler->OnPointerMove(data);
            return;
        case host::PointerKind::Up:
            if (!heldHandler) return;
            EndPress(event.Id);  // first: the release may start another press, or a scene change
            // The hit test is made again here, so a release over a plain image inside a button
            // still resolves to the button, while one over a cover does not.
            if (DataFor(*held, event, data)) heldHandler->OnPointerUp(data, ControlAt(at) == held);
            return;
    }
}

bool UiEvents::Click(Behaviour& control, std::string& why) {
    if (!Reachable(control)) {
        why = "it is not on an enabled canvas";
        return false;
    }
    const std::optional<host::ScreenRect> rect =
        ScreenRectOf(control.Owner(), engine_.Services().Renderer->Size());
    // A control scaled to 0 ends here.
    if (!rect || rect->Width <= 0 || rect->Height <= 0) {
        why = "it has no area on the screen";
        return false;
    }
    if (auto* handler = dynamic_cast<PointerHandler*>(&control); !handler || !handler->AcceptsPointer()) {
        why = "it is not interactable";
        return false;
    }
    const host::Float2 centre = rect->Center();
    const host::ScreenSize screen = engine_.Services().Renderer->Size();
    if (centre.X < 0 || centre.Y < 0 || centre.X >= static_cast<float>(screen.Width) ||
        centre.Y >= static_cast<float>(screen.Height)) {
        why = "it is off the screen";
        return false;
    }
    // Asked before the press, whose handlers may move or remove things.
    Behaviour* there = ControlAt({centre.X, centre.Y});
    const bool covered = there != &control;
    Object* top = covered ? HitTest({centre.X, centre.Y}) : nullptr;
    // Pressed even when covered, so the cover gets the press a finger would have given it.
    Dispatch({kScriptedPointer, host::PointerKind::Down, centre.X, centre.Y});
    Dispatch({kScriptedPointer, host::PointerKind::Up, centre.X, centre.Y});
    if (covered) {
        why = top ? "\"" + top->Path() + "\" is on top of it" : "nothing takes a press there";
        return false;
    }
    return true;
}

}  // namespace engine::ui
