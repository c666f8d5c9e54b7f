#include "platform/data/SceneFile.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/Prefetch.h"
#include "platform/data/ComponentRegistry.h"
#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"

namespace Dravik {

namespace {

struct Loader {
    Scene& scene;
    ReadContext ctx;
    std::vector<std::function<void()>> fixups;
    std::vector<std::function<void()>> assetLoads;
    std::vector<SceneObject*> made;     // every object, in creation order
    std::vector<SceneObject*> roots;
    int depth = 0;

    void ReadTransform(const Json* position, const Json* rotation, const Json* scale, Transform& t) {
        std::string saved = ctx.field;
        if (position) {
            ctx.field = "position";
            Vec3 p;
            FieldCodec<Vec3>::Read(*position, p, ctx);
            t.SetLocalPosition(p);
        }
        if (rotation) {
            ctx.field = "rotation";
            Quat q;
            FieldCodec<Quat>::Read(*rotation, q, ctx);
            t.SetLocalRotation(q);
        }
        if (scale) {
            ctx.field = "scale";
            if (scale->is_number()) {
                float s = ReadDataFloat(*scale, ctx);
                t.SetLocalScale({s, s, s});
            } else {
                Vec3 s;
                FieldCodec<Vec3>::Read(*scale, s, ctx);
                t.SetLocalScale(s);
            }
        }
        ctx.field = saved;
    }

    SceneObject& ReadObject(const Json& j, Transform* parent, const std::string& parentPath) {
        ctx.component.clear();
        ctx.field.clear();
        if (!j.is_object()) {
            ctx.objectPath = parentPath;
            ctx.Fail("an object", j);
        }
        auto nameIt = j.find("name");
        if (nameIt == j.end() || !nameIt->is_string()) {
            ctx.objectPath = parentPath.empty() ? "?" : parentPath + "/?";
            ctx.field = "name";
            ctx.Fail("a name (string)", nameIt == j.end() ? Json() : *nameIt);
        }
        std::string name = nameIt->get<std::string>();
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        ctx.objectPath = path;
        // One pass over the keys: each is known by its length and first letter, then
        // the values are read in a fixed order whatever order the file has them in.
        const Json *tag = nullptr, *layer = nullptr, *active = nullptr, *components = nullptr,
                   *children = nullptr, *nested = nullptr, *position = nullptr, *rotation = nullptr,
                   *scale = nullptr;
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string_view key = it.key();
            const Json* value = &it.value();
            if (key == "name") continue;
            else if (key == "tag") tag = value;
            else if (key == "layer") layer = value;
            else if (key == "active") active = value;
            else if (key == "position") position = value;
            else if (key == "rotation") rotation = value;
            else if (key == "scale") scale = value;
            else if (key == "components") components = value;
            else if (key == "children") children = value;
            else if (key == "template") nested = value;
            else {
                ctx.field = it.key();
                ctx.Fail("unknown object key; expected name, tag, layer, active, position, rotation, scale, template, components or children");
            }
        }
        SceneObject& obj = scene.CreateObject(name, parent);
        made.push_back(&obj);
        if (tag) {
            ctx.field = "tag";
            if (!tag->is_string()) ctx.Fail("a string", *tag);
            obj.SetTag(tag->get<std::string>());
        }
        if (layer) {
            ctx.field = "layer";
            int index = -1;
            if (layer->is_string()) index = scene.Layers().NameToLayer(layer->get<std::string>());
            else if (layer->is_number_integer() && layer->get<int64_t>() >= 0 && layer->get<int64_t>() < LayerTable::kCount)
                index = static_cast<int>(layer->get<int64_t>());
            if (index < 0 || index >= LayerTable::kCount) ctx.Fail("a layer name from physics.json or a number 0..31", *layer);
            obj.SetLayer(index);
        }
        if (active) {
            ctx.field = "active";
            if (!active->is_boolean()) ctx.Fail("true or false", *active);
            obj.SetActive(active->get<bool>());
        }
        ctx.field.clear();
        if (position || rotation || scale) ReadTransform(position, rotation, scale, obj.GetTransform());
        if (components) {
            if (!components->is_array()) {
                ctx.field = "components";
                ctx.Fail("a list of components", *components);
            }
            for (size_t i = 0; i < components->size(); ++i) ReadComponent((*components)[i], obj, i);
        }
        ctx.component.clear();
        ctx.field.clear();
        if (nested) ReadNestedTemplate(*nested, obj);
        if (children) {
            if (!children->is_array()) {
                ctx.field = "children";
                ctx.Fail("a list of objects", *children);
            }
            for (const Json& child : *children) ReadObject(child, &obj.GetTransform(), path);
        }
        return obj;
    }

    // "template": "characters/player.json" puts a copy of that file's objects under this
    // one; references inside it resolve within it.
    void ReadNestedTemplate(const Json& j, SceneObject& obj) {
        ctx.field = "template";
        if (!j.is_string()) ctx.Fail("a resource path of a template file", j);
        std::string path = j.get<std::string>();
        if (++depth > 8) ctx.Fail("templates nested more than 8 deep (a template that includes itself?)");
        std::shared_ptr<Template> t;
        try {
            t = AssetCache<Template>::Get(path);
        } catch (const std::exception& e) {
            ctx.Fail(e.what());
        }
        Loader nested{scene, {}, {}, {}, {}, {}};
        nested.ctx.file = path;
        nested.depth = depth;
        try {
            nested.Run(t->Content(), &obj.GetTransform());
        } catch (...) {
            made.insert(made.end(), nested.made.begin(), nested.made.end());
            throw;
        }
        obj.SetTemplatePath(path);
        for (SceneObject* o : nested.made) o->SetMadeByTemplate(true);
        made.insert(made.end(), nested.made.begin(), nested.made.end());
        --depth;
        ctx.field.clear();
    }

    void ReadComponent(const Json& j, SceneObject& obj, size_t index) {
        ctx.field.clear();
        ctx.component = "#" + std::to_string(index);
        if (!j.is_object()) ctx.Fail("a component object with a \"type\"", j);
        auto typeIt = j.find("type");
        if (typeIt == j.end() || !typeIt->is_string()) ctx.Fail("a \"type\" naming a registered component", j);
        std::string typeName = typeIt->get<std::string>();
        ctx.component = typeName;
        const ComponentType* type = ComponentRegistry::Instance().Find(typeName);
        if (!type) ctx.Fail("unknown component type \"" + typeName + "\"");
        Component& c = type->add(obj);
        if (auto it = j.find("enabled"); it != j.end()) {
            ctx.field = "enabled";
            if (!it->is_boolean()) ctx.Fail("true or false", *it);
            c.SetEnabled(it->get<bool>());
            ctx.field.clear();
        }
        ReadFields(*type->fields, j, &c, ctx, {"type", "enabled"});
    }

    SceneObject* Find(std::string_view path) {
        std::vector<Transform*> rootTransforms;
        for (SceneObject* r : roots) rootTransforms.push_back(&r->GetTransform());
        return SceneObject::FindByPath(rootTransforms, path);
    }

    void Run(const Json& file, Transform* parent) {
        ctx.findObject = [this](std::string_view p) { return Find(p); };
        ctx.fixups = &fixups;
        ctx.assetLoads = &assetLoads;
        if (!file.is_object() || !file.contains("objects") || !file["objects"].is_array())
            ctx.Fail("a file of the form {\"objects\": [ ... ]}", file.is_object() ? Json("{...}") : file);
        for (auto it = file.begin(); it != file.end(); ++it)
            if (it.key() != "objects") {
                ctx.field = it.key();
                ctx.Fail("unknown top-level key; expected \"objects\"");
            }
        for (const Json& o : file["objects"]) roots.push_back(&ReadObject(o, parent, ""));
        for (auto& fix : fixups) fix();
        for (auto& load : assetLoads) load();
    }
};

// Every object of the trees under `roots`, parents before children.
void CollectTree(const std::vector<SceneObject*>& roots, std::vector<const SceneObject*>& out) {
    std::vector<const SceneObject*> stack(roots.rbegin(), roots.rend());
    while (!stack.empty()) {
        const SceneObject* o = stack.back();
        stack.pop_back();
        out.push_back(o);
        const auto& children = o->GetTransform().Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(&(*it)->Object());
    }
}

std::string PathOf(const SceneObject& o) {
    std::string path = o.Name();
    for (const Transform* t = o.GetTransform().Parent(); t; t = t->Parent()) path = t->Object().Name() + "/" + path;
    return path;
}

bool Holds(const std::vector<const SceneObject*>& objects, const SceneNeed& need) {
    for (const SceneObject* o : objects) {
        if (!o->ActiveInHierarchy()) continue;
        for (auto& c : o->Components())
            if (!c->Expired() && need.isKind(c.get())) return true;
    }
    return false;
}
} // namespace

std::string SceneFile::UnmetNeed(const Scene& scene, const std::vector<SceneObject*>& roots, const std::string& fileLabel) {
    std::vector<const SceneObject*> made;
    CollectTree(roots, made);
    std::vector<const SceneObject*> everything; // the scene's objects, then the new ones
    std::vector<SceneObject*> sceneRoots;
    for (Transform* t : scene.RootTransforms()) sceneRoots.push_back(&t->Object());
    CollectTree(sceneRoots, everything);
    if (!roots.empty() && &roots.front()->GetScene() != &scene) everything.insert(everything.end(), made.begin(), made.end());
    std::vector<const char*> met;
    for (const SceneObject* o : made) {
        for (auto& c : o->Components()) {
            const ComponentType* type = ComponentRegistry::Instance().Find(c->TypeName());
            if (!type || !type->needs) continue;
            for (const SceneNeed& need : *type->needs) {
                if (std::find(met.begin(), met.end(), need.typeName) != met.end()) continue;
                if (!Holds(everything, need))
                    return fileLabel + ": object \"" + PathOf(*o) + "\", component " + c->TypeName() + ": needs a " +
                           need.typeName + " on an active object of the scene; none was found";
                met.push_back(need.typeName);
            }
        }
    }
    return {};
}

LoadResult SceneFile::LoadJson(Scene& scene, const Json& file, const std::string& fileLabel, Transform* parent,
                               bool checkNeeds) {
    LoadResult result;
    Loader loader{scene, {}, {}, {}, {}, {}};
    loader.ctx.file = fileLabel;
    scene.SuspendLifecycle();
    try {
        loader.Run(file, parent);
        if (checkNeeds) {
            std::string unmet = UnmetNeed(scene, loader.roots, fileLabel);
            if (!unmet.empty()) throw DataError(unmet);
        }
    } catch (const std::exception& e) {
        result.error = e.what();
        // Leave nothing half-built: none of these was constructed yet.
        for (auto it = loader.made.rbegin(); it != loader.made.rend(); ++it) {
            Ref<SceneObject> o(*it);
            if (o) scene.DestroyImmediate(*o);
        }
        scene.ResumeLifecycle();
        return result;
    }
    scene.ResumeLifecycle();
    result.ok = true;
    result.roots = loader.roots;
    return result;
}

LoadResult SceneFile::Load(Scene& scene, const std::string& resourcePath, Transform* parent) {
    Json file;
    LoadResult r;
    if (!ReadJsonResource(resourcePath, file, r.error)) return r;
    return LoadJson(scene, file, resourcePath, parent);
}

namespace {
Json SaveObject(SceneObject& obj, WriteContext& ctx) {
    Json j = Json::object();
    j["name"] = obj.Name();
    if (!obj.Tag().empty()) j["tag"] = obj.Tag();
    if (obj.Layer() != 0) j["layer"] = obj.Layer();
    if (!obj.ActiveSelf()) j["active"] = false;
    Transform& t = obj.GetTransform();
    j["position"] = FieldCodec<Vec3>::Write(t.LocalPosition(), ctx);
    j["rotation"] = FieldCodec<Quat>::Write(t.LocalRotation(), ctx);
    j["scale"] = FieldCodec<Vec3>::Write(t.LocalScale(), ctx);
    Json comps = Json::array();
    for (auto& c : obj.Components()) {
        if (c->Expired()) continue;
        const ComponentType* type = ComponentRegistry::Instance().Find(c->TypeName());
        if (!type) continue; // engine-made helpers that no file names
        Json cj = WriteFields(*type->fields, c.get(), ctx);
        cj["type"] = type->name;
        if (!c->Enabled()) cj["enabled"] = false;
        comps.push_back(std::move(cj));
    }
    if (!comps.empty()) j["components"] = std::move(comps);
    Json kids = Json::array();
    for (Transform* child : t.Children()) kids.push_back(SaveObject(child->Object(), ctx));
    if (!kids.empty()) j["children"] = std::move(kids);
    return j;
}
} // namespace

Json SceneFile::Save(const std::vector<SceneObject*>& roots) {
    std::unordered_map<const SceneObject*, std::string> paths;
    std::function<void(SceneObject&, const std::string&)> index = [&](SceneObject& o, const std::string& prefix) {
        std::string p = prefix.empty() ? o.Name() : prefix + "/" + o.Name();
        paths.emplace(&o, p); // the first object of a path wins, as loading resolves it
        for (Transform* c : o.GetTransform().Children()) index(c->Object(), p);
    };
    for (SceneObject* r : roots) index(*r, "");
    WriteContext ctx;
    ctx.pathOf = [&](const SceneObject* o) {
        auto it = paths.find(o);
        return it == paths.end() ? std::string() : it->second;
    };
    Json file = Json::object();
    file["objects"] = Json::array();
    for (SceneObject* r : roots) file["objects"].push_back(SaveObject(*r, ctx));
    return file;
}

namespace {
struct PendingFields {
    const ComponentType* type;
    const Component* from;
    Component* to;
};
// A copy's tables, kept from one copy to the next on this thread: a restart copies the
// same level again, and tables made afresh would be grown (and rehashed) some ten times
// over each time. A copy made while another is under way takes tables of its own.
// The originals last copied from a never-run scene, laid out in the order a copy makes
// its objects (each before its children, children in order) with where each one's
// parent sits in the list: kept while that scene keeps its structure, so a restart walks
// a list and asks for the memory of the originals a few places on, which a walk down the
// tree cannot know in time (a level's originals are cold by the time it restarts).
// Each original's place in the list (and each of their components' in the list of
// those) is kept with it: a copy writes its objects into a list by place, and the copied
// references find their copies through the kept places, where entering some forty
// thousand copies in a table afresh at every restart (and clearing it after) would wait
// on memory at each entry.
struct FlatOriginals {
    const Scene* scene = nullptr;
    uint64_t version = 0;
    std::vector<Ref<SceneObject>> roots; // a root destroyed since reads as null
    std::vector<const SceneObject*> objects;
    std::vector<int32_t> parentAt; // -1: a root, under the copy's parent
    std::vector<const Component*> components; // every original's components, object by object
    std::vector<uint32_t> componentsFrom;     // where each object's components start there
    PointerMap<SceneObject, uint32_t> objectPlaces;   // 1 + the place in `objects`
    PointerMap<Component, uint32_t> componentPlaces;  // 1 + the place in `components`
};
struct CopyRoom {
    PointerMap<SceneObject> objects;
    PointerMap<Component> components;
    std::vector<PendingFields> pending;
    FlatOriginals flat;
    std::vector<SceneObject*> made;          // the copies, by their originals' places in `flat`
    std::vector<Component*> madeComponents;  // the same for components (null: not copied)
    bool inUse = false;
};
CopyRoom* TakeRoom(CopyRoom& own) {
    static thread_local CopyRoom kept;
    if (kept.inUse) return &own;
    kept.inUse = true;
    return &kept;
}

// Makes the objects and components first, then copies the fields, so references can be
// moved to copies made later in the walk. One copier can make several copies in turn
// (Reset between them), keeping its tables' room.
struct Copier {
    Scene& scene;
    CopyRoom own;
    CopyRoom* room;
    PointerMap<SceneObject>& objects;
    PointerMap<Component>& components;
    using Pending = PendingFields;
    std::vector<Pending>& pending;
    // Type names are one literal per type: the registry is searched once per type.
    std::vector<std::pair<const char*, const ComponentType*>> types;
    // Copies made while running (pools): never written back to a file.
    bool transient = false;
    bool fromPrototype = false;

    explicit Copier(Scene& s, bool makesTransient = false)
        : scene(s), room(TakeRoom(own)), objects(room->objects), components(room->components), pending(room->pending),
          transient(makesTransient) {}
    ~Copier() {
        Reset();
        room->inUse = false;
    }
    Copier(const Copier&) = delete;
    Copier& operator=(const Copier&) = delete;
    void Reset() {
        objects.Clear();
        components.Clear();
        pending.clear();
    }
    const ComponentType* TypeOf(const Component& c) {
        const char* name = c.TypeName();
        // Components of one type come in runs (a rig's meshes): the last one is asked first.
        if (lastType < types.size() && types[lastType].first == name) return types[lastType].second;
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i].first == name) {
                lastType = i;
                return types[i].second;
            }
        const ComponentType* t = ComponentRegistry::Instance().Find(name);
        lastType = types.size();
        types.emplace_back(name, t);
        return t;
    }
    size_t lastType = 0;

    SceneObject& CopyObject(const SceneObject& src, Transform* parent) {
        // The originals (a template's prototype) are read once per copy and cold by then.
        src.PrefetchChildrenAndComponents();
        SceneObject& o = CopyOne(src, parent);
        const auto& children = src.GetTransform().Children();
        if (&src.GetScene() != &scene) {
            for (Transform* child : children) CopyObject(child->Object(), &o.GetTransform());
        } else {
            // A snapshot: the copy may be going under the original itself.
            const std::vector<Transform*> kept(children.begin(), children.end());
            for (Transform* child : kept) CopyObject(child->Object(), &o.GetTransform());
        }
        return o;
    }

    bool FlatIsCurrent(const std::vector<SceneObject*>& originals) const {
        const FlatOriginals& f = room->flat;
        const Scene& from = originals.front()->GetScene();
        if (f.scene != &from || f.version != from.StructureVersion() || f.roots.size() != originals.size()) return false;
        for (size_t i = 0; i < originals.size(); ++i)
            if (f.roots[i].Get() != originals[i]) return false;
        return true;
    }

    void Flatten(const std::vector<SceneObject*>& originals) {
        if (FlatIsCurrent(originals)) return;
        FlatOriginals& f = room->flat;
        f.scene = &originals.front()->GetScene();
        f.version = f.scene->StructureVersion();
        f.roots.assign(originals.begin(), originals.end());
        f.objects.clear();
        f.parentAt.clear();
        f.components.clear();
        f.componentsFrom.clear();
        f.objectPlaces = {};
        f.componentPlaces = {};
        auto add = [&f](auto& self, const SceneObject& o, int32_t parent) -> void {
            const auto at = static_cast<int32_t>(f.objects.size());
            f.objects.push_back(&o);
            f.parentAt.push_back(parent);
            f.objectPlaces.Insert(&o, static_cast<uint32_t>(at) + 1);
            f.componentsFrom.push_back(static_cast<uint32_t>(f.components.size()));
            for (const auto& c : o.Components()) {
                f.components.push_back(c.get());
                f.componentPlaces.Insert(c.get(), static_cast<uint32_t>(f.components.size()));
            }
            for (Transform* child : o.GetTransform().Children()) self(self, child->Object(), at);
        };
        for (SceneObject* o : originals)
            if (o) add(add, *o, -1);
    }

    // The same objects in the same order as CopyObject over each original, from the flat
    // list (originals in a never-run scene, which nothing copied changes under the walk).
    void CopyFlat(const std::vector<SceneObject*>& originals, Transform* parent, std::vector<SceneObject*>& roots) {
        Flatten(originals);
        const FlatOriginals& f = room->flat;
        const size_t n = f.objects.size();
        std::vector<SceneObject*>& made = room->made;
        made.resize(n);
        room->madeComponents.assign(f.components.size(), nullptr);
        // An original's own memory first; a few places later its lists, at hand by then,
        // tell where its components and children are.
        constexpr size_t kObjectAhead = 16, kListsAhead = 8;
        for (size_t i = 0; i < n; ++i) {
            if (i + kObjectAhead < n) PrefetchWhole<SceneObject>(f.objects[i + kObjectAhead]);
            if (i + kListsAhead < n) f.objects[i + kListsAhead]->PrefetchChildrenAndComponents();
            const int32_t up = f.parentAt[i];
            made[i] = &CopyOne(*f.objects[i], up < 0 ? parent : &made[static_cast<size_t>(up)]->GetTransform(),
                               room->madeComponents.data() + f.componentsFrom[i]);
            if (up < 0) roots.push_back(made[i]);
        }
    }

    // One object and its components, without its children. `placed`: the copies go
    // there, one place per component of the original (null where none is made), rather
    // than into the tables.
    SceneObject& CopyOne(const SceneObject& src, Transform* parent, Component** placed = nullptr) {
        SceneObject& o = scene.CreateObject(src.Name(), parent);
        if (!placed) objects.Insert(&src, &o);
        if (!src.Tag().empty()) o.SetTag(src.Tag());
        if (src.Layer() != 0) o.SetLayer(src.Layer());
        if (!src.ActiveSelf()) o.SetActive(false);
        if (!src.TemplatePath().empty()) o.SetTemplatePath(src.TemplatePath());
        o.SetMadeByTemplate(src.MadeByTemplate());
        o.SetTransient(src.Transient() || transient);
        o.SetOrigin(src.Origin() ? src.Origin() : (fromPrototype ? &src : nullptr));
        o.GetTransform().CopyLocalPlacement(src.GetTransform());
        // Room for what comes, once, rather than grown as it comes.
        o.ReserveComponents(src.Components().size());
        o.GetTransform().ReserveChildren(src.GetTransform().Children().size());
        for (auto& c : src.Components()) {
            Component** at = placed ? placed++ : nullptr;
            if (c->Expired()) continue;
            const ComponentType* type = TypeOf(*c);
            if (!type) continue; // engine-made helpers that no file names
            Component& copy = type->add(o);
            if (!c->Enabled()) copy.SetEnabled(false);
            if (at) *at = &copy;
            else components.Insert(c.get(), &copy);
            if (type->fields) pending.push_back({type, c.get(), &copy});
        }
        return o;
    }

    LoadResult Copy(const std::vector<SceneObject*>& originals, Transform* parent) {
        LoadResult result;
        // Originals in a scene that never runs are prototypes, untouched since their file
        // was read: each copy remembers its own.
        fromPrototype = !originals.empty() && originals.front() && &originals.front()->GetScene() != &scene &&
                        originals.front()->GetScene().LifecycleSuspended();
        // The flat walk watches one scene's structure: originals from several walk the tree.
        // (A prototype's first original is there, so the others are compared with its scene.)
        const bool flat = fromPrototype && std::all_of(originals.begin(), originals.end(), [&](const SceneObject* o) {
            return !o || &o->GetScene() == &originals.front()->GetScene();
        });
        scene.SuspendLifecycle();
        if (flat) {
            CopyFlat(originals, parent, result.roots);
        } else {
            for (SceneObject* o : originals)
                if (o) result.roots.push_back(&CopyObject(*o, parent));
        }
        CopyContext ctx{&objects, &components};
        if (flat) {
            ctx.objectPlaces = &room->flat.objectPlaces;
            ctx.objectsMade = room->made.data();
            ctx.componentPlaces = &room->flat.componentPlaces;
            ctx.componentsMade = room->madeComponents.data();
        }
        for (const Pending& p : pending) CopyFields(*p.type->fields, p.from, p.to, ctx);
        scene.ResumeLifecycle();
        result.ok = true;
        return result;
    }
};

// The templates a scene has instantiated, each read once into a scene of its own whose
// lifecycle stays suspended (nothing there is ever constructed or run) and copied from
// there afterwards. Goes with the scene.
struct TemplatePrototypes : SceneExtension {
    explicit TemplatePrototypes(Scene&) {}
    struct Prototype {
        std::unique_ptr<Scene> scene;
        std::vector<SceneObject*> roots;
    };
    std::unordered_map<uint64_t, Prototype> byTemplate; // by the template's serial number
};
} // namespace

LoadResult SceneFile::Copy(const std::vector<SceneObject*>& originals, Scene& scene, Transform* parent) {
    Copier copier(scene);
    return copier.Copy(originals, parent);
}

SceneObject* SceneFile::Clone(SceneObject& original, Transform* parent) {
    Copier copier(original.GetScene(), true);
    LoadResult r = copier.Copy({&original}, parent);
    return r.roots.empty() ? nullptr : r.roots.front();
}

std::vector<SceneObject*> SceneFile::CloneMany(SceneObject& original, Transform* parent, int count) {
    std::vector<SceneObject*> copies;
    copies.reserve(static_cast<size_t>(std::max(count, 0)));
    Copier copier(original.GetScene(), true);
    for (int i = 0; i < count; ++i) {
        copier.Reset();
        LoadResult r = copier.Copy({&original}, parent);
        if (!r.roots.empty()) copies.push_back(r.roots.front());
    }
    return copies;
}

bool SceneFile::LoadLayers(Scene& scene, std::string& error, const std::string& resourcePath) {
    Json j;
    if (!ReadJsonResource(resourcePath, j, error)) return false;
    return ApplyLayers(scene, j, resourcePath, error);
}

bool SceneFile::ApplyLayers(Scene& scene, const Json& j, const std::string& fileLabel, std::string& error) {
    if (j.is_discarded() || !j.is_object() || !j.contains("layers") || !j["layers"].is_array()) {
        error = fileLabel + ": expected {\"layers\": [\"Default\", ...], ...}";
        return false;
    }
    const Json& layers = j["layers"];
    if (layers.size() > LayerTable::kCount) {
        error = fileLabel + ": field \"layers\": expected at most 32 names";
        return false;
    }
    for (size_t i = 0; i < layers.size(); ++i) {
        if (!layers[i].is_string()) {
            error = fileLabel + ": field \"layers[" + std::to_string(i) + "]\": expected a layer name (string)";
            return false;
        }
        scene.Layers().SetName(static_cast<int>(i), layers[i].get<std::string>());
    }
    return true;
}

namespace {
uint64_t NextTemplateSerial() {
    static uint64_t lastSerial = 0;
    return ++lastSerial;
}
} // namespace

std::shared_ptr<Template> Template::LoadAsset(const std::string& path, std::string& error) {
    auto t = std::make_shared<Template>();
    t->path_ = path;
    t->serial_ = NextTemplateSerial();
    if (!ReadJsonResource(path, t->json_, error)) return nullptr;
    return t;
}

std::shared_ptr<Template> Template::FromJson(std::string path, Json content) {
    auto t = std::make_shared<Template>();
    t->path_ = std::move(path);
    t->json_ = std::move(content);
    t->serial_ = NextTemplateSerial();
    return t;
}

const std::vector<SceneObject*>* Template::Prototype(Scene& scene, std::string& error) const {
    auto& prototypes = scene.Extension<TemplatePrototypes>().byTemplate;
    auto it = prototypes.find(serial_);
    if (it == prototypes.end()) {
        TemplatePrototypes::Prototype p;
        p.scene = std::make_unique<Scene>();
        p.scene->Layers() = scene.Layers();
        p.scene->SuspendLifecycle(); // for good
        // What its components need is looked for where the copies go, not here.
        LoadResult read = SceneFile::LoadJson(*p.scene, json_, path_, nullptr, false);
        if (!read) {
            error = read.error;
            return nullptr;
        }
        error = SceneFile::UnmetNeed(scene, read.roots, path_);
        if (!error.empty()) return nullptr;
        p.roots = std::move(read.roots);
        it = prototypes.emplace(serial_, std::move(p)).first;
    }
    return &it->second.roots;
}

LoadResult Template::Instantiate(Scene& scene, Transform* parent) const {
    LoadResult r;
    const std::vector<SceneObject*>* roots = Prototype(scene, r.error);
    if (!roots) return r;
    return SceneFile::Copy(*roots, scene, parent);
}

} // namespace Dravik
