// Field reflection: each component type (and each nested record) describes its fields
// once, and that one description serves loading a file, copying a template and saving.
//
//   struct Level { Asset<SkyMaterial> skybox; Asset<Template> levelTemplate;
//     static void Describe(Fields<Level>& f) { f.Add("skybox", &Level::skybox); ... } };
//
// Field kinds: float, int, bool, string, Vec2, Vec3, Quat (Euler degrees), enums (by
// name or number, see DRAVIK_ENUM), std::vector of any kind, records with Describe,
// Ref<SceneObject> and Ref<Component type> (paths inside the same file), Asset<T>
// (resource paths). A value of the wrong kind throws DataError naming the field.
//
// What the code relies on is declared with the fields, and checked when a file loads:
//   f.Add("levelHolder", &LayerDefault::levelHolder, Required());  // must name an object
//   f.Needs<MonoUI>();  // the scene must hold an active MonoUI (reached through Default)
// so the code may use them without asking. Every resource an Asset field names is loaded
// when the file is read (a damaged sound fails the start, not the moment it plays).
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/Math.h"
#include "platform/data/Asset.h"
#include "platform/data/PointerMap.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

using Json = nlohmann::json;

// Bad data. what() is the whole one-line message: file, object path, component, field,
// what was expected.
class DataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a value is being read: filled in by the loader as it descends.
struct ReadContext {
    std::string file;
    std::string objectPath;
    std::string component;
    std::string field;
    // Reference fix-ups run after every object of the file exists: path -> object.
    std::function<SceneObject*(std::string_view path)> findObject;
    std::vector<std::function<void()>>* fixups = nullptr;
    // Loads of the resources the file names, run after the fix-ups; when null, resources
    // load on first use.
    std::vector<std::function<void()>>* assetLoads = nullptr;

    [[noreturn]] void Fail(std::string_view expected, const Json& got) const;
    [[noreturn]] void Fail(std::string_view message) const;
    std::string Where() const;
};

// Where a value is being written: maps objects to paths inside the saved set.
struct WriteContext {
    std::function<std::string(const SceneObject*)> pathOf; // "" when outside the set
    // The form a person edits and a loader reads back: a reference outside the set is
    // null (an empty path would fail the load), and a component reference is the bare
    // object path when the component is the first of its kind there.
    bool tidy = false;
};

// Where a value is being copied (a copy of objects made without a file): maps the
// originals to their copies, each table sorted by the original's address. References to
// anything outside the copied set stay.
struct CopyContext {
    const PointerMap<SceneObject>* objects = nullptr;
    const PointerMap<Component>* components = nullptr;
    // Or, for a copy of a kept list of originals: each original's place in the list (1 on)
    // and the copies by place (null where an original had no copy).
    const PointerMap<SceneObject, uint32_t>* objectPlaces = nullptr;
    SceneObject* const* objectsMade = nullptr;
    const PointerMap<Component, uint32_t>* componentPlaces = nullptr;
    Component* const* componentsMade = nullptr;
    SceneObject* CopyOf(SceneObject* original) const {
        return objectPlaces ? Placed(objectPlaces, objectsMade, original) : Find(objects, original);
    }
    Component* CopyOf(Component* original) const {
        return componentPlaces ? Placed(componentPlaces, componentsMade, original) : Find(components, original);
    }

private:
    // A reference into the copied set goes to the copy; any other stays as it is.
    template <class T>
    static T* Find(const PointerMap<T>* table, T* original) {
        if (!original || !table) return original;
        T* copy = table->Find(original);
        return copy ? copy : original;
    }
    template <class T>
    static T* Placed(const PointerMap<T, uint32_t>* places, T* const* made, T* original) {
        const uint32_t at = places->Find(original);
        T* copy = at > 0 ? made[at - 1] : nullptr;
        return copy ? copy : original;
    }
};

template <class T, class Enable = void>
struct FieldCodec; // Read(const Json&, T&, ReadContext&), Write(const T&, WriteContext&) -> Json,
                   // optionally Copy(const T&, T&, CopyContext&) (plain assignment otherwise)

// Copies one value as reading its written form back would: references into the copied
// set are moved to the copies, everything else is assigned.
template <class T>
void CopyValue(const T& from, T& to, CopyContext& ctx) {
    if constexpr (requires { FieldCodec<T>::Copy(from, to, ctx); }) FieldCodec<T>::Copy(from, to, ctx);
    else to = from;
}

// ---- enums ----
template <class E>
struct EnumInfo; // specialised by DRAVIK_ENUM: static const std::vector<std::pair<const char*, E>>& Values()

#define DRAVIK_ENUM(E, ...)                                                         \
    template <>                                                                     \
    struct Dravik::EnumInfo<E> {                                                    \
        static const std::vector<std::pair<const char*, E>>& Values() {            \
            static const std::vector<std::pair<const char*, E>> v = {__VA_ARGS__}; \
            return v;                                                               \
        }                                                                           \
    };

template <class T>
concept Described = requires { &T::Describe; };

template <class T>
class Fields;

struct FieldInfo {
    std::string name;
    std::function<void(const Json&, void*, ReadContext&)> read;
    std::function<Json(const void*, WriteContext&)> write;
    std::function<void(const void* from, void* to, CopyContext&)> copy;
    bool required = false; // a file must give it a value (not null, not "")
};

// The mark of a field a file must fill: a reference that must name an object or a
// component, a resource path that must name a resource.
struct Required {};

// A component type that must be in the scene (on an active object) for a component to
// work: the singletons it reaches through their Default.
struct SceneNeed {
    const char* typeName;
    bool (*isKind)(const Component*);
};

template <class T>
class Fields {
public:
    template <class M>
    Fields& Add(const char* name, M T::*member, Required) {
        Add(name, member);
        infos_.back().required = true;
        return *this;
    }
    template <class C>
    Fields& Needs() {
        needs_.push_back({C::kTypeName, [](const Component* c) { return dynamic_cast<const C*>(c) != nullptr; }});
        return *this;
    }
    const std::vector<SceneNeed>& NeedList() const { return needs_; }

    template <class M>
    Fields& Add(const char* name, M T::*member) {
        infos_.push_back(FieldInfo{
            name,
            [member](const Json& j, void* obj, ReadContext& ctx) { FieldCodec<M>::Read(j, static_cast<T*>(obj)->*member, ctx); },
            [member](const void* obj, WriteContext& ctx) { return FieldCodec<M>::Write(static_cast<const T*>(obj)->*member, ctx); },
            [member](const void* from, void* to, CopyContext& ctx) {
                CopyValue(static_cast<const T*>(from)->*member, static_cast<T*>(to)->*member, ctx);
            }});
        return *this;
    }
    const std::vector<FieldInfo>& Infos() const { return infos_; }

private:
    std::vector<FieldInfo> infos_;
    std::vector<SceneNeed> needs_;
};

template <class T>
const Fields<T>& DescriptionOf() {
    static const Fields<T> description = [] {
        Fields<T> f;
        T::Describe(f);
        return f;
    }();
    return description;
}
template <class T>
const std::vector<FieldInfo>& FieldsOf() { return DescriptionOf<T>().Infos(); }
template <class T>
const std::vector<SceneNeed>& NeedsOf() { return DescriptionOf<T>().NeedList(); }

// Reads the described fields of `obj` from the object `j`; unknown keys are errors,
// except the ones listed in `reserved` (a component's "type" and "enabled").
void ReadFields(const std::vector<FieldInfo>& fields, const Json& j, void* obj, ReadContext& ctx,
                std::initializer_list<std::string_view> reserved = {});
Json WriteFields(const std::vector<FieldInfo>& fields, const void* obj, WriteContext& ctx);
void CopyFields(const std::vector<FieldInfo>& fields, const void* from, void* to, CopyContext& ctx);

// ---- codecs ----
// Every number a data file gives a float field: positions, sizes, speeds, times and
// forces of a game world, none of which comes near a million. A larger number (or one
// the parser could not hold) is damage, and would make a world that never ends a level.
constexpr double kMaxDataNumber = 1e6;
// The value of a number within +-kMaxDataNumber; fails naming the field otherwise.
float ReadDataFloat(const Json& j, ReadContext& ctx, std::string_view expected = "a number");

template <>
struct FieldCodec<float> {
    static void Read(const Json& j, float& v, ReadContext& ctx) { v = ReadDataFloat(j, ctx); }
    static Json Write(const float& v, WriteContext&) { return v; }
};
template <>
struct FieldCodec<int> {
    static void Read(const Json& j, int& v, ReadContext& ctx);
    static Json Write(const int& v, WriteContext&) { return v; }
};
template <>
struct FieldCodec<bool> {
    static void Read(const Json& j, bool& v, ReadContext& ctx) {
        if (!j.is_boolean()) ctx.Fail("true or false", j);
        v = j.get<bool>();
    }
    static Json Write(const bool& v, WriteContext&) { return v; }
};
template <>
struct FieldCodec<std::string> {
    static void Read(const Json& j, std::string& v, ReadContext& ctx) {
        if (!j.is_string()) ctx.Fail("a string", j);
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v, WriteContext&) { return v; }
};
template <>
struct FieldCodec<Vec2> {
    static void Read(const Json& j, Vec2& v, ReadContext& ctx);
    static Json Write(const Vec2& v, WriteContext&) { return Json::array({v.x, v.y}); }
};
template <>
struct FieldCodec<Vec3> {
    static void Read(const Json& j, Vec3& v, ReadContext& ctx);
    static Json Write(const Vec3& v, WriteContext&) { return Json::array({v.x, v.y, v.z}); }
};
// Colours are [r, g, b] or [r, g, b, a], each 0..1, or a "#RRGGBB" / "#RRGGBBAA" string.
template <>
struct FieldCodec<Color> {
    static void Read(const Json& j, Color& v, ReadContext& ctx);
    // "#RRGGBB" (or "#RRGGBBAA") when that reads back to the same colour, else the list.
    static Json Write(const Color& v, WriteContext&);
};
// Rotations are written as Euler degrees [x, y, z].
template <>
struct FieldCodec<Quat> {
    static void Read(const Json& j, Quat& v, ReadContext& ctx);
    static Json Write(const Quat& v, WriteContext& ctx);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static void Read(const Json& j, E& v, ReadContext& ctx) {
        const auto& values = EnumInfo<E>::Values();
        if (j.is_string()) {
            for (auto& [name, value] : values)
                if (j.get<std::string>() == name) { v = value; return; }
        } else if (j.is_number_integer()) {
            for (auto& [name, value] : values)
                if (static_cast<long long>(value) == j.get<long long>()) { v = value; return; }
        }
        std::string expected = "one of";
        for (auto& [name, value] : values) expected += std::string(" \"") + name + "\"";
        ctx.Fail(expected, j);
    }
    static Json Write(const E& v, WriteContext&) {
        for (auto& [name, value] : EnumInfo<E>::Values())
            if (value == v) return name;
        return static_cast<long long>(v);
    }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, ReadContext& ctx) {
        if (!j.is_array()) ctx.Fail("a list", j);
        v.clear();
        v.resize(j.size());
        std::string field = ctx.field;
        for (size_t i = 0; i < j.size(); ++i) {
            ctx.field = field + "[" + std::to_string(i) + "]";
            FieldCodec<T>::Read(j[i], v[i], ctx);
        }
        ctx.field = field;
    }
    static Json Write(const std::vector<T>& v, WriteContext& ctx) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(FieldCodec<T>::Write(e, ctx));
        return a;
    }
    static void Copy(const std::vector<T>& from, std::vector<T>& to, CopyContext& ctx) {
        to.clear();
        to.resize(from.size());
        for (size_t i = 0; i < from.size(); ++i) CopyValue(from[i], to[i], ctx);
    }
};

// Records nested in components: any type with a static Describe(Fields<T>&).
template <class T>
struct FieldCodec<T, std::enable_if_t<Described<T> && !std::is_base_of_v<Component, T>>> {
    static void Read(const Json& j, T& v, ReadContext& ctx) {
        if (!j.is_object()) ctx.Fail("an object with fields", j);
        std::string field = ctx.field;
        ReadFields(FieldsOf<T>(), j, &v, ctx);
        ctx.field = field;
    }
    static Json Write(const T& v, WriteContext& ctx) { return WriteFields(FieldsOf<T>(), &v, ctx); }
    // Only the described fields, as reading would: the rest stay as they are.
    static void Copy(const T& from, T& to, CopyContext& ctx) { CopyFields(FieldsOf<T>(), &from, &to, ctx); }
};

// Reference by path: "Root/Child" for an object, "Root/Child:TypeName" for a component.
namespace detail {
SceneObject* ResolveObjectPath(std::string_view path, ReadContext& ctx);
Component* ResolveComponentPath(std::string_view path, ReadContext& ctx, std::string_view wantedType,
                                const std::function<bool(Component*)>& isKind);
std::string PathInSet(const SceneObject* target, const WriteContext& ctx); // "" when outside it
void ReadRefString(const Json& j, ReadContext& ctx, std::string& path);
} // namespace detail

template <>
struct FieldCodec<Ref<SceneObject>> {
    static void Read(const Json& j, Ref<SceneObject>& v, ReadContext& ctx);
    static Json Write(const Ref<SceneObject>& v, WriteContext& ctx);
    static void Copy(const Ref<SceneObject>& from, Ref<SceneObject>& to, CopyContext& ctx) {
        to = Ref<SceneObject>(ctx.CopyOf(from.Get()));
    }
};

template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static void Read(const Json& j, Ref<C>& v, ReadContext& ctx) {
        v = nullptr;
        if (j.is_null()) return;
        std::string path;
        detail::ReadRefString(j, ctx, path);
        if (!ctx.fixups) return;
        ReadContext where = ctx; // copied: the fix-up runs after the walk has moved on
        Ref<C>* slot = &v;
        ctx.fixups->push_back([slot, path, where]() mutable {
            Component* c = detail::ResolveComponentPath(path, where, TypeNameOf(),
                                                        [](Component* k) { return dynamic_cast<C*>(k) != nullptr; });
            *slot = Ref<C>(dynamic_cast<C*>(c));
        });
    }
    static void Copy(const Ref<C>& from, Ref<C>& to, CopyContext& ctx) {
        to = Ref<C>(dynamic_cast<C*>(ctx.CopyOf(static_cast<Component*>(from.Get()))));
    }
    static Json Write(const Ref<C>& v, WriteContext& ctx) {
        if (!v) return nullptr;
        std::string p = detail::PathInSet(&v->Object(), ctx);
        if (ctx.tidy) {
            if (p.empty()) return nullptr;
            for (auto& c : v->Object().Components()) {
                if (c->Expired() || !dynamic_cast<C*>(c.get())) continue;
                if (c.get() == static_cast<const Component*>(v.Get())) return p;
                break;
            }
        }
        std::string type = v->TypeName();
        return p + ":" + type;
    }
    static const char* TypeNameOf() {
        if constexpr (requires { C::kTypeName; }) return C::kTypeName;
        else return "";
    }
};

template <class T>
struct FieldCodec<Asset<T>> {
    static void Read(const Json& j, Asset<T>& v, ReadContext& ctx) {
        if (j.is_null()) { v = Asset<T>(); return; }
        if (!j.is_string()) ctx.Fail("a resource path (string)", j);
        std::string error;
        std::string path = j.get<std::string>();
        if (!path.empty() && !AssetPathIsValid(path, error)) ctx.Fail(error);
        v = Asset<T>(path);
        if (path.empty() || !ctx.assetLoads) return;
        ReadContext where = ctx;
        Asset<T>* slot = &v;
        ctx.assetLoads->push_back([slot, where]() {
            try {
                slot->Get();
            } catch (const DataError&) {
                throw;
            } catch (const std::exception& e) {
                where.Fail(e.what());
            }
        });
    }
    static Json Write(const Asset<T>& v, WriteContext&) { return v.Path(); }
};

} // namespace Dravik
