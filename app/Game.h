// One run of the game: finds the data folder, registers every component type, loads the
// game scene and drives its frame loop. main() picks a window or a headless run; tests
// use the headless one directly.
#pragma once

#include <memory>
#include <string>

#include "app/Options.h"
#include "platform/core/Input.h"
#include "platform/data/SceneFile.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"

namespace Dravik::App {

// Registers the component types of every engine and game folder (idempotent).
void RegisterAllComponents();

// The data folder: --data, else "data" beside the executable, else the source tree's.
std::string FindDataFolder(const std::string& requested, const std::string& executablePath);

struct RunSummary {
    int frames = 0;
    double gameTime = 0;
    int level = 0;              // 0-based index of the level being played
    std::string result = "menu"; // "menu", "playing", "won" or "failed"
    int score = 0;
    int passes = 0;             // kicks made during the run
    // A hash of where everything ended (ball, characters, opponents, run flags, score):
    // a replay of a recorded run ends with the same one. 16 hex digits.
    std::string stateHash;
    std::string ToJson() const;
};

class Game {
public:
    explicit Game(const Options& options);
    ~Game();
    // Loads settings and the game scene; false with a one-line error on bad data or a
    // flag the data refuses (a level it does not have): StartFailureKind() says which.
    bool Start(std::string& error);
    enum class StartFailure { None, Data, CommandLine };
    StartFailure StartFailureKind() const { return startFailure_; }
    void RunFrame(float seconds);
    // One frame with the pointer as the window (or a test, or a replay) saw it.
    void RunFrame(float seconds, const PointerFrame& pointer);
    Scene& GetScene() { return *scene_; }
    // Level `index` of the level manager's list is built from `content` instead of its
    // file (a level being edited, played before it is saved). Call before Start.
    void UseLevelContent(int index, std::shared_ptr<Template> content);
    // The renderer that draws the scene; Start uses the null one unless one was given.
    void UseRenderer(std::unique_ptr<Renderer> renderer);
    Renderer& GetRenderer() { return *renderer_; }
    // The run so far, with the hash of the whole game state.
    RunSummary Summary() const;
    // The same without the hash (left empty): cheap enough to ask every frame, for
    // loops that only want to know whether the level has ended.
    RunSummary Outcome() const;

private:
    Options options_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Renderer> renderer_; // after scene_: detaches from it before the scene goes
    int frames_ = 0;
    int contentIndex_ = -1;
    std::shared_ptr<Template> content_;
    StartFailure startFailure_ = StartFailure::None;
};

} // namespace Dravik::App
