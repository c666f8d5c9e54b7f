// The cost of posing a crowd of characters as a level has them: 15 rigs of the game's
// shape (a torso with meshes, head, arms and legs under it), most standing idle in step
// (they started together), three running each at its own pace, three more switching
// clips with a cross-fade now and then. Reports the time per frame and per posed bone,
// with the caches warm from the frame before (/0) and with them cooled between frames
// by a pass over other memory, as the physics step and the rest of a game frame do (/1).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/AnimationPlayer.h"
#include "platform/core/Time.h"
#include "platform/data/Resources.h"
#include "platform/scene/Scene.h"

namespace {

using namespace Dravik;

constexpr const char* kClips[] = {"anims/idle.json", "anims/run.json", "anims/kick.json", "anims/wait.json",
                                  "anims/celebrate.json"};
constexpr const char* kLimbs[] = {"Head", "ArmL", "ArmR", "LegL", "LegR"};
constexpr int kCharacters = 15, kSwitching = 3, kRunning = 3, kBonesPerRig = 6;

AnimationPlayer& MakeCharacter(Scene& scene, const std::vector<std::shared_ptr<AnimationClip>>& clips, int index) {
    SceneObject& rig = scene.CreateObject("Rig");
    rig.GetTransform().SetLocalPosition(Vec3(static_cast<float>(index), 0, 0));
    Transform& torso = scene.CreateObject("Torso", &rig.GetTransform()).GetTransform();
    torso.SetLocalPosition({0, 0.9f, 0});
    scene.CreateObject("TorsoMesh", &torso);
    scene.CreateObject("Shorts", &torso);
    for (const char* limb : kLimbs) {
        Transform& bone = scene.CreateObject(limb, &torso).GetTransform();
        scene.CreateObject(std::string(limb) + "Mesh", &bone);
    }
    AnimationPlayer& player = rig.AddComponent<AnimationPlayer>();
    for (const auto& clip : clips) player.AddClip(clip);
    const bool idle = index >= kSwitching + kRunning;
    player.SetSpeed(idle ? 1.0f : 0.8f + 0.037f * static_cast<float>(index));
    player.Play(idle ? "idle" : "run");
    return player;
}

void BM_CrowdPose(benchmark::State& state) {
    Resources::SetRoot(DRAVIK_BENCH_DATA_DIR);
    std::vector<std::shared_ptr<AnimationClip>> clips;
    for (const char* path : kClips) {
        std::string error;
        clips.push_back(AnimationClip::LoadAsset(path, error));
        if (!clips.back()) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    Time() = EngineTime{};
    Scene scene;
    std::vector<AnimationPlayer*> players;
    for (int i = 0; i < kCharacters; ++i) players.push_back(&MakeCharacter(scene, clips, i));
    const char* const switchTo[] = {"run", "idle", "kick", "wait", "celebrate"};
    long long frame = 0;
    auto runFrame = [&] {
        if (frame % 40 == 0)
            for (int i = 0; i < kSwitching; ++i) players[static_cast<size_t>(i)]->CrossFade(switchTo[(frame / 40 + i) % 5], 0.2f);
        scene.RunFrame(1.0f / 60.0f);
        ++frame;
    };
    for (int i = 0; i < 120; ++i) runFrame();
    const bool cool = state.range(0) != 0;
    std::vector<uint64_t> other(cool ? (2u << 20) / sizeof(uint64_t) : 0, 1);
    uint64_t sum = 0;
    for (auto _ : state) {
        if (cool)
            for (size_t i = 0; i < other.size(); i += 8) sum += other[i]++;
        auto t0 = std::chrono::steady_clock::now();
        runFrame();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    benchmark::DoNotOptimize(sum);
    state.counters["time_per_bone"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kCharacters * kBonesPerRig,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdPose)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
