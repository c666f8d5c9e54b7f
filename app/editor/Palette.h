// The kinds a designer adds to a level: one prototype of each, read once from
// data/editor/palette.json (written by tools/make_levels.py with the same recipes as the
// levels) and copied into the level being edited. A copy gets a free name ("Enemy 4");
// a goalkeeper's copy watches the level's own Ball Watch.
#pragma once

#include <memory>
#include <string>

#include "app/editor/LevelItems.h"
#include "platform/data/SceneFile.h"

namespace Dravik::Editor {

class Palette {
public:
    static constexpr const char* kPath = "editor/palette.json";
    // Reads the prototypes for `scene`; false with one line naming the file.
    bool Load(Scene& scene, std::string& error);
    // A new copy of the kind under `level` (appended last, in place, but not yet part of
    // any command), or null with `error`. `ballWatch` is the level's Ball Watch for a
    // keeper to follow (the caller adds one first when the level has none).
    SceneObject* Make(ItemKind kind, SceneObject& level, SceneObject* ballWatch, std::string& error);

private:
    SceneObject* Prototype(ItemKind kind) const;
    std::shared_ptr<Template> file_;
    Scene* scene_ = nullptr;
    SceneObject* root_ = nullptr; // the prototypes' "Level"
};

} // namespace Dravik::Editor
