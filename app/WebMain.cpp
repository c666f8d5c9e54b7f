// The game in a web page. The page's address gives the options (?level=N, ?autoplay,
// ?lang=Russian), the browser's storage keeps the saves, and the browser calls once per
// display frame: each call plays the whole 1/60 s game frames the clock has made due,
// as a desktop window does, and draws the last. The console gets "dravik: first frame"
// once the first picture is drawn and the run's one-line JSON summary whenever a level
// ends, the same line `dravik` prints.
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/AwayHold.h"
#include "app/FramePacer.h"
#include "app/Game.h"
#include "app/PageOptions.h"
#include "app/autopilot/Autopilot.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/store/BrowserPersist.h"
#include "platform/web/AnimationFrames.h"
#include "platform/web/PageAddress.h"
#include "platform/web/PageStatus.h"

using namespace Dravik;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Game frames at most before one picture; with FramePacer's backlog a slow tab slows
// the game down, it never jumps.
constexpr int kMaxFramesPerPicture = 6;

bool Ended(const App::RunSummary& s) { return s.result == "won" || s.result == "failed"; }

class PageRun {
public:
    explicit PageRun(const App::Options& options)
        : options_(options), game_(options), away_(!options.autoplay) {
        if (options.autoplay) pilot_ = std::make_unique<App::Autopilot>();
    }

    // Opens the canvas and starts the game; false with the line shown on the page.
    bool Start() {
        std::string error;
        WindowDesc desc;
        desc.width = options_.windowWidth;
        desc.height = options_.windowHeight;
        if (!window_.Open(desc, error)) return Fail("dravik: cannot draw in this page: " + error);
        std::unique_ptr<Renderer> renderer = Renderer::CreateGL(error);
        if (!renderer) return Fail("dravik: cannot draw: " + error);
        gl_ = renderer.get();
        game_.UseRenderer(std::move(renderer));
        TakeCanvasSize();
        if (!game_.Start(error)) return Fail(error);
        last_ = Window::Seconds();
        return true;
    }

    // One display frame. The page plays on after a level ends: an autopilot that does
    // not keep playing leaves the end screen up, as it stopped headless.
    bool Frame() {
        window_.PollEvents();
        if (away_.SkipFrame(window_.Away())) {
            last_ = Window::Seconds(); // the time away is not played
            pacer_.Reset();
            return true;
        }
        TakeCanvasSize();
        const double now = Window::Seconds();
        pacer_.Elapse(now - last_);
        last_ = now;
        int due = 0;
        while (due < kMaxFramesPerPicture && pacer_.Take(kFrame)) ++due;
        if (due == 0) return true; // a display faster than 60 Hz: this one shows the last picture
        for (int k = 0; k < due; ++k) {
            gl_->SetDrawing(k == due - 1);
            PointerFrame pointer = window_.TakePointerFrame();
            if (fingerWasDown_ && !pointer.held) StartSound();
            fingerWasDown_ = pointer.held;
            if (pilot_) pointer = pilot_->Next(game_.GetScene());
            game_.RunFrame(kFrame, pointer);
            WatchLevelEnd();
        }
        gl_->SetDrawing(true);
        window_.SwapBuffers();
        if (!firstFrameShown_) {
            firstFrameShown_ = true;
            std::cout << "dravik: first frame" << std::endl;
        }
        return true;
    }

private:
    bool Fail(const std::string& line) {
        Web::ShowPageStatus(line);
        return false;
    }

    // The canvas follows the page (its size is set by the page's style, in device
    // pixels). An autopilot run keeps the headless run's screen, scaled onto the canvas,
    // so it plays the very frames `dravik --headless --autoplay` plays.
    void TakeCanvasSize() {
        int w = 1, h = 1;
        window_.DrawableSize(w, h);
        if (!pilot_) Input::SetScreenSize(w, h);
        gl_->SetViewport(w, h);
    }

    // Browsers let a page make sound only once the player has touched it, and a touch
    // counts when the finger lifts: the end of the first tap opens the sound device.
    // Until then sounds run silently on game time.
    void StartSound() {
        if (soundTried_) return;
        soundTried_ = true;
        std::string error;
        if (!AudioMixer::Instance().OpenDevice(error))
            std::fprintf(stderr, "dravik: no sound (%s); playing on silently\n", error.c_str());
    }

    // Prints the run's summary in the frame a level ends: for the autopilot the very
    // line a headless autoplay run of the level ends with.
    void WatchLevelEnd() {
        const bool ended = Ended(game_.Outcome());
        if (ended && !levelEnded_) std::cout << game_.Summary().ToJson() << std::endl;
        levelEnded_ = ended;
    }

    App::Options options_;
    Window window_; // declared before the game: GL objects go while the context exists
    App::Game game_;
    Renderer* gl_ = nullptr;
    std::unique_ptr<App::Autopilot> pilot_;
    App::FramePacer pacer_;
    App::AwayHold away_;
    double last_ = 0;
    bool firstFrameShown_ = false;
    bool levelEnded_ = false;
    bool soundTried_ = false;
    bool fingerWasDown_ = false;
};

} // namespace

int main() {
    App::PageOptionsResult page = App::OptionsFromPage(Web::AddressParameters());
    for (const std::string& warning : page.warnings) std::fprintf(stderr, "%s\n", warning.c_str());
    if (!page.parsed.options) {
        Web::ShowPageStatus(page.parsed.error);
        return 2;
    }
    App::Options options = *page.parsed.options;
    options.dataDir = "/data"; // packed into the page's .data file
    options.saveDir = Store::kBrowserSaveFolder;
    // The run lives as long as the page: the browser calls it after main() returns.
    static PageRun* run = new PageRun(options);
    if (!run->Start()) return 1;
    Web::RunOnAnimationFrames([] { return run->Frame(); });
    return 0;
}
