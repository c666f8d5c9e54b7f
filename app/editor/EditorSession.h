// One editing session: the game started in edit mode with the level to edit built, and
// the editor on it. The window runner and the tests (headless, with the null renderer)
// both start the editor through it. Editing never touches the player's saves: unless a
// save folder is given, the session's games keep their preferences in a folder of their
// own that goes when the session ends.
//
// Play and check need the game to themselves (its managers are one of a kind): the
// level is taken as its file would hold it, the editing game goes, the run gets a fresh
// game, and the editor comes back in another fresh game built from that snapshot, with
// the view, the selection and the unsaved mark it had. Its undo history starts anew.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Game.h"
#include "app/Options.h"
#include "app/editor/Editor.h"
#include "app/editor/LevelRuns.h"

namespace Dravik::Editor {

class EditorSession {
public:
    // options.edit: the level to edit. `makeRenderer` draws each game the session makes
    // (null: the null renderer, headless).
    explicit EditorSession(App::Options options, std::function<std::unique_ptr<Renderer>()> makeRenderer = {});
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Play and check in a dravik of their own (a window needs a display): the editing
    // game, and its undo history, stay as they are. Off: in this process (headless).
    void RunInOwnProcesses(bool own) { ownProcesses_ = own; }

    // Starts the game with the editor flag on and opens the editor; false with one line.
    bool Open(std::string& error);
    // The failure was a flag the data refuses (a level the game does not have).
    bool FailedOnCommandLine() const { return commandLine_; }

    // One editor frame, then the run it asked for (play begins; a check runs and its
    // result shows in the status line). While playing, PlayFrame instead.
    void Frame(const EditorInputFrame& input);
    bool Playing() const { return play_ != nullptr; }
    // One frame of play with the pointer as the window saw it.
    void PlayFrame(float seconds, const PointerFrame& pointer);
    // Leaves play: back to the editor on the level as it was before play.
    bool EndPlay(std::string& error);
    bool BeginPlay(std::string& error);
    // Runs the level check on the level as edited; the line is also the editor's status.
    std::string RunCheck();

    // The editor could not come back after a run (its game would not start again on its
    // own snapshot): the edits were written aside (see the error) and the session ends.
    bool Broken() const { return !brokenError_.empty(); }
    const std::string& BrokenError() const { return brokenError_; }

    App::Game& GetGame() { return play_ ? *play_ : *game_; }
    Editor& GetEditor() { return *editor_; }
    const App::Options& GetOptions() const { return options_; }
    // The level's snapshot taken by the last run (tests compare it with what comes back).
    const App::EditedLevel& LastSnapshot() const { return snapshot_; }

private:
    // Leaves the editing game, keeping what the editor comes back to.
    bool Leave(std::string& error);
    // The editor again, in a fresh game on the snapshot; when that fails the session is
    // broken and the snapshot is kept in a file beside the level's.
    bool Return(std::string& error);
    void UseRenderer(App::Game& game);

    App::Options options_;
    std::function<std::unique_ptr<Renderer>()> makeRenderer_;
    std::filesystem::path ownSaveDir_;
    std::unique_ptr<App::Game> game_;   // the editing game
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<App::Game> play_;   // the played game, while playing
    bool commandLine_ = false;
    bool ownProcesses_ = false;
    // Kept across a run.
    App::EditedLevel snapshot_;
    EditorCamera view_;
    std::string selectedName_;
    bool modified_ = false;
    std::string brokenError_;
};

} // namespace Dravik::Editor
