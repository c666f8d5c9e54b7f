/*
 * Reads, copies and writes the fields of an object from a list of FieldInfo, and reports bad data
 * as a DataError naming the place. ReadFields finds the field for each key and hands the value to
 * its codec, which checks it. One ReadContext is shared along the walk: its field name grows on
 * the way down and is put back on the way up. An object reference is read in two stages, the path
 * at once and the object through ctx.fixups, so that list must run after the objects exist.
 */
#include "platform/data/Reflect.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>

#include "platform/data/Resources.h"

namespace Dravik {

bool AssetPathIsValid(const std::string& path, std::string& error) { return Resources::IsConfined(path, error); }

namespace {
// Text over 40 bytes becomes its first 37 plus three dots, so an error line stays short.
std::string Shorten(const Json& j) {
    std::string s = j.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}
} // namespace

std::string ReadContext::Where() const {
    std::string w = file.empty() ? std::string("<data>") : file;
    if (!objectPath.empty()) w += ": object \"" + objectPath + "\"";
    if (!component.empty()) w += ", component " + component;
    if (!field.empty()) w += ", field \"" + field + "\"";
    return w;
}

void ReadContext::Fail(std::string_view expected, const Json& got) const {
    throw DataError(Where() + ": expected " + std::string(expected) + ", got " + Shorten(got));
}

void ReadContext::Fail(std::string_view message) const { throw DataError(Where() + ": " + std::string(message)); }

// The first pass walks the keys present, the second looks for required fields with no key. An
// optional field that is absent keeps the value obj already had. obj must be of the type the list
// was made for, since the readers cast it back from void. A throw leaves obj partly filled.
void ReadFields(const std::vector<FieldInfo>& fields, const Json& j, void* obj, ReadContext& ctx,
                std::initializer_list<std::string_view> reserved) {
    if (!j.is_object()) ctx.Fail("an object with fields", j);
    std::string outer = ctx.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
        auto f = std::find_if(fields.begin(), fields.end(), [&](const FieldInfo& fi) { return fi.name == key; });
        // Set before the checks so that a failure names this key: outer "spawn" and key "pos" give
        // "spawn.pos".
        ctx.field = outer.empty() ? key : outer + "." + key;
        if (f == fields.end()) {
            std::string known;
            for (auto& fi : fields) known += (known.empty() ? "" : ", ") + fi.name;
            ctx.Fail("unknown field; expected one of: " + (known.empty() ? std::string("(none)") : known));
        }
        // Tested before the codec runs, because the reference and asset codecs accept null as no
        // target.
        if (f->required && (it.value().is_null() || (it.value().is_string() && it.value().get<std::string>().empty())))
            ctx.Fail("a value: this field is required");
        f->read(it.value(), obj, ctx);
    }
    for (const FieldInfo& f : fields) {
        if (!f.required || j.contains(f.name)) continue;
        ctx.field = outer.empty() ? f.name : outer + "." + f.name;
        ctx.Fail("required field is missing");
    }
    ctx.field = outer;
}

void CopyFields(const std::vector<FieldInfo>& fields, const void* from, void* to, CopyContext& ctx) {
    for (const FieldInfo& f : fields) f.copy(from, to, ctx);
}

Json WriteFields(const std::vector<FieldInfo>& fields, const void* obj, WriteContext& ctx) {
    // Starts as an object so that an empty field list writes {} and not null, which ReadFields
    // would refuse.
    Json out = Json::object();
    for (auto& f : fields) out[f.name] = f.write(obj, ctx);
    return out;
}

float ReadDataFloat(const Json& j, ReadContext& ctx, std::string_view expected) {
    if (!j.is_number()) ctx.Fail(expected, j);
    const double d = j.get<double>();
    // Negated so that NaN, for which <= is false, fails along with numbers beyond the limit.
    if (!(std::fabs(d) <= kMaxDataNumber))
        ctx.Fail(std::string(expected) + " between -1000000 and 1000000", j);
    return static_cast<float>(d);
}

void FieldCodec<int>::Read(const Json& j, int& v, ReadContext& ctx) {
    // Whole numbers only, and only those an int holds: nothing is cut to fit.
    const char* expected = "a whole number between -2147483648 and 2147483647";
    // Must come before the signed branch: the library counts unsigned numbers as integers too, and
    // 18446744073709551615 fetched as int64_t would become -1 and pass.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > static_cast<uint64_t>(INT_MAX)) ctx.Fail(expected, j);
        v = static_cast<int>(j.get<uint64_t>());
        return;
    }
    if (j.is_number_integer()) {
        const int64_t n = j.get<int64_t>();
        if (n < INT_MIN || n > INT_MAX) ctx.Fail(expected, j);
        v = static_cast<int>(n);
        return;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        // 3.0 is taken as 3, while 3.5 fails the floor test. The range test has to hold before the
        // cast, which is undefined for a double no int can hold.
        if (d >= static_cast<double>(INT_MIN) && d <= static_cast<double>(INT_MAX) && d == std::floor(d)) {
            v = static_cast<int>(d);
            return;
        }
    }
    ctx.Fail(expected, j);
}

// Callers pass a local array of n floats and assign their value afterwards, so a bad element
// leaves the field as it was.
static void ReadFloats(const Json& j, float* out, int n, ReadContext& ctx, const char* expected) {
    if (!j.is_array() || j.size() != static_cast<size_t>(n)) ctx.Fail(expected, j);
    for (int i = 0; i < n; ++i) out[i] = ReadDataFloat(j[static_cast<size_t>(i)], ctx, expected);
}

void FieldCodec<Vec2>::Read(const Json& j, Vec2& v, ReadContext& ctx) {
    float f[2];
    ReadFloats(j, f, 2, ctx, "a list of 2 numbers [x, y]");
    v = {f[0], f[1]};
}

void FieldCodec<Vec3>::Read(const Json& j, Vec3& v, ReadContext& ctx) {
    float f[3];
    ReadFloats(j, f, 3, ctx, "a list of 3 numbers [x, y, z]");
    v = {f[0], f[1], f[2]};
}

void FieldCodec<Color>::Read(const Json& j, Color& v, ReadContext& ctx) {
    const char* expected = "a colour [r, g, b] or [r, g, b, a] (0..1) or \"#RRGGBB\"";
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') ctx.Fail(expected, j);
        // Alpha starts at 255, so "#FF8000", with three pairs, gives 255, 128, 0, 255.
        unsigned channels[4] = {255, 255, 255, 255};
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            unsigned value = 0;
            // Skips the '#': i = 2 reads characters 3 and 4 into channel 1, and "80" becomes 8 *
            // 16 + 0 = 128.
            for (size_t k = 1 + i; k < 3 + i; ++k) {
                char c = s[k];
                int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
                if (d < 0) ctx.Fail(expected, j);
                value = value * 16 + static_cast<unsigned>(d);
            }
            channels[i / 2] = value;
        }
        v = {channels[0] / 255.0f, channels[1] / 255.0f, channels[2] / 255.0f, channels[3] / 255.0f};
        return;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) ctx.Fail(expected, j);
    float f[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) f[i] = ReadDataFloat(j[i], ctx, expected);
    v = {f[0], f[1], f[2], f[3]};
}

Json FieldCodec<Color>::Write(const Color& v, WriteContext&) {
    const float channels[4] = {v.r, v.g, v.b, v.a};
    char hex[10] = "#";
    for (int i = 0; i < 4; ++i) {
        const float c = channels[i];
        if (!(c >= 0.0f && c <= 1.0f)) return Json::array({v.r, v.g, v.b, v.a});
        const long k = std::lround(static_cast<double>(c) * 255.0);
        // One channel that does not survive the round trip sends the whole colour out as a list:
        // 0.5 gives 127.5, rounded to 128, and 128 / 255 is about 0.502. The division must match
        // the one in Read.
        if (static_cast<float>(k) / 255.0f != c) return Json::array({v.r, v.g, v.b, v.a});
        static const char digits[] = "0123456789ABCDEF";
        hex[1 + 2 * i] = digits[k >> 4];
        hex[2 + 2 * i] = digits[k & 15];
    }
    // With alpha 1 the text ends after six digits, since Read fills in 255; otherwise after eight.
    hex[v.a == 1.0f ? 7 : 9] = '\0';
    return std::string(hex);
}

void FieldCodec<Quat>::Read(const Json& j, Quat& v, ReadContext& ctx) {
    float f[3];
    ReadFloats(j, f, 3, ctx, "Euler angles in degrees [x, y, z]");
    v = Quat::Euler(f[0], f[1], f[2]);
}

Json FieldCodec<Quat>::Write(const Quat& v, WriteContext&) {
    Vec3 e = v.EulerAngles();
    return Json::array({e.x, e.y, e.z});
}

namespace detail {

void ReadRefString(const Json& j, ReadContext& ctx, std::string& path) {
    if (!j.is_string()) ctx.Fail("a path to an object in this file (string) or null", j);
    path = j.get<std::string>();
}

SceneObject* ResolveObjectPath(std::string_view path, ReadContext& ctx) {
    SceneObject* o = ctx.findObject ? ctx.findObject(path) : nullptr;
    if (!o) ctx.Fail("no object at path \"" + std::string(path) + "\" in this file");
    return o;
}

// A type named after the colon must match exactly, and isKind must accept the component as well.
// Without a type, the first component isKind accepts is taken.
Component* ResolveComponentPath(std::string_view path, ReadContext& ctx, std::string_view wantedType,
                                const std::function<bool(Component*)>& isKind) {
    std::string_view objectPath = path;
    std::string_view typeName;
    // Splits at the last colon, so "A:B:Type" means object "A:B" and type "Type".
    if (auto colon = path.rfind(':'); colon != std::string_view::npos) {
        objectPath = path.substr(0, colon);
        typeName = path.substr(colon + 1);
    }
    SceneObject* o = ResolveObjectPath(objectPath, ctx);
    for (auto& comp : o->Components()) {
        if (!typeName.empty() && typeName != comp->TypeName()) continue;
        if (isKind(comp.get())) return comp.get();
    }
    ctx.Fail("object \"" + std::string(objectPath) + "\" has no component " +
             std::string(typeName.empty() ? wantedType : typeName) + " of the kind this field holds");
}

std::string PathInSet(const SceneObject* target, const WriteContext& ctx) {
    return ctx.pathOf ? ctx.pathOf(target) : std::string();
}

} // namespace detail

void FieldCodec<Ref<SceneObject>>::Read(const Json& j, Ref<SceneObject>& v, ReadContext& ctx) {
    // The reference is null until its fix-up runs, and stays null when the context has no fix-up
    // list.
    v = nullptr;
    if (j.is_null()) return;
    std::string path;
    detail::ReadRefString(j, ctx, path);
    if (!ctx.fixups) return;
    ReadContext where = ctx;
    Ref<SceneObject>* slot = &v;
    // Keeps the address of the field, so whatever contains it must not move or be freed before the
    // fix-ups run. The context is copied because ctx.field will have changed by then.
    ctx.fixups->push_back([slot, path, where]() mutable { *slot = detail::ResolveObjectPath(path, where); });
}

Json FieldCodec<Ref<SceneObject>>::Write(const Ref<SceneObject>& v, WriteContext& ctx) {
    if (!v) return nullptr;
    std::string p = detail::PathInSet(v.Get(), ctx);
    if (ctx.tidy && p.empty()) return nullptr;
    return p;
}

} // namespace Dravik
