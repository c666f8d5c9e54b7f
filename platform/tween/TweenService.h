// The tween service: moves a value from where it is to a target over a duration in
// engine seconds, with an ease, per-update and completion callbacks, and a kill that
// leaves the value where it is. One service per scene (TweenService::Of(scene)), run by
// the frame loop after the frame callbacks and routines (SystemStage::AfterFrame).
// The game uses it for the score counter, the shrinking pick-up, the settle turn of a
// receiver (through its rigid body's physics move) and sound volumes.
//
// A tween made with a target (a scene object or component) ends quietly, without its
// callbacks, once that target is destroyed. Slots are pooled: running tweens allocate
// nothing per frame; making one may (its callbacks). Callbacks may make or kill tweens.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "platform/core/InlineFunction.h"
#include "platform/core/Math.h"
#include "platform/scene/Scene.h"

namespace Dravik {

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, OutCubic, InOutCubic, InOutSine };
// Eased fraction; every ease gives exactly 0 at 0 and exactly 1 at 1 (t is clamped).
float ApplyEase(Ease ease, float t);

// Names a tween; stays comparable after the tween ended (it then reads as not active).
struct TweenHandle {
    uint32_t slot = 0;
    uint32_t generation = 0; // 0: no tween
    bool Empty() const { return generation == 0; }
    bool operator==(const TweenHandle&) const = default;
};

struct TweenOptions {
    Ease ease = Ease::OutQuad;          // the default: quick start, soft landing on the target
    std::function<void()> onUpdate;     // after every change of the value, the last one included
    std::function<void()> onComplete;   // once, after the last update; never after a Kill
    const Lifetime* target = nullptr;   // a SceneObject or Component the tween belongs to
};

class TweenService : public SceneExtension, public SceneSystem {
public:
    explicit TweenService(Scene& scene);
    ~TweenService() override;
    static TweenService& Of(Scene& scene) { return scene.Extension<TweenService>(); }

    // Reads the start value now and moves to `to` over `seconds` (engine time).
    TweenHandle Float(const std::function<float()>& get, std::function<void(float)> set, float to, float seconds,
                      TweenOptions options = {});
    // Whole steps, rounded to the nearest; ends exactly on `to`.
    TweenHandle Int(const std::function<int()>& get, std::function<void(int)> set, int to, float seconds,
                    TweenOptions options = {});
    // Scales `object` uniformly (its local scale) to `to`; the object is the target.
    TweenHandle Scale(SceneObject& object, float to, float seconds, TweenOptions options = {});
    // Turns to Euler angles (degrees) the shortest way; `set` may route through a physics move.
    TweenHandle Rotate(const std::function<Quat()>& get, std::function<void(Quat)> set, Vec3 eulerDegrees,
                       float seconds, TweenOptions options = {});
    // Turns a transform's world rotation; the transform's object is the target.
    TweenHandle Rotate(Transform& transform, Vec3 eulerDegrees, float seconds, TweenOptions options = {});

    // Stops where it is, without completion. False when it was not running.
    bool Kill(TweenHandle handle);
    // Jumps to the end now: the last update and the completion run. False when not running.
    bool Complete(TweenHandle handle);
    bool IsActive(TweenHandle handle) const;
    size_t ActiveCount() const;
    void KillAll();

    void RunStage(SystemStage stage, float dt) override;

private:
    enum class SlotState : uint8_t { Free, Running, Dead };
    struct Slot {
        // Writes the value for an eased fraction; kept in the slot, so starting a tween
        // in play allocates nothing once the slots exist.
        InlineFunction<void(float eased)> apply;
        std::function<void()> onUpdate;
        std::function<void()> onComplete;
        std::weak_ptr<char> target;
        bool hasTarget = false;
        float elapsed = 0;
        float duration = 0;
        Ease ease = Ease::OutQuad;
        uint32_t generation = 1;
        SlotState state = SlotState::Free;
        bool fresh = false; // made during the current pass
    };

    TweenHandle Start(InlineFunction<void(float)> apply, float seconds, TweenOptions&& options);
    Slot* Find(TweenHandle h);
    const Slot* Find(TweenHandle h) const;
    void Finish(uint32_t index); // last value, update, completion
    void Retire(Slot& s);
    void Sweep();

    Scene& scene_;
    std::deque<Slot> slots_;          // stable addresses: callbacks may add tweens while one runs
    std::vector<uint32_t> free_;
    std::vector<uint32_t> dead_;
    bool running_ = false;
    size_t runningCount_ = 0; // slots in the Running state
};

} // namespace Dravik
