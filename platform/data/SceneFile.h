// Scene and template files: JSON trees of objects with transforms and components, and
// the one loader that turns them into scene objects. Saving and copying use the same
// field descriptions, so a copy of a template is exactly what loading it would give.
//
// File layout:
//   { "objects": [ { "name": "Ball", "tag": "", "layer": "Default", "active": true,
//       "position": [0,0,0], "rotation": [0,0,0] (Euler degrees), "scale": [1,1,1],
//       "template": "characters/player.json" (its objects become children of this one),
//       "components": [ { "type": "MonoBallController", "enabled": true, ...fields } ],
//       "children": [ ... ] } ] }
// Every key but "name" may be left out. References inside a file are object paths from
// one of its top-level objects: "Ball/Trail", or "Ball:MonoBallController" for a
// component.
// A bad file fails with one line naming the file, the object path, the component and
// the field; nothing of it is left in the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/Reflect.h"
#include "platform/scene/Scene.h"

namespace Dravik {

struct LoadResult {
    bool ok = false;
    std::string error;                // one line, when !ok
    std::vector<SceneObject*> roots;  // the top-level objects made
    explicit operator bool() const { return ok; }
};

class SceneFile {
public:
    // Loads a resource (e.g. "scenes/game.json") into the scene, under `parent` if given.
    // The new components are constructed and enabled when loading ends; creation follows
    // with the next frame (or RunPendingCreates).
    static LoadResult Load(Scene& scene, const std::string& resourcePath, Transform* parent = nullptr);
    // `checkNeeds`: also check that the scene meets what the new components need (off
    // for a file read aside, whose copies go elsewhere).
    static LoadResult LoadJson(Scene& scene, const Json& file, const std::string& fileLabel,
                               Transform* parent = nullptr, bool checkNeeds = true);
    // The first need (Fields::Needs) of a component under `roots` that neither `scene`
    // nor `roots` meets, as the one-line error naming the file, object and component;
    // empty when all are met.
    static std::string UnmetNeed(const Scene& scene, const std::vector<SceneObject*>& roots,
                                 const std::string& fileLabel);
    // Writes objects (with their descendants) in the file layout. References to objects
    // outside the set are written with an empty path (they do not resolve when read).
    static Json Save(const std::vector<SceneObject*>& roots);
    // Copies of objects (with their descendants) in `scene` under `parent`, made directly
    // rather than through the file form but giving the same objects, components and
    // fields (rotations exactly, where the file form rounds them through Euler angles).
    // References into the copied set point at the copies; references outside it stay.
    // The originals may be in another scene. Constructed and enabled together at the end,
    // as a loaded file is.
    static LoadResult Copy(const std::vector<SceneObject*>& originals, Scene& scene, Transform* parent);
    // A copy of `original` and its descendants under `parent`, in the original's scene,
    // made while running: marked transient, so writing the scene back leaves it out.
    // (An editor's duplicate is a Copy, which writes like its original.)
    static SceneObject* Clone(SceneObject& original, Transform* parent);
    // `count` such copies (a pool of markers).
    static std::vector<SceneObject*> CloneMany(SceneObject& original, Transform* parent, int count);

    // Reads the layer names of data/physics.json into the scene's table.
    static bool LoadLayers(Scene& scene, std::string& error, const std::string& resourcePath = "physics.json");
    // The same from the file's parsed text (`file` may be a discarded parse); `fileLabel`
    // names it in the error.
    static bool ApplyLayers(Scene& scene, const Json& file, const std::string& fileLabel, std::string& error);
};

// A template: a parsed file kept for the application's life and copied under a parent.
class Template {
public:
    static std::shared_ptr<Template> LoadAsset(const std::string& path, std::string& error);
    // A template of content held in memory under a resource path, as if read from it: a
    // level being edited, played before it is saved.
    static std::shared_ptr<Template> FromJson(std::string path, Json content);
    const std::string& Path() const { return path_; }
    const Json& Content() const { return json_; }
    // A new copy under `parent`; returns its top-level objects, or the error line. The
    // file is read into objects once per scene (kept aside, never run) and copied from
    // there, so a level restarts without reading its file again.
    LoadResult Instantiate(Scene& scene, Transform* parent) const;
    // The file read into objects for `scene` (once; every resource it names loaded, and
    // what its components need found in `scene`), without a copy: a check at start, or a
    // look at what a level holds. Null with the one-line error.
    const std::vector<SceneObject*>* Prototype(Scene& scene, std::string& error) const;

private:
    std::string path_;
    Json json_;
    uint64_t serial_ = 0; // tells templates apart for the scenes that keep their originals
};

} // namespace Dravik
