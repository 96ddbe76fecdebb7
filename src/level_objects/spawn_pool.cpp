/*
 * Reuses finished copies of template objects instead of creating and destroying one per spawn.
 * Spawn walks the entry list for a finished copy of the template, resets and shows it, or
 * instantiates a new one and records it. Finish hides a copy at once or gives its entry a due
 * time, which Update acts on. Of and Finish share the file-level reference to the pool used last,
 * while the entries belong to each pool.
 */
#include "level_objects/spawn_pool.hpp"

#include "engine/engine.hpp"
#include "engine/physics/rigidbody.hpp"

namespace game {

namespace {

// The pool of the engine that asked last; another engine (a test beside a test) finds or makes its own.
engine::Ref<SpawnPool> current;

}  // namespace

SpawnPool& SpawnPool::Of(engine::Engine& engine) {
    SpawnPool* pool = current.Get();
    if (!pool || &pool->GetEngine() != &engine || pool->Owner().IsDestroyed()) {
        pool = engine.FindObjectOfType<SpawnPool>();
        if (!pool) pool = engine.CreateObject("SpawnPool").AddComponent<SpawnPool>();
        current = pool;
    }
    return *pool;
}

void SpawnPool::Update() {
    const double now = GetTime().Time;
    for (Entry& e : entries_) {
        // The tolerance absorbs rounding in the clock: a copy due at 2.0 is hidden in a frame that
        // reads 1.9999995, not one frame later.
        if (e.Due < 0 || now + 1e-6 < e.Due) continue;
        e.Due = -1;
        if (engine::Object* copy = e.Copy.Get()) copy->SetActive(false);
    }
}

engine::Object* SpawnPool::Spawn(const engine::Object& source, engine::Vec3 position, engine::Quat rotation) {
    Entry* spare = nullptr;  // an entry whose copy is gone
    for (Entry& e : entries_) {
        engine::Object* copy = e.Copy.Get();
        if (!copy || copy->IsDestroyed()) {
            if (!spare) spare = &e;
            continue;
        }
        // A pending due time rules a copy out even if it is already hidden, since Update would
        // otherwise hide it in the middle of its next use.
        if (e.Source != &source || e.Due >= 0 || !Done(*copy)) continue;
        if (!SameShape(*copy, source)) {  // reshaped while it was out: not ours to guess
            GetEngine().Destroy(*copy);
            e.Copy.Reset();
            if (!spare) spare = &e;
            continue;
        }
        LayOut(*copy, source);
        copy->SetPositionAndRotation(position, rotation);
        copy->SetActive(true);
        return copy;
    }
    engine::Object* copy = GetEngine().Instantiate(source, position, rotation);
    if (!copy) return nullptr;
    // Refilling an entry whose copy is gone keeps the list from growing with each lost copy.
    if (spare) {
        *spare = Entry{&source, copy, -1};
    } else {
        entries_.push_back({&source, copy, -1});
    }
    return copy;
}

void SpawnPool::Finish(engine::Object& object, float seconds) {
    engine::Engine& engine = object.GetEngine();
    SpawnPool* pool = current.Get();
    Entry* entry = pool && &pool->GetEngine() == &engine ? pool->Find(object) : nullptr;
    if (!entry) {
        engine.Destroy(object, seconds);
        return;
    }
    if (seconds > 0) {
        entry->Due = engine.GetTime().Time + seconds;
    } else {
        // Clears an earlier timer too, so that Update does not hide the copy after it has been
        // spawned again.
        entry->Due = -1;
        object.SetActive(false);
    }
}

SpawnPool::Entry* SpawnPool::Find(const engine::Object& copy) {
    for (Entry& e : entries_) {
        if (e.Copy.Get() == &copy) return &e;
    }
    return nullptr;
}

bool SpawnPool::Done(const engine::Object& copy) {
    if (!copy.ActiveSelf()) return true;
    // Without this test a visible copy with no parts would pass the loop below and be reused while
    // still in play.
    if (copy.ChildCount() == 0) return false;
    for (const engine::Object* part : copy.Children()) {
        if (part->ActiveSelf()) return false;
    }
    return true;
}

// Compares child counts level by level, not names or components. LayOut depends on this match
// because it pairs children by index.
bool SpawnPool::SameShape(const engine::Object& copy, const engine::Object& source) {
    if (copy.ChildCount() != source.ChildCount()) return false;
    for (int i = 0; i < copy.ChildCount(); ++i) {
        if (!SameShape(*copy.Child(i), *source.Child(i))) return false;
    }
    return true;
}

// Back to the template's layout while hidden: parts where the template has them, shown as it shows them,
// bodies at rest.
void SpawnPool::LayOut(engine::Object& copy, const engine::Object& source) {
    copy.SetActive(false);
    copy.SetLocalScale(source.LocalScale());
    for (const auto& b : copy.Behaviours()) {
        if (auto* body = dynamic_cast<engine::Rigidbody*>(b.get())) {
            body->SetVelocity({0, 0, 0});
            body->SetAngularVelocity({0, 0, 0});
        }
    }
    for (int i = 0; i < copy.ChildCount(); ++i) {
        engine::Object& part = *copy.Child(i);
        const engine::Object& model = *source.Child(i);
        part.SetLocalPosition(model.LocalPosition());
        part.SetLocalRotation(model.LocalRotation());
        LayOut(part, model);
        // Must follow the recursive call, which begins by hiding the part.
        part.SetActive(model.ActiveSelf());
    }
}

}  // namespace game
