// The level manager: the entry point of the game's own logic and the owner of the run.
// It holds the designer's ordered list of levels, builds the selected level from its
// template under the level holder, keeps the game clock (TimeScale, DeltaTime,
// DeltaTimeFixed) and the run flags Playing, Pause and PlayerWon, drives the global
// animation speed, remembers the level to play across launches and reports level
// progress to analytics. Every restart goes through Restart().
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "flow/DataGameMain.h"
#include "platform/anim/AnimationPlayer.h"
#include "platform/core/Event.h"
#include "platform/core/Time.h"
#include "platform/data/SceneFile.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class MonoPlayerController;

class LayerDefault : public Component {
    DRAVIK_COMPONENT(LayerDefault)
public:
    struct Level {
        Asset<SkyMaterial> skybox;
        Asset<Template> levelTemplate;
        // Length along z from the first player's current position to the goal gates.
        float LevelDistanceTotal() const;
        static void Describe(Fields<Level>& f) {
            f.Add("skybox", &Level::skybox).Add("levelTemplate", &Level::levelTemplate, Required());
        }
    };

    static inline const std::string SaveKeyLastLevelIndex = "LastLevelIndex";
    static inline LayerDefault* Default = nullptr;
    static inline float TimeScale = 1;
    // Engine frame and physics-step deltas times TimeScale, in seconds of game time.
    static float DeltaTime() { return Time().deltaTime * TimeScale; }
    static float DeltaTimeFixed() { return Time().fixedDeltaTime * TimeScale; }

    std::vector<Level> levels;
    Ref<SceneObject> levelHolder;
    Event OnAnimationGlobalSpeedChanged;
    Ref<MonoPlayerController> playerCtrlStartFrom;
    float animSpeedGlobal = 0;
    bool playerWon = false;
    bool playing = false;
    bool pause = false;
    int curLevelIndex = 0;
    std::shared_ptr<DataGameMain> dataGameMain;
    std::vector<Ref<AnimationPlayer>> animationPlayers;
    bool firstStartPassed = false;

    const Level& CurLevel() const;
    bool Playing() const { return playing; }
    void SetPlaying(bool value);
    bool Pause() const { return pause; }
    void SetPause(bool value) { pause = value; }
    bool PlayerWon() const { return playerWon; }
    void SetPlayerWon(bool value);
    float AnimSpeedGlobal() const { return animSpeedGlobal; }
    void SetAnimSpeedGlobal(float value);

    // How the start made at creation went: ok, or the one line that says what in the
    // data stopped it. The game's run checks it before playing.
    struct StartResult {
        bool ok = true;
        std::string error;
    };
    StartResult lastStart{false, "the level manager has not been created"};
    // The creation steps: analytics, clock, menu, the stored level, settings, Restart().
    StartResult Start();

    void Restart();
    // Reads every level (and the resources it names) and checks it can be played: goal
    // gates and a first player. Throws with the one-line error.
    void CheckLevels();
    void UpdateLevel();
    void EnableSelectedLevel(int levelIndex);

    void OnConstruct() override { Default = this; }
    // Start(), kept in lastStart: an error in the data ends the start, not the game.
    void OnCreate() override;
    void OnDestroy() override;
private:
    // The stored level to play; a value that is not a level of this game is kept aside
    // and 0 is played. The levels list is not empty.
    int ReadStoredLevelIndex() const;

public:
    static void Describe(Fields<LayerDefault>& f);
};

} // namespace Dravik::Source
