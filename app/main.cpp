// dravik: the game. A window where there is a display, or a headless run that prints
// a one-line JSON summary as the last line of standard output. Exit codes: 0 done,
// 1 bad data or a failed run, 2 a bad command line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AwayHold.h"
#include "app/Game.h"
#include "app/InputRecord.h"
#include "app/Options.h"
#include "app/Runs.h"
#include "app/autopilot/Autopilot.h"
#include "flow/LayerDefault.h"
#include "platform/core/Application.h"
#include "platform/core/Input.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"

using namespace Dravik;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr double kMaxFrameSeconds = 0.1; // a stall (a dragged window) never jumps the game

// Where a run's pointer comes from besides the window: the autopilot or a recording.
// Whatever it is, the frames can be written to a recording as they are played.
struct InputSource {
    std::unique_ptr<App::Autopilot> pilot;
    const App::InputRecord* replay = nullptr;
    std::optional<App::InputRecord::Cursor> replayAt;
    App::InputRecord record;
    bool recording = false;

    void BeginRecording() {
        record.screenWidth = Input::ScreenWidth();
        record.screenHeight = Input::ScreenHeight();
        record.level = Source::LayerDefault::Default ? Source::LayerDefault::Default->curLevelIndex : 0;
        record.Clear();
    }
    void Replay(const App::InputRecord& r) {
        replay = &r;
        replayAt.emplace(r);
    }
    bool ReplayDone() const { return replay && replayAt->Done(); }
    // The frame to play: from the replay, the autopilot, or the window's own pointer.
    App::RecordedFrame Next(App::Game& game, const PointerFrame& window, float seconds) {
        App::RecordedFrame f{window, seconds};
        if (replay) f = replayAt->Next();
        else if (pilot) f.pointer = pilot->Next(game.GetScene());
        if (recording) record.Add(f);
        return f;
    }
};

bool Ended(const App::RunSummary& s) { return s.result == "won" || s.result == "failed"; }

// A start that failed: its line, and 2 when a flag asked for what the data lacks.
int StartFailed(const App::Game& game, const std::string& error) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return game.StartFailureKind() == App::Game::StartFailure::CommandLine ? 2 : 1;
}

bool SaveRecording(const InputSource& source, const App::Options& options) {
    if (options.record.empty()) return true;
    std::string error;
    if (!source.record.Save(options.record, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    return true;
}

int RunHeadless(App::Game& game, const App::Options& options, InputSource& source) {
    std::string error;
    if (!game.Start(error)) return StartFailed(game, error);
    if (source.recording) source.BeginRecording();
    // The autopilot plays until the level ends; a replay plays every recorded frame.
    int frames = options.frames >= 0 ? options.frames : (options.autoplay ? 36000 : 600);
    for (int i = 0; source.replay ? !source.ReplayDone() : i < frames; ++i) {
        if (source.pilot && Ended(game.Outcome())) break;
        const App::RecordedFrame f = source.Next(game, PointerFrame{}, kFrame);
        game.RunFrame(f.seconds, f.pointer);
    }
    std::cout << game.Summary().ToJson() << std::endl;
    return SaveRecording(source, options) ? 0 : 1;
}

int RunCheckLevels(const App::Options& options) {
    std::string error;
    std::vector<App::LevelCheck> checks = App::CheckLevels(options, error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int failed = 0;
    for (const App::LevelCheck& c : checks) {
        std::cout << c.Line() << "\n";
        if (!c.ok) ++failed;
    }
    std::cout << checks.size() - static_cast<size_t>(failed) << " of " << checks.size() << " levels pass" << std::endl;
    return failed == 0 ? 0 : 1;
}

// Whether a window run makes sense here; prints why not.
bool WantWindow(const App::Options& options) {
    if (options.headless) return false;
    if (!Window::DisplayAvailable() && options.screenshot.empty()) {
        std::fprintf(stderr, "dravik: no display found; running headless\n");
        return false;
    }
    return true;
}

int RunWindowed(App::Game& game, Window& window, const App::Options& options, InputSource& source) {
    std::string error;
    std::unique_ptr<Renderer> renderer = Renderer::CreateGL(error);
    if (!renderer) {
        std::fprintf(stderr, "dravik: cannot draw: %s\n", error.c_str());
        return 1;
    }
    Renderer* gl = renderer.get();
    game.UseRenderer(std::move(renderer));
    if (!game.Start(error)) return StartFailed(game, error);
    // A screenshot run stays silent and reproducible; a played window is heard. Without
    // a sound card the game goes on, its sounds still starting and ending on time.
    if (options.screenshot.empty()) {
        std::string audioError;
        if (!AudioMixer::Instance().OpenDevice(audioError))
            std::fprintf(stderr, "dravik: no sound (%s); playing on silently\n", audioError.c_str());
    }
    if (source.recording) source.BeginRecording();
    // A screenshot run steps fixed 1/60 s frames, so the same command gives the same picture.
    bool shot = !options.screenshot.empty();
    int frames = options.frames;
    if (shot) frames = std::max(frames, 1);
    double last = Window::Seconds();
    // A player who leaves the window finds the game where they left it.
    App::AwayHold away(!shot && !source.replay);
    for (int i = 0; frames < 0 || i < frames; ++i) {
        if (!window.PollEvents() || Application::QuitRequested()) break;
        if (away.SkipFrame(window.Away())) {
            window.WaitForEvents(100);
            last = Window::Seconds(); // the time away is not played
            --i;                      // a held frame is not one of the frames asked for
            continue;
        }
        int w = 1, h = 1;
        window.DrawableSize(w, h);
        if (!source.replay) Input::SetScreenSize(w, h);
        gl->SetViewport(w, h);
        double now = Window::Seconds();
        float dt = shot ? kFrame : static_cast<float>(std::min(now - last, kMaxFrameSeconds));
        last = now;
        if (source.ReplayDone()) break;
        if (source.pilot && !source.pilot->KeepsPlaying() && Ended(game.Outcome())) break;
        const PointerFrame windowPointer = window.TakePointerFrame();
        const App::RecordedFrame f = source.Next(game, windowPointer, dt);
        game.RunFrame(f.seconds, f.pointer);
        if (shot && i == frames - 1) {
            std::vector<uint8_t> pixels;
            int pw = 0, ph = 0;
            if (!gl->ReadPixels(pixels, pw, ph) || !WritePng(options.screenshot, pixels, pw, ph, error)) {
                std::fprintf(stderr, "dravik: %s\n", error.empty() ? "cannot read the frame back" : error.c_str());
                return 1;
            }
        }
        window.SwapBuffers();
    }
    std::cout << game.Summary().ToJson() << std::endl;
    return SaveRecording(source, options) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    App::ParseResult parsed = App::ParseOptions(args);
    if (!parsed.options) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    App::Options options = *parsed.options;
    if (options.help) {
        std::cout << App::HelpText();
        return 0;
    }
    if (options.version) {
        std::cout << "dravik " << DRAVIK_VERSION << "\n";
        return 0;
    }
    if (options.headless && !options.screenshot.empty()) {
        std::fprintf(stderr, "dravik: --screenshot draws a real frame and cannot be used with --headless\n");
        return 2;
    }
    options.dataDir = App::FindDataFolder(options.dataDir, argv[0]);
    if (options.checkLevels) return RunCheckLevels(options);

    InputSource source;
    App::InputRecord replay;
    if (!options.replay.empty()) {
        std::string error;
        if (!replay.Load(options.replay, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // The run replays the level and screen it was recorded on.
        options.level = replay.level;
        options.levelOrigin = options.replay + ": level";
        Input::SetScreenSize(replay.screenWidth, replay.screenHeight);
        source.Replay(replay);
    } else if (options.autoplay) {
        source.pilot = std::make_unique<App::Autopilot>();
    }
    source.recording = !options.record.empty();

    // The window outlives the game, so GL objects go while their context still exists.
    Window window;
    bool windowed = WantWindow(options);
    if (windowed) {
        WindowDesc desc;
        desc.width = options.windowWidth;
        desc.height = options.windowHeight;
        desc.vsync = options.screenshot.empty();
        std::string error;
        if (!window.Open(desc, error)) {
            if (!options.screenshot.empty()) {
                std::fprintf(stderr, "dravik: --screenshot needs a window: %s\n", error.c_str());
                return 1;
            }
            std::fprintf(stderr, "dravik: no window (%s); running headless\n", error.c_str());
            windowed = false;
        } else if (options.screenshot.empty() && !std::getenv("SDL_VIDEODRIVER") &&
                   (window.VideoDriver() == "offscreen" || window.VideoDriver() == "dummy")) {
            // SDL fell back to drawing nowhere: nobody would see the window.
            std::fprintf(stderr, "dravik: no display reachable; running headless\n");
            window.Close();
            windowed = false;
        }
    }
    App::Game game(options);
    if (windowed && source.pilot && options.frames < 0) {
        // Watching in a window with no frame limit: the autopilot plays on, level after level.
        App::Autopilot::Settings settings;
        settings.keepPlaying = true;
        source.pilot = std::make_unique<App::Autopilot>(settings);
    }
    return windowed ? RunWindowed(game, window, options, source) : RunHeadless(game, options, source);
}
