/*
 * Builds one run of the game around a scene it owns, and reports how that run went. The
 * constructor resets state shared by the whole process (the clock, static pass state, the pass
 * counter and the current scene), so a new Game takes over from an earlier one. A renderer or
 * level content is handed in first, then Start loads the data and runs the creation hooks, then
 * RunFrame advances the scene. Outcome gathers the results from the game's Default objects, and
 * Summary adds a hash of the final state to them.
 */
#include "app/Game.h"

#include <cmath>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "platform/core/Application.h"
#include "platform/camera/Camera.h"
#include "platform/ui/UiSystem.h"
#include "platform/store/PreferencesStore.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "input/MonoCamera.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Time.h"
#include "platform/data/Resources.h"
#include "platform/data/SceneFile.h"
#include "field/Register.h"
#include "flow/Register.h"
#include "input/Register.h"
#include "passing/Register.h"
#include "platform/anim/Register.h"
#include "platform/audio/Register.h"
#include "platform/camera/Register.h"
#include "platform/fx/Register.h"
#include "platform/path/Register.h"
#include "platform/physics/Register.h"
#include "platform/render/Register.h"
#include "platform/services/Advertising.h"
#include "platform/ui/Register.h"
#include "services/Register.h"
#include "services/RegisterStoreAndText.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "ui/Register.h"

#ifndef DRAVIK_SOURCE_DATA_DIR
#define DRAVIK_SOURCE_DATA_DIR "data"
#endif

namespace Dravik::App {
namespace fs = std::filesystem;

namespace {
// Kept outside Game because the kick event calls a plain function; every Game in the process
// shares this count.
int g_passes = 0;
void CountPass() { ++g_passes; }

// FNV-1a over the values that describe where a run ended. Positions are rounded to a
// tenth of a millimetre so the sign of a zero cannot split two equal runs.
struct StateHasher {
    uint64_t h = 1469598103934665603ull;
    // Takes the eight bytes lowest first by shifting, so the result does not depend on the
    // machine's byte order. Each value fills eight bytes, even a flag, which keeps neighbouring
    // values from running together.
    void Add(int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
    // A coordinate of 1.23456 goes in as 12346, and -0.00001 goes in as 0, just as 0.00001 does.
    void Add(Vec3 v) {
        for (float f : {v.x, v.y, v.z}) Add(static_cast<int64_t>(std::llround(static_cast<double>(f) * 1e4)));
    }
};

// The order of the Add calls, and the order in which FindAll lists the characters, is part of the
// result: changing either changes the hash of an unchanged run. Flags are packed as bits, so a
// level that is playing and paused adds 1 | 4 = 5. An object that does not exist adds nothing.
// Time and level number from the summary are not read here.
std::string HashState(const Scene& scene, const RunSummary& s) {
    StateHasher h;
    if (auto* ball = Source::MonoBallController::Default) {
        h.Add(ball->GetTransform().Position());
        h.Add(ball->IsCharged() ? 1 : 0);
    }
    for (auto* p : scene.FindAll<Source::MonoPlayerController>()) {
        h.Add(p->GetTransform().Position());
        h.Add(p == Source::MonoPlayerController::Current() ? 1 : 0);
    }
    for (auto* e : scene.FindAll<Source::MonoEnemyController>()) {
        h.Add(e->GetTransform().Position());
        h.Add((e->activated ? 1 : 0) | (e->IsRagdolled() ? 2 : 0));
    }
    if (auto* level = Source::LayerDefault::Default) {
        h.Add((level->Playing() ? 1 : 0) | (level->PlayerWon() ? 2 : 0) | (level->Pause() ? 4 : 0));
        h.Add(level->curLevelIndex);
    }
    h.Add((Source::MonoPlayerController::ballMoving ? 1 : 0) | (Source::MonoPlayerController::pointingBall ? 2 : 0));
    if (auto* ui = Source::MonoUI::Default) h.Add(static_cast<int>(ui->CurState()));
    h.Add(s.score);
    h.Add(s.passes);
    h.Add(s.frames);
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h.h));
    return buf;
}
} // namespace

// The flag outlives any Game, so a second run in the same process keeps the types registered by
// the first.
void RegisterAllComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    // Engine facilities first, then the game's folders.
    RegisterPhysicsComponents();
    RegisterAnimComponents();
    RegisterPathComponents();
    RegisterFxComponents();
    RegisterRenderComponents();
    RegisterCameraComponents();
    RegisterUiKitComponents();
    RegisterAudioComponents();
    RegisterServiceComponents();
    Source::RegisterServicesComponents();
    Source::RegisterSaveAndLocalizationComponents();
    Source::RegisterFlowComponents();
    Source::RegisterPassingComponents();
    Source::RegisterFieldComponents();
    Source::RegisterInputComponents();
    Source::RegisterUiComponents();
}

// A requested folder is returned unchecked; Start reports it when it is not a directory. The other
// candidates count only if they hold scenes/game.json, so an unrelated "data" folder beside the
// executable is passed over. Any failure to resolve the executable's path leads to the source
// tree's folder.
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

// Nothing is escaped, which holds as long as result and stateHash contain no quotes or
// backslashes. Game time has three decimals: 12.5 prints as 12.500.
std::string RunSummary::ToJson() const {
    std::ostringstream os;
    os.setf(std::ios::fixed);
    os.precision(3);
    os << "{\"frames\":" << frames << ",\"game_time\":" << gameTime << ",\"level\":" << level
       << ",\"result\":\"" << result << "\",\"score\":" << score << ",\"passes\":" << passes
       << ",\"state_hash\":\"" << stateHash << "\"}";
    return os.str();
}

Game::Game(const Options& options) : options_(options), scene_(std::make_unique<Scene>()) {
    Time() = EngineTime{};
    // A fresh run: the game's static pass state and counters start over.
    Source::MonoPlayerController::ResetStatics();
    Source::MonoCamera::ResetStatics();
    Source::LayerDefault::TimeScale = 1;
    g_passes = 0;
    // The destructor leaves CountPass subscribed, so it is removed before it is added again; a
    // second subscription would count each kick twice.
    Source::MonoPlayerController::OnMoveStart().Unsubscribe(Delegate::From(&CountPass));
    Source::MonoPlayerController::OnMoveStart().Subscribe(Delegate::From(&CountPass));
    Scene::SetCurrent(scene_.get());
}

// The scene is emptied while its renderer still exists. The current scene is reset only if it is
// still this one, so destroying an old Game does not take the scene from a newer one.
Game::~Game() {
    scene_->Clear();
    if (Scene::Current() == scene_.get()) Scene::SetCurrent(nullptr);
}

// Only remembers the content; Start puts it into the level list once the scene has loaded. An
// index outside that list is ignored there.
void Game::UseLevelContent(int index, std::shared_ptr<Template> content) {
    contentIndex_ = index;
    content_ = std::move(content);
}

// The old renderer lets go of the scene before it is destroyed. Passing null leaves none until
// Start creates the null one, and GetRenderer must not be called in between.
void Game::UseRenderer(std::unique_ptr<Renderer> renderer) {
    if (renderer_) renderer_->Detach();
    renderer_ = std::move(renderer);
    if (renderer_) renderer_->Attach(*scene_);
}

bool Game::Start(std::string& error) {
    // Set first so that every early return below counts as bad data; only the level check changes
    // it, and only the end of Start clears it.
    startFailure_ = StartFailure::Data;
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
    if (!PhysicsWorld::LoadSettings(*scene_, dataError)) {
        error = "dravik: " + dataError;
        return false;
    }
    AudioSystem::Install(*scene_);
    LoadResult r = SceneFile::Load(*scene_, "scenes/game.json");
    if (!r) {
        error = "dravik: " + r.error;
        return false;
    }
    Source::LayerDefault* levels = Source::LayerDefault::Default;
    if (!levels) {
        error = "dravik: scenes/game.json has no level manager (LayerDefault)";
        return false;
    }
    // Must follow the load, which fills the list, and precede RunPendingCreates, which starts the
    // first level. The slot keeps its path and only its content is replaced.
    if (content_ && contentIndex_ >= 0 && static_cast<size_t>(contentIndex_) < levels->levels.size()) {
        auto& slot = levels->levels[static_cast<size_t>(contentIndex_)].levelTemplate;
        slot = Asset<Template>(slot.Path(), content_);
    }
    // --level N plays that level: it becomes the stored level to play before the level
    // manager reads it. A level the game does not have is a mistake on the command line.
    if (options_.level >= 0) {
        const size_t count = levels->levels.size();
        if (count == 0 || static_cast<size_t>(options_.level) >= count) {
            startFailure_ = StartFailure::CommandLine;
            // levelOrigin names the flag the number came from. With 12 levels the message expects
            // "0 to 11"; the empty list has its own wording because count - 1 would wrap around.
            error = "dravik: " + options_.levelOrigin + " " + std::to_string(options_.level) +
                    ": there is no such level; expected " +
                    (count == 0 ? std::string("none, the game lists no levels") : "0 to " + std::to_string(count - 1));
            return false;
        }
        PreferencesStore::SetInt(Source::LayerDefault::SaveKeyLastLevelIndex, options_.level);
    }
    // World elements that take the pointer lie on the z = 0 plane; the main camera maps
    // a screen point onto it.
    Scene* scene = scene_.get();
    UiSystem::Install(*scene).SetScreenToWorld([scene](Vec2 screen, Vec2& world) {
        Camera* cam = Source::MonoCamera::Default && Source::MonoCamera::Default->cam
                          ? Source::MonoCamera::Default->cam.Get()
                          : Camera::Main(*scene);
        if (!cam) return false;
        // Two depths under the same screen point give a line, which is followed to z = 0. With a.z
        // = -9 and b.z = -8, t is 9 / 1 = 9, so the hit lies well beyond b; t is not limited to
        // 0..1.
        const Vec3 a = cam->ScreenToWorldPoint({screen.x, screen.y, 1});
        const Vec3 b = cam->ScreenToWorldPoint({screen.x, screen.y, 2});
        if (std::fabs(b.z - a.z) < 1e-6f) return false; // looking along the plane
        const float t = -a.z / (b.z - a.z);
        world = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
        return true;
    });
    // The game's own start-up (settings, the first level) runs in the components'
    // creation hooks. The level manager says how its start went; a component whose
    // creation failed is missing from the game. Either stops the start with its one
    // line instead of leaving an empty pitch behind a menu. Anything a store logged on
    // the way (a damaged save kept aside, a folder it cannot write) has been handled
    // and does not stop it.
    scene_->RunPendingCreates();
    // The hooks may have destroyed or replaced the level manager, so the pointer taken before them
    // is compared before it is dereferenced below.
    if (Source::LayerDefault::Default != levels) {
        error = "dravik: the level manager went away while the game started";
        return false;
    }
    if (!levels->lastStart.ok) {
        error = "dravik: " + levels->lastStart.error;
        return false;
    }
    if (!scene_->FirstCreateError().empty()) {
        error = "dravik: " + scene_->FirstCreateError();
        return false;
    }
    startFailure_ = StartFailure::None;
    return true;
}

// The pointer is handed over before the scene advances, so components see it in this very frame.
// The other overload supplies no new pointer input.
void Game::RunFrame(float seconds, const PointerFrame& pointer) {
    Input::BeginFrame(pointer);
    RunFrame(seconds);
}

void Game::RunFrame(float seconds) {
    scene_->RunFrame(seconds);
    ++frames_;
}

// The hash covers score, passes and frames, so the outcome has to be filled in first.
RunSummary Game::Summary() const {
    RunSummary s = Outcome();
    s.stateHash = HashState(*scene_, s);
    return s;
}

RunSummary Game::Outcome() const {
    RunSummary s;
    s.frames = frames_;
    s.gameTime = Time().time;
    s.passes = g_passes;
    if (auto* level = Source::LayerDefault::Default) {
        s.level = level->curLevelIndex;
        if (level->PlayerWon()) s.result = "won";
        else if (level->Playing()) s.result = "playing";
    }
    // The UI has the last word: a level that still counts as playing while the UI shows Failed is
    // reported as "failed". With neither source saying anything, the result stays "menu".
    if (auto* ui = Source::MonoUI::Default) {
        if (ui->CurState() == Source::MonoUI::State::Failed) s.result = "failed";
        else if (ui->CurState() == Source::MonoUI::State::Win) s.result = "won";
    }
    if (Source::DataGameMain::Default) s.score = Source::DataGameMain::Default->Scores;
    return s;
}

} // namespace Dravik::App
