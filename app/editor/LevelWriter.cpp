/*
 * Writes a built level as text and puts such text into the data folder. Save joins the two halves,
 * Text and SaveText; Tidy instead loads a file into a scene of its own and writes it out again in
 * the writer's form. Both reach the disk through SaveText, which replaces the file only after the
 * text has parsed and loaded, so a refused level leaves the old file as it was.
 */
#include "app/editor/LevelWriter.h"

#include <filesystem>

#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "flow/LayerDefault.h"
#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "platform/data/SceneWriter.h"
#include "platform/store/AtomicFile.h"

namespace Dravik::App {
namespace fs = std::filesystem;
using namespace Dravik::Source;

SceneObject* LevelWriter::LevelRoot(Scene&) {
    LayerDefault* levels = LayerDefault::Default;
    if (!levels || !levels->levelHolder) return nullptr;
    Transform& holder = levels->levelHolder->GetTransform();
    return holder.ChildCount() > 0 ? &holder.Child(0)->Object() : nullptr;
}

bool LevelWriter::Text(const SceneObject& root, std::string& text, std::string& error) {
    const SceneObject* ball = MonoBallController::Default ? &MonoBallController::Default->Object() : nullptr;
    SceneWriteOptions options;
    // Compared by address, so just the ball itself is left out. With no ball, the pointer is null
    // and matches no object.
    options.leaveOut = [ball](const SceneObject& o) { return &o == ball; };
    // Walls and patrols set their opponents up for play when the game creates them (no
    // looking at the ball, a patrol's run as its idle); the file keeps what the designer
    // gave. The editor edits nothing of an opponent but where it stands.
    options.fieldsFromOrigin = [](const Component& c) { return dynamic_cast<const MonoEnemyController*>(&c) != nullptr; };
    SceneWriteResult written = SceneWriter::Write({&root}, options);
    if (!written) {
        error = written.error;
        return false;
    }
    text = SceneWriter::Text(written.file);
    return true;
}

bool LevelWriter::SaveText(const std::string& text, const std::string& resourcePath, std::string& error) {
    const std::string prefix = resourcePath + ": the level was not saved: ";
    std::string why;
    // The ending is compared exactly: "levels/level_05.json" passes, "levels/level_05.JSON" does
    // not. An empty path gets its own wording, since prefix would start with a bare colon.
    if (resourcePath.empty() || fs::path(resourcePath).extension() != ".json") {
        error = (resourcePath.empty() ? std::string("(no file)") : resourcePath) +
                ": the level was not saved: expected a path to a .json file inside the data folder";
        return false;
    }
    if (!Resources::IsConfined(resourcePath, why)) {
        error = prefix + why;
        return false;
    }
    // Read back as the game will read it, in a scene where nothing runs.
    Json parsed;
    if (!ParseDataJson(text, resourcePath, parsed, why)) {
        error = prefix + why;
        return false;
    }
    {
        Scene check;
        check.SuspendLifecycle(); // for good: nothing here is constructed
        // The layers are loaded before the level, in the same order as in Tidy.
        if (!SceneFile::LoadLayers(check, why)) {
            error = prefix + why;
            return false;
        }
        LoadResult r = SceneFile::LoadJson(check, parsed, resourcePath, nullptr, false);
        if (!r) {
            error = resourcePath + ": the level was not saved: it would not load: " + r.error;
            return false;
        }
    }
    // The write comes last and is atomic: the file holds either the old text or the whole new one.
    if (!Store::WriteFileAtomic(Resources::Root() / resourcePath, text, why)) {
        error = prefix + why;
        return false;
    }
    return true;
}

bool LevelWriter::Save(const SceneObject& root, const std::string& resourcePath, std::string& error) {
    std::string text;
    // On failure Text's message is wrapped here; SaveText's messages already carry the path, so
    // they pass through unchanged.
    if (!Text(root, text, error)) {
        error = resourcePath + ": the level was not saved: " + error;
        return false;
    }
    return SaveText(text, resourcePath, error);
}

bool LevelWriter::Tidy(const std::string& resourcePath, bool& changed, std::string& error) {
    // Becomes true only after a successful write, so on failure, or when the file was already
    // tidy, the caller reads false.
    changed = false;
    std::string before;
    if (!Resources::ReadText(resourcePath, before, error)) return false;
    Json parsed;
    if (!ParseDataJson(before, resourcePath, parsed, error)) return false;
    Scene aside;
    // With no components running, their fields stay as the file gives them, and play's setup does
    // not leak into the rewritten text.
    aside.SuspendLifecycle(); // for good: nothing here is constructed
    if (!SceneFile::LoadLayers(aside, error)) return false;
    LoadResult read = SceneFile::LoadJson(aside, parsed, resourcePath, nullptr, false);
    if (!read) {
        error = read.error;
        return false;
    }
    // The default options are used, so nothing is left out here as Text leaves out the ball. The
    // roots belong to the scene aside, which must live until the text is made.
    SceneWriteResult written = SceneWriter::Write({read.roots.begin(), read.roots.end()});
    if (!written) {
        error = resourcePath + ": " + written.error;
        return false;
    }
    const std::string after = SceneWriter::Text(written.file);
    // The comparison is byte for byte: a difference in spacing alone is enough for a rewrite, and
    // equal text leaves the file untouched.
    if (after == before) return true;
    if (!SaveText(after, resourcePath, error)) return false;
    changed = true;
    return true;
}

} // namespace Dravik::App
