#include "app/editor/EditorSession.h"

#include <unistd.h>

#include <atomic>

#include "flow/LayerDefault.h"
#include "platform/core/Application.h"

namespace Dravik::Editor {

EditorSession::EditorSession(App::Options options) : options_(std::move(options)) {
    options_.level = options_.edit;
    options_.levelOrigin = "--edit";
    if (options_.saveDir.empty()) {
        static std::atomic<int> counter{0};
        ownSaveDir_ = std::filesystem::temp_directory_path() /
                      ("dravik_edit_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::error_code ec;
        std::filesystem::remove_all(ownSaveDir_, ec);
        std::filesystem::create_directories(ownSaveDir_, ec);
        options_.saveDir = ownSaveDir_.string();
    }
    // The flag is on before anything of the game is made: components read it as they start.
    Application::SetEditor(true);
    game_ = std::make_unique<App::Game>(options_);
}

EditorSession::~EditorSession() {
    editor_.reset();
    game_.reset();
    Application::SetEditor(false);
    if (!ownSaveDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(ownSaveDir_, ec);
    }
}

bool EditorSession::Open(std::string& error) {
    if (!game_->Start(error)) {
        commandLine_ = game_->StartFailureKind() == App::Game::StartFailure::CommandLine;
        return false;
    }
    auto* levels = Source::LayerDefault::Default;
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

} // namespace Dravik::Editor
