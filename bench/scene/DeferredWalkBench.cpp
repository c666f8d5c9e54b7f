// The timer service's frame walk: 100 repeating items (frame, game-clock and real-time
// ones, delegates and closures). Reports the time per frame and the heap allocations
// per frame of the steady walk (target 0; only Add allocates, one item each).
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "services/ProcessorDeferredOperation.h"


namespace {

using namespace Dravik;
using namespace Dravik::Source;

int g_runs = 0;
void Tick() { ++g_runs; }

void BM_DeferredWalk(benchmark::State& state) {
    Time() = EngineTime{};
    Scene scene;
    auto& timers = scene.CreateObject("Services").AddComponent<ProcessorDeferredOperation>();
    for (int i = 0; i < 100; ++i) {
        switch (i % 3) {
        case 0: timers.Add(Delegate::From(&Tick), false, i % 5); break;
        case 1: timers.Add(Delegate::From(&Tick), false, false, 0.05f * static_cast<float>(i % 7)); break;
        case 2: timers.Add([] { ++g_runs; }, false, true, 0.1f); break;
        }
    }
    for (int i = 0; i < 10; ++i) scene.RunFrame(0.02f);

    const size_t before = AllocationCount();
    for (auto _ : state) scene.RunFrame(0.02f);
    state.counters["allocs_per_frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(g_runs);
}
BENCHMARK(BM_DeferredWalk)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
