#include "app/Game.h"

#include <filesystem>
#include <sstream>

#include "platform/core/Application.h"
#include "platform/core/Time.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"

#ifndef DRAVIK_SOURCE_DATA_DIR
#define DRAVIK_SOURCE_DATA_DIR "data"
#endif

namespace Dravik::App {
namespace fs = std::filesystem;

void RegisterAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
}

std::string FindDataFolder(const std::string& requested, const std::string& executablePath) {
    if (!requested.empty()) return requested;
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(executablePath, ec);
    if (!ec) {
        for (fs::path candidate : {exe.parent_path() / "data", exe.parent_path() / ".." / "share" / "dravik" / "data"})
            if (fs::is_regular_file(candidate / "scenes" / "game.json", ec)) return candidate.string();
    }
    return DRAVIK_SOURCE_DATA_DIR;
}

std::string RunSummary::ToJson() const {
    std::ostringstream os;
    os.setf(std::ios::fixed);
    os.precision(3);
    os << "{\"frames\":" << frames << ",\"game_time\":" << gameTime << "}";
    return os.str();
}

Game::Game(const Options& options) : options_(options), scene_(std::make_unique<Scene>()) {
    Time() = EngineTime{};
    Scene::SetCurrent(scene_.get());
}

Game::~Game() {
    scene_->Clear();
    if (Scene::Current() == scene_.get()) Scene::SetCurrent(nullptr);
}

void Game::UseRenderer(std::unique_ptr<Renderer> renderer) {
    if (renderer_) renderer_->Detach();
    renderer_ = std::move(renderer);
    if (renderer_) renderer_->Attach(*scene_);
}

bool Game::Start(std::string& error) {
    RegisterAllComponents();
    if (!renderer_) UseRenderer(Renderer::CreateNull());
    std::string dataError;
    if (!fs::is_directory(options_.dataDir)) {
        error = "dravik: data folder \"" + options_.dataDir + "\" not found (use --data DIR)";
        return false;
    }
    Resources::SetRoot(options_.dataDir);
    Application::SetSaveDir(options_.saveDir.empty() ? Application::DefaultSaveDir() : options_.saveDir);
    if (!options_.lang.empty()) Application::SetLanguageOverride(options_.lang);
    if (!SceneFile::LoadLayers(*scene_, dataError)) {
        error = "dravik: " + dataError;
        return false;
    }
    LoadResult r = SceneFile::Load(*scene_, "scenes/game.json");
    if (!r) {
        error = "dravik: " + r.error;
        return false;
    }
    return true;
}

void Game::RunFrame(float seconds, const PointerFrame& pointer) {
    Input::BeginFrame(pointer);
    RunFrame(seconds);
}

void Game::RunFrame(float seconds) {
    scene_->RunFrame(seconds);
    ++frames_;
}

RunSummary Game::Summary() const {
    RunSummary s;
    s.frames = frames_;
    s.gameTime = Time().time;
    return s;
}

} // namespace Dravik::App
