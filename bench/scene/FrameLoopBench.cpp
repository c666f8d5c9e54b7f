// The cost of the scene's frame loop: 1,000 objects with three components each, one
// per kind of per-frame hook (physics step, frame, late frame), each doing a little
// arithmetic on its transform. Reports the time per component callback and the heap
// allocations per steady frame (counted by replacing the global operator new); the
// target for the latter is 0.
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"


namespace {

using namespace Dravik;

size_t g_callbacks = 0;

struct Drift : Component { // frame: moves along its heading
    DRAVIK_COMPONENT(Drift)
public:
    void OnFrame() override {
        ++g_callbacks;
        Transform& t = GetTransform();
        t.SetLocalPosition(t.LocalPosition() + t.Forward() * (0.5f * Time().deltaTime));
    }
};

struct Spin : Component { // physics step: turns about up
    DRAVIK_COMPONENT(Spin)
public:
    void OnPhysicsStep() override {
        ++g_callbacks;
        Transform& t = GetTransform();
        t.SetLocalRotation(t.LocalRotation() * Quat::AngleAxis(90.0f * Time().fixedDeltaTime, Vec3::Up()));
    }
};

struct Bob : Component { // late frame: keeps the height in a band
    DRAVIK_COMPONENT(Bob)
public:
    void OnLateFrame() override {
        ++g_callbacks;
        Transform& t = GetTransform();
        Vec3 p = t.LocalPosition();
        p.y = Clamp(p.y + 0.01f, 0.0f, 1.0f);
        t.SetLocalPosition(p);
    }
};

void BM_FrameLoop(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    Time() = EngineTime{};
    Scene scene;
    for (int i = 0; i < objects; ++i) {
        SceneObject& o = scene.CreateObject("Object");
        o.GetTransform().SetLocalPosition(Vec3(static_cast<float>(i % 40), 0, static_cast<float>(i / 40)));
        o.AddComponent<Spin>();
        o.AddComponent<Drift>();
        o.AddComponent<Bob>();
    }
    // Warm up: creation hooks, first calls of the default hooks, any lazy growth.
    for (int i = 0; i < 10; ++i) scene.RunFrame(0.02f);

    g_callbacks = 0;
    const size_t allocationsBefore = AllocationCount();
    for (auto _ : state) scene.RunFrame(0.02f); // one physics step per frame
    const size_t allocations = AllocationCount() - allocationsBefore;

    state.counters["callbacks_per_frame"] = static_cast<double>(g_callbacks) / static_cast<double>(state.iterations());
    state.counters["time_per_callback"] =
        benchmark::Counter(static_cast<double>(g_callbacks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FrameLoop)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
