/*
 * Turns a parsed layout into objects in a scene, and copies finished object trees. Build first
 * makes the objects and behaviours, queuing each "fields" object with its behaviour, then indexes
 * the roots by name and loads the queue, so a reference may name an object that stands later in
 * the file. BuildObject gets an object, fresh or through CopyTemplate, and ApplyEntry sets the
 * entry's keys on it and recurses into its children and overrides. Problems are collected and the
 * walk goes on, so one run can report many. CloneTree works in the same order: objects and
 * behaviours, then fields through a map from source to copy.
 */
#include "engine/layout.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "engine/engine.hpp"
#include "engine/object.hpp"
#include "engine/scene.hpp"

namespace engine {

// Work left for the second pass. Fields points into the JSON given to Build, so that document must
// stay alive and unchanged until the queue is loaded.
struct LayoutBuilder::PendingFields {
    Behaviour* Target;
    const Json* Fields;
    // Taken when the entry was applied and used in messages only.
    std::string Path;
};

// What a field loader sees during the second pass: it resolves references, hands out assets and
// adds the place to each message. It relies on rootsByName_, so it is of use only once Build has
// filled that index.
class LayoutBuilder::Context final : public LoadContext {
public:
    Context(LayoutBuilder& builder, std::string objectPath, std::string className)
        : builder_(builder), objectPath_(std::move(objectPath)), className_(std::move(className)) {}

    // A JSON null is a valid empty reference and reports nothing; the other ways to end with
    // nullptr record an error. A {"prefab": name} reference yields the template itself, not a copy
    // of it.
    Object* ResolveObject(const Json& reference) override {
        if (reference.is_null()) return nullptr;
        if (reference.is_object() && reference.contains("prefab") && reference["prefab"].is_string()) {
            const std::string name = reference["prefab"].get<std::string>();
            std::string why;
            Object* t = builder_.engine_.Template(name, why);
            // The reason is passed as the cause too, so FirstCause() gives the template's own
            // trouble rather than this wrapping line.
            if (!t) Error("template \"" + name + "\" cannot be used: " + why, why);
            return t;
        }
        if (!reference.is_string()) {
            detail::ExpectError(*this, "an object path or {\"prefab\": name}", reference);
            return nullptr;
        }
        const std::string path = reference.get<std::string>();
        // "Canvas/TransPanel" gives slash 6, root name "Canvas" and the rest "TransPanel" for
        // Find. A plain "Canvas" has no slash, and substr up to npos keeps the whole string.
        const std::size_t slash = path.find('/');
        const std::string rootName = path.substr(0, slash);
        const auto named = builder_.rootsByName_.find(rootName);
        // A lasting empty vector lets both arms of the conditional below be lvalues, so the list
        // of roots is not copied.
        static const std::vector<Object*> kNone;
        // Roots may share a name. They are tried in file order and the first that holds the rest
        // of the path wins, so a miss in one "Canvas" still allows a hit in the next.
        for (Object* root : named == builder_.rootsByName_.end() ? kNone : named->second) {
            Object* found = slash == std::string::npos ? root : root->Find(path.substr(slash + 1));
            if (found) return found;
        }
        Error("dangling reference: no object at \"" + path + "\"");
        return nullptr;
    }
    AssetStore& Assets() override { return builder_.engine_.Assets(); }
    void Error(std::string_view message) override { Error(message, {}); }
    void Error(std::string_view message, const std::string& cause) {
        builder_.Error(objectPath_, Where() + std::string(message), cause);
    }
    // Goes to a list of its own, not to errors_, so a missing asset does not make Build return
    // false.
    void MissingAsset(std::string_view message) override {
        builder_.missing_.push_back(builder_.file_ + ": object \"" + objectPath_ + "\": " + Where() +
                                    std::string(message) + "; it is left empty");
    }
    void PushField(std::string_view name) override { fields_.emplace_back(name); }
    void PopField() override { fields_.pop_back(); }

private:
    // "Class.Field[2]: ", the place in messages.
    std::string Where() const {
        // An index joins the name before it without a dot: "Clicks", "[0]", "Target" become
        // "Clicks[0].Target", and with the class "Button" the result is "Button.Clicks[0].Target:
        // ". With no field pushed it is just "Button: ".
        std::string field;
        for (const std::string& f : fields_) field += (field.empty() || f[0] == '[') ? f : "." + f;
        return className_ + (field.empty() ? "" : "." + field) + ": ";
    }

    LayoutBuilder& builder_;
    std::string objectPath_;
    std::string className_;
    std::vector<std::string> fields_;
};

LayoutBuilder::LayoutBuilder(Engine& engine, Scene& into, std::string file)
    : engine_(engine), scene_(into), file_(std::move(file)) {}

namespace {

// A path kept readable in messages even for a runaway nest: its head and its tail.
std::string ShortPath(const std::string& path) {
    // Paths of up to 160 characters are returned whole; a longer one shrinks to at most 60 + 5 +
    // 100.
    constexpr std::size_t kHead = 60;
    constexpr std::size_t kTail = 100;
    if (path.size() <= kHead + kTail) return path;
    // Cut between names, not inside them.
    std::size_t head = path.rfind('/', kHead);
    // No slash within the head means one very long name, which has to be cut by length.
    if (head == std::string::npos) head = kHead;
    std::size_t tail = path.find('/', path.size() - kTail);
    // The slash found is skipped because "/.../" already ends in one. For 200 characters the
    // search starts at 100; a slash at 104 makes the tail start at 105.
    tail = tail == std::string::npos ? path.size() - kTail : tail + 1;
    return path.substr(0, head) + "/.../" + path.substr(tail);
}

// How an entry is named in messages before its object exists: its name, its template, or its place.
std::string EntryLabel(const Json& entry, std::size_t index, const char* list) {
    // A name wins over a template name. An entry with neither, or one that is not an object, gets
    // its place: the third in "children" is "children[2]".
    if (entry.is_object()) {
        if (auto n = entry.find("name"); n != entry.end() && n->is_string()) return n->get<std::string>();
        if (auto p = entry.find("prefab"); p != entry.end() && p->is_string()) return p->get<std::string>();
    }
    return std::string(list) + "[" + std::to_string(index) + "]";
}

// Levels below the root and number of objects of a finished tree, without recursion.
void Measure(const Object& root, int& height, std::size_t& count) {
    // A lone root measures height 0 and count 1; a root with a child and a grandchild measures 2
    // and 3. The order of the visits does not matter to a maximum and a sum.
    height = 0;
    count = 0;
    std::vector<std::pair<const Object*, int>> open{{&root, 0}};
    while (!open.empty()) {
        // The pair is copied out, because pop_back destroys the element and emplace_back may move
        // the rest.
        auto [o, depth] = open.back();
        open.pop_back();
        ++count;
        height = std::max(height, depth);
        for (const Object* c : o->Children()) open.emplace_back(c, depth + 1);
    }
}

}  // namespace

void LayoutBuilder::Error(const std::string& objectPath, const std::string& message,
                          const std::string& cause) {
    // The first 100 errors are kept as text; later ones only raise dropped_, which Build turns
    // into one closing line.
    if (errors_.size() >= kMaxErrors) {
        ++dropped_;
        return;
    }
    errors_.push_back(file_ + ": object \"" + ShortPath(objectPath) + "\": " + message);
    // Set by the first error alone. Without a cause of its own, the full line with file and object
    // stands in.
    if (firstCause_.empty()) firstCause_ = cause.empty() ? errors_.back() : cause;
}

// Objects already built stay in the scene when this returns false, so discarding them is up to the
// caller. Members are not reset here: a second call on the same builder would add to the first
// one's errors, roots and counts.
bool LayoutBuilder::Build(const Json& layout) {
    if (!layout.is_object() || !layout.contains("objects") || !layout["objects"].is_array()) {
        // Added directly because there is no object to name yet.
        errors_.push_back(file_ + ": a layout is an object with an \"objects\" array");
        firstCause_ = errors_.back();
        return false;
    }
    std::vector<PendingFields> pending;
    const Json& objects = layout["objects"];
    for (std::size_t i = 0; i < objects.size() && !full_; ++i) {
        const Json& entry = objects[i];
        // A null result has already been reported, so the entry is skipped and the next one is
        // still tried.
        if (Object* root = BuildObject(entry, nullptr, 0, EntryLabel(entry, i, "objects"), pending)) {
            roots_.push_back(root);
            if (!firstRoot_) firstRoot_ = root;
        }
    }
    // Names are final once every object is built.
    for (Object* root : roots_) rootsByName_[root->Name].push_back(root);
    for (const PendingFields& p : pending) {
        const ClassInfo& info = p.Target->Class();
        for (const auto& [name, value] : p.Fields->items()) {
            // A new Context for each field starts with an empty stack of names, so nothing pushed
            // for one field can show up in the messages of the next.
            Context context(*this, p.Path, info.Name);
            const FieldInfo* field = info.FindField(name);
            if (!field) {
                context.Error("unknown field \"" + name + "\"");
                continue;
            }
            context.PushField(name);
            // The field comes from the target's own class, which is what makes passing the target
            // as an untyped pointer valid.
            field->Load(static_cast<void*>(p.Target), value, context);
        }
    }
    // Bypasses Error, which would only count this line, the list being full by then. A report thus
    // has at most 101 lines.
    if (dropped_ > 0) errors_.push_back(file_ + ": " + std::to_string(dropped_) + " more errors not shown");
    return errors_.empty();
}

namespace {

// The length must be exactly n. On failure out may be partly written, so callers use it only after
// a true result.
bool ReadVec(const Json& v, float* out, int n) {
    if (!v.is_array() || static_cast<int>(v.size()) != n) return false;
    for (int i = 0; i < n; ++i) {
        if (!detail::NumberAs(v[static_cast<std::size_t>(i)], out[i])) return false;
    }
    return true;
}

}  // namespace

// Every refusal comes before the cloning, so a template that is refused leaves no half-made copy
// in the scene.
Object* LayoutBuilder::CopyTemplate(const Json& entry, Object* parent, int depth, const std::string& where) {
    const Json& p = entry["prefab"];
    if (!p.is_string()) {
        Error(where, "\"prefab\" must be the name of a template, got " + detail::TypeNameOf(p));
        return nullptr;
    }
    const std::string name = p.get<std::string>();
    // A broken template is read once per file, however many copies of it the file asks for.
    const auto failed = failedTemplates_.find(name);
    // A known failure supplies its stored reason and skips the Template call, yet each copy that
    // asks for it is still reported.
    std::string why = failed == failedTemplates_.end() ? std::string() : failed->second;
    const Object* t = failed == failedTemplates_.end() ? engine_.Template(name, why) : nullptr;
    if (!t) {
        Error(where, "template \"" + name + "\" cannot be used: " + why, why);
        failedTemplates_.emplace(name, why);
        return nullptr;
    }
    int height = 0;
    std::size_t count = 0;
    Measure(*t, height, count);
    // depth is where the copy's root will stand. At depth 120 a template of height 8 just fits the
    // limit of 128, and one of height 9 is refused.
    if (depth + height > kMaxDepth) {
        Error(where, "children nest more than " + std::to_string(kMaxDepth) + " levels deep (template \"" +
                         name + "\" adds " + std::to_string(height) + ")");
        return nullptr;
    }
    // The whole template is counted in advance: with 99990 objects built, one of 10 still fits and
    // one of 11 does not. Setting full_ then ends the loops over roots and children, even if a
    // smaller entry would have fitted.
    if (built_ + count > kMaxObjects) {
        full_ = true;
        Error(where, "the file builds more than " + std::to_string(kMaxObjects) +
                         " objects, template copies included (template \"" + name + "\" has " +
                         std::to_string(count) + ")");
        return nullptr;
    }
    built_ += count;
    Object* o = CloneTree(engine_, *t, scene_, parent);
    // Cloning carries the flag over from the template. The copy is still returned so that the rest
    // of the entry gets checked; the recorded error is enough to fail the build.
    if (parent && o->SurvivesLoads()) {
        Error(where, "template \"" + name + "\" survives scene loads, so a copy of it must be a root object");
    }
    return o;
}

// `where` names the entry in messages until there is an object whose Path() can be used. Null
// means the entry was refused and reported.
Object* LayoutBuilder::BuildObject(const Json& entry, Object* parent, int depth, const std::string& where,
                                   std::vector<PendingFields>& pending) {
    if (!entry.is_object()) {
        Error(where, "an object entry must be a JSON object");
        return nullptr;
    }
    Object* o = nullptr;
    if (entry.contains("prefab")) {
        o = CopyTemplate(entry, parent, depth, where);
        if (!o) return nullptr;
    } else {
        if (built_ >= kMaxObjects) {
            full_ = true;
            Error(where, "the file builds more than " + std::to_string(kMaxObjects) +
                             " objects, template copies included");
            return nullptr;
        }
        ++built_;
        // The raw pointer is taken before ownership moves to the scene. "GameObject" remains the
        // name when the entry gives none.
        auto made = std::make_unique<Object>(engine_, "GameObject");
        o = made.get();
        scene_.Adopt(std::move(made));
        if (parent) o->SetParent(parent, false);
    }
    ApplyEntry(entry, o, entry.contains("prefab"), depth, pending);
    return o;
}

// Serves new objects, copies and the targets of overrides alike; depth is the level of o itself. A
// key that is left out leaves its value alone, and one of the wrong type is reported while the
// others are still applied.
void LayoutBuilder::ApplyEntry(const Json& entry, Object* o, bool copy, int depth,
                               std::vector<PendingFields>& pending) {
    // The name is set before the path is taken, so later messages, and the paths of children, use
    // the new name.
    if (entry.contains("name")) {
        if (entry["name"].is_string())
            o->Name = entry["name"].get<std::string>();
        else
            Error(o->Path(), "\"name\" must be a string");
    }
    const std::string path = o->Path();
    static const std::set<std::string> known = {
        "name", "tag",        "layer",    "active", "dontDestroyOnLoad", "position", "rotation", "scale",
        "rect", "components", "children", "prefab", "overrides"};
    for (const auto& [key, value] : entry.items()) {
        if (!known.count(key)) Error(path, "unknown key \"" + key + "\"");
    }
    // True needs a root. False is accepted anywhere, and on a root copy it clears a flag that came
    // from the template.
    if (entry.contains("dontDestroyOnLoad")) {
        const Json& d = entry["dontDestroyOnLoad"];
        if (!d.is_boolean()) {
            Error(path, "\"dontDestroyOnLoad\" must be a boolean");
        } else if (d.get<bool>() && o->Parent()) {
            Error(path, "only a root object can survive scene loads");
        } else {
            o->SetSurvivesLoads(d.get<bool>());
        }
    }
    if (entry.contains("tag")) {
        if (entry["tag"].is_string())
            o->Tag = entry["tag"].get<std::string>();
        else
            Error(path, "\"tag\" must be a string");
    }
    if (entry.contains("layer")) {
        // Layers are bits of a 32-bit mask.
        int layer = -1;
        // The integer test comes first so that 8.0 is refused while 8 is accepted.
        if (entry["layer"].is_number_integer() && detail::NumberAs(entry["layer"], layer) && layer >= 0 &&
            layer < 32) {
            o->Layer = layer;
        } else {
            Error(path, "\"layer\" must be an integer from 0 to 31");
        }
    }
    if (entry.contains("active")) {
        if (entry["active"].is_boolean())
            o->SetActive(entry["active"].get<bool>());
        else
            Error(path, "\"active\" must be a boolean");
    }
    float v[3];
    if (entry.contains("position")) {
        if (ReadVec(entry["position"], v, 3))
            o->SetLocalPosition({v[0], v[1], v[2]});
        else
            Error(path, "\"position\" must be [x, y, z]");
    }
    if (entry.contains("rotation")) {
        if (ReadVec(entry["rotation"], v, 3))
            o->SetLocalEulerAngles({v[0], v[1], v[2]});
        else
            Error(path, "\"rotation\" must be Euler angles [x, y, z]");
    }
    if (entry.contains("scale")) {
        float scale = 1;
        if (detail::NumberAs(entry["scale"], scale)) {
            o->SetLocalScale(scale);
        } else {
            Error(path, "\"scale\" must be a number");
        }
    }
    if (entry.contains("rect")) {
        const Json& r = entry["rect"];
        if (!r.is_object()) {
            Error(path, "\"rect\" must be an object");
        } else {
            // Each key given overrides one value (a template copy keeps the rest of the template's rect).
            static const std::set<std::string> rectKeys = {"anchor",           "anchorMin", "anchorMax",
                                                           "anchoredPosition", "size",      "pivot"};
            for (const auto& [key, value] : r.items()) {
                if (!rectKeys.count(key)) Error(path, "unknown key \"rect\".\"" + key + "\"");
            }
            if (r.contains("anchor") && (r.contains("anchorMin") || r.contains("anchorMax"))) {
                Error(path, "\"rect\" takes \"anchor\" or \"anchorMin\" and \"anchorMax\", not both");
            }
            // Both end up in the local x and y, so with both given it would be unclear which is
            // meant.
            if (r.contains("anchoredPosition") && entry.contains("position")) {
                Error(path, "\"rect\".\"anchoredPosition\" and \"position\" both place the object: give one");
            }
            // An absent key does nothing, and apply runs only once two numbers have been read.
            const auto vec2 = [&](const char* key, auto&& apply) {
                if (!r.contains(key)) return;
                float xy[2];
                if (ReadVec(r[key], xy, 2))
                    apply(Vec2(xy[0], xy[1]));
                else
                    Error(path, std::string("\"rect\".\"") + key + "\" must be [x, y]");
            };
            const auto fraction = [&](const char* key, Vec2 a) {
                if (a.x >= 0 && a.x <= 1 && a.y >= 0 && a.y <= 1) return true;
                Error(path, std::string("\"rect\".\"") + key + "\" must be fractions of the parent, 0 to 1");
                return false;
            };
            // Both corners get the same point, so the object is not stretched.
            vec2("anchor", [&](Vec2 a) {
                if (fraction("anchor", a)) o->Rect.AnchorMin = o->Rect.AnchorMax = a;
            });
            vec2("anchorMin", [&](Vec2 a) {
                if (fraction("anchorMin", a)) o->Rect.AnchorMin = a;
            });
            vec2("anchorMax", [&](Vec2 a) {
                if (fraction("anchorMax", a)) o->Rect.AnchorMax = a;
            });
            // Compared after all anchor keys are in, on the resulting values, so giving one corner
            // is checked against the one already there. On a new object, whose anchors start at
            // the centre, "anchorMin": [0.8, 0.5] alone fails because 0.8 > 0.5.
            if (o->Rect.AnchorMin.x > o->Rect.AnchorMax.x || o->Rect.AnchorMin.y > o->Rect.AnchorMax.y) {
                Error(path, "\"rect\".\"anchorMin\" must not be above or right of \"anchorMax\"");
            }
            // z is kept, as the rect has no say in depth.
            vec2("anchoredPosition", [&](Vec2 p) {
                const Vec3 at = o->LocalPosition();
                o->SetLocalPosition({p.x, p.y, at.z});
            });
            vec2("size", [&](Vec2 size) { o->Rect.Size = size; });
            vec2("pivot", [&](Vec2 pivot) { o->Rect.Pivot = pivot; });
        }
    }
    if (entry.contains("components")) {
        const Json& list = entry["components"];
        if (!list.is_array()) Error(path, "\"components\" must be an array");
        static const Json kNone = Json::array();
        for (const Json& c :
             list.is_array() ? list : kNone) {  // both lvalues: no copy, pending keeps pointers
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                Error(path, "a component needs a \"type\"");
                continue;
            }
            const std::string type = c["type"].get<std::string>();
            const ClassInfo* info = engine_.Classes().Find(type);
            if (!info) {
                Error(path, "unknown component type \"" + type + "\"");
                continue;
            }
            // Catches a field written beside "fields" instead of inside it.
            for (const auto& [key, value] : c.items()) {
                if (key != "type" && key != "enabled" && key != "fields") {
                    Error(path, type + ": unknown key \"" + key + "\"");
                }
            }
            Behaviour* b = nullptr;
            // Classes are compared by address, and the first match is taken. Two entries of one
            // type on a copy therefore both land on the same behaviour, while on a new object each
            // makes its own.
            if (copy) {  // a template's own behaviour of that class takes the overrides
                for (const auto& existing : o->Behaviours()) {
                    if (&existing->Class() == info) {
                        b = existing.get();
                        break;
                    }
                }
            }
            if (!b) b = o->AddComponent(*info);
            if (!b) {
                Error(path, "component type \"" + type + "\" cannot be made");
                continue;
            }
            if (c.contains("enabled")) {
                if (c["enabled"].is_boolean())
                    b->SetEnabled(c["enabled"].get<bool>());
                else
                    Error(path, type + ": \"enabled\" must be a boolean");
            }
            // Only queued here. A template's own values were already copied by CloneTree, so
            // loading these later overrides them; entries queued for the same behaviour load in
            // file order, and the last value wins.
            if (c.contains("fields")) {
                if (c["fields"].is_object())
                    pending.push_back({b, &c["fields"], path});
                else
                    Error(path, type + ": \"fields\" must be an object");
            }
        }
    }
    if (entry.contains("children")) {
        const Json& list = entry["children"];
        if (!list.is_array()) {
            // Roots are at depth 0, so children at depth 128 are allowed and those at 129 are not.
            // An empty array is accepted at any depth.
            Error(path, "\"children\" must be an array");
        } else if (!list.empty() && depth + 1 > kMaxDepth) {
            Error(path, "children nest more than " + std::to_string(kMaxDepth) + " levels deep");
        } else {
            // On a copy these are added to the children the template brought; changing an existing
            // one takes "overrides".
            for (std::size_t i = 0; i < list.size() && !full_; ++i) {
                BuildObject(list[i], o, depth + 1, path + "/" + EntryLabel(list[i], i, "children"), pending);
            }
        }
    }
    if (entry.contains("overrides")) {
        // A copy reaches into its template's objects by path: how a copy binds a template's buttons to
        // objects of the file that uses it.
        const Json& list = entry["overrides"];
        if (!copy) {
            Error(path, "\"overrides\" belongs to a copy of a template or an object it overrides");
        } else if (!list.is_object()) {
            Error(path, "\"overrides\" must be an object of paths below the copy");
        } else {
            for (const auto& [below, sub] : list.items()) {
                // An empty path would mean the copy itself, whose keys belong in the entry
                // directly.
                Object* target = below.empty() ? nullptr : o->Find(below);
                if (!target) {
                    Error(path, "\"overrides\": no object at \"" + below + "\" in the template");
                } else if (!sub.is_object() || sub.contains("prefab")) {
                    Error(path + "/" + below, "an override is an object entry without \"prefab\"");
                } else {
                    // "Hud/PauseBtn" has one slash and so lies 2 steps down: below a copy at depth
                    // 3 the target is at depth 5. The nesting limit then holds for children added
                    // there.
                    const int steps = 1 + static_cast<int>(std::count(below.begin(), below.end(), '/'));
                    // Passing true lets the target's existing behaviours take the fields, and
                    // allows further overrides inside this one.
                    ApplyEntry(sub, target, true, depth + steps, pending);
                }
            }
        }
    }
}

namespace {

// The first step of CloneTree: makes objects and behaviours with their plain settings and records
// each source with its copy. Behaviour fields are left untouched, since the objects they refer to
// may not be copied yet.
Object* CloneObjects(Engine& engine, const Object& source, Scene& into, Object* parent, CloneMap& map,
                     std::vector<std::pair<const Behaviour*, Behaviour*>>& behaviours) {
    auto made = std::make_unique<Object>(engine, source.Name);
    Object* o = made.get();
    into.Adopt(std::move(made));
    o->Tag = source.Tag;
    o->Layer = source.Layer;
    o->Rect = source.Rect;
    o->SetLocalPosition(source.LocalPosition());
    o->SetLocalRotation(source.LocalRotation());
    o->SetLocalScale(source.LocalScale());
    o->SetSurvivesLoads(source.SurvivesLoads());
    if (!source.ActiveSelf()) o->SetActive(false);
    if (parent) o->SetParent(parent, false);
    map.Add(&source, o);
    for (const auto& b : source.Behaviours()) {
        Behaviour* copy = o->AddComponent(b->Class());
        // A behaviour that could not be made is left out of both the map and the list, so the
        // field step never meets a null copy.
        if (!copy) continue;
        if (!b->Enabled()) copy->SetEnabled(false);
        map.Add(b.get(), copy);
        behaviours.emplace_back(b.get(), copy);
    }
    for (const Object* child : source.Children()) CloneObjects(engine, *child, into, o, map, behaviours);
    return o;
}

}  // namespace

// Fields wait until the whole subtree is copied. If a button in the first child refers to a panel
// in the last, the map already knows the panel's copy when the button's fields are reached.
Object* CloneTree(Engine& engine, const Object& source, Scene& into, Object* parent) {
    CloneMap map;
    std::vector<std::pair<const Behaviour*, Behaviour*>> behaviours;
    Object* root = CloneObjects(engine, source, into, parent, map, behaviours);
    // Each copy was added with its source's class, so one field list fits both untyped pointers.
    for (const auto& [from, to] : behaviours) {
        for (const FieldInfo& f : from->Class().Fields)
            f.Copy(static_cast<const void*>(from), static_cast<void*>(to), map);
    }
    return root;
}

}  // namespace engine
