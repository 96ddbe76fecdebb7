#include "engine/layout.hpp"

#include <functional>
#include <set>

#include "engine/engine.hpp"
#include "engine/object.hpp"
#include "engine/scene.hpp"

namespace engine {

struct LayoutBuilder::PendingFields {
    Behaviour* Target;
    const Json* Fields;
    std::string Path;
};

class LayoutBuilder::Context final : public LoadContext {
public:
    Context(LayoutBuilder& builder, std::string objectPath, std::string className)
        : builder_(builder), objectPath_(std::move(objectPath)), className_(std::move(className)) {}

    Object* ResolveObject(const Json& reference) override {
        if (reference.is_null()) return nullptr;
        if (reference.is_object() && reference.contains("prefab") && reference["prefab"].is_string()) {
            Object* t = builder_.engine_.Template(reference["prefab"].get<std::string>());
            if (!t) Error("no template named \"" + reference["prefab"].get<std::string>() + "\"");
            return t;
        }
        if (!reference.is_string()) {
            detail::ExpectError(*this, "an object path or {\"prefab\": name}", reference);
            return nullptr;
        }
        const std::string path = reference.get<std::string>();
        const std::size_t slash = path.find('/');
        const std::string rootName = path.substr(0, slash);
        for (Object* root : builder_.roots_) {
            if (root->Name != rootName) continue;
            Object* found = slash == std::string::npos ? root : root->Find(path.substr(slash + 1));
            if (found) return found;
        }
        Error("dangling reference: no object at \"" + path + "\"");
        return nullptr;
    }
    AssetStore& Assets() override { return builder_.engine_.Assets(); }
    void Error(std::string_view message) override {
        std::string field;
        for (const std::string& f : fields_) field += (field.empty() || f[0] == '[') ? f : "." + f;
        builder_.Error(objectPath_, className_ + (field.empty() ? "" : "." + field) + ": " + std::string(message));
    }
    void PushField(std::string_view name) override { fields_.emplace_back(name); }
    void PopField() override { fields_.pop_back(); }

private:
    LayoutBuilder& builder_;
    std::string objectPath_;
    std::string className_;
    std::vector<std::string> fields_;
};

LayoutBuilder::LayoutBuilder(Engine& engine, Scene& into, std::string file)
    : engine_(engine), scene_(into), file_(std::move(file)) {}

void LayoutBuilder::Error(const std::string& objectPath, const std::string& message) {
    errors_.push_back(file_ + ": object \"" + objectPath + "\": " + message);
}

bool LayoutBuilder::Build(const Json& layout) {
    if (!layout.is_object() || !layout.contains("objects") || !layout["objects"].is_array()) {
        errors_.push_back(file_ + ": a layout is an object with an \"objects\" array");
        return false;
    }
    std::vector<PendingFields> pending;
    for (const Json& entry : layout["objects"]) {
        if (Object* root = BuildObject(entry, nullptr, pending)) {
            roots_.push_back(root);
            if (!firstRoot_) firstRoot_ = root;
        }
    }
    for (const PendingFields& p : pending) {
        const ClassInfo& info = p.Target->Class();
        for (const auto& [name, value] : p.Fields->items()) {
            Context context(*this, p.Path, info.Name);
            const FieldInfo* field = info.FindField(name);
            if (!field) {
                context.Error("unknown field \"" + name + "\"");
                continue;
            }
            context.PushField(name);
            field->Load(static_cast<void*>(p.Target), value, context);
        }
    }
    return errors_.empty();
}

namespace {

bool ReadVec(const Json& v, float* out, int n) {
    if (!v.is_array() || static_cast<int>(v.size()) != n) return false;
    for (int i = 0; i < n; ++i) {
        if (!v[static_cast<std::size_t>(i)].is_number()) return false;
        out[i] = v[static_cast<std::size_t>(i)].get<float>();
    }
    return true;
}

}  // namespace

Object* LayoutBuilder::BuildObject(const Json& entry, Object* parent, std::vector<PendingFields>& pending) {
    const std::string where = parent ? parent->Path() + "/?" : "?";
    if (!entry.is_object()) {
        Error(where, "an object entry must be a JSON object");
        return nullptr;
    }
    Object* o = nullptr;
    if (entry.contains("prefab")) {
        const Json& p = entry["prefab"];
        Object* t = p.is_string() ? engine_.Template(p.get<std::string>()) : nullptr;
        if (!t) {
            Error(where, "no template named " + p.dump());
            return nullptr;
        }
        o = CloneTree(engine_, *t, scene_, parent);
    } else {
        auto made = std::make_unique<Object>(engine_, "GameObject");
        o = made.get();
        scene_.Adopt(std::move(made));
        if (parent) o->SetParent(parent, false);
    }

    if (entry.contains("name")) {
        if (entry["name"].is_string()) o->Name = entry["name"].get<std::string>();
        else Error(o->Path(), "\"name\" must be a string");
    }
    const std::string path = o->Path();
    static const std::set<std::string> known = {"name", "tag", "layer", "active", "position", "rotation",
                                                "scale", "rect", "components", "children", "prefab"};
    for (const auto& [key, value] : entry.items()) {
        if (!known.count(key)) Error(path, "unknown key \"" + key + "\"");
    }
    if (entry.contains("tag")) {
        if (entry["tag"].is_string()) o->Tag = entry["tag"].get<std::string>();
        else Error(path, "\"tag\" must be a string");
    }
    if (entry.contains("layer")) {
        if (entry["layer"].is_number_integer()) o->Layer = entry["layer"].get<int>();
        else Error(path, "\"layer\" must be an integer");
    }
    if (entry.contains("active")) {
        if (entry["active"].is_boolean()) o->SetActive(entry["active"].get<bool>());
        else Error(path, "\"active\" must be a boolean");
    }
    float v[3];
    if (entry.contains("position")) {
        if (ReadVec(entry["position"], v, 3)) o->SetLocalPosition({v[0], v[1], v[2]});
        else Error(path, "\"position\" must be [x, y, z]");
    }
    if (entry.contains("rotation")) {
        if (ReadVec(entry["rotation"], v, 3)) o->SetLocalEulerAngles({v[0], v[1], v[2]});
        else Error(path, "\"rotation\" must be Euler angles [x, y, z]");
    }
    if (entry.contains("scale")) {
        if (entry["scale"].is_number()) o->SetLocalScale(entry["scale"].get<float>());
        else Error(path, "\"scale\" must be a number");
    }
    if (entry.contains("rect")) {
        const Json& r = entry["rect"];
        float size[2];
        float pivot[2];
        if (r.is_object() && r.contains("size") && ReadVec(r["size"], size, 2)) o->Rect.Size = {size[0], size[1]};
        else Error(path, "\"rect\" needs \"size\": [w, h]");
        if (r.is_object() && r.contains("pivot")) {
            if (ReadVec(r["pivot"], pivot, 2)) o->Rect.Pivot = {pivot[0], pivot[1]};
            else Error(path, "\"rect\".\"pivot\" must be [x, y]");
        }
    }
    if (entry.contains("components")) {
        const Json& list = entry["components"];
        if (!list.is_array()) Error(path, "\"components\" must be an array");
        static const Json kNone = Json::array();
        for (const Json& c : list.is_array() ? list : kNone) {  // both lvalues: no copy, pending keeps pointers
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
            for (const auto& [key, value] : c.items()) {
                if (key != "type" && key != "enabled" && key != "fields") {
                    Error(path, type + ": unknown key \"" + key + "\"");
                }
            }
            Behaviour* b = nullptr;
            if (entry.contains("prefab")) {  // a template's own behaviour of that class takes the overrides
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
                if (c["enabled"].is_boolean()) b->SetEnabled(c["enabled"].get<bool>());
                else Error(path, type + ": \"enabled\" must be a boolean");
            }
            if (c.contains("fields")) {
                if (c["fields"].is_object()) pending.push_back({b, &c["fields"], path});
                else Error(path, type + ": \"fields\" must be an object");
            }
        }
    }
    if (entry.contains("children")) {
        const Json& list = entry["children"];
        if (!list.is_array()) Error(path, "\"children\" must be an array");
        static const Json kNone = Json::array();
        for (const Json& child : list.is_array() ? list : kNone) BuildObject(child, o, pending);
    }
    return o;
}

namespace {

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
    if (!source.ActiveSelf()) o->SetActive(false);
    if (parent) o->SetParent(parent, false);
    map.Add(&source, o);
    for (const auto& b : source.Behaviours()) {
        Behaviour* copy = o->AddComponent(b->Class());
        if (!copy) continue;
        if (!b->Enabled()) copy->SetEnabled(false);
        map.Add(b.get(), copy);
        behaviours.emplace_back(b.get(), copy);
    }
    for (const Object* child : source.Children()) CloneObjects(engine, *child, into, o, map, behaviours);
    return o;
}

}  // namespace

Object* CloneTree(Engine& engine, const Object& source, Scene& into, Object* parent) {
    CloneMap map;
    std::vector<std::pair<const Behaviour*, Behaviour*>> behaviours;
    Object* root = CloneObjects(engine, source, into, parent, map, behaviours);
    for (const auto& [from, to] : behaviours) {
        for (const FieldInfo& f : from->Class().Fields) f.Copy(static_cast<const void*>(from), static_cast<void*>(to), map);
    }
    return root;
}

}  // namespace engine
