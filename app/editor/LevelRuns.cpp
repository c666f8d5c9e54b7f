/*
 * Turns the open level into text and that text back into a game. SnapshotLevel needs the level's
 * scene alive; GameOnLevel and CheckEditedLevel work from the snapshot alone, so the scene can be
 * gone by then. Both parse the text anew through ContentOf.
 */
#include "app/editor/LevelRuns.h"

#include "app/editor/LevelWriter.h"
#include "flow/LayerDefault.h"
#include "platform/core/Application.h"
#include "platform/data/JsonResource.h"
#include "platform/data/SceneFile.h"

namespace Dravik::App {
using namespace Dravik::Source;

namespace {
std::shared_ptr<Template> ContentOf(const EditedLevel& level, std::string& error) {
    Json parsed;
    if (!ParseDataJson(level.text, level.file, parsed, error)) return nullptr;
    return Template::FromJson(level.file, std::move(parsed));
}
} // namespace

bool SnapshotLevel(Scene& scene, EditedLevel& out, std::string& error) {
    LayerDefault* levels = LayerDefault::Default;
    SceneObject* root = LevelWriter::LevelRoot(scene);
    // With 12 levels the indexes 0 to 11 pass; -1 and 12 are refused.
    if (!levels || !root || levels->curLevelIndex < 0 ||
        static_cast<size_t>(levels->curLevelIndex) >= levels->levels.size()) {
        error = "no level is open";
        return false;
    }
    EditedLevel level;
    level.index = levels->curLevelIndex;
    level.file = levels->CurLevel().levelTemplate.Path();
    if (!LevelWriter::Text(*root, level.text, error)) {
        error = level.file + ": " + error;
        return false;
    }
    // Filled in a local first, so a failure leaves the caller's earlier snapshot as it was.
    out = std::move(level);
    return true;
}

std::unique_ptr<Game> GameOnLevel(const Options& base, const EditedLevel& level, std::string& error) {
    std::shared_ptr<Template> content = ContentOf(level, error);
    if (!content) return nullptr;
    Options o = base;
    o.level = level.index;
    auto game = std::make_unique<Game>(o);
    // The content must be handed over before the caller starts the game, as the level is built
    // from it then.
    game->UseLevelContent(level.index, std::move(content));
    return game;
}

LevelCheck CheckEditedLevel(const Options& base, const EditedLevel& level) {
    // Played as the game plays it, whatever the caller's editor flag says.
    struct PlayMode {
        // The destructor puts the old flag back on both ways out, the early return included.
        bool was = Application::IsEditor();
        PlayMode() { Application::SetEditor(false); }
        ~PlayMode() { Application::SetEditor(was); }
    } play;
    std::string error;
    std::shared_ptr<Template> content = ContentOf(level, error);
    if (!content) {
        LevelCheck check;
        check.level = level.index;
        check.file = level.file;
        check.problem = error;
        return check;
    }
    return CheckLevel(base, level.index, content);
}

} // namespace Dravik::App
