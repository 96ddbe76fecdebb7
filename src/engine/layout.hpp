#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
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
//   {"name": "Hero", "tag": "Player", "layer": 8, "active": true, "dontDestroyOnLoad": false,
//    "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": 1,
//    "rect": {"anchorMin": [x, y], "anchorMax": [x, y], "anchoredPosition": [x, y], "size": [w, h],
//             "pivot": [x, y]},
//    "components": [{"type": "GameTimer", "enabled": true, "fields": {"Time": 120}}],
//    "children": [object...]}
// or a copy of a template: {"prefab": "Coin", ...the same keys, each overriding the template's; a component
// entry whose type the template has sets fields on it, another type is added; "overrides":
// {"Hud/PauseBtn": {...the same keys}} sets keys on objects of the copy by their path below it, so that a
// template's buttons can be bound to objects of the file that uses it}.
// "dontDestroyOnLoad": true, on a root object only, keeps the object and everything below it through later
// scene loads (the run-wide managers); a copy of a template whose root says so survives too, and must then
// be a root itself.
// "rect" places a UI object in its parent's rectangle, in canvas units (engine/ui/rect_transform.hpp):
// anchors are fractions 0..1 of the parent (0,0 its bottom-left corner; "anchor": [x, y] sets both to one
// point; the default is the parent's centre), "size" is the size, or for stretched anchors what is added
// to their span, "pivot" (default 0.5, 0.5) the point of the object that its position places. The
// anchored position is the object's local x and y, given as "anchoredPosition" or as "position"'s first
// two values (one of the two). Every key may be left out; a template copy overrides only the keys it gives.
// Field values: numbers, strings, booleans, arrays, records as objects; a reference to an object is its
// path from the roots ("Canvas/TransPanel") or {"prefab": "Name"}; an asset is its name. A button or slider
// binding ({"Target": path, "Call": "Operation", "Argument": 2}) must name an operation that a behaviour of
// its target has, with an argument exactly when the operation takes an int.
//
// Hostile or runaway files are refused with an error, never a crash: children nest at most kMaxDepth
// levels deep, one file builds at most kMaxObjects objects (template copies counted), templates hold
// templates at most kMaxTemplateNesting deep, and a template that holds itself, directly or through
// others, is reported with its chain ("A -> B -> A").
class LayoutBuilder {
public:
    // Far deeper than any hand-made layout, and shallow enough that the runtime's walks over a hierarchy
    // (activation, transforms, destruction, copies) never run out of stack.
    static constexpr int kMaxDepth = 128;
    static constexpr std::size_t kMaxObjects = 100000;
    static constexpr std::size_t kMaxTemplateNesting = 16;
    // Errors kept per file; past it they are only counted, so a file of thousands of bad entries still
    // reads as a short report.
    static constexpr std::size_t kMaxErrors = 100;

    LayoutBuilder(Engine& engine, Scene& into, std::string file);
    // False when the layout is malformed; Errors() then names the file, the object and the field.
    bool Build(const Json& layout);
    const std::vector<std::string>& Errors() const { return errors_; }
    // Assets named by the layout that could not be loaded: the objects are built with those fields empty,
    // and the caller logs these lines.
    const std::vector<std::string>& MissingAssets() const { return missing_; }
    // The first error at its source: for a template that failed because a template it holds failed, that
    // one's reason, so a message says what is wrong where rather than every level in between.
    const std::string& FirstCause() const { return firstCause_; }
    // The first root built (the template of a prefab file), and all of them.
    Object* FirstRoot() const { return firstRoot_; }
    const std::vector<Object*>& Roots() const { return roots_; }

private:
    struct PendingFields;
    class Context;
    Object* BuildObject(const Json& entry, Object* parent, int depth, const std::string& where,
                        std::vector<PendingFields>& pending);
    Object* CopyTemplate(const Json& entry, Object* parent, int depth, const std::string& where);
    // Sets an entry's keys on an object made for it; `copy` when the object came from a template, whose
    // behaviours then take the entry's fields.
    void ApplyEntry(const Json& entry, Object* o, bool copy, int depth, std::vector<PendingFields>& pending);
    void Error(const std::string& objectPath, const std::string& message, const std::string& cause = {});

    Engine& engine_;
    Scene& scene_;
    std::string file_;
    std::vector<std::string> errors_;
    std::vector<std::string> missing_;
    std::string firstCause_;
    std::vector<Object*> roots_;
    std::unordered_map<std::string, std::vector<Object*>> rootsByName_;  // for references, in file order
    Object* firstRoot_ = nullptr;
    std::unordered_map<std::string, std::string> failedTemplates_;  // name -> why, read once per file
    std::size_t dropped_ = 0;                                       // errors past kMaxErrors
    std::size_t built_ = 0;                                         // objects made so far, copies included
    bool full_ = false;  // kMaxObjects reached: nothing more is built
};

// Copies `source` and its subtree into `into` under `parent`, fields included, with references inside the
// subtree remapped to the copies. The copy is not woken; its root is returned.
Object* CloneTree(Engine& engine, const Object& source, Scene& into, Object* parent);

}  // namespace engine
