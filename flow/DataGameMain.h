// The game's one settings asset, loaded from the resource "DataGameMain": tuning values
// of movement, passing and explosions, the run's score, the default panel sounds, and
// the numbers of the four physics layers the contact rules test. The level manager
// loads it when it is created and calls Init(); from then on it is DataGameMain::Default.
#pragma once

#include <memory>
#include <string>

#include "platform/data/Reflect.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Component.h"
#include "services/AudioPlayData.h"

namespace Dravik::Source {

class DataGameMain {
public:
    static constexpr const char* kResourcePath = "DataGameMain";

    float ballSpeed = 0;             // world units per second of game time along a pass
    float slowMotionTimeScale = 0;   // game clock and animation speed while aiming
    float playerSpeedMove = 0;       // world units per second of game time
    float enemySpeedMove = 0;        // world units per second, times the opponent's own factor
    float playerSpeedRotation = 0;   // degrees per second of game time
    float enemyDisableDistance = 0;  // world units along z behind the ball
    float explosionForceMax = 0;     // push at the impact point of a wall blow-up
    float explosionForceMin = 0;     // push at the far end of the fall-off
    float explosionForceByBallMove = 0; // push along the ball's motion
    int Scores = 0;                  // the run's score; not persisted
    // What each opponent knocked down by the charged ball (alone or through its wall) adds.
    static constexpr int ScoresPerKnockDown = 500;
    AudioPlayData audioOnPanelShow;
    AudioPlayData audioOnPanelHide;
    // The sounds of play: every kick (pass or shot), a knock-down or wall burst, a charge
    // taken, a failure and a goal.
    AudioPlayData audioOnKick;
    AudioPlayData audioOnHit;
    AudioPlayData audioOnCharge;
    AudioPlayData audioOnFail;
    AudioPlayData audioOnWin;

    static inline DataGameMain* Default = nullptr;
    static inline int LayerBorder = -1;
    static inline int LayerBorderKillOnFly = -1;
    static inline int LayerRagdoll = -1;
    static inline int LayerEnemy = -1;

    // Makes this Default, looks up the layer numbers in the scene's table and follows
    // the save store's OnLocalDataUpdated.
    void Init(const Dravik::LayerTable& layers);
    void HandleLocalDataUpdated() {}
    // Plays one of the settings' sounds of play through the sound pool. Nothing happens
    // without settings, a pool or a clip (a bare test pitch has none of them).
    static void PlaySound(AudioPlayData DataGameMain::*sound);

    static void Describe(Fields<DataGameMain>& f);
    // Loads and checks the asset: every field of the right kind, ballSpeed > 0, the four
    // layers defined. Returns null with one line naming the file and the field.
    static std::shared_ptr<DataGameMain> LoadAsset(const std::string& path, std::string& error);
};

// Gives editor tooling the settings asset; a shipped build removes it when created.
class EditorHelper : public Component {
    DRAVIK_COMPONENT(EditorHelper)
public:
    static inline EditorHelper* Default = nullptr;
    std::shared_ptr<DataGameMain> dataGameMain;

    void OnConstruct() override { Default = this; }
    void OnCreate() override;
    bool RunsWhileEditing() const override { return true; }
    void OnDestroy() override {
        if (Default == this) Default = nullptr;
    }
    // The held asset, loaded by its resource path on first read.
    std::shared_ptr<DataGameMain> GetDataGameMain();
};

} // namespace Dravik::Source
