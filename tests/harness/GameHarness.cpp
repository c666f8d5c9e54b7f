/*
 * Runs the real game on test data with a simulated finger and a save folder. Press, MoveTo and
 * Release only change the stored finger; the game sees it at the next Frame(), whereas Tap runs
 * its own two frames.
 */
#include "tests/harness/GameHarness.h"

#include <atomic>
#include <unistd.h>

#include "platform/ui/RectTransform.h"

namespace Dravik::Testing {

namespace {
// The process id separates test programs running side by side, and the counter separates harnesses
// within one. Leftovers from an earlier process with the same id are removed first.
std::filesystem::path FreshFolder() {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("dravik_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}
} // namespace

GameHarness::GameHarness(std::filesystem::path saveDir, int level) {
    if (saveDir.empty()) {
        saveDir_ = FreshFolder();
        ownsSaveDir_ = true;
    } else {
        saveDir_ = std::move(saveDir);
    }
    App::Options options;
    options.headless = true;
    options.dataDir = DRAVIK_TEST_DATA_DIR;
    options.saveDir = saveDir_.string();
    options.level = level;
    Input::Reset();
    Input::SetScreenSize(1080, 1920);
    game_ = std::make_unique<App::Game>(options);
}

GameHarness::~GameHarness() {
    // The game goes before its save folder does. A folder passed in by the caller is kept, and the
    // error_code form keeps a failed removal from throwing out of the destructor.
    game_.reset();
    Input::Reset();
    if (ownsSaveDir_) {
        std::error_code ec;
        std::filesystem::remove_all(saveDir_, ec);
    }
}

bool GameHarness::Start() { return game_->Start(error_); }

void GameHarness::Frame() { game_->RunFrame(kFrame, finger_); }

void GameHarness::Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
}

void GameHarness::Press(Vec2 pixels) {
    finger_.held = true;
    finger_.position = pixels;
}

void GameHarness::MoveTo(Vec2 pixels) { finger_.position = pixels; }

void GameHarness::Release() { finger_.held = false; }

Vec2 GameHarness::ElementCenter(const std::string& elementPath) {
    SceneObject* o = scene().FindByPath(elementPath);
    if (!o) return {};
    RectTransform* rect = o->GetComponent<RectTransform>();
    if (!rect) return {};
    return rect->LocalToScreenPoint(rect->GetRect().Center());
}

void GameHarness::Tap(const std::string& elementPath) {
    Press(ElementCenter(elementPath));
    Frame();
    Release();
    Frame();
}

} // namespace Dravik::Testing
