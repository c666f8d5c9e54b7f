// Writes the level being edited back to its file under data/levels/, in the same layout
// the game reads and in one stable form (platform/data/SceneWriter.h): saving an
// unchanged level gives the same bytes, and a diff of two saves shows only the edit.
#pragma once

#include <string>

#include "platform/scene/Scene.h"

namespace Dravik::App {

class LevelWriter {
public:
    // The level's copy in the scene: the first object under the level manager's holder,
    // or null when no level is built.
    static SceneObject* LevelRoot(Scene& scene);
    // The file's bytes for the level under `root`, as its file gave it plus the edits: not
    // what the game's components made of it when they were created (hidden markers, pass
    // preview dots, opponents set up by their wall). The ball, which waits at the
    // carrier's feet while a level is open, belongs to the game scene and is not written. False
    // with one line when the level cannot be written as it is (two objects at one path
    // where a reference names the second).
    static bool Text(const SceneObject& root, std::string& text, std::string& error);
    // Writes `text` over the level file at `resourcePath` ("levels/level_05.json", inside
    // the data folder) the crash-safe way the saves are written: a temporary file, flushed,
    // then renamed over the old one. The text is read back first; a level the game would
    // refuse to load is not written. On any failure the old file stays as it was and
    // `error` is one line naming the file and why.
    static bool SaveText(const std::string& text, const std::string& resourcePath, std::string& error);
    // Text() then SaveText().
    static bool Save(const SceneObject& root, const std::string& resourcePath, std::string& error);
    // Reads the level file at `resourcePath` as it stands (nothing in it runs) and writes
    // it back in the writer's form when its bytes differ: after a hand edit or a new
    // level from tools/make_levels.py. The content stays the same. `changed` says whether
    // it was written. Needs the data folder set and the component types registered.
    static bool Tidy(const std::string& resourcePath, bool& changed, std::string& error);
};

} // namespace Dravik::App
