// The pass preview: while a pass is aimed, a row of up to 49 dots along the predicted
// flight path at equal steps of flight time, each scaled by the designer's curve over
// the path. It samples the very function that moves the ball, so the dots lie on the
// flight path exactly. The pool of 50 dots is made once, when the character is created.
#pragma once

#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class MonoPlayerController;

class MonoTrajectoryMarker : public Component {
    DRAVIK_COMPONENT(MonoTrajectoryMarker)
public:
    static constexpr int kPoolSize = 50;
    static inline MonoTrajectoryMarker* Default = nullptr;

    float step = 0.05f;                      // flight time between dots, seconds of game time
    Ref<MeshRenderer> markerObjecteTemplate; // the dot that is copied
    AnimationCurve curveIndicatorSize;       // dot scale over the path, 0 (start) to 1 (target)
    std::vector<Ref<MeshRenderer>> objects;  // dot i is objects[i]
    Ref<MonoPlayerController> owner;

    bool PredictionEnabled() const { return predictionEnabled; }
    void SetPredictionEnabled(bool value);
    void HideIndicatorView();

    void OnConstruct() override;
    void OnCreate() override;
    // Only the aiming character's marker has dots to place: the others rest their step
    // hook (SetPredictionEnabled), and the walk passes them by.
    void OnPhysicsStep() override {
        if (predictionEnabled) PlaceDots();
    }
    void OnDestroy() override {
        if (Default == this) Default = nullptr;
    }
    static void Describe(Fields<MonoTrajectoryMarker>& f) {
        f.Add("step", &MonoTrajectoryMarker::step)
            .Add("markerObjecteTemplate", &MonoTrajectoryMarker::markerObjecteTemplate)
            .Add("curveIndicatorSize", &MonoTrajectoryMarker::curveIndicatorSize);
    }

private:
    void PlaceDots();
    bool predictionEnabled = false;
};

// The top-down camera's follow target: keeps its own x and y and takes the ball's z.
class MonoBallTracker : public Component {
    DRAVIK_COMPONENT(MonoBallTracker)
public:
    static inline MonoBallTracker* Default = nullptr;
    void OnConstruct() override { Default = this; }
    void OnCreate() override;
    void OnLateFrame() override;
    void OnDestroy() override {
        if (Default == this) Default = nullptr;
    }
};

// Puts its object on the ball after every frame.
class MonoAttachToBall : public Component {
    DRAVIK_COMPONENT(MonoAttachToBall)
public:
    void OnLateFrame() override;
};

} // namespace Dravik::Source
