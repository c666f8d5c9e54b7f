// The start menu drawn by the real game under SDL's offscreen GL driver, in English and
// in Russian: the title and the start button carry ink, and the Russian caption is
// drawn with its own (Cyrillic) glyphs rather than the English ones or none. The test
// skips, saying why, when no GL context can be made. The two pictures are written to
// the test's temporary folder for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Game.h"
#include "platform/core/Application.h"
#include "platform/core/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/Screenshot.h"
#include "platform/render/Window.h"
#include "platform/ui/RectTransform.h"
#include "services/LocalizationManager.h"

using namespace Dravik;

namespace {

constexpr int kW = 540, kH = 960;

struct Picture {
    std::vector<uint8_t> rgba; // bottom-up rows
    int w = 0, h = 0;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

struct Box {
    int x0, y0, x1, y1; // pixels, origin bottom-left, inclusive-exclusive
};

using InkTest = bool (*)(const uint8_t*);
bool White(const uint8_t* p) {
    return p[0] > 220 && p[1] > 220 && p[2] > 220;
}
bool Amber(const uint8_t* p) {
    return p[0] > 220 && p[1] > 150 && p[1] < 210 && p[2] < 60;
} // #FFB300

std::vector<bool> InkMask(const Picture& pic, Box b, InkTest ink) {
    std::vector<bool> mask;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x)
            mask.push_back(ink(pic.At(x, y)));
    return mask;
}
int Count(const std::vector<bool>& mask) {
    int n = 0;
    for (bool b : mask)
        n += b;
    return n;
}

struct MenuShot {
    Picture picture;
    Box title{}, button{}, subtitle{};
};

// The screen box of an interface element, clamped to the picture.
Box ScreenBox(App::Game& game, const std::string& path) {
    SceneObject* o = game.GetScene().FindByPath(path);
    if (!o || !o->GetComponent<RectTransform>()) return {0, 0, 0, 0};
    Vec2 c[4];
    o->GetComponent<RectTransform>()->ScreenCorners(c);
    auto clampX = [](float v) { return std::clamp(static_cast<int>(v), 0, kW); };
    auto clampY = [](float v) { return std::clamp(static_cast<int>(v), 0, kH); };
    return {clampX(c[0].x), clampY(c[0].y), clampX(c[2].x), clampY(c[2].y)};
}

class MenuScreenshot : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        window_ = new Window();
        WindowDesc desc;
        desc.width = kW;
        desc.height = kH;
        desc.vsync = false;
        desc.resizable = false;
        if (!window_->Open(desc, why_)) why_ = "no offscreen window: " + why_;
    }
    static void TearDownTestSuite() {
        // Later games of this process pick their language afresh.
        Application::SetLanguageOverride({});
        Localization::LocalizationManager::Reset();
        delete window_;
        window_ = nullptr;
    }

    // Plays the menu for a second in `lang` and reads the frame back.
    static bool Shoot(const std::string& lang, MenuShot& shot, std::string& why) {
        if (!window_->IsOpen()) {
            why = why_;
            return false;
        }
        std::unique_ptr<Renderer> gl = Renderer::CreateGL(why);
        if (!gl) return false;
        Renderer* renderer = gl.get();
        int w = 0, h = 0;
        window_->DrawableSize(w, h);
        if (w != kW || h != kH) {
            why = "the offscreen window is " + std::to_string(w) + "x" + std::to_string(h);
            return false;
        }
        Input::Reset();
        Input::SetScreenSize(w, h);
        renderer->SetViewport(w, h);
        // The text tables pick their language at their first read, once per process.
        Localization::LocalizationManager::Reset();
        const auto saves = std::filesystem::temp_directory_path() /
                           ("dravik_menu_" + std::to_string(::getpid()) + lang);
        std::filesystem::create_directories(saves);
        App::Options options;
        options.dataDir = DRAVIK_TEST_DATA_DIR;
        options.saveDir = saves.string();
        options.lang = lang;
        App::Game game(options);
        game.UseRenderer(std::move(gl));
        if (!game.Start(why)) return false;
        for (int i = 0; i < 60; ++i) {
            window_->PollEvents();
            game.RunFrame(1.0f / 60.0f, PointerFrame{});
            if (i < 59) window_->SwapBuffers();
        }
        bool read = renderer->ReadPixels(shot.picture.rgba, shot.picture.w, shot.picture.h);
        window_->SwapBuffers();
        shot.title = ScreenBox(game, "UI/Main Menu/Title");
        shot.subtitle = ScreenBox(game, "UI/Main Menu/Subtitle");
        shot.button = ScreenBox(game, "UI/Main Menu/Start Button");
        std::string ignored;
        WritePng(::testing::TempDir() + "dravik_menu_" + lang + ".png", shot.picture.rgba,
                 shot.picture.w, shot.picture.h, ignored);
        std::filesystem::remove_all(saves);
        Input::Reset();
        if (!read) why = "the frame could not be read back";
        return read && shot.picture.w == kW && shot.picture.h == kH;
    }

    static inline Window* window_ = nullptr;
    static inline std::string why_;
};

} // namespace

TEST_F(MenuScreenshot, RussianMenuDrawsItsOwnCaptionWithCyrillicGlyphs) {
    MenuShot english, russian;
    std::string why;
    if (!Shoot("English", english, why)) GTEST_SKIP() << "no GL ES 3 picture: " << why;
    ASSERT_TRUE(Shoot("Russian", russian, why)) << why;

    for (const MenuShot* shot : {&english, &russian}) {
        SCOPED_TRACE(shot == &english ? "English" : "Russian");
        ASSERT_GT(shot->button.x1 - shot->button.x0, 100);
        ASSERT_GT(shot->button.y1 - shot->button.y0, 40);
        const int buttonArea =
            (shot->button.x1 - shot->button.x0) * (shot->button.y1 - shot->button.y0);
        const int caption = Count(InkMask(shot->picture, shot->button, White));
        EXPECT_GT(caption, buttonArea / 40) << "the start caption is drawn in white on the button";
        EXPECT_LT(caption, buttonArea / 2) << "the button is not washed out";
        EXPECT_GT(Count(InkMask(shot->picture, shot->title, Amber)), 300) << "the title is drawn";
        EXPECT_GT(Count(InkMask(shot->picture, shot->subtitle, White)), 150)
            << "the subtitle is drawn";
    }

    // "Старт" is not "Start": the white ink in the button differs in a good part of it.
    const std::vector<bool> en = InkMask(english.picture, english.button, White);
    const std::vector<bool> ru = InkMask(russian.picture, russian.button, White);
    ASSERT_EQ(en.size(), ru.size());
    int differing = 0;
    for (size_t i = 0; i < en.size(); ++i)
        differing += en[i] != ru[i];
    EXPECT_GT(differing, Count(en) / 4);
    // The title is the same word in both languages.
    const std::vector<bool> enTitle = InkMask(english.picture, english.title, Amber);
    const std::vector<bool> ruTitle = InkMask(russian.picture, russian.title, Amber);
    int titleDiff = 0;
    for (size_t i = 0; i < enTitle.size() && i < ruTitle.size(); ++i)
        titleDiff += enTitle[i] != ruTitle[i];
    EXPECT_LT(titleDiff, Count(enTitle) / 10);
}
