#include "platform/data/SceneWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/data/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace Dravik {

using OJson = nlohmann::ordered_json;

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(Vec3 a, Vec3 b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z); }
bool SameBits(Quat a, Quat b) { return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z) && SameBits(a.w, b.w); }

// The shortest decimal that reads back to the same float, as the double the parser will
// make of it: 0.3f is written 0.3, not 0.30000001192092896.
OJson Number(double d) {
    const float f = static_cast<float>(d);
    if (!std::isfinite(d) || static_cast<double>(f) != d) return d;
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec != std::errc()) return d;
    double shortest = d;
    std::from_chars(buf, end, shortest);
    return shortest;
}

// A written value in the ordered form, numbers made short on the way.
OJson Ordered(const Json& j) {
    switch (j.type()) {
    case Json::value_t::object: {
        OJson o = OJson::object();
        for (auto it = j.begin(); it != j.end(); ++it) o[it.key()] = Ordered(it.value());
        return o;
    }
    case Json::value_t::array: {
        OJson a = OJson::array();
        for (const Json& e : j) a.push_back(Ordered(e));
        return a;
    }
    case Json::value_t::number_float: return Number(j.get<double>());
    case Json::value_t::number_integer: return j.get<int64_t>();
    case Json::value_t::number_unsigned: return j.get<uint64_t>();
    case Json::value_t::boolean: return j.get<bool>();
    case Json::value_t::string: return j.get<std::string>();
    default: return nullptr;
    }
}

OJson Vector(Vec3 v) { return OJson::array({Number(v.x), Number(v.y), Number(v.z)}); }

// Euler degrees that the loader turns back into exactly `q` (as it stores them:
// normalised), preferring angles in (-180, 180] rounded to 1e-4 degree, as a person
// would type them; the unrounded angles when no rounding gives the same bits.
OJson Rotation(Quat q) {
    const Vec3 e = q.EulerAngles(); // each in [0, 360)
    const float raw[3] = {e.x, e.y, e.z};
    float options[3][2];
    for (int i = 0; i < 3; ++i) {
        float r = static_cast<float>(std::round(static_cast<double>(raw[i]) * 1e4) / 1e4);
        if (r >= 360.0f) r -= 360.0f;
        if (r == 0.0f) r = 0.0f; // never -0
        const float wrapped = r > 180.0f ? r - 360.0f : r;
        options[i][0] = wrapped;
        options[i][1] = wrapped == r ? r - 360.0f : r;
    }
    for (int pick = 0; pick < 8; ++pick) {
        const float x = options[0][pick & 1], y = options[1][(pick >> 1) & 1], z = options[2][(pick >> 2) & 1];
        if (SameBits(Quat::Euler(x, y, z).Normalized(), q)) return OJson::array({Number(x), Number(y), Number(z)});
    }
    auto half = [](float a) { return a > 180.0f ? a - 360.0f : a; };
    return OJson::array({Number(half(raw[0])), Number(half(raw[1])), Number(half(raw[2]))});
}

// The fields of a new component of each type, written, to leave out what a file need
// not say. Made once per write in a scene that never runs anything.
class Defaults {
public:
    const Json& Of(const ComponentType& type, size_t field, WriteContext& ctx) {
        auto it = written_.find(type.name);
        if (it == written_.end()) {
            if (!scene_) {
                scene_ = std::make_unique<Scene>();
                scene_->SuspendLifecycle(); // for good: nothing here is constructed
            }
            SceneObject& holder = scene_->CreateObject(type.name);
            Component& fresh = type.add(holder);
            std::vector<Json> values;
            for (const FieldInfo& f : *type.fields) values.push_back(f.write(&fresh, ctx));
            it = written_.emplace(type.name, std::move(values)).first;
        }
        return it->second.at(field);
    }

private:
    std::unique_ptr<Scene> scene_;
    std::map<std::string, std::vector<Json>> written_;
};

bool Written(const SceneObject& o, const std::function<bool(const SceneObject&)>& leaveOut) {
    return !o.Transient() && !o.MadeByTemplate() && !(leaveOut && leaveOut(o));
}

// The `index`-th live component of its type on `o`, counted as `of` counts them.
const Dravik::Component* SameComponent(const SceneObject& of, const Dravik::Component& c, const SceneObject& o) {
    size_t k = 0;
    for (auto& each : of.Components()) {
        if (each.get() == &c) break;
        if (!each->Expired() && std::strcmp(each->TypeName(), c.TypeName()) == 0) ++k;
    }
    for (auto& each : o.Components()) {
        if (each->Expired() || std::strcmp(each->TypeName(), c.TypeName()) != 0) continue;
        if (k == 0) return each.get();
        --k;
    }
    return nullptr;
}

struct Writer {
    explicit Writer(const SceneWriteOptions& o) : options(o), leaveOut(o.leaveOut) {}
    const SceneWriteOptions& options;
    const std::function<bool(const SceneObject&)>& leaveOut;
    std::unordered_map<const SceneObject*, std::string> paths;
    std::string error;
    WriteContext ctx;
    Defaults defaults;

    // Paths as the loader will resolve them: the first object along a path wins, so a
    // later object with the same path cannot be named in a reference.
    std::unordered_map<const SceneObject*, std::string> shadowed;
    // Prototype objects -> their copy here: fields written from an origin point there.
    std::unordered_map<const SceneObject*, const SceneObject*> copyOf;

    void Index(const SceneObject& o, const std::string& prefix, std::unordered_map<std::string, const SceneObject*>& taken) {
        std::string p = prefix.empty() ? o.Name() : prefix + "/" + o.Name();
        if (taken.emplace(p, &o).second) paths.emplace(&o, p);
        else shadowed.emplace(&o, p);
        if (o.Origin()) copyOf.emplace(o.Origin(), &o);
        // A template's copied objects are not written, but references may name them
        // ("Player/Rig"): the template puts them back when the file is read.
        for (Transform* c : o.GetTransform().Children()) {
            const SceneObject& child = c->Object();
            if (child.Transient() || (leaveOut && leaveOut(child))) continue;
            Index(child, p, taken);
        }
    }

    // "" for an object outside the written set (the reference is written as null: a file
    // can only name its own objects).
    std::string PathOf(const SceneObject* o) {
        if (auto it = paths.find(o); it != paths.end()) return it->second;
        if (auto it = copyOf.find(o); it != copyOf.end()) return PathOf(it->second);
        if (auto it = shadowed.find(o); it != shadowed.end() && error.empty())
            error = "object \"" + it->second + "\": another object before it has the same path, so a reference to it "
                    "would name the other one; rename one of them";
        return {};
    }

    OJson Component(const SceneObject& o, const Dravik::Component& c, const ComponentType& type) {
        OJson j = OJson::object();
        j["type"] = type.name;
        if (!c.Enabled()) j["enabled"] = false;
        const Dravik::Component* fields = &c;
        if (o.Origin() && options.fieldsFromOrigin && options.fieldsFromOrigin(c))
            if (const Dravik::Component* same = SameComponent(o, c, *o.Origin())) fields = same;
        for (size_t i = 0; i < type.fields->size(); ++i) {
            const FieldInfo& f = (*type.fields)[i];
            Json value = f.write(fields, ctx);
            if (!f.required && value == defaults.Of(type, i, ctx)) continue;
            j[f.name] = Ordered(value);
        }
        return j;
    }

    OJson Object(const SceneObject& o) {
        OJson j = OJson::object();
        j["name"] = o.Name();
        const SceneObject& flags = o.Origin() ? *o.Origin() : o;
        if (!flags.Tag().empty()) j["tag"] = flags.Tag();
        if (flags.Layer() != 0) {
            const std::string& name = o.GetScene().Layers().LayerToName(flags.Layer());
            if (name.empty()) j["layer"] = flags.Layer();
            else j["layer"] = name;
        }
        if (!flags.ActiveSelf()) j["active"] = false;
        const Transform& t = o.GetTransform();
        if (!SameBits(t.LocalPosition(), Vec3{0, 0, 0})) j["position"] = Vector(t.LocalPosition());
        if (!SameBits(t.LocalRotation(), Quat::Identity())) j["rotation"] = Rotation(t.LocalRotation());
        if (!SameBits(t.LocalScale(), Vec3{1, 1, 1})) j["scale"] = Vector(t.LocalScale());
        if (!o.TemplatePath().empty()) j["template"] = o.TemplatePath();
        OJson comps = OJson::array();
        for (auto& c : o.Components()) {
            if (c->Expired()) continue;
            const ComponentType* type = ComponentRegistry::Instance().Find(c->TypeName());
            if (!type) continue; // engine-made helpers that no file names
            comps.push_back(Component(o, *c, *type));
        }
        if (!comps.empty()) j["components"] = std::move(comps);
        OJson kids = OJson::array();
        for (Transform* child : t.Children())
            if (Written(child->Object(), leaveOut)) kids.push_back(Object(child->Object()));
        if (!kids.empty()) j["children"] = std::move(kids);
        return j;
    }
};

} // namespace

SceneWriteResult SceneWriter::Write(const std::vector<const SceneObject*>& roots, const SceneWriteOptions& options) {
    SceneWriteResult result;
    Writer w(options);
    std::unordered_map<std::string, const SceneObject*> taken;
    for (const SceneObject* r : roots)
        if (r) w.Index(*r, "", taken);
    w.ctx.tidy = true;
    w.ctx.pathOf = [&w](const SceneObject* o) { return w.PathOf(o); };
    OJson objects = OJson::array();
    for (const SceneObject* r : roots)
        if (r) objects.push_back(w.Object(*r));
    if (!w.error.empty()) {
        result.error = w.error;
        return result;
    }
    result.file = OJson::object();
    result.file["objects"] = std::move(objects);
    result.ok = true;
    return result;
}

std::string SceneWriter::Text(const nlohmann::ordered_json& file) { return file.dump(1) + "\n"; }

} // namespace Dravik
