/*
 * Turns JSON state files into named sets of curves and plays one state at a time on a scene
 * object. LoadAsset turns the exceptions of FromJson into a null result and an error text. Play
 * picks the state, gathers the components that accept channels and writes time zero; then
 * OnLateFrame feeds Advance, which moves the clock and has Apply write the values. The running
 * state is a raw pointer into the held set, so replacing the set stops playback.
 */
#include "platform/anim/StateAnimator.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/data/JsonResource.h"
#include "platform/data/Resources.h"
#include "platform/scene/SceneObject.h"

namespace Dravik {

namespace {

// Matching is exact. Any other name becomes Named, which Apply offers to components but never
// writes to the transform.
AnimState::Kind KindOf(std::string_view name) {
    using K = AnimState::Kind;
    if (name == "scale") return K::Scale;
    if (name == "scale.x") return K::ScaleX;
    if (name == "scale.y") return K::ScaleY;
    if (name == "scale.z") return K::ScaleZ;
    if (name == "position.x") return K::PositionX;
    if (name == "position.y") return K::PositionY;
    if (name == "position.z") return K::PositionZ;
    return K::Named;
}

} // namespace

std::shared_ptr<StateSet> StateSet::FromJson(const Json& j, const std::string& label) {
    ReadContext ctx;
    ctx.file = label;
    // The size test refuses extra top-level keys, and contains comes before the const lookups,
    // which must not be made for a missing key.
    if (!j.is_object() || !j.contains("states") || !j["states"].is_array() || j.size() != 1)
        ctx.Fail("a file of the form {\"states\": [ ... ]}", j.is_object() ? Json("{...}") : j);
    auto set = std::make_shared<StateSet>();
    const Json& list = j["states"];
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& s = list[i];
        ctx.field = "states[" + std::to_string(i) + "]";
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string())
            ctx.Fail("a state {\"name\", \"duration\", \"loop\", \"channels\"}", s);
        AnimState state;
        state.name = s["name"].get<std::string>();
        ctx.field = "state \"" + state.name + "\"";
        if (set->Find(state.name)) ctx.Fail("a state name used once (this one repeats)");
        std::string base = ctx.field;
        for (auto it = s.begin(); it != s.end(); ++it) {
            ctx.field = base + "." + it.key();
            if (it.key() == "name") continue;
            if (it.key() == "duration") {
                FieldCodec<float>::Read(*it, state.duration, ctx);
                if (state.duration < 0) ctx.Fail("a duration of 0 seconds or more", *it);
            } else if (it.key() == "loop") {
                FieldCodec<bool>::Read(*it, state.loop, ctx);
            } else if (it.key() == "channels") {
                if (!it->is_object()) ctx.Fail("an object of channel names with curves", *it);
                for (auto ch = it->begin(); ch != it->end(); ++ch) {
                    ctx.field = base + ".channels." + ch.key();
                    AnimState::Channel c;
                    c.name = ch.key();
                    c.kind = KindOf(c.name);
                    FieldCodec<AnimationCurve>::Read(*ch, c.curve, ctx);
                    if (c.curve.Empty()) ctx.Fail("a curve with at least one key", *ch);
                    state.channels.push_back(std::move(c));
                }
            } else {
                ctx.Fail("unknown key; expected name, duration, loop or channels");
            }
        }
        // Waits until every key is read, since duration and channels may come in either order. An
        // explicit 0 counts as absent: curves ending at 0.25 and 0.4 give 0.4, and no channels
        // leave 0.
        if (state.duration == 0)
            for (auto& c : state.channels) state.duration = std::max(state.duration, c.curve.EndTime());
        set->states_.push_back(std::move(state));
    }
    return set;
}

std::shared_ptr<StateSet> StateSet::LoadAsset(const std::string& path, std::string& error) {
    Json j;
    if (!ReadJsonResource(path, j, error)) return nullptr;
    try {
        return FromJson(j, path);
    } catch (const DataError& e) {
        error = e.what();
        return nullptr;
    }
}

const AnimState* StateSet::Find(std::string_view name) const {
    for (const AnimState& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

// ---------------------------------------------------------------- component

std::string StateAnimator::Where() const {
    return Object().Path() + ": StateAnimator";
}

// Marking the load as tried keeps EnsureStates from replacing this set with the file's. The
// current state is dropped because it may point into the set just released.
void StateAnimator::SetStates(std::shared_ptr<const StateSet> set) {
    set_ = std::move(set);
    loadTried_ = true;
    current_ = nullptr;
    playing_ = false;
}

// Tries the file once; after a failure the error isn't logged again and later calls return false
// unless SetStates supplies a set.
bool StateAnimator::EnsureStates() {
    if (!loadTried_) {
        loadTried_ = true;
        if (!states.Empty()) {
            try {
                set_ = states.Get();
            } catch (const std::exception& e) {
                Log::Error(Where() + ": " + e.what());
            }
        }
    }
    return set_ != nullptr;
}

// Keeps the first values for good, so replays don't build on animated ones: with base scale 2 and
// a curve ending at 0.5 the object is left at 1, and the next play still multiplies 2.
void StateAnimator::CaptureBase() {
    if (baseCaptured_) return;
    baseCaptured_ = true;
    baseScale_ = GetTransform().LocalScale();
    basePosition_ = GetTransform().LocalPosition();
}

bool StateAnimator::Play(std::string_view name) {
    const AnimState* state = EnsureStates() ? set_->Find(name) : nullptr;
    if (!state) {
        Log::Warning(Where() + " has no state \"" + std::string(name) + "\"");
        return false;
    }
    CaptureBase();
    startedDefault_ = true;
    targets_.clear();
    targetRefs_.clear();
    // The two lists run in parallel: the raw pointer makes the call, and the Ref at the same index
    // tells Apply whether the component still exists. Each successful Play rebuilds them.
    for (auto& c : Object().Components())
        if (auto* a = dynamic_cast<AnimatableChannels*>(c.get()); a && !c->Expired()) {
            targets_.push_back(a);
            targetRefs_.emplace_back(c.get());
        }
    current_ = state;
    time_ = 0;
    length_ = state->duration;
    playing_ = true;
    Apply(0);
    return true;
}

float StateAnimator::NormalizedTime() const {
    if (!current_) return 0;
    if (length_ <= 0) return playing_ ? 0.0f : 1.0f;
    return std::min(time_ / length_, 1.0f);
}

void StateAnimator::Apply(float t) {
    Transform& tr = GetTransform();
    Vec3 scale = tr.LocalScale(), pos = tr.LocalPosition();
    bool scaled = false, moved = false;
    for (const AnimState::Channel& c : current_->channels) {
        float v = c.curve.Evaluate(t);
        bool taken = false;
        for (size_t i = 0; i < targets_.size() && !taken; ++i)
            if (targetRefs_[i]) taken = targets_[i]->SetChannel(c.name, v);
        if (taken) continue;
        using K = AnimState::Kind;
        switch (c.kind) {
        case K::Named: break; // nobody on this object has it
        // Base 2 with value 1.5 gives 3, while a position base of 10 with value -4 gives 6;
        // neither depends on the previous frame.
        case K::Scale: scale = baseScale_ * v; scaled = true; break;
        case K::ScaleX: scale.x = baseScale_.x * v; scaled = true; break;
        case K::ScaleY: scale.y = baseScale_.y * v; scaled = true; break;
        case K::ScaleZ: scale.z = baseScale_.z * v; scaled = true; break;
        case K::PositionX: pos.x = basePosition_.x + v; moved = true; break;
        case K::PositionY: pos.y = basePosition_.y + v; moved = true; break;
        case K::PositionZ: pos.z = basePosition_.z + v; moved = true; break;
        }
    }
    if (scaled) tr.SetLocalScale(scale);
    if (moved) tr.SetLocalPosition(pos);
}

void StateAnimator::Advance(float seconds) {
    if (!current_ || !playing_ || seconds < 0) return;
    time_ += seconds;
    // A looping state of zero length skips this branch and ends below, like a non-looping one.
    if (current_->loop && length_ > 0) {
        time_ = Repeat(time_, length_);
        Apply(time_);
        return;
    }
    if (time_ >= length_) {
        time_ = length_;
        Apply(length_);
        // Cleared before the event, and nothing is touched after it, so a listener may call Play
        // and keep its new state running.
        playing_ = false;
        OnStateFinished.Raise();
        return;
    }
    Apply(time_);
}

void StateAnimator::Finish() {
    if (!current_ || !playing_ || current_->loop) return;
    Advance(std::max(0.0f, length_ - time_));
}

// An earlier successful Play sets the flag, so the default neither replaces that state nor
// restarts on re-enabling.
void StateAnimator::OnEnable() {
    if (!startedDefault_ && !defaultState.empty()) Play(defaultState);
}

void StateAnimator::OnLateFrame() { Advance(Time().deltaTime * speed); }

} // namespace Dravik
