// Drawing a scene the size of a big level: a striped pitch with borders and the goal,
// 40 characters of 8 parts, 49 preview dots and particle-sized quads, seen from the
// game's camera above and behind the play. Reports draw calls and triangles per frame
// and the frame cost against a clear-only frame, as `name value unit` lines after
// the benchmark table. Uses the X display if there is one, else SDL's offscreen driver.
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>

#include "platform/camera/Camera.h"
#include "platform/core/Input.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"

using namespace Dravik;

namespace {

// Builds a fixed scene and measures three things on it: a full frame, a frame that only clears,
// and the building of the draw list without a renderer. main opens the window, creates the
// renderer and puts it in a global, because the benchmark functions receive nothing but their
// state; this has to be done before the benchmarks run. Each benchmark makes its own level, and
// those that draw attach the renderer to its scene and detach it before the level is destroyed.
// Collect copies the times into globals as the runs are reported, and main prints them at the end.
struct Level {
    Scene scene;
    Camera* cam = nullptr;
    // Counts the calls of Add. The constructor makes 503: 13 for the pitch, borders and goal, 320
    // for the characters, 50 for dots and ball, 120 quads.
    int renderers = 0;

    // Position and scale are local to the parent, or to the scene when there is none. The renderer
    // is returned so the caller can set further flags on it.
    MeshRenderer& Add(MeshShape shape, Vec3 at, Vec3 scale, Color c, Transform* parent = nullptr) {
        SceneObject& o = scene.CreateObject("Part", parent);
        o.GetTransform().SetLocalPosition(at);
        o.GetTransform().SetLocalScale(scale);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = shape;
        r.color = c;
        ++renderers;
        return r;
    }

    Level() {
        SceneObject& c = scene.CreateObject("Main Camera");
        c.GetTransform().SetPosition({0, 18, 50});
        c.GetTransform().SetEulerAngles({50, 0, 0});
        cam = &c.AddComponent<Camera>();
        cam->projection = Projection::Orthographic;
        cam->orthographicSize = 12;
        // Pitch: 12 x 140 with 14 stripes, 4 borders and the goal.
        Add(MeshShape::Plane, {0, 0, 70}, {12, 1, 140}, {0.3f, 0.7f, 0.3f});
        // Seven lighter stripes at z = 5, 25 and so on to 125; the gaps show the plane below as
        // the other seven. The 0.01 lift keeps the two from fighting over the same depth.
        for (int i = 0; i < 14; i += 2) Add(MeshShape::Plane, {0, 0.01f, 5.0f + i * 10}, {12, 1, 10}, {0.35f, 0.75f, 0.35f});
        Add(MeshShape::Box, {-6.25f, 0.25f, 70}, {0.5f, 0.5f, 140}, {0.9f, 0.9f, 0.9f});
        Add(MeshShape::Box, {6.25f, 0.25f, 70}, {0.5f, 0.5f, 140}, {0.9f, 0.9f, 0.9f});
        Add(MeshShape::Box, {0, 0.25f, 0}, {12, 0.5f, 0.5f}, {0.9f, 0.9f, 0.9f});
        Add(MeshShape::Box, {0, 0.25f, 140}, {12, 0.5f, 0.5f}, {0.9f, 0.9f, 0.9f});
        Add(MeshShape::GoalFrame, {0, 0, 136}, {7, 2.4f, 2.4f}, {1, 1, 1});
        // 40 characters: body, head, two arms, two legs, two feet.
        for (int i = 0; i < 40; ++i) {
            SceneObject& ch = scene.CreateObject("Character");
            // Five columns from x = -4.8 to 4.8, with z growing by 3.2 per character: i = 7 stands
            // at x = 0, z = 30.4.
            ch.GetTransform().SetPosition({(i % 5) * 2.4f - 4.8f, 0, 8.0f + i * 3.2f});
            Transform* t = &ch.GetTransform();
            Color team = i % 3 ? Color(0.9f, 0.2f, 0.2f) : Color(0.2f, 0.4f, 0.95f);
            // Only the body casts a blob shadow, so a character has one and not eight.
            Add(MeshShape::Capsule, {0, 1.1f, 0}, {0.6f, 0.45f, 0.45f}, team, t).blobShadow = true;
            Add(MeshShape::Sphere, {0, 1.8f, 0}, {0.4f, 0.4f, 0.4f}, {1, 0.85f, 0.7f}, t);
            // The sign mirrors arm, leg and foot to the other side.
            for (float s : {-1.0f, 1.0f}) {
                Add(MeshShape::Box, {0.38f * s, 1.2f, 0}, {0.14f, 0.55f, 0.14f}, team, t);
                Add(MeshShape::Box, {0.14f * s, 0.45f, 0}, {0.18f, 0.7f, 0.18f}, {0.2f, 0.2f, 0.25f}, t);
                Add(MeshShape::Box, {0.14f * s, 0.06f, 0.05f}, {0.2f, 0.12f, 0.3f}, {0.1f, 0.1f, 0.1f}, t);
            }
        }
        // 49 preview dots and the ball.
        for (int i = 0; i < 49; ++i) Add(MeshShape::Sphere, {0.05f * i, 0.5f, 46.0f + i * 0.4f}, {0.15f, 0.15f, 0.15f}, {1, 1, 1}).lit = false;
        Add(MeshShape::Sphere, {0, 0.3f, 45}, {0.6f, 0.6f, 0.6f}, {1, 1, 1}).blobShadow = true;
        // Three particle effects of 40 soft quads each, standing in for the particle system.
        for (int p = 0; p < 120; ++p) {
            // The remainders scatter the quads without a random generator, so each level built is
            // identical. For p = 10: x = 2 - 2 + 0.3 = 0.3, y = 0.5, z = 47 + 3 = 50.
            auto& r = Add(MeshShape::Plane, {(p % 3) * 2.0f - 2 + (p % 7) * 0.1f, 0.5f + (p % 5) * 0.2f, 47.0f + (p % 11) * 0.3f},
                          {0.3f, 0.3f, 0.3f}, {1, 0.8f, 0.3f, 0.6f});
            r.transparent = true;
            r.lit = false;
        }
    }
};

Window* g_window = nullptr;
// Not owned; main holds the renderer and sets this before the benchmarks run.
Renderer* g_gl = nullptr;
double g_clearMs = 0, g_frameMs = 0, g_buildUs = 0;
RenderStats g_stats;
int g_renderers = 0;

void Frame(Level& level) {
    level.scene.RunFrame(1.0f / 60.0f);
    // Waits until GL has finished the work, so the time covers the drawing and not just the
    // queueing of commands.
    glFinish();
}

void BM_ClearOnlyFrame(benchmark::State& state) {
    Level level;
    g_gl->Attach(level.scene);
    // The scene and its frame are the same as in the full benchmark, so the difference between the
    // two is the cost of drawing. The renderer is shared, so the switch must be turned back off
    // afterwards.
    g_gl->SetClearOnly(true);
    for (auto _ : state) Frame(level);
    g_gl->SetClearOnly(false);
    g_gl->Detach();
}

void BM_BigLevelFrame(benchmark::State& state) {
    Level level;
    g_gl->Attach(level.scene);
    // One frame outside the timing, so first-use costs stay out of the result.
    Frame(level);
    for (auto _ : state) Frame(level);
    // The library may call this function several times with growing iteration counts; the last
    // call's values remain.
    g_stats = g_gl->LastStats();
    g_renderers = level.renderers;
    state.counters["draw_calls"] = g_stats.drawCalls;
    state.counters["triangles"] = g_stats.triangles;
    g_gl->Detach();
}

void BM_DrawListBuild(benchmark::State& state) {
    Level level;
    level.scene.RunFrame(1.0f / 60.0f);
    // Kept outside the loop, so the same list is rebuilt in each iteration.
    DrawList list;
    for (auto _ : state) {
        list.Build(level.scene);
        benchmark::DoNotOptimize(list.instances.data());
    }
}

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The base class still prints the usual table.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            double ms = r.GetAdjustedRealTime() * 1e-6; // every run reports nanoseconds
            // Matched by part of the function name: after renaming a benchmark its figure would
            // stay 0 unless the text here is changed too.
            if (r.benchmark_name().find("ClearOnly") != std::string::npos) g_clearMs = ms;
            if (r.benchmark_name().find("BigLevel") != std::string::npos) g_frameMs = ms;
            if (r.benchmark_name().find("DrawListBuild") != std::string::npos) g_buildUs = ms * 1000;
        }
    }
};

} // namespace

// Collect takes the reported times as nanoseconds, 2,000,000 becoming 2 ms, so the unit of these
// three must not change without it.
BENCHMARK(BM_ClearOnlyFrame)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_BigLevelFrame)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_DrawListBuild)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    // Has to come before the window is opened, as SDL reads the variable when its video starts.
    if (!Window::DisplayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window window;
    WindowDesc desc;
    // With vsync on, the frame time could be held to the display's refresh rate.
    desc.vsync = false;
    std::string error;
    if (!window.Open(desc, error)) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    int w = 0, h = 0;
    window.DrawableSize(w, h);
    Input::SetScreenSize(w, h);
    std::unique_ptr<Renderer> gl = Renderer::CreateGL(error);
    if (!gl) {
        std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        return 1;
    }
    gl->SetViewport(w, h);
    g_window = &window;
    g_gl = gl.get();
    benchmark::Initialize(&argc, argv);
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The dash fills the unit column, since a driver name has no unit.
    std::printf("render_video_driver %s -\n", window.VideoDriver().c_str());
    std::printf("render_viewport %dx%d pixels\n", w, h);
    std::printf("render_renderers %d count\n", g_renderers);
    std::printf("render_draw_calls %d calls/frame\n", g_stats.drawCalls);
    std::printf("render_triangles %d triangles/frame\n", g_stats.triangles);
    std::printf("render_culled %d renderers/frame\n", g_stats.culled);
    std::printf("render_frame %.3f ms\n", g_frameMs);
    std::printf("render_clear_only_frame %.3f ms\n", g_clearMs);
    std::printf("render_frame_over_clear %.3f ms\n", g_frameMs - g_clearMs);
    std::printf("render_draw_list_build %.1f us\n", g_buildUs);
    // DRAVIK_BENCH_SHOT=file.png keeps a picture of the measured scene for a look.
    if (const char* shot = std::getenv("DRAVIK_BENCH_SHOT")) {
        Level level;
        gl->Attach(level.scene);
        Frame(level);
        std::vector<uint8_t> px;
        int pw = 0, ph = 0;
        // The picture is written only if the pixels could be read. A failure is printed but leaves
        // the exit code at 0.
        if (!gl->ReadPixels(px, pw, ph) || !WritePng(shot, px, pw, ph, error)) std::fprintf(stderr, "bench_render: %s\n", error.c_str());
        gl->Detach();
    }
    // Releases the renderer while the window, and with it the GL context, still exists.
    gl.reset();
    return 0;
}
