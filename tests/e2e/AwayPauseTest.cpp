// Leaving the game window holds the game: the window's own events (focus lost,
// minimised, the app sent to the background) stop game time, hold every sound and let
// go of a held finger; the game goes on when the window comes back. A replay plays on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "app/AwayHold.h"
#include "app/Game.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/audio/AudioMixer.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/ui/RectTransform.h"
#include "tests/render/Display.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

constexpr int kW = 270, kH = 480;

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    return e;
}

SDL_Event AppEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

struct Away {
    const char* name;
    SDL_Event leave, back;
    bool holds; // a live run holds; a replay plays on
};

struct WindowRun {
    Window& window;
    App::Game& game;
    App::AwayHold hold;
    int ran = 0;
    // One frame of the window loop: the window's events, then the game unless held.
    void Frame() {
        window.PollEvents();
        if (hold.SkipFrame(window.Away())) return;
        int w = 1, h = 1;
        window.DrawableSize(w, h);
        Input::SetScreenSize(w, h);
        game.RunFrame(1.0f / 60.0f, window.TakePointerFrame());
        ++ran;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A mouse button event at drawable pixels (origin bottom-left).
    void Mouse(Uint32 type, Vec2 p) {
        int w = 1, h = 1;
        window.DrawableSize(w, h);
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.which = 0;
        e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        int ww = 1, wh = 1;
        SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &ww, &wh);
        e.button.x = static_cast<int>(p.x * ww / w);
        e.button.y = static_cast<int>((h - p.y) * wh / h);
        SDL_PushEvent(&e);
    }
};

} // namespace

TEST(AwayPause, LeavingTheWindowHoldsTheGameAndComingBackGoesOn) {
    std::string why;
    auto gl = Testing::OpenWindow(kW, kH, why);
    if (!gl) GTEST_SKIP() << "needs a window: " << why;
    const Away cases[] = {
        {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), true},
        {"minimised", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED), true},
        {"in the background", AppEvent(SDL_APP_DIDENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERFOREGROUND), true},
        {"a replay, focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
         false},
    };
    for (const Away& c : cases) {
        const auto saveDir = std::filesystem::temp_directory_path() / ("dravik_away_" + std::to_string(::getpid()));
        App::Options options;
        options.dataDir = DRAVIK_TEST_DATA_DIR;
        options.saveDir = saveDir.string();
        options.level = 0;
        App::Game game(options);
        std::string error;
        ASSERT_TRUE(game.Start(error)) << error;
        WindowRun run{gl->window, game, App::AwayHold(c.holds)};
        run.Frames(20);

        // Start the run with a click on the start button, then hold the finger low on
        // the screen and drag up: the carrier runs.
        auto* start = game.GetScene().FindByPath("UI/Main Menu/Start Button")->GetComponent<RectTransform>();
        const Vec2 button = start->LocalToScreenPoint(start->GetRect().Center());
        run.Mouse(SDL_MOUSEBUTTONDOWN, button);
        run.Frame();
        run.Mouse(SDL_MOUSEBUTTONUP, button);
        run.Frames(30);
        ASSERT_TRUE(LayerDefault::Default->Playing()) << c.name;
        int w = 1, h = 1;
        gl->window.DrawableSize(w, h);
        run.Mouse(SDL_MOUSEBUTTONDOWN, {w * 0.5f, h * 0.3f});
        run.Frames(20);
        ASSERT_TRUE(Input::Held()) << c.name;

        SDL_Event leave = c.leave;
        SDL_PushEvent(&leave);
        run.Frame();
        EXPECT_TRUE(gl->window.Away()) << c.name;
        EXPECT_TRUE(Input::Released()) << c.name << ": the held finger is let go as the player leaves";
        const double time = Time().time;
        const Vec3 carrier = MonoPlayerController::Current()->GetTransform().Position();
        const int ranBefore = run.ran;
        run.Frames(40);
        if (c.holds) {
            EXPECT_EQ(run.ran, ranBefore) << c.name << ": no frame is played while away";
            EXPECT_EQ(Time().time, time) << c.name << ": game time stands still";
            EXPECT_EQ(MonoPlayerController::Current()->GetTransform().Position(), carrier) << c.name;
            EXPECT_TRUE(AudioMixer::Instance().Held()) << c.name << ": every sound is held";
        } else {
            EXPECT_EQ(run.ran, ranBefore + 40) << c.name;
            EXPECT_GT(Time().time, time) << c.name;
            EXPECT_FALSE(AudioMixer::Instance().Held()) << c.name;
        }

        SDL_Event back = c.back;
        SDL_PushEvent(&back);
        run.Frames(10);
        EXPECT_FALSE(gl->window.Away()) << c.name;
        EXPECT_GT(Time().time, time) << c.name << ": the game goes on";
        EXPECT_FALSE(AudioMixer::Instance().Held()) << c.name;
        EXPECT_FALSE(Input::Held()) << c.name << ": the finger stays up until it presses again";
        run.Mouse(SDL_MOUSEBUTTONUP, {w * 0.5f, h * 0.3f});
        run.Frames(2);
        std::filesystem::remove_all(saveDir);
    }
}
