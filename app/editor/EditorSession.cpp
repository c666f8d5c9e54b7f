/*
 * Runs the editor and its games by turns: game_ with editor_ on it while editing, play_ while
 * playing, a check's own games in between. Frame hands the input to the editor, then takes the
 * request it left and carries it out. A run in this process goes through Leave, which stores the
 * snapshot, view, selection and unsaved mark and drops the editing game, and then Return, which
 * builds a new game and editor from them. A run in its own process needs just the snapshot. Open
 * must succeed before the first run, and a failed Return leaves no editor.
 */
#include "app/editor/EditorSession.h"

#include <unistd.h>

#include <atomic>

#include "app/editor/OwnProcessRuns.h"
#include "flow/LayerDefault.h"
#include "platform/core/Application.h"
#include "platform/data/Resources.h"
#include "platform/render/DebugDraw.h"
#include "platform/store/AtomicFile.h"

namespace Dravik::Editor {

EditorSession::EditorSession(App::Options options, std::function<std::unique_ptr<Renderer>()> makeRenderer)
    : options_(std::move(options)), makeRenderer_(std::move(makeRenderer)) {
    options_.level = options_.edit;
    options_.levelOrigin = "--edit";
    if (options_.saveDir.empty()) {
        static std::atomic<int> counter{0};
        // The process id and the counter keep sessions apart: the first to need a folder in
        // process 4321 gets "dravik_edit_4321_0", the next "dravik_edit_4321_1". Clearing it first
        // drops files left under that name by an earlier process with the same id.
        ownSaveDir_ = std::filesystem::temp_directory_path() /
                      ("dravik_edit_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::error_code ec;
        std::filesystem::remove_all(ownSaveDir_, ec);
        std::filesystem::create_directories(ownSaveDir_, ec);
        options_.saveDir = ownSaveDir_.string();
    }
    // The flag is on before anything of the game is made: components read it as they start.
    Application::SetEditor(true);
    // The level and the save folder must be settled by now, as the game is made from these
    // options. Open starts it.
    game_ = std::make_unique<App::Game>(options_);
}

EditorSession::~EditorSession() {
    // The editor stands on game_'s scene, so it goes first. The games keep their preferences in
    // the save folder, so they go before it is removed.
    editor_.reset();
    game_.reset();
    play_.reset();
    Application::SetEditor(false);
    if (!ownSaveDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(ownSaveDir_, ec);
    }
}

void EditorSession::UseRenderer(App::Game& game) {
    if (makeRenderer_)
        if (std::unique_ptr<Renderer> r = makeRenderer_()) game.UseRenderer(std::move(r));
}

bool EditorSession::Open(std::string& error) {
    UseRenderer(*game_);
    if (!game_->Start(error)) {
        commandLine_ = game_->StartFailureKind() == App::Game::StartFailure::CommandLine;
        return false;
    }
    auto* levels = Source::LayerDefault::Default;
    // An index past the end gives an empty path: with 12 levels, 11 names the last level's file
    // and 12 names none.
    const std::string file =
        levels && options_.edit < static_cast<int>(levels->levels.size())
            ? levels->levels[static_cast<size_t>(options_.edit)].levelTemplate.Path()
            : std::string();
    editor_ = std::make_unique<Editor>(game_->GetScene(), options_.edit, file);
    if (!editor_->Open(error)) {
        error = "dravik: --edit " + std::to_string(options_.edit) + ": " + error;
        return false;
    }
    return true;
}

void EditorSession::Frame(const EditorInputFrame& input) {
    // editor_ is null during play and after a failed Return, so there is nothing to run a frame
    // on.
    if (play_ || !editor_) return;
    editor_->Frame(input);
    std::string error;
    const Request request = editor_->TakeRequest();
    // This branch leaves game_ and editor_ in place, so the status can be set directly after the
    // run, without Leave and Return.
    if (ownProcesses_ && request != Request::None) {
        std::string message;
        if (!App::SnapshotLevel(game_->GetScene(), snapshot_, error)) {
            editor_->SetStatus(Editor::Text(request == Request::Play ? "editor_play_failed" : "editor_check_failed") + ": " + error);
            return;
        }
        if (request == Request::Play) {
            App::PlayInOwnWindow(options_, snapshot_, message);
            editor_->SetStatus(message.empty() ? Editor::Text("editor_back_from_play") : message);
        } else {
            const bool ok = App::CheckInOwnProcess(options_, snapshot_, message);
            editor_->SetStatus((ok ? Editor::Text("editor_check_passed") : Editor::Text("editor_check_failed")) + ": " + message);
        }
        return;
    }
    switch (request) {
    case Request::Play:
        // BeginPlay tries to bring the editor back when play cannot start. If that failed too,
        // editor_ is null and brokenError_ holds the reason.
        if (!BeginPlay(error) && editor_) editor_->SetStatus(Editor::Text("editor_play_failed") + ": " + error);
        break;
    case Request::Check: RunCheck(); break;
    case Request::None: break;
    }
}

bool EditorSession::Leave(std::string& error) {
    // The snapshot comes first because it can fail: on false the editor and its game are still
    // there. After true, pointers and references into either are dead.
    if (!App::SnapshotLevel(game_->GetScene(), snapshot_, error)) return false;
    view_ = editor_->View();
    SceneObject* selected = editor_->Selected();
    // The object dies with the game, so its name is kept for finding its counterpart in the
    // rebuilt level.
    selectedName_ = selected ? selected->Name() : std::string();
    modified_ = editor_->Commands().Modified();
    editor_.reset();
    game_.reset();
    return true;
}

bool EditorSession::Return(std::string& error) {
    Application::SetEditor(true);
    // Reads the failing step's message through the captured error before replacing it with the
    // full one. The edits of "levels/level_05.json" go to "levels/level_05.json.unsaved" in the
    // data folder. A non-empty brokenError_ is what makes Broken() true.
    auto fail = [&] {
        editor_.reset();
        game_.reset();
        // Nothing of the edits may be lost: they go beside the level file.
        const std::string aside = options_.dataDir + "/" + snapshot_.file + ".unsaved";
        std::string writeError;
        const bool kept = Store::WriteFileAtomic(aside, snapshot_.text, writeError);
        brokenError_ = "dravik: the editor cannot open the level again: " + error +
                       (kept ? "; the edits are in " + aside : "; the edits could not be kept: " + writeError);
        error = brokenError_;
        return false;
    };
    game_ = App::GameOnLevel(options_, snapshot_, error);
    if (!game_) return fail();
    UseRenderer(*game_);
    if (!game_->Start(error)) return fail();
    editor_ = std::make_unique<Editor>(game_->GetScene(), snapshot_.index, snapshot_.file);
    if (!editor_->Open(error)) return fail();
    editor_->View() = view_;
    editor_->ApplyView();
    if (SceneObject* level = editor_->Level(); level && !selectedName_.empty())
        editor_->Select(level->FindChild(selectedName_));
    // The new editor has a new command history that knows nothing of the earlier edits, so the
    // mark is set again by hand.
    if (modified_) editor_->Commands().MarkUnsaved();
    return true;
}

bool EditorSession::BeginPlay(std::string& error) {
    if (play_) return true;
    if (!Leave(error)) return false;
    // The level runs as in the game: editor flag off, from its start menu.
    Application::SetEditor(false);
    DebugDraw::Clear();
    play_ = App::GameOnLevel(options_, snapshot_, error);
    if (play_) {
        UseRenderer(*play_);
        if (play_->Start(error)) return true;
        // The failed game must be gone before Return makes another, since the managers are one of
        // a kind.
        play_.reset();
    }
    std::string back;
    // The result is false even when the editor comes back; if it does not, both messages are
    // joined.
    if (!Return(back)) error += "; " + back;
    return false;
}

void EditorSession::PlayFrame(float seconds, const PointerFrame& pointer) {
    if (play_) play_->RunFrame(seconds, pointer);
}

bool EditorSession::EndPlay(std::string& error) {
    if (!play_) return true;
    // Play ends before Return is tried, so after a failure Playing() is false and Broken() is
    // true.
    play_.reset();
    if (!Return(error)) return false;
    editor_->SetStatus(Editor::Text("editor_back_from_play"));
    return true;
}

std::string EditorSession::RunCheck() {
    std::string error;
    if (!Leave(error)) {
        const std::string line = Editor::Text("editor_check_failed") + ": " + error;
        // A failed Leave has kept the editor, so it can still show the line.
        editor_->SetStatus(line);
        return line;
    }
    // The check makes games of its own, with the editor flag off as in the game.
    Application::SetEditor(false);
    const App::LevelCheck check = App::CheckEditedLevel(options_, snapshot_);
    // Without an editor there is no status line to set, so the error goes to the caller alone and
    // the check's result is dropped.
    if (!Return(error)) return error;
    const std::string line =
        check.ok ? Editor::Format("editor_check_ok", {std::to_string(check.winFrames), std::to_string(check.loseFrames)})
                 : Editor::Text("editor_check_failed") + ": " + check.problem;
    editor_->SetStatus(line);
    return line;
}

} // namespace Dravik::Editor
