/*
 * Plays games without a window by feeding RunFrame pointers from the autopilot or a recording, and
 * builds the level checks on that. CheckLevels starts one game to learn how many levels there are,
 * then CheckLevel plays each level in two separate games, one to inspect and win it and one to
 * lose it. Input and LayerDefault::Default are static state shared between games, so the games run
 * one after another and the input is reset before each is built.
 */
#include "app/Runs.h"

#include <memory>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "app/autopilot/Autopilot.h"
#include "field/MonoEnemyController.h"
#include "field/MonoGatesController.h"
#include "field/MonoWall.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/physics/Collider.h"

namespace Dravik::App {
namespace fs = std::filesystem;
using namespace Dravik::Source;

namespace {
bool Ended(const RunSummary& s) { return s.result == "won" || s.result == "failed"; }

fs::path FreshSaveFolder() {
    // The process id keeps parallel processes apart and the counter keeps calls within one process
    // apart. Anything left under the same name is removed first, so the folder starts empty.
    static std::atomic<int> counter{0};
    fs::path dir = fs::temp_directory_path() /
                   ("dravik_check_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    return dir;
}

// Owns the folder for one scope. Declare it before the game that saves there: locals are destroyed
// in reverse order, so the game goes first and the folder after it.
struct SaveFolder {
    fs::path path = FreshSaveFolder();
    ~SaveFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A game on `level` in a save folder of its own, on the headless screen, not started yet.
std::unique_ptr<Game> FreshGame(const Options& base, int level, const SaveFolder& save,
                                const std::shared_ptr<Template>& content) {
    Options o = base;
    o.level = level;
    o.saveDir = save.path.string();
    // Clears input left by the previous game. The fixed screen matters because the autopilot works
    // in pixels of it: its press point here is x 540 (1080 * 0.5), y 672 (1920 * 0.35).
    Input::Reset();
    Input::SetScreenSize(1080, 1920);
    auto game = std::make_unique<Game>(o);
    if (content) game->UseLevelContent(level, content);
    return game;
}

// What is wrong with the level now in the scene, or empty.
std::string CheckContents(Scene& scene) {
    // Checks run from players to gates, pitch and placements, and the first problem found is
    // returned. The pitch has to be measured before anything can be tested against it.
    int firsts = 0;
    auto players = scene.FindAll<MonoPlayerController>();
    for (auto* p : players) {
        if (p->isFirstOnStart) ++firsts;
        if (!p->ballCapturePoint || !p->rigidbody)
            return "player \"" + p->Object().Name() + "\" lacks its ball capture point or rigid body";
    }
    if (firsts != 1) return "expected exactly one first player, found " + std::to_string(firsts);
    auto gates = scene.FindAll<MonoGatesController>();
    if (gates.empty()) return "no goal gates (MonoGatesController)";
    for (auto* g : gates)
        if (!g->targetPoint) return "goal gates \"" + g->Object().Name() + "\" have no target point";
    // The pitch: everything the borders enclose.
    bool any = false;
    Vec3 lo, hi;
    for (BoxCollider* c : scene.FindAll<BoxCollider>()) {
        const int layer = c->Object().Layer();
        if (layer != DataGameMain::LayerBorder && layer != DataGameMain::LayerBorderKillOnFly) continue;
        const Vec3 p = c->GetTransform().Position();
        // The first border sets both corners, so the starting values of lo and hi never stretch
        // the pitch. Borders count by their position, not their size: ones at x -5 and 5, z 0 and
        // 40 give a pitch of -5..5 by 0..40.
        if (!any) lo = hi = p;
        lo = {std::min(lo.x, p.x), 0, std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), 0, std::max(hi.z, p.z)};
        any = true;
    }
    if (!any) return "no borders around the pitch (objects on layer Border)";
    auto inside = [&](SceneObject& o, const std::string& what) -> std::string {
        const Vec3 p = o.GetTransform().Position();
        // Strict comparisons: an object exactly on a border's line counts as outside. Height is
        // ignored.
        if (p.x > lo.x && p.x < hi.x && p.z > lo.z && p.z < hi.z) return "";
        return what + " \"" + o.Name() + "\" stands outside the pitch at x " + std::to_string(p.x) + ", z " +
               std::to_string(p.z);
    };
    for (auto* p : players)
        if (auto e = inside(p->Object(), "player"); !e.empty()) return e;
    for (auto* g : gates)
        if (auto e = inside(g->Object(), "goal gates"); !e.empty()) return e;
    for (auto* c : scene.FindAll<MonoItemBallCharge>())
        if (auto e = inside(c->Object(), "charge pick-up"); !e.empty()) return e;
    for (auto* e : scene.FindAll<MonoEnemyController>()) {
        if (!e->rigidbody || !e->ragdoll) return "opponent \"" + e->Object().Name() + "\" lacks its rigid body or ragdoll";
        // The negated comparison also catches NaN, and isfinite rejects infinity; 0 passes.
        if (!(e->activateRadius >= 0) || !std::isfinite(e->activateRadius))
            return "opponent \"" + e->Object().Name() + "\" has activateRadius " + std::to_string(e->activateRadius) +
                   "; expected 0 or more";
        if (!(e->speedMultiplier >= 0) || !std::isfinite(e->speedMultiplier))
            return "opponent \"" + e->Object().Name() + "\" has speedMultiplier " +
                   std::to_string(e->speedMultiplier) + "; expected 0 or more";
        if (auto m = inside(e->Object(), "opponent"); !m.empty()) return m;
    }
    return "";
}
} // namespace

// The outcome is tested before each frame, so a game already over gets no further frame. The
// summary is returned in either case, and the caller must read its result to tell a win from
// running out of frames.
RunSummary Autoplay(Game& game, int maxFrames, InputRecord* record) {
    Autopilot pilot;
    if (record) {
        record->screenWidth = Input::ScreenWidth();
        record->screenHeight = Input::ScreenHeight();
        record->level = LayerDefault::Default ? LayerDefault::Default->curLevelIndex : 0;
        record->Clear();
    }
    for (int i = 0; i < maxFrames; ++i) {
        if (Ended(game.Outcome())) break;
        const PointerFrame finger = pilot.Next(game.GetScene());
        // The record gets the same pointer and frame length that RunFrame gets next, so Replay can
        // feed the game identical input.
        if (record) record->Add({finger, kHeadlessFrame});
        game.RunFrame(kHeadlessFrame, finger);
    }
    return game.Summary();
}

RunSummary Replay(Game& game, const InputRecord& record) {
    // The outcome is not looked at here, so frames recorded after a level's end are played too.
    // Frame lengths come from the recording, not from kHeadlessFrame.
    for (InputRecord::Cursor at(record); !at.Done();) {
        const RecordedFrame f = at.Next();
        game.RunFrame(f.seconds, f.pointer);
    }
    return game.Summary();
}

std::string LevelCheck::Line() const {
    std::string s = "level " + std::to_string(level) + " " + (file.empty() ? "?" : file) + ": ";
    if (ok)
        return s + "ok (won in " + std::to_string(winFrames) + " frames, lost in " + std::to_string(loseFrames) +
               " frames)";
    return s + "FAILED: " + problem;
}

// Each half builds its own game, since the first has ended in a win by the time the loss is tried.
// `ok` is set only at the very end, so every early return reports a failure with its problem.
LevelCheck CheckLevel(const Options& base, int level, const std::shared_ptr<Template>& content, int maxWinFrames) {
    LevelCheck check;
    check.level = level;
    {
        SaveFolder save;
        std::unique_ptr<Game> fresh = FreshGame(base, level, save, content);
        Game& game = *fresh;
        std::string startError;
        const bool started = game.Start(startError);
        // Looked up before the start result is tested, so that a failed start can still name the
        // level's file. Line() prints "?" when it stays empty.
        if (LayerDefault::Default && level < static_cast<int>(LayerDefault::Default->levels.size()))
            check.file = LayerDefault::Default->levels[static_cast<size_t>(level)].levelTemplate.Path();
        if (!started) {
            check.problem = startError;
            return check;
        }
        // One frame runs before the scene is inspected; the same game then goes on to the
        // autopilot.
        game.RunFrame(kHeadlessFrame, PointerFrame{});
        check.problem = CheckContents(game.GetScene());
        if (!check.problem.empty()) {
            return check;
        }
        const RunSummary won = Autoplay(game, maxWinFrames);
        if (won.result != "won") {
            check.problem = "the autopilot did not win (" + won.result + " after " + std::to_string(won.frames) +
                            " frames)";
            return check;
        }
        check.winFrames = won.frames;
    }
    {
        SaveFolder save;
        std::unique_ptr<Game> fresh = FreshGame(base, level, save, content);
        Game& game = *fresh;
        std::string startError;
        game.Start(startError);
        RunSummary s = game.Outcome();
        // At most 1200 frames, 20 seconds of game time at 1/60 s each. An unexpected win ends the
        // loop as well and is reported as a problem below.
        for (int f = 0; f < 1200 && s.result != "failed" && s.result != "won"; ++f) {
            game.RunFrame(kHeadlessFrame, Autopilot::SteerIntoBorder(game.GetScene()));
            s = game.Outcome();
        }
        if (s.result != "failed") {
            check.problem = "steering into the side border did not lose the level (" + s.result + ")";
            return check;
        }
        check.loseFrames = s.frames;
    }
    check.ok = true;
    return check;
}

// The list is held by the level manager, so a throwaway game on level 0 is started just to read
// it.
std::vector<std::string> LevelFiles(const Options& base, std::string& error) {
    std::vector<std::string> files;
    SaveFolder save;
    Options o = base;
    o.level = 0;
    o.saveDir = save.path.string();
    Input::Reset();
    Input::SetScreenSize(1080, 1920);
    Game game(o);
    std::string startError;
    // A failed start is an error only when no level manager came up; with one present the list can
    // still be read.
    if (!game.Start(startError) && !LayerDefault::Default) {
        error = startError;
        return files;
    }
    if (LayerDefault::Default)
        for (const auto& level : LayerDefault::Default->levels) files.push_back(level.levelTemplate.Path());
    if (files.empty()) error = "dravik: the level manager lists no levels";
    return files;
}

// `error` must be empty on entry: LevelFiles never clears it, and text in it ends the run before
// any level is checked. A level that fails does not stop the ones after it.
std::vector<LevelCheck> CheckLevels(const Options& base, std::string& error, int maxWinFrames) {
    std::vector<LevelCheck> out;
    const int count = static_cast<int>(LevelFiles(base, error).size());
    if (!error.empty()) return out;
    for (int i = 0; i < count; ++i) out.push_back(CheckLevel(base, i, nullptr, maxWinFrames));
    Input::Reset();
    return out;
}

} // namespace Dravik::App
