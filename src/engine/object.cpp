/*
 * Keeps the object tree, derives world poses from local ones, and wakes or silences behaviours as
 * activity changes; the Scene functions at the end maintain the list that owns the objects. An
 * object stores only local values, so a world getter climbs through its parents and a world setter
 * converts into the parent's space before stamping the transform clock. Activity is cached in each
 * object: SetActive and SetParent end in RefreshActive, which passes a change down the subtree.
 * Parent and child links are plain pointers and carry no ownership.
 */
#include "engine/object.hpp"

#include <algorithm>

#include "engine/engine.hpp"
#include "engine/scene.hpp"

namespace engine {

Object::Object(Engine& engine, std::string name) : Name(std::move(name)), engine_(&engine) {}

Object::~Object() = default;

void Object::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // A root counts as having an active parent.
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::RefreshActive(bool parentActive) {
    // The object's own flag is not enough: its scene must be live and its destruction not pending.
    // An unchanged result ends the descent, since the children depend only on this value.
    const bool now = parentActive && activeSelf_ && scene_ && scene_->live_ && !destroyPending_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now) {
        // Index loops: Awake and OnEnable may add behaviours or children.
        for (std::size_t i = 0; i < behaviours_.size() && activeInHierarchy_; ++i) {
            Behaviour& b = *behaviours_[i];
            // Awake runs once in a behaviour's life, even for a disabled one. It may hide the
            // object or make the behaviour live itself, hence the fresh checks afterwards.
            if (!b.awoken_) {
                b.awoken_ = true;
                b.Awake();
            }
            if (b.enabled_ && activeInHierarchy_ && !b.live_) engine_->OnBehaviourLive(b);
        }
    } else {
        for (std::size_t i = 0; i < behaviours_.size(); ++i) {
            Behaviour& b = *behaviours_[i];
            engine_->Routines().StopAll(b);  // hiding an object ends its routines
            engine_->OnBehaviourDead(b);
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (activeInHierarchy_ != now) break;  // a callback turned this object around; it refreshed them
        children_[i]->RefreshActive(now);
    }
}

Vec3 Object::Position() const {
    if (!parent_) return localPosition_;
    return parent_->TransformPoint(localPosition_);
}

void Object::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Moved();
}

Quat Object::Rotation() const {
    return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Object::SetRotation(Quat q) {
    q = glm::normalize(q);
    // World rotation is parent times local, so the local one is the parent's inverse times the
    // world one.
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * q) : q;
    Moved();
}

float Object::WorldScale() const {
    return parent_ ? parent_->WorldScale() * localScale_ : localScale_;
}

void Object::SetPositionAndRotation(Vec3 p, Quat q) {
    SetPosition(p);
    SetRotation(q);
}

Vec3 Object::TransformPoint(Vec3 local) const {
    // Scale, then rotate, then translate: with scale 2, no rotation and position (5,0,0), local
    // (1,0,0) becomes (7,0,0) in the parent's space.
    Vec3 p = localPosition_ + localRotation_ * (local * localScale_);
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Object::InverseTransformPoint(Vec3 world) const {
    // Undoes TransformPoint from the outermost parent inwards. A zero scale cannot be undone, so
    // the point is then left undivided.
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = glm::inverse(localRotation_) * (p - localPosition_);
    return localScale_ != 0 ? p / localScale_ : p;
}

void Object::Rotate(Vec3 eulerDegrees, bool worldSpace) {
    const Quat r = FromEuler(eulerDegrees);
    if (worldSpace) {
        // Multiplying on the left turns about the world axes; on the right, as below, about the
        // object's own.
        SetRotation(r * Rotation());
    } else {
        localRotation_ = glm::normalize(localRotation_ * r);
        Moved();
    }
}

void Object::SetParent(Object* parent, bool keepWorldPose) {
    if (parent == parent_ || parent == this) return;
    for (Object* p = parent; p; p = p->parent_) {
        if (p == this) return;  // would make a cycle
    }
    // Read before detaching, because these values still come through the old parent.
    const Vec3 worldPos = Position();
    const Quat worldRot = Rotation();
    const float worldScale = WorldScale();
    DetachFromParent();
    if (parent && parent->scene_ != scene_ && scene_) {
        // Joining a parent in another scene moves the whole subtree there.
        Scene* to = parent->scene_;
        Walk([&](Object& o) {
            // Ownership moves between the lists while the object stays at its address, so the
            // tree's pointers remain valid.
            to->Adopt(o.scene_->Release(o));
            return false;
        });
    }
    parent_ = parent;
    Moved();  // a new parent moves it in the world, unless the pose is kept below
    if (parent) parent->children_.push_back(this);
    if (keepWorldPose) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        // A world scale of 6 under a parent of scale 2 is stored as 3.
        const float ps = parent ? parent->WorldScale() : 1.0f;
        localScale_ = ps != 0 ? worldScale / ps : worldScale;
    }
    RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::DetachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
    Moved();
}

Object* Object::Child(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<std::size_t>(index)];
}

Object* Object::Root() {
    Object* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

Object* Object::Find(std::string_view path) {
    Object* at = this;
    // Each part takes the first child of that name and never goes back: with two children named A,
    // "A/B" looks only under the first one not being destroyed.
    while (!path.empty() && at) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        Object* next = nullptr;
        for (Object* c : at->children_) {
            if (c->Name == part && !c->destroyPending_) {
                next = c;
                break;
            }
        }
        at = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return at;
}

std::string Object::Path() const {
    std::string path = Name;
    for (const Object* p = parent_; p; p = p->parent_) path = p->Name + "/" + path;
    return path;
}

Behaviour* Object::AddComponent(const ClassInfo& info) {
    if (!info.Create) return nullptr;
    std::unique_ptr<Behaviour> made = info.Create();
    Behaviour* b = made.get();
    b->owner_ = this;
    b->class_ = &info;
    behaviours_.push_back(std::move(made));
    // On an inactive object Awake waits until RefreshActive turns the object on.
    if (activeInHierarchy_) {
        b->awoken_ = true;
        b->Awake();
        if (b->enabled_ && activeInHierarchy_ && !b->live_) engine_->OnBehaviourLive(*b);
    }
    return b;
}

std::vector<Object*> Scene::Roots() const {
    std::vector<Object*> roots;
    for (const auto& o : objects_) {
        if (!o->Parent() && !o->IsDestroyed()) roots.push_back(o.get());
    }
    return roots;
}

void Scene::Adopt(std::unique_ptr<Object> object) {
    object->scene_ = this;
    object->sceneSlot_ = objects_.size();
    objects_.push_back(std::move(object));
}

std::unique_ptr<Object> Scene::Release(Object& object) {
    const std::size_t slot = object.sceneSlot_;
    // Null when the object is not in this scene's list, which then stays unchanged.
    if (object.scene_ != this || slot >= objects_.size() || objects_[slot].get() != &object) return nullptr;
    std::unique_ptr<Object> out = std::move(objects_[slot]);
    if (slot + 1 != objects_.size()) {  // the last object takes the freed place
        objects_[slot] = std::move(objects_.back());
        objects_[slot]->sceneSlot_ = slot;
    }
    objects_.pop_back();
    out->scene_ = nullptr;
    return out;
}

}  // namespace engine
