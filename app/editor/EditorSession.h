// One editing session: the game started in edit mode with the level to edit built, and
// the editor on it. The window runner and the tests (headless, with the null renderer)
// both start the editor through it. Editing never touches the player's saves: unless a
// save folder is given, the session's game keeps its preferences in a folder of its own
// that goes when the session ends.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/Game.h"
#include "app/Options.h"
#include "app/editor/Editor.h"

namespace Dravik::Editor {

class EditorSession {
public:
    explicit EditorSession(App::Options options); // options.edit: the level to edit
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // Starts the game with the editor flag on and opens the editor; false with one line.
    bool Open(std::string& error);
    // The failure was a flag the data refuses (a level the game does not have).
    bool FailedOnCommandLine() const { return commandLine_; }
    App::Game& GetGame() { return *game_; }
    Editor& GetEditor() { return *editor_; }
    const App::Options& GetOptions() const { return options_; }

private:
    App::Options options_;
    std::filesystem::path ownSaveDir_;
    std::unique_ptr<App::Game> game_;
    std::unique_ptr<Editor> editor_;
    bool commandLine_ = false;
};

} // namespace Dravik::Editor
