#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Object;

// The objects of one loaded scene layout. The engine also keeps two scenes of its own: the objects that
// survive scene loads, and the templates (prefabs) that copies are made from.
class Scene {
public:
    explicit Scene(std::string name) : Name(std::move(name)) {}
    std::string Name;
    std::vector<Object*> Roots() const;
    const std::vector<std::unique_ptr<Object>>& Objects() const { return objects_; }

    // Engine internals: ownership moves between scenes.
    void Adopt(std::unique_ptr<Object> object);
    std::unique_ptr<Object> Release(Object& object);
    bool Live() const { return live_; }

private:
    friend class Engine;
    friend class Object;
    std::vector<std::unique_ptr<Object>> objects_;
    bool live_ = false;  // objects of a live scene run; templates and scenes still loading do not
};

// A scene load in progress: progress grows from 0 to 0.9 while loading and the new scene becomes active
// by itself when loaded (when AllowSceneActivation), after which IsDone.
class AsyncOperation {
public:
    float Progress() const { return progress_; }
    bool IsDone() const { return done_; }
    bool AllowSceneActivation = true;
    bool Failed() const { return failed_; }

private:
    friend class Engine;
    float progress_ = 0;
    bool done_ = false;
    bool failed_ = false;
};

}  // namespace engine
