#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/behaviour.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/ui/rect_transform.hpp"

namespace engine {

class Engine;
class Scene;

// A scene object: a name, a tag, a layer, an active flag, a transform and the behaviours attached to it.
// Objects are created and destroyed through the Engine; their scene owns them.
class Object final : public Trackable {
    // The transform first, in one cache line: the physics step reads it for every body, every step.
    std::uint32_t movedAt_ = 0;  // the transform clock when this transform was last set
    Object* parent_ = nullptr;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    float localScale_ = 1;

public:
    Object(Engine& engine, std::string name);
    ~Object();

    std::string Name;
    std::string Tag = "Untagged";
    int Layer = 0;
    RectTransform Rect;  // used by objects under a canvas; see ui/rect_transform.hpp

    Engine& GetEngine() const { return *engine_; }
    Scene* GetScene() const { return scene_; }

    // Activity: an object is active in the hierarchy when it and all its parents are active.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Transform. Local values are relative to the parent; world values to the scene.
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        Moved();
    }
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q) {
        localRotation_ = glm::normalize(q);
        Moved();
    }
    float LocalScale() const { return localScale_; }
    void SetLocalScale(float s) {
        localScale_ = s;
        Moved();
    }
    Vec3 LocalEulerAngles() const { return ToEuler(localRotation_); }
    void SetLocalEulerAngles(Vec3 e) {
        localRotation_ = FromEuler(e);
        Moved();
    }

    Vec3 Position() const;
    void SetPosition(Vec3 p);
    Quat Rotation() const;
    void SetRotation(Quat q);
    Vec3 EulerAngles() const { return ToEuler(Rotation()); }
    void SetEulerAngles(Vec3 e) { SetRotation(FromEuler(e)); }
    float WorldScale() const;
    void SetPositionAndRotation(Vec3 p, Quat q);
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 Forward() const { return Rotation() * kForward; }
    Vec3 Right() const { return Rotation() * kRight; }
    Vec3 Up() const { return Rotation() * kUp; }
    void Rotate(Vec3 eulerDegrees, bool worldSpace = false);

    // Whether this transform or one above it was set at or after `clock`, a value of TransformClock: what
    // has not been set since cannot have moved. Each setter stamps its object with the clock, so a reader
    // that advances the clock and keeps the value tells what moved since it last looked.
    bool MovedSince(std::uint32_t clock) const {
        for (const Object* o = this; o; o = o->parent_) {
            if (o->movedAt_ >= clock) return true;
        }
        return false;
    }
    static std::uint32_t TransformClock() { return transformClock_.load(std::memory_order_relaxed); }
    // The new value; moves from now on are stamped with it.
    static std::uint32_t AdvanceTransformClock() {
        return transformClock_.fetch_add(1, std::memory_order_relaxed) + 1;
    }

    // Hierarchy.
    Object* Parent() const { return parent_; }
    void SetParent(Object* parent, bool keepWorldPose = true);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Object* Child(int index) const;  // null when out of range
    const std::vector<Object*>& Children() const { return children_; }
    Object* Root();
    // "A/B/C" below this object; an empty path is this object.
    Object* Find(std::string_view path);
    std::string Path() const;  // from the scene root, for messages

    // Behaviours.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(ClassOf<T>()));
    }
    Behaviour* AddComponent(const ClassInfo& info);
    template <class T>
    T* GetComponent() const {
        for (const auto& b : behaviours_) {
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        }
        return nullptr;
    }
    // This object first, then its children depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) {
        T* found = nullptr;
        Walk([&](Object& o) {
            if (!includeInactive && !o.ActiveInHierarchy()) return false;
            if ((found = o.GetComponent<T>())) return true;
            return false;
        });
        return found;
    }
    template <class T>
    T* GetComponentInParent() {
        for (Object* o = this; o; o = o->parent_) {
            if (T* t = o->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& b : behaviours_) {
            if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
        }
        return out;
    }
    const std::vector<std::unique_ptr<Behaviour>>& Behaviours() const { return behaviours_; }

    // Visits this object and its descendants depth first until `visit` returns true.
    template <class F>
    bool Walk(F&& visit) {
        if (visit(*this)) return true;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            if (children_[i]->Walk(visit)) return true;
        }
        return false;
    }

    bool IsDestroyed() const { return destroyPending_; }

    // Marked by a layout ("dontDestroyOnLoad") to survive scene loads. The engine honours it on a root: when
    // its scene goes live, or when a copy of it is placed without a parent, the object moves to the objects
    // that survive scene loads before it wakes. At run time, call Engine::DontDestroyOnLoad instead.
    bool SurvivesLoads() const { return survivesLoads_; }
    void SetSurvivesLoads(bool survives) { survivesLoads_ = survives; }

private:
    friend class Engine;
    friend class Scene;

    void RefreshActive(bool parentActive);
    void DetachFromParent();
    void Moved() { movedAt_ = TransformClock(); }

    // One clock for every engine of the process: an engine only ever compares it with values it read.
    static inline std::atomic<std::uint32_t> transformClock_{1};

    Engine* engine_;
    Scene* scene_ = nullptr;
    std::size_t sceneSlot_ = 0;  // index in its scene's list, for removal in constant time
    std::vector<Object*> children_;
    std::vector<std::unique_ptr<Behaviour>> behaviours_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // false until the object joins a live scene
    bool destroyPending_ = false;
    bool isTemplate_ = false;
    bool survivesLoads_ = false;
};

}  // namespace engine
