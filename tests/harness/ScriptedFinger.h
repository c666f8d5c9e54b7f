// A seeded finger that plays the game the way a player does: presses on the menu and
// drags up to run, steers a little, waits for the team-mate, aims sideways in the slow
// motion and lets go, then does it again while the ball is with a player. The same
// seed gives the same touches frame by frame, so runs replay exactly. It drives any
// App::Game (tests, the soak, the benchmarks); it never restarts a level itself.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "app/Game.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "input/MonoCamera.h"
#include "passing/MonoPlayerController.h"
#include "platform/core/Input.h"
#include "platform/scene/Scene.h"
#include "platform/ui/RectTransform.h"

namespace Dravik::Testing {

class ScriptedFinger {
public:
    explicit ScriptedFinger(uint32_t seed) : rng_(seed) {}

    // The finger for the coming frame of `game`.
    const PointerFrame& Next(App::Game& /*game*/) {
        using Source::MonoPlayerController;
        using Source::MonoUI;
        const MonoUI* ui = MonoUI::Default;
        const Source::LayerDefault* level = Source::LayerDefault::Default;
        if (!ui || !level) return Lift();
        if (ui->CurState() == MonoUI::State::MainMenu && !level->Playing()) {
            // A new level: one press on the menu starts it and runs on without a lift.
            // The camera rig measures drags once the game shows a view (its second frame).
            Enter(Phase::Running);
            if (finger_.held || !Source::MonoCamera::Default || !Source::MonoCamera::Default->CurActiveVCam())
                return Lift();
            anchor_ = {540.0f + Uniform(-80, 80), 600.0f + Uniform(-60, 60)};
            return Down(anchor_);
        }
        if (!level->Playing()) return Lift();
        ++phaseFrames_;
        switch (phase_) {
        case Phase::Waiting: // the ball is in the air or settling: hands off
            if (finger_.held) return Lift();
            if (!MonoPlayerController::ballMoving && phaseFrames_ > wait_) Enter(Phase::Running);
            return finger_;
        case Phase::Running:
            if (!finger_.held) {
                anchor_ = {540.0f + Uniform(-80, 80), 600.0f + Uniform(-60, 60)};
                return Down(anchor_);
            }
            if (MonoPlayerController::pointingBall) {
                Enter(Phase::Aiming);
                aimFrames_ = 2 + static_cast<int>(rng_() % 25);
                aimX_ = Uniform(-260, 260);
                return finger_;
            }
            // Mostly straight up, with a small steer now and then.
            if (phaseFrames_ % 20 == 1) steer_ = Uniform(-40, 40);
            finger_.position = anchor_ + Vec2{steer_, 160.0f};
            if (phaseFrames_ > 900) Enter(Phase::Waiting); // stuck: let go and try again
            return finger_;
        case Phase::Aiming:
            finger_.position = anchor_ + Vec2{aimX_ * phaseFrames_ / aimFrames_, 160.0f};
            if (phaseFrames_ >= aimFrames_ || !MonoPlayerController::pointingBall) {
                Enter(Phase::Waiting);
                wait_ = 5 + static_cast<int>(rng_() % 20);
                return Lift();
            }
            return finger_;
        }
        return finger_;
    }

    static Vec2 ElementCenter(Scene& scene, const std::string& path) {
        SceneObject* o = scene.FindByPath(path);
        RectTransform* rect = o ? o->GetComponent<RectTransform>() : nullptr;
        return rect ? rect->LocalToScreenPoint(rect->GetRect().Center()) : Vec2{};
    }

private:
    enum class Phase { Waiting, Running, Aiming };
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng_() % 10001) / 10000.0f; }
    const PointerFrame& Down(Vec2 at) {
        finger_.held = true;
        finger_.position = at;
        return finger_;
    }
    const PointerFrame& Lift() {
        finger_.held = false;
        return finger_;
    }
    void Enter(Phase p) {
        phase_ = p;
        phaseFrames_ = 0;
    }

    std::mt19937 rng_;
    PointerFrame finger_;
    Phase phase_ = Phase::Running;
    int phaseFrames_ = 0, wait_ = 0, aimFrames_ = 0;
    float aimX_ = 0, steer_ = 0;
    Vec2 anchor_;
};

} // namespace Dravik::Testing
