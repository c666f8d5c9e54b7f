/*
 * Animates values over time in pooled slots that callers address by index and generation. The
 * starting methods read the current value and wrap the setter in a function of the eased fraction;
 * Start stores that in a slot, and RunStage steps the running slots. Ending a tween takes two
 * steps: Retire invalidates its handle at once, while Sweep drops its callbacks and frees the slot
 * later. The running_ flag holds Sweep back while RunStage or Complete is calling callbacks, so a
 * function is not destroyed during its own call.
 */
#include "platform/tween/TweenService.h"

#include <cmath>

#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Dravik {

float ApplyEase(Ease ease, float t) {
    // Written as a negation so that NaN also gives 0.
    if (!(t > 0)) return 0;
    if (t >= 1) return 1;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // The halves meet at t = 0.5: 2 * 0.25 and 1 - 2 * 0.25 are both 0.5.
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::OutCubic: { float u = 1 - t; return 1 - u * u * u; }
    case Ease::InOutCubic: { float u = 1 - t; return t < 0.5f ? 4 * t * t * t : 1 - 4 * u * u * u; }
    case Ease::InOutSine: return 0.5f - 0.5f * std::cos(t * kPi);
    }
    return t;
}

TweenService::TweenService(Scene& scene) : scene_(scene) {
    free_.reserve(32);
    dead_.reserve(32);
    scene_.AddSystem(SystemStage::AfterFrame, this);
}

TweenService::~TweenService() { scene_.RemoveSystem(this); }

TweenHandle TweenService::Start(InlineFunction<void(float)> apply, float seconds, TweenOptions&& o) {
    uint32_t index;
    // A reused slot keeps the generation that Retire gave it, so handles to its earlier tweens do
    // not match the new one.
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.apply = std::move(apply);
    s.onUpdate = std::move(o.onUpdate);
    s.onComplete = std::move(o.onComplete);
    // Kept apart from the weak pointer because an empty weak_ptr also reads as expired; without
    // the flag, a tween with no target would end on its first step.
    s.hasTarget = o.target != nullptr;
    s.target = o.target ? o.target->Token() : std::weak_ptr<char>();
    s.elapsed = 0;
    // Zero, negative and NaN durations all become 0, and RunStage then finishes the tween on its
    // first step.
    s.duration = seconds > 0 ? seconds : 0;
    s.ease = o.ease;
    s.state = SlotState::Running;
    ++runningCount_;
    // True when a callback starts this tween, which makes the pass skip the slot even if its loop
    // has yet to reach that index.
    s.fresh = running_;
    return TweenHandle{index, s.generation};
}

TweenHandle TweenService::Float(const std::function<float()>& get, std::function<void(float)> set, float to,
                                float seconds, TweenOptions options) {
    float from = get();
    // The end value is written directly because from + (to - from) can miss it by a rounding
    // error.
    return Start([from, to, set = std::move(set)](float e) { set(e >= 1 ? to : from + (to - from) * e); }, seconds,
                 std::move(options));
}

TweenHandle TweenService::Int(const std::function<int()>& get, std::function<void(int)> set, int to, float seconds,
                              TweenOptions options) {
    int from = get();
    // The product is taken in double, since float cannot hold every integer above 2^24. lround
    // takes halves away from zero: from 0 to 5 at 0.5 gives 2.5, written as 3.
    return Start(
        [from, to, set = std::move(set)](float e) {
            set(e >= 1 ? to : from + static_cast<int>(std::lround(static_cast<double>(to - from) * e)));
        },
        seconds, std::move(options));
}

TweenHandle TweenService::Scale(SceneObject& object, float to, float seconds, TweenOptions options) {
    if (!options.target) options.target = &object;
    Transform* t = &object.GetTransform();
    Vec3 from = t->LocalScale(), end{to, to, to};
    // The caller may have named another target that outlives this object, so the target check in
    // RunStage does not cover the raw pointer t. The apply function tests this reference before
    // each write.
    Ref<SceneObject> alive(&object);
    return Start(
        [t, from, end, alive](float e) {
            if (alive) t->SetLocalScale(e >= 1 ? end : Vec3::LerpUnclamped(from, end, e));
        },
        seconds, std::move(options));
}

TweenHandle TweenService::Rotate(const std::function<Quat()>& get, std::function<void(Quat)> set, Vec3 euler,
                                 float seconds, TweenOptions options) {
    Quat from = get(), to = Quat::Euler(euler);
    // Slerp takes the shorter way round; the last write is the exact target.
    return Start([from, to, set = std::move(set)](float e) { set(e >= 1 ? to : Quat::Slerp(from, to, e)); }, seconds,
                 std::move(options));
}

TweenHandle TweenService::Rotate(Transform& transform, Vec3 euler, float seconds, TweenOptions options) {
    if (!options.target) options.target = &transform.Object();
    Transform* t = &transform;
    Ref<SceneObject> alive(&transform.Object());
    // The getter runs once, inside this call, and needs no check; the setter runs in later frames
    // and does.
    return Rotate([t] { return t->Rotation(); }, [t, alive](Quat q) { if (alive) t->SetRotation(q); }, euler, seconds,
                  std::move(options));
}

TweenService::Slot* TweenService::Find(TweenHandle h) {
    if (h.Empty() || h.slot >= slots_.size()) return nullptr;
    Slot& s = slots_[h.slot];
    // A handle of generation 1 fails here once its tween has ended, because Retire moved the slot
    // on to 2.
    return s.generation == h.generation && s.state == SlotState::Running ? &s : nullptr;
}

const TweenService::Slot* TweenService::Find(TweenHandle h) const {
    return const_cast<TweenService*>(this)->Find(h);
}

bool TweenService::IsActive(TweenHandle h) const { return Find(h) != nullptr; }

size_t TweenService::ActiveCount() const { return runningCount_; }

void TweenService::Retire(Slot& s) {
    // The callbacks are dropped later (Sweep): one of them may be running right now.
    if (s.state == SlotState::Running) --runningCount_;
    s.state = SlotState::Dead;
    // Generation 0 marks an empty handle, so the counter skips it when it wraps.
    if (++s.generation == 0) s.generation = 1;
}

bool TweenService::Kill(TweenHandle h) {
    Slot* s = Find(h);
    if (!s) return false;
    Retire(*s);
    dead_.push_back(h.slot);
    if (!running_) Sweep();
    return true;
}

void TweenService::KillAll() {
    for (uint32_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].state == SlotState::Running) {
            Retire(slots_[i]);
            dead_.push_back(i);
        }
    if (!running_) Sweep();
}

void TweenService::Finish(uint32_t index) {
    Slot& s = slots_[index];
    s.apply(1.0f);
    if (s.onUpdate) s.onUpdate();
    if (s.state != SlotState::Running) return; // killed from its own update
    // Retired before the completion callback, so the handle already reads as inactive there. The
    // slot cannot be reused during that callback, because it reaches free_ only through Sweep.
    Retire(s);
    dead_.push_back(index);
    if (s.onComplete) s.onComplete();
}

bool TweenService::Complete(TweenHandle h) {
    if (!Find(h)) return false;
    // When called from a callback, the outer pass keeps its flag and does the sweep itself;
    // otherwise the sweep happens here.
    bool wasRunning = running_;
    running_ = true;
    Finish(h.slot);
    running_ = wasRunning;
    if (!running_) Sweep();
    return true;
}

void TweenService::Sweep() {
    for (uint32_t i : dead_) {
        Slot& s = slots_[i];
        // An index listed twice is freed once, as the first visit leaves the slot Free.
        if (s.state != SlotState::Dead) continue;
        s.apply = nullptr;
        s.onUpdate = nullptr;
        s.onComplete = nullptr;
        s.target.reset();
        s.state = SlotState::Free;
        free_.push_back(i);
    }
    dead_.clear();
}

void TweenService::RunStage(SystemStage, float dt) {
    if (runningCount_ == 0 && dead_.empty()) return; // nothing moving, nothing to sweep
    running_ = true;
    // Tweens made by a callback during this pass take their first step next frame.
    for (uint32_t i = 0; i < slots_.size(); ++i) {
        Slot& s = slots_[i];
        if (s.state != SlotState::Running || s.fresh) continue;
        if (s.hasTarget && s.target.expired()) { // its object is gone: end without a word
            Retire(s);
            dead_.push_back(i);
            continue;
        }
        s.elapsed += dt;
        // Tested before the division below, so a duration of 0 never becomes a divisor.
        if (s.elapsed >= s.duration) {
            Finish(i);
            continue;
        }
        s.apply(ApplyEase(s.ease, s.elapsed / s.duration));
        if (s.onUpdate) slots_[i].onUpdate();
    }
    running_ = false;
    // Lets the tweens started during this pass take their first step in the next one.
    for (Slot& s : slots_) s.fresh = false;
    Sweep();
}

} // namespace Dravik
