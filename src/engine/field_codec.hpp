#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/class_info.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"

namespace engine {

class Object;
class AssetStore;

// What a field needs while it is read from a layout: references resolved, errors reported with the file,
// the object path and the field.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // A string is a path from the scene's roots ("Canvas/TransPanel"); {"prefab": "Name"} is a template;
    // null is none. Reports an error and returns null when the reference leads nowhere.
    virtual Object* ResolveObject(const Json& reference) = 0;
    virtual AssetStore& Assets() = 0;
    virtual void Error(std::string_view message) = 0;
    // An asset that cannot be loaded. A scene or template still builds without it (the field stays empty
    // and the message is logged), so a missing picture, sound or animation never takes the level with it;
    // a standalone record file treats it as an error.
    virtual void MissingAsset(std::string_view message) { Error(message); }
    // Nested field names ("GameLevels[2].PlayerPos") for messages.
    virtual void PushField(std::string_view name) = 0;
    virtual void PopField() = 0;
};

// Old target -> new target, for references inside a cloned hierarchy.
class CloneMap {
public:
    void Add(const Trackable* from, Trackable* to) { map_[from] = to; }
    Trackable* Find(const Trackable* from) const {
        auto it = map_.find(from);
        return it == map_.end() ? nullptr : it->second;
    }
    bool Empty() const { return map_.empty(); }

private:
    std::unordered_map<const Trackable*, Trackable*> map_;
};

// Names of an enum's values in layouts: specialise with a static array of {value, "Name"} pairs.
template <class E>
struct EnumNames;

namespace detail {
std::string TypeNameOf(const Json& value);
void ExpectError(LoadContext& context, std::string_view expected, const Json& value);
Behaviour* FindBehaviour(Object& object, bool (*isA)(const Behaviour*));
template <class T>
bool IsA(const Behaviour* b) {
    return dynamic_cast<const T*>(b) != nullptr;
}
}  // namespace detail

template <class M>
struct PlainCodec {
    static void Remap(M&, const CloneMap&) {}
    static void Save(const M& value, Json& out) { out = value; }
};

template <>
struct FieldCodec<bool> : PlainCodec<bool> {
    static void Load(bool& out, const Json& v, LoadContext& c) {
        if (v.is_boolean())
            out = v.get<bool>();
        else
            detail::ExpectError(c, "a boolean", v);
    }
};

namespace detail {
// A JSON number as M when M holds it exactly (integers) or within its range (floats): a value out of range
// is an error in the layout, never a silent wrap or an infinity.
template <class M>
bool NumberAs(const Json& v, M& out) {
    using Limits = std::numeric_limits<M>;
    if constexpr (std::is_integral_v<M>) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (!std::in_range<M>(u)) return false;
            out = static_cast<M>(u);
            return true;
        }
        if (v.is_number_integer()) {
            const auto i = v.get<std::int64_t>();
            if (!std::in_range<M>(i)) return false;
            out = static_cast<M>(i);
            return true;
        }
        if (!v.is_number_float()) return false;
        const double d = v.get<double>();
        const double limit = std::ldexp(1.0, Limits::digits);
        if (!(std::trunc(d) == d && d < limit && d >= (Limits::is_signed ? -limit : 0.0))) return false;
        out = static_cast<M>(d);
        return true;
    } else {
        if (!v.is_number()) return false;
        const double d = v.get<double>();
        if (!(std::fabs(d) <= static_cast<double>(Limits::max()))) return false;
        out = static_cast<M>(d);
        return true;
    }
}
}  // namespace detail

template <class M>
struct FieldCodec<M, std::enable_if_t<std::is_arithmetic_v<M> && !std::is_same_v<M, bool>>> : PlainCodec<M> {
    static void Load(M& out, const Json& v, LoadContext& c) {
        if (detail::NumberAs(v, out)) return;
        if constexpr (std::is_integral_v<M>) {
            detail::ExpectError(c, v.is_number() ? "an integer in range" : "an integer", v);
        } else {
            detail::ExpectError(c, v.is_number() ? "a number in range" : "a number", v);
        }
    }
};

template <>
struct FieldCodec<std::string> : PlainCodec<std::string> {
    static void Load(std::string& out, const Json& v, LoadContext& c) {
        if (v.is_string())
            out = v.get<std::string>();
        else
            detail::ExpectError(c, "a string", v);
    }
};

namespace detail {
bool LoadFloats(float* out, int count, const Json& v, LoadContext& c, std::string_view expected);
}

template <>
struct FieldCodec<Vec2> : PlainCodec<Vec2> {
    static void Load(Vec2& out, const Json& v, LoadContext& c) {
        detail::LoadFloats(&out.x, 2, v, c, "[x, y]");
    }
    static void Save(const Vec2& v, Json& out) { out = Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> : PlainCodec<Vec3> {
    static void Load(Vec3& out, const Json& v, LoadContext& c) {
        detail::LoadFloats(&out.x, 3, v, c, "[x, y, z]");
    }
    static void Save(const Vec3& v, Json& out) { out = Json::array({v.x, v.y, v.z}); }
};
template <>
struct FieldCodec<Color> : PlainCodec<Color> {
    static void Load(Color& out, const Json& v, LoadContext& c) {
        float f[4] = {1, 1, 1, 1};
        if (v.is_array() && v.size() == 3) {
            if (detail::LoadFloats(f, 3, v, c, "[r, g, b] or [r, g, b, a]")) out = {f[0], f[1], f[2], 1};
        } else if (detail::LoadFloats(f, 4, v, c, "[r, g, b] or [r, g, b, a]")) {
            out = {f[0], f[1], f[2], f[3]};
        }
    }
    static void Save(const Color& v, Json& out) { out = Json::array({v.R, v.G, v.B, v.A}); }
};
// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> : PlainCodec<Quat> {
    static void Load(Quat& out, const Json& v, LoadContext& c) {
        Vec3 e{};
        if (detail::LoadFloats(&e.x, 3, v, c, "Euler angles [x, y, z]")) out = FromEuler(e);
    }
    static void Save(const Quat& q, Json& out) {
        const Vec3 e = ToEuler(q);
        out = Json::array({e.x, e.y, e.z});
    }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> : PlainCodec<E> {
    static void Load(E& out, const Json& v, LoadContext& c) {
        if (v.is_string()) {
            for (const auto& [value, name] : EnumNames<E>::Values) {
                if (v.get<std::string>() == name) {
                    out = value;
                    return;
                }
            }
        }
        std::string expected = "one of";
        for (const auto& [value, name] : EnumNames<E>::Values) expected += std::string(" \"") + name + "\"";
        detail::ExpectError(c, expected, v);
    }
    static void Save(const E& e, Json& out) {
        out = nullptr;
        for (const auto& [value, name] : EnumNames<E>::Values) {
            if (value == e) out = name;
        }
    }
};

// A reference to an object of the scene, or to a template.
template <>
struct FieldCodec<Ref<Object>> {
    static void Load(Ref<Object>& out, const Json& v, LoadContext& c);
    static void Remap(Ref<Object>& ref, const CloneMap& map);
    static void Save(const Ref<Object>& ref, Json& out);
};

// A reference to a behaviour: the path of its object; the object must carry one of that class.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Behaviour, T>>> {
    static void Load(Ref<T>& out, const Json& v, LoadContext& c) {
        out = nullptr;
        if (v.is_null()) return;
        Object* o = c.ResolveObject(v);
        if (!o) return;
        Behaviour* b = detail::FindBehaviour(*o, &detail::IsA<T>);
        if (!b) {
            c.Error("the referenced object has no " + std::string(T::ClassName));
            return;
        }
        out = static_cast<T*>(b);
    }
    static void Remap(Ref<T>& ref, const CloneMap& map) {
        if (T* t = ref.Get()) {
            if (Trackable* n = map.Find(t)) ref = static_cast<T*>(n);
        }
    }
    static void Save(const Ref<T>& ref, Json& out) {
        if (T* t = ref.Get())
            FieldCodec<Ref<Object>>::Save(Ref<Object>(&t->Owner()), out);
        else
            out = nullptr;
    }
};

template <class M>
struct FieldCodec<std::vector<M>> {
    static void Load(std::vector<M>& out, const Json& v, LoadContext& c) {
        if (!v.is_array()) {
            detail::ExpectError(c, "an array", v);
            return;
        }
        out.assign(v.size(), M{});
        for (std::size_t i = 0; i < v.size(); ++i) {
            std::string index =
                std::to_string(i);  // built in place: GCC 12 -O3 misreads "[" + ... as overlap
            index.insert(index.begin(), '[');
            index.push_back(']');
            c.PushField(index);
            FieldCodec<M>::Load(out[i], v[i], c);
            c.PopField();
        }
    }
    static void Remap(std::vector<M>& values, const CloneMap& map) {
        for (M& m : values) FieldCodec<M>::Remap(m, map);
    }
    static void Save(const std::vector<M>& values, Json& out) {
        out = Json::array();
        for (const M& m : values) {
            Json item;
            FieldCodec<M>::Save(m, item);
            out.push_back(std::move(item));
        }
    }
};

// An optional value: null (or a field left out) is none.
template <class M>
struct FieldCodec<std::optional<M>> {
    static void Load(std::optional<M>& out, const Json& v, LoadContext& c) {
        if (v.is_null()) {
            out.reset();
            return;
        }
        M value{};
        FieldCodec<M>::Load(value, v, c);
        out = std::move(value);
    }
    static void Remap(std::optional<M>& value, const CloneMap& map) {
        if (value) FieldCodec<M>::Remap(*value, map);
    }
    static void Save(const std::optional<M>& value, Json& out) {
        if (value)
            FieldCodec<M>::Save(*value, out);
        else
            out = nullptr;
    }
};

namespace detail {
void LoadRecord(const RecordInfo& info, void* record, const Json& v, LoadContext& c);
void RemapRecord(const RecordInfo& info, void* record, const CloneMap& map);
}  // namespace detail

// The fields of a described record or behaviour as a JSON object keyed by field name.
Json SaveRecord(const RecordInfo& info, const void* record);

// A plain record with a static Describe(FieldsBuilder<T>&), written as an object of its fields.
template <class R>
struct FieldCodec<R, std::enable_if_t<detail::DescribableRecord<R> && !std::is_base_of_v<Behaviour, R>>> {
    static void Load(R& out, const Json& v, LoadContext& c) { detail::LoadRecord(RecordOf<R>(), &out, v, c); }
    static void Remap(R& r, const CloneMap& map) { detail::RemapRecord(RecordOf<R>(), &r, map); }
    static void Save(const R& r, Json& out) { out = SaveRecord(RecordOf<R>(), &r); }
};

// A shared asset, written as its name; the asset type says how it loads (see assets.hpp).
template <class A>
struct FieldCodec<std::shared_ptr<A>> {
    static void Load(std::shared_ptr<A>& out, const Json& v, LoadContext& c);
    static void Remap(std::shared_ptr<A>&, const CloneMap&) {}
    static void Save(const std::shared_ptr<A>& asset, Json& out) {
        if (asset)
            out = asset->Name;
        else
            out = nullptr;
    }
};

}  // namespace engine
