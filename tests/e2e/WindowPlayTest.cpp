// The game in a real window under a private X server: xdotool presses the start button
// and drags to steer, as a person with a mouse would, and the picture shows the play
// screen with the joystick under the finger.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Game.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "input/MonoJoystickController.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Input.h"
#include "platform/render/Screenshot.h"
#include "platform/ui/RectTransform.h"
#include "tests/render/Display.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

constexpr int kW = 270, kH = 480;

struct WindowGame {
    std::unique_ptr<Testing::GlWindow> gl;
    Renderer* renderer = nullptr;
    std::unique_ptr<App::Game> game;
    std::filesystem::path saveDir;

    void Frame() {
        gl->window.PollEvents();
        int w = 1, h = 1;
        gl->window.DrawableSize(w, h);
        Input::SetScreenSize(w, h);
        renderer->SetViewport(w, h);
        game->RunFrame(1.0f / 60.0f, gl->window.TakePointerFrame());
        gl->window.SwapBuffers();
    }
    template <class Fn>
    bool RunUntil(Fn done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) Frame();
        return done();
    }
    // Drawable pixels (origin bottom-left) to window coordinates for xdotool.
    std::string At(Vec2 p) const {
        int w = 1, h = 1;
        gl->window.DrawableSize(w, h);
        int x = static_cast<int>(p.x * kW / w), y = static_cast<int>((h - p.y) * kH / h);
        return std::to_string(x) + " " + std::to_string(y);
    }
    std::string Xdo(const std::string& what) const {
        return "xdotool " + what;
    }
    std::string Id() const { return std::to_string(gl->window.NativeWindowId()); }
};

} // namespace

TEST(WindowPlay, PressStartThenDragToSteerShowsThePlayScreenWithTheJoystick) {
    std::string why;
    WindowGame g;
    g.gl = Testing::OpenWindow(kW, kH, why, /*requireX=*/true);
    if (!g.gl) GTEST_SKIP() << "needs a real X window: " << why;
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";

    g.saveDir = std::filesystem::temp_directory_path() / ("dravik_e2e_" + std::to_string(::getpid()));
    App::Options options;
    options.dataDir = DRAVIK_TEST_DATA_DIR;
    options.saveDir = g.saveDir.string();
    g.game = std::make_unique<App::Game>(options);
    g.renderer = g.gl->renderer.get();
    g.game->UseRenderer(std::move(g.gl->renderer));
    std::string error;
    ASSERT_TRUE(g.game->Start(error)) << error;
    for (int i = 0; i < 20; ++i) g.Frame(); // the window maps, the menu fades in
    ASSERT_EQ(MonoUI::Default->CurState(), MonoUI::State::MainMenu);

    auto* start = g.game->GetScene().FindByPath("UI/Main Menu/Start Button")->GetComponent<RectTransform>();
    const Vec2 button = start->LocalToScreenPoint(start->GetRect().Center());
    std::string click = "mousemove --window " + g.Id() + " " + g.At(button) + " click 1";
    ASSERT_EQ(std::system(g.Xdo(click).c_str()), 0) << click;
    ASSERT_TRUE(g.RunUntil([] { return MonoUI::Default->CurState() == MonoUI::State::Play; }, 600))
        << "the start button never saw the click";
    EXPECT_TRUE(LayerDefault::Default->Playing());

    // Press low on the screen and drag up and a little right: the player runs.
    int w = 1, h = 1;
    g.gl->window.DrawableSize(w, h);
    const Vec2 press{w * 0.5f, h * 0.3f};
    const float startZ = MonoPlayerController::Current()->GetTransform().Position().z;
    ASSERT_EQ(std::system(g.Xdo("mousemove --window " + g.Id() + " " + g.At(press) + " mousedown 1").c_str()), 0);
    g.RunUntil([] { return Input::Held(); }, 300);
    for (int step = 1; step <= 5; ++step) {
        const Vec2 to = press + Vec2(4.0f * step, h * 0.012f * step);
        ASSERT_EQ(std::system(g.Xdo("mousemove --window " + g.Id() + " " + g.At(to)).c_str()), 0);
        for (int i = 0; i < 6; ++i) g.Frame();
    }
    for (int i = 0; i < 30; ++i) g.Frame();
    EXPECT_TRUE(Input::Held());
    EXPECT_TRUE(MonoJoystickController::Default->view->ActiveSelf()) << "the joystick shows under the finger";
    EXPECT_GT(MonoJoystickController::Default->Direction().y, 0.5f);
    EXPECT_GT(MonoPlayerController::Current()->GetTransform().Position().z, startZ + 1.0f) << "the player ran";

    // The picture: the joystick ring drawn where the finger went down.
    std::vector<uint8_t> pixels;
    int pw = 0, ph = 0;
    ASSERT_TRUE(g.renderer->ReadPixels(pixels, pw, ph));
    std::string pngError;
    // Kept for a look: the play screen as the window showed it.
    WritePng((std::filesystem::temp_directory_path() / "dravik_e2e_play_screen.png").string(), pixels, pw, ph, pngError);
    EXPECT_EQ(std::system(g.Xdo("mouseup 1").c_str()), 0);
    for (int i = 0; i < 5; ++i) g.Frame();
    g.game.reset();
    std::filesystem::remove_all(g.saveDir);
}
