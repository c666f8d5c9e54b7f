/*
 * Sets up and times headless games for the benchmarks. MakeGame starts a game in a scratch folder,
 * and the measuring functions then drive it frame by frame with a fixed step, reading the steady
 * clock between the parts. The current level, the screen state and the input are reached through
 * static objects, so a game must be started before the level functions are called, and games are
 * run one after another. AddOpponents edits the level's template and not the running level, so its
 * copies appear with the next PlayAgain.
 */
#include "bench/game/GameRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "app/autopilot/Autopilot.h"
#include "field/MonoEnemyController.h"
#include "field/MonoGatesController.h"
#include "field/MonoWall.h"
#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/data/SceneFile.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"

namespace Dravik::Bench {
namespace fs = std::filesystem;
using namespace Dravik::Source;
using Clock = std::chrono::steady_clock;

namespace {
double Us(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::micro>(b - a).count(); }

bool Ended(const App::RunSummary& s) { return s.result == "won" || s.result == "failed"; }

// The nearest-rank 95th percentile: 95% of the values are at most this (reorders them).
double P95(std::vector<double>& values) {
    // Needs at least one value, since an empty vector would give rank 0 and an index below zero;
    // the callers check first. With 10 values the rank is ceil(9.5) = 10, so index 9, the largest,
    // is returned.
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(values.size())));
    // Only the element at the rank has to land in its sorted place, so this avoids a full sort.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(rank - 1), values.end());
    return values[rank - 1];
}
} // namespace

fs::path TempSaveDir(const std::string& tag) {
    fs::path d = fs::temp_directory_path() / ("dravik_bench_" + tag + "_" + std::to_string(::getpid()));
    // A second call with the same tag in one process empties the first call's folder, so a tag
    // must not be reused while its game is running.
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::unique_ptr<App::Game> MakeGame(int level, const fs::path& saveDir, std::unique_ptr<Renderer> renderer) {
    App::Options o;
    o.headless = true;
    o.dataDir = DRAVIK_BENCH_DATA_DIR;
    o.saveDir = saveDir.string();
    o.level = level;
    // Input is static and outlives a game, so it is put back before the next game is built.
    Input::Reset();
    Input::SetScreenSize(1080, 1920);
    auto game = std::make_unique<App::Game>(o);
    // The renderer has to be handed over before Start; with none given the game keeps its own
    // choice.
    if (renderer) game->UseRenderer(std::move(renderer));
    std::string error;
    if (!game->Start(error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    return game;
}

int LargestLevel(int& bodies) {
    int best = 0;
    // Starting below zero lets even a level without bodies be chosen. On a tie the lower index
    // stays, because the comparison below is strict.
    bodies = -1;
    fs::path dir = TempSaveDir("levels");
    // The level list is reached through LayerDefault::Default, so one game is started just to
    // count the levels, and ended before the loop starts its own.
    auto probe = MakeGame(0, dir);
    const int count = static_cast<int>(LayerDefault::Default->levels.size());
    probe.reset();
    for (int i = 0; i < count; ++i) {
        auto game = MakeGame(i, dir);
        for (int f = 0; f < 5; ++f) game->RunFrame(kFrame, {}); // past the first physics step
        const int n = static_cast<int>(PhysicsWorld::Of(game->GetScene()).BodyCount());
        if (n > bodies) {
            bodies = n;
            best = i;
        }
    }
    fs::remove_all(dir);
    return best;
}

bool LevelOver() {
    const MonoUI::State s = MonoUI::Default->CurState();
    return s == MonoUI::State::Win || s == MonoUI::State::Failed;
}

void PlayAgain(int level) {
    // Both fields are set before Restart so that it starts from them: the win is cleared, and the
    // level is the caller's whatever index play had left.
    LayerDefault::Default->playerWon = false;
    LayerDefault::Default->curLevelIndex = level;
    LayerDefault::Default->Restart();
}

WholeFrame MeasureWholeFrames(App::Game& game, int level, int warmupFrames, int frames) {
    App::Autopilot pilot;
    WholeFrame out;
    double check = 0, answer = 0, play = 0, steady = 0, firstStep = 0;
    std::vector<double> whole, others;
    // A negative count turned into size_t would be huge, hence the max. Reserving up front keeps
    // reallocation out of the loop being timed.
    whole.reserve(static_cast<size_t>(std::max(frames, 0)));
    others.reserve(static_cast<size_t>(std::max(frames, 0)));
    bool restarted = false, levelStepped = false;
    long long inLevel = 0, endedLength = 0; // frames since the level's start; lengths of those that ended
    // A pass that finds the level ended runs no frame, and the frame after it is not measured, yet
    // both use up a pass. With 1800 frames asked for and one level ending midway, 1798 are
    // measured.
    for (int f = 0; f < warmupFrames + frames; ++f) {
        // The headless run's order: has the level ended, the autopilot's finger, the frame.
        const auto t0 = Clock::now();
        const bool ended = Ended(game.Outcome());
        const auto t1 = Clock::now();
        if (ended) {
            ++out.levelsEnded;
            // The length includes warm-up frames and the restart's own frame, as inLevel counts
            // every frame run.
            endedLength += inLevel;
            inLevel = 0;
            PlayAgain(level);
            restarted = true;
            continue;
        }
        const PointerFrame finger = pilot.Next(game.GetScene());
        const auto t2 = Clock::now();
        // A frame need not run a physics step, so the step counter is compared before and after
        // it.
        const uint64_t stepsBefore = Time().physicsStepCount;
        game.RunFrame(kFrame, finger);
        const auto t3 = Clock::now();
        ++inLevel;
        // The restart's frame is the restart's; the level's first step is the first after it.
        const bool firstStepOfLevel = !restarted && !levelStepped && Time().physicsStepCount > stepsBefore;
        // Must come before `restarted` is cleared below. The restart's frame sets this to false,
        // the next frame that steps sets it to true, and it then holds until another restart. It
        // is kept up during warm-up too, so a first step there is not mistaken for one later.
        levelStepped = (levelStepped && !restarted) || firstStepOfLevel;
        if (f < warmupFrames || restarted) {
            restarted = false;
            continue;
        }
        check += Us(t0, t1);
        answer += Us(t1, t2);
        play += Us(t2, t3);
        whole.push_back(Us(t0, t3));
        if (firstStepOfLevel) {
            ++out.firstStepFrames;
            firstStep += Us(t0, t3);
        } else {
            others.push_back(Us(t0, t3));
        }
        // The restart's frame was number 1, so the first measured frame of a replayed level is
        // number 2.
        if (inLevel <= WholeFrame::kFirstSecond) {
            ++out.firstSecondFrames;
        } else {
            ++out.steadyFrames;
            steady += Us(t0, t3);
        }
        ++out.frames;
    }
    // P95 cannot take an empty vector; with nothing measured these figures stay at zero.
    if (out.frames > 0) {
        out.checkUs = check / out.frames;
        out.pilotUs = answer / out.frames;
        out.gameUs = play / out.frames;
        out.p95Us = P95(whole);
        out.otherP95Us = others.empty() ? std::nan("") : P95(others);
    }
    out.firstStepUs = out.firstStepFrames > 0 ? firstStep / out.firstStepFrames : std::nan("");
    out.steadyUs = out.steadyFrames > 0 ? steady / out.steadyFrames : std::nan("");
    // The level still being played when the loop ends is not counted.
    out.levelFrames = out.levelsEnded > 0 ? static_cast<double>(endedLength) / out.levelsEnded : std::nan("");
    return out;
}

Restarts MeasureRestarts(App::Game& game, int level, int count) {
    std::vector<double> costs;
    costs.reserve(static_cast<size_t>(count));
    double plainTotal = 0, callTotal = 0;
    for (int i = 0; i < count; ++i) {
        // Each round times a plain frame right beside its restart, after one untimed frame, so
        // that the previous restart's work does not reach the plain figure.
        game.RunFrame(kFrame, {}); // the frame after the last restart's first
        const auto p0 = Clock::now();
        game.RunFrame(kFrame, {});
        const auto t0 = Clock::now();
        PlayAgain(level);
        const auto t1 = Clock::now();
        game.RunFrame(kFrame, {});
        const auto t2 = Clock::now();
        plainTotal += Us(p0, t0);
        callTotal += Us(t0, t1);
        costs.push_back(Us(t0, t2));
    }
    Restarts out;
    out.count = count;
    // Leaves all figures at zero, before the divisions and before front() and back() on an empty
    // vector.
    if (count <= 0) return out;
    out.plainFrameMs = plainTotal / count / 1e3;
    out.callMeanMs = callTotal / count / 1e3;
    double sum = 0;
    for (double& c : costs) {
        // The mean plain frame is taken off, not the round's own: 9.5 ms with a plain mean of 0.5
        // ms gives 9 ms. Noise can make a very cheap restart come out negative.
        c = c / 1e3 - out.plainFrameMs;
        sum += c;
    }
    std::sort(costs.begin(), costs.end());
    out.meanMs = sum / count;
    out.bestMs = costs.front();
    out.worstMs = costs.back();
    // The nearest-rank 95th percentile: 95% of the restarts took at most this.
    const size_t rank = static_cast<size_t>(std::ceil(0.95 * count));
    // For 60 restarts the rank is 57, so index 56 of the sorted costs is read.
    out.p95Ms = costs[std::min(costs.size(), std::max<size_t>(rank, 1)) - 1];
    return out;
}

namespace {
// The level's objects as its template holds them, every one of them, depth first.
void Walk(Transform& t, std::vector<SceneObject*>& out) {
    out.push_back(&t.Object());
    for (Transform* child : t.Children()) Walk(*child, out);
}
} // namespace

bool AddOpponents(int level, int count, Placement where, std::string& error) {
    const Template* levelFile = LayerDefault::Default->levels.at(static_cast<size_t>(level)).levelTemplate.Get().get();
    const std::vector<SceneObject*>* roots = levelFile->Prototype(*Scene::Current(), error);
    if (!roots) return false;
    // The list is complete before anything is cloned, so copies are never searched or copied
    // again.
    std::vector<SceneObject*> objects;
    for (SceneObject* r : *roots) Walk(r->GetTransform(), objects);

    SceneObject* original = nullptr;
    std::vector<Vec3> keepClear; // players, pick-ups and gates
    bool anyBorder = false;
    Vec3 lo, hi;
    for (SceneObject* o : objects) {
        const Vec3 p = o->GetTransform().Position();
        if (!original && o->GetComponent<MonoEnemyController>()) original = o;
        if (o->GetComponent<MonoPlayerController>() || o->GetComponent<MonoItemBallCharge>() ||
            o->GetComponent<MonoGatesController>())
            keepClear.push_back(p);
        const int layer = o->Layer();
        if (o->GetComponent<BoxCollider>() &&
            (layer == DataGameMain::LayerBorder || layer == DataGameMain::LayerBorderKillOnFly)) {
            // The first border seeds both corners; otherwise the box would be stretched to the
            // starting values of lo and hi. The corners come from the borders' positions, not from
            // their extents.
            if (!anyBorder) lo = hi = p;
            lo = {std::min(lo.x, p.x), 0, std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), 0, std::max(hi.z, p.z)};
            anyBorder = true;
        }
    }
    if (!original || !anyBorder) {
        error = levelFile->Path() + ": expected an opponent and borders to place copies by";
        return false;
    }

    // The places, nearest the start first.
    std::vector<Vec3> places;
    if (where == Placement::BeyondWalls) {
        // Rows along both side walls, 1.2 m apart, a metre and a half further out than
        // an opponent sees the ball: they wake for no ball inside the walls (nearer, they
        // would run through the walls, which opponents do not touch, to the ball).
        const float out = original->GetComponent<MonoEnemyController>()->activateRadius + 1.5f;
        // At least one row, as the row count is a divisor below.
        const int rows = std::max(1, static_cast<int>((hi.z - lo.z) / 1.2f));
        for (int i = 0; static_cast<int>(places.size()) < count; ++i) {
            // Even i goes beyond the low x side and odd i beyond the high one; a further column
            // starts once the rows are full. With 10 rows, i = 23 gives i / 2 = 11, so row 1 of
            // column 1 on the high side.
            const int row = i / 2 % rows, column = i / 2 / rows;
            const float x = out + 1.2f * static_cast<float>(column);
            places.push_back({i % 2 ? hi.x + x : lo.x - x, 0, lo.z + 1.2f * static_cast<float>(row)});
        }
    } else {
        // An even grid over the pitch, as fine as it must be to hold them all, with
        // two metres clear around each player, pick-up and the gates.
        const float width = hi.x - lo.x - 1.0f, length = hi.z - lo.z - 1.0f;
        // The first spacing gives each copy an equal share of the area: 9 by 16 m for 100 copies
        // gives 1.2 m. Places lost to the edges and the clear circles are won back by shrinking it
        // 5% at a time, to 1.14 m next.
        for (float spacing = std::sqrt(width * length / static_cast<float>(count)); places.size() < static_cast<size_t>(count);
             spacing *= 0.95f) {
            // Each try is a whole new grid, so places from the coarser one must go.
            places.clear();
            for (float z = lo.z + 0.5f + spacing / 2; z < hi.z - 0.5f; z += spacing)
                for (float x = lo.x + 0.5f + spacing / 2; x < hi.x - 0.5f; x += spacing) {
                    const Vec3 p(x, 0, z);
                    bool clear = true;
                    for (const Vec3& q : keepClear) clear = clear && Vec2(p.x - q.x, p.z - q.z).Length() > 2.0f;
                    if (clear) places.push_back(p);
                }
        }
        // The last grid can hold more than needed. Rows were filled from low z, so the places
        // dropped are those at the far end.
        places.resize(static_cast<size_t>(count));
    }
    Transform* parent = original->GetTransform().Parent();
    for (const Vec3& p : places) {
        SceneObject* copy = SceneFile::Clone(*original, parent);
        if (!copy) {
            error = levelFile->Path() + ": the opponent \"" + original->Name() + "\" could not be copied";
            return false;
        }
        // The places have no height of their own, so each copy takes the original's.
        copy->GetTransform().SetPosition({p.x, original->GetTransform().Position().y, p.z});
    }
    return true;
}

} // namespace Dravik::Bench
