// dravik: the game. A window where there is a display, or a headless run that prints
// a one-line JSON summary as the last line of standard output. Exit codes: 0 done,
// 1 bad data or a failed run, 2 a bad command line.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AwayHold.h"
#include "app/FramePacer.h"
#include "app/FramePicture.h"
#include "app/Game.h"
#include "app/InputRecord.h"
#include "app/Options.h"
#include "app/Runs.h"
#include "app/autopilot/Autopilot.h"
#include "app/editor/LevelWriter.h"
#include "app/editor/EditorWindow.h"
#include "flow/LayerDefault.h"
#include "platform/core/Application.h"
#include "platform/core/Input.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"

using namespace Dravik;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// A window runs at most this many game frames before one picture (with FramePacer's
// backlog of 0.1 s, a stall slows the game down; it never jumps).
constexpr int kMaxFramesPerPicture = 6;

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
    // The length of the frame `ahead` frames after the next one to play.
    double SecondsOf(int ahead) const {
        if (!replay) return kFrame;
        App::InputRecord::Cursor c = *replayAt;
        for (int i = 0; i < ahead && !c.Done(); ++i) c.Next();
        return c.Done() ? kFrame : c.Next().seconds;
    }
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
    std::vector<App::LevelCheck> checks;
    if (options.level >= 0) {
        // One level: the level editor checks the level it has open this way.
        const size_t count = App::LevelFiles(options, error).size();
        if (!error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (static_cast<size_t>(options.level) >= count) {
            std::fprintf(stderr, "dravik: --level %d: there is no such level; expected 0 to %zu\n", options.level,
                         count - 1);
            return 2;
        }
        checks.push_back(App::CheckLevel(options, options.level));
    } else {
        checks = App::CheckLevels(options, error);
    }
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

// Every level file rewritten in the form the level editor saves (same content): after
// a hand edit or a new level from tools/make_levels.py.
int RunResaveLevels(const App::Options& options) {
    std::string error;
    const std::vector<std::string> files = App::LevelFiles(options, error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int failed = 0, rewritten = 0;
    for (const std::string& file : files) {
        bool changed = false;
        if (!App::LevelWriter::Tidy(file, changed, error)) {
            std::fprintf(stderr, "dravik: %s\n", error.c_str());
            ++failed;
            continue;
        }
        if (changed) {
            std::cout << file << ": rewritten\n";
            ++rewritten;
        }
    }
    std::cout << rewritten << " of " << files.size() << " level files rewritten"
              << (failed ? ", " + std::to_string(failed) + " could not be" : std::string()) << std::endl;
    return failed == 0 ? 0 : 1;
}

// Whether a window run makes sense here; prints why not.
bool WantWindow(const App::Options& options) {
    if (options.headless) return false;
    if (!Window::DisplayAvailable() && options.screenshot.empty() && options.screenshots.empty()) {
        std::fprintf(stderr, "dravik: no display found; running headless\n");
        return false;
    }
    return true;
}

// DIR/000001.png for the first frame, and so on.
std::string PicturePath(const std::string& dir, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", frame);
    return (std::filesystem::path(dir) / name).string();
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
    // The game sees the window's screen from its start on, so the interface is laid out
    // for it and a recording is labelled with it. A replay keeps its recorded screen,
    // which the renderer scales onto the window.
    auto takeWindowSize = [&] {
        int w = 1, h = 1;
        window.DrawableSize(w, h);
        if (!source.replay) Input::SetScreenSize(w, h);
        gl->SetViewport(w, h);
    };
    takeWindowSize();
    if (!game.Start(error)) return StartFailed(game, error);
    // A picture run stays silent and reproducible: it steps fixed 1/60 s frames as fast
    // as it can draw, so the same command gives the same pictures. A played window is
    // heard; without a sound card the game goes on, its sounds still starting and ending
    // on time.
    const bool pictures = !options.screenshot.empty() || !options.screenshots.empty();
    if (!pictures) {
        std::string audioError;
        if (!AudioMixer::Instance().OpenDevice(audioError))
            std::fprintf(stderr, "dravik: no sound (%s); playing on silently\n", audioError.c_str());
    }
    if (source.recording) source.BeginRecording();
    int frames = options.frames;
    if (!options.screenshot.empty()) frames = std::max(frames, 1);
    // A picture run plays the frames it was asked for; a watched autopilot run without
    // `keepPlaying` stops when the level ends.
    auto wantsMore = [&](int played) {
        if (frames >= 0 && played >= frames) return false;
        if (source.ReplayDone()) return false;
        return pictures || !source.pilot || source.pilot->KeepsPlaying() || !Ended(game.Outcome());
    };
    App::FramePacer pacer;
    double last = Window::Seconds();
    // A player who leaves the window finds the game where they left it.
    App::AwayHold away(!pictures && !source.replay);
    int played = 0;
    while (wantsMore(played)) {
        if (!window.PollEvents() || Application::QuitRequested()) break;
        if (away.SkipFrame(window.Away())) {
            window.WaitForEvents(100);
            last = Window::Seconds(); // the time away is not played
            pacer.Reset();
            continue;
        }
        takeWindowSize();
        // The game frames due before this picture: always whole frames of their own
        // length, as headless, however long the display takes (see FramePacer).
        int due = 1;
        if (!pictures) {
            const double now = Window::Seconds();
            pacer.Elapse(now - last);
            last = now;
            due = 0;
            while (due < kMaxFramesPerPicture && pacer.Take(source.SecondsOf(due))) ++due;
            if (due == 0) {
                window.WaitForEvents(std::max(1, static_cast<int>(pacer.Until(source.SecondsOf(0)) * 1000)));
                continue;
            }
        }
        for (int k = 0; k < due && wantsMore(played); ++k) {
            // Of several frames before one picture only the last is drawn.
            gl->SetDrawing(pictures || k == due - 1);
            const App::RecordedFrame f = source.Next(game, window.TakePointerFrame(), kFrame);
            game.RunFrame(f.seconds, f.pointer);
            ++played;
            if (!options.screenshots.empty() && !App::WritePicture(*gl, PicturePath(options.screenshots, played))) return 1;
        }
        gl->SetDrawing(true);
        if (!options.screenshot.empty() && !wantsMore(played)) {
            // The last frame played, also when a replay ends before --frames N.
            if (played < frames)
                std::fprintf(stderr, "dravik: the replay ends after %d frames; %s shows its last frame\n", played,
                             options.screenshot.c_str());
            if (!App::WritePicture(*gl, options.screenshot)) return 1;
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
    const bool pictures = !options.screenshot.empty() || !options.screenshots.empty();
    if (options.headless && pictures) {
        std::fprintf(stderr, "dravik: %s draws real frames and cannot be used with --headless\n",
                     options.screenshot.empty() ? "--screenshots" : "--screenshot");
        return 2;
    }
    // The pictures' folder is made before anything starts, so a bad one costs nothing.
    if (!options.screenshots.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options.screenshots, ec);
        if (ec || !std::filesystem::is_directory(options.screenshots)) {
            std::fprintf(stderr, "dravik: --screenshots: cannot make the folder \"%s\": %s\n",
                         options.screenshots.c_str(), ec ? ec.message().c_str() : "not a folder");
            return 1;
        }
    }
    options.dataDir = App::FindDataFolder(options.dataDir, argv[0]);
    if (options.checkLevels) return RunCheckLevels(options);
    if (options.resaveLevels) return RunResaveLevels(options);
    if (options.edit >= 0) return Editor::RunEditorWindow(options);

    InputSource source;
    App::InputRecord replay;
    if (!options.replay.empty()) {
        std::string error;
        if (!replay.Load(options.replay, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // The run replays the level and screen it was recorded on. Its window takes the
        // recorded screen's shape (in the default window's bounds) unless --window is given.
        options.level = replay.level;
        options.levelOrigin = options.replay + ": level";
        Input::SetScreenSize(replay.screenWidth, replay.screenHeight);
        if (!options.windowGiven) {
            const double scale = std::min(static_cast<double>(options.windowWidth) / replay.screenWidth,
                                          static_cast<double>(options.windowHeight) / replay.screenHeight);
            options.windowWidth = std::max(64, static_cast<int>(std::lround(replay.screenWidth * scale)));
            options.windowHeight = std::max(64, static_cast<int>(std::lround(replay.screenHeight * scale)));
        }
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
        desc.vsync = !pictures;
        std::string error;
        if (!window.Open(desc, error)) {
            if (pictures) {
                std::fprintf(stderr, "dravik: %s needs a window: %s\n",
                             options.screenshot.empty() ? "--screenshots" : "--screenshot", error.c_str());
                return 1;
            }
            std::fprintf(stderr, "dravik: no window (%s); running headless\n", error.c_str());
            windowed = false;
        } else if (!pictures && !std::getenv("SDL_VIDEODRIVER") &&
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
