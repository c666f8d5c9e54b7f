// A headless game for tests: the real game scene and level files, a save folder of its
// own, and a finger the test moves frame by frame, exactly as a window would feed it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/Game.h"
#include "platform/core/Input.h"
#include "platform/scene/Scene.h"

namespace Dravik::Testing {

class GameHarness {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

    // A fresh save folder unless one is given (a relaunch passes the old one).
    explicit GameHarness(std::filesystem::path saveDir = {}, int level = -1);
    ~GameHarness();

    bool Start();                    // false with error() set
    const std::string& error() const { return error_; }
    App::Game& game() { return *game_; }
    Scene& scene() { return game_->GetScene(); }
    const std::filesystem::path& saveDir() const { return saveDir_; }

    void Frame();                    // one frame of kFrame with the finger as it is now
    void Frames(int n);
    void Press(Vec2 pixels);         // the finger goes down there
    void MoveTo(Vec2 pixels);
    void Release();
    bool FingerDown() const { return finger_.held; }
    Vec2 FingerPosition() const { return finger_.position; }
    // Taps the centre of an interface element ("UI/Main Menu/Start Button").
    void Tap(const std::string& elementPath);
    // Screen position of an interface element's centre, pixels.
    Vec2 ElementCenter(const std::string& elementPath);
    // Runs frames until `done` holds or `maxFrames` pass; true if it held.
    template <class Fn>
    bool RunUntil(Fn done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

private:
    std::filesystem::path saveDir_;
    bool ownsSaveDir_ = false;
    std::unique_ptr<App::Game> game_;
    PointerFrame finger_;
    std::string error_;
};

} // namespace Dravik::Testing
