/*
 * Moves field values between layout JSON and records in memory. A record is handled field by field
 * through its RecordInfo, and a nested record comes back through the same functions. A value that
 * does not fit is reported to the LoadContext and loading goes on, so one pass can report several
 * mistakes.
 */
#include "engine/field_codec.hpp"

#include "engine/object.hpp"

namespace engine {
namespace detail {

std::string TypeNameOf(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

namespace {

// The start of a value as JSON text, for messages. Bounded in depth and length: a hostile value may nest
// far deeper than a full dump could recurse.
void Preview(const Json& v, std::string& out, int depth) {
    // One more than the 40 characters ExpectError shows, so a list cut short here is still long
    // enough to get its "..." there.
    constexpr std::size_t kEnough = 41;
    if (out.size() >= kEnough) return;
    if (!v.is_structured()) {
        out += v.dump();
        return;
    }
    out += v.is_array() ? '[' : '{';
    // [[[[[1]]]]] comes out as [[[[[...]]]]]; an empty container at this depth still prints in
    // full.
    if (depth >= 4 && !v.empty()) {
        out += "...";
    } else {
        bool first = true;
        for (auto it = v.begin(); it != v.end() && out.size() < kEnough; ++it) {
            if (!first) out += ',';
            first = false;
            if (v.is_object()) out += Json(it.key()).dump() + ':';
            Preview(it.value(), out, depth + 1);
        }
    }
    out += v.is_array() ? ']' : '}';
}

}  // namespace

void ExpectError(LoadContext& context, std::string_view expected, const Json& value) {
    std::string shown;
    Preview(value, shown, 0);
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    context.Error("expected " + std::string(expected) + ", got " + TypeNameOf(value) + " " + shown);
}

// All or nothing: numbers go to a local array first, so [1, 2, "x"] leaves `out` untouched.
// `count` must not exceed 4.
bool LoadFloats(float* out, int count, const Json& v, LoadContext& c, std::string_view expected) {
    if (!v.is_array() || static_cast<int>(v.size()) != count) {
        ExpectError(c, expected, v);
        return false;
    }
    float read[4];
    for (int i = 0; i < count && i < 4; ++i) {
        if (!NumberAs(v[static_cast<std::size_t>(i)], read[i])) {
            ExpectError(c, expected, v);
            return false;
        }
    }
    for (int i = 0; i < count && i < 4; ++i) out[i] = read[i];
    return true;
}

Behaviour* FindBehaviour(Object& object, bool (*isA)(const Behaviour*)) {
    for (const auto& b : object.Behaviours()) {
        if (isA(b.get())) return b.get();
    }
    return nullptr;
}

// Walks the keys of the JSON, not the fields, so a field the layout leaves out keeps the value it
// had. An unknown key is reported and the rest still load.
void LoadRecord(const RecordInfo& info, void* record, const Json& v, LoadContext& c) {
    if (!v.is_object()) {
        ExpectError(c, "an object of fields", v);
        return;
    }
    for (const auto& [name, value] : v.items()) {
        const FieldInfo* f = info.FindField(name);
        if (!f) {
            c.Error("unknown field \"" + name + "\"");
            continue;
        }
        c.PushField(name);
        f->Load(record, value, c);
        c.PopField();
    }
}

// The record is both source and destination, so its fields are rewritten in place.
void RemapRecord(const RecordInfo& info, void* record, const CloneMap& map) {
    if (map.Empty()) return;
    for (const FieldInfo& f : info.Fields) f.Copy(record, record, map);
}

}  // namespace detail

void FieldCodec<Ref<Object>>::Load(Ref<Object>& out, const Json& v, LoadContext& c) {
    // Cleared first, so a reference that fails to resolve ends as null, not as the earlier target.
    out = nullptr;
    if (v.is_null()) return;
    out = c.ResolveObject(v);
}

void FieldCodec<Ref<Object>>::Save(const Ref<Object>& ref, Json& out) {
    if (const Object* o = ref.Get())
        out = o->Path();
    else
        out = nullptr;
}

Json SaveRecord(const RecordInfo& info, const void* record) {
    Json out = Json::object();
    // Indexing creates the key, so every field appears in the output, even one saved as null.
    for (const FieldInfo& f : info.Fields) f.Save(record, out[f.Name]);
    return out;
}

void FieldCodec<Ref<Object>>::Remap(Ref<Object>& ref, const CloneMap& map) {
    if (Object* o = ref.Get()) {
        // A target outside the cloned hierarchy is not in the map, and the reference keeps
        // pointing at it.
        if (Trackable* n = map.Find(o)) ref = static_cast<Object*>(n);
    }
}

}  // namespace engine
