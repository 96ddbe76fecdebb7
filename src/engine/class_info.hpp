#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class Behaviour;
class LoadContext;
class CloneMap;
class Routine;
using Json = nlohmann::json;

// One field that a layout may set: how to read it from the layout and how to copy it into a clone.
struct FieldInfo {
    std::string Name;
    std::function<void(void* record, const Json& value, LoadContext& context)> Load;
    std::function<void(const void* from, void* to, const CloneMap& map)> Copy;
    std::function<void(const void* record, Json& out)> Save;  // the value as a layout would write it
};

// The fields of a plain record or of a behaviour, described once by the type itself.
struct RecordInfo {
    std::vector<FieldInfo> Fields;
    const FieldInfo* FindField(std::string_view name) const;
};

// An operation callable by name: by delayed calls, animation events and button bindings.
struct OperationInfo {
    std::string Name;
    bool TakesInt = false;
    std::function<void(Behaviour&, int)> Call;
};

enum StepFlags : std::uint32_t { kStepUpdate = 1, kStepLateUpdate = 2 };

struct ClassInfo : RecordInfo {
    std::string Name;
    std::function<std::unique_ptr<Behaviour>()> Create;
    std::uint32_t Steps = 0;  // which per-frame steps the class overrides; others are never called
    std::vector<OperationInfo> Operations;
    const OperationInfo* FindOperation(std::string_view name) const;
};

template <class M, class Enable = void>
struct FieldCodec;  // defined in field_codec.hpp for every type a layout can set

// Used by a type's static Describe(FieldsBuilder<T>&) to list its fields once.
template <class T>
class FieldsBuilder {
public:
    explicit FieldsBuilder(RecordInfo& info) : info_(info) {}

    template <class M, class C>
    FieldsBuilder& Field(std::string name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.Name = std::move(name);
        f.Load = [member](void* record, const Json& value, LoadContext& context) {
            FieldCodec<M>::Load(Cast(record)->*member, value, context);
        };
        f.Copy = [member](const void* from, void* to, const CloneMap& map) {
            M& target = Cast(to)->*member;
            target = Cast(const_cast<void*>(from))->*member;
            FieldCodec<M>::Remap(target, map);
        };
        f.Save = [member](const void* record, Json& out) {
            FieldCodec<M>::Save(Cast(const_cast<void*>(record))->*member, out);
        };
        info_.Fields.push_back(std::move(f));
        return *this;
    }

protected:
    // Behaviours are handed over as Behaviour*, records as pointers to themselves.
    static T* Cast(void* p) {
        if constexpr (std::is_base_of_v<Behaviour, T>) return static_cast<T*>(static_cast<Behaviour*>(p));
        else return static_cast<T*>(p);
    }
    RecordInfo& info_;
};

// Used by a behaviour's static Describe(ClassBuilder<T>&): fields plus the operations callable by name.
template <class T>
class ClassBuilder : public FieldsBuilder<T> {
public:
    explicit ClassBuilder(ClassInfo& info) : FieldsBuilder<T>(info), class_(info) {}

    template <class M, class C>
    ClassBuilder& Field(std::string name, M C::*member) {
        FieldsBuilder<T>::Field(std::move(name), member);
        return *this;
    }
    template <class C>
    ClassBuilder& Operation(std::string name, void (C::*op)()) {
        class_.Operations.push_back({std::move(name), false, [op](Behaviour& b, int) {
                                         (static_cast<T&>(b).*op)();
                                     }});
        return *this;
    }
    template <class C>
    ClassBuilder& Operation(std::string name, void (C::*op)(int)) {
        class_.Operations.push_back({std::move(name), true, [op](Behaviour& b, int arg) {
                                         (static_cast<T&>(b).*op)(arg);
                                     }});
        return *this;
    }
    // An operation that is a routine starts it on the behaviour.
    template <class C>
    ClassBuilder& Operation(std::string name, Routine (C::*op)());

private:
    ClassInfo& class_;
};

namespace detail {
template <class T>
concept Describable = requires(ClassBuilder<T>& c) { T::Describe(c); };
template <class T>
concept DescribableRecord = requires(FieldsBuilder<T>& f) { T::Describe(f); };
void StartRoutineOn(Behaviour& b, Routine routine);
}  // namespace detail

template <class T>
template <class C>
ClassBuilder<T>& ClassBuilder<T>::Operation(std::string name, Routine (C::*op)()) {
    class_.Operations.push_back({std::move(name), false, [op](Behaviour& b, int) {
                                     detail::StartRoutineOn(b, (static_cast<T&>(b).*op)());
                                 }});
    return *this;
}

// The description of behaviour class T, built on first use.
template <class T>
const ClassInfo& ClassOf() {
    static const ClassInfo info = [] {
        ClassInfo i;
        i.Name = std::string(T::ClassName);
        if constexpr (!std::is_abstract_v<T>) i.Create = [] { return std::unique_ptr<Behaviour>(new T()); };
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) i.Steps |= kStepUpdate;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) {
            i.Steps |= kStepLateUpdate;
        }
        if constexpr (detail::Describable<T>) {
            ClassBuilder<T> c(i);
            T::Describe(c);
        }
        return i;
    }();
    return info;
}

// The description of plain record T (a struct with a static Describe(FieldsBuilder<T>&)).
template <class T>
const RecordInfo& RecordOf() {
    static const RecordInfo info = [] {
        RecordInfo i;
        FieldsBuilder<T> f(i);
        T::Describe(f);
        return i;
    }();
    return info;
}

// Behaviour classes by name, for layouts.
class Registry {
public:
    template <class T>
    void Add() {
        Add(ClassOf<T>());
    }
    void Add(const ClassInfo& info) { byName_[info.Name] = &info; }
    const ClassInfo* Find(std::string_view name) const;

private:
    std::unordered_map<std::string, const ClassInfo*> byName_;
};

}  // namespace engine
