#pragma once

#include <string>
#include <vector>

#include "engine/field_codec.hpp"

namespace engine {

class Engine;
class Object;
class Scene;

// Builds the objects of a layout file into a scene that is not yet live, in two passes: first every object
// and behaviour, then every field, so that references may point anywhere in the file.
//
// A layout is {"objects": [object...]}; an object is
//   {"name": "Hero", "tag": "Player", "layer": 8, "active": true,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": 1,
//    "rect": {"size": [w, h], "pivot": [x, y]},
//    "components": [{"type": "GameTimer", "enabled": true, "fields": {"Time": 120}}],
//    "children": [object...]}
// or a copy of a template: {"prefab": "Coin", ...the same keys, each overriding the template's; a component
// entry whose type the template has sets fields on it, another type is added}.
// Field values: numbers, strings, booleans, arrays, records as objects; a reference to an object is its
// path from the roots ("Canvas/TransPanel") or {"prefab": "Name"}; an asset is its name.
class LayoutBuilder {
public:
    LayoutBuilder(Engine& engine, Scene& into, std::string file);
    // False when the layout is malformed; Errors() then names the file, the object and the field.
    bool Build(const Json& layout);
    const std::vector<std::string>& Errors() const { return errors_; }
    // The first root built (the template of a prefab file).
    Object* FirstRoot() const { return firstRoot_; }

private:
    struct PendingFields;
    class Context;
    Object* BuildObject(const Json& entry, Object* parent, std::vector<PendingFields>& pending);
    void Error(const std::string& objectPath, const std::string& message);

    Engine& engine_;
    Scene& scene_;
    std::string file_;
    std::vector<std::string> errors_;
    std::vector<Object*> roots_;
    Object* firstRoot_ = nullptr;
};

// Copies `source` and its subtree into `into` under `parent`, fields included, with references inside the
// subtree remapped to the copies. The copy is not woken; its root is returned.
Object* CloneTree(Engine& engine, const Object& source, Scene& into, Object* parent);

}  // namespace engine
