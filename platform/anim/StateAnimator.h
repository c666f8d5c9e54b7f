// The state animator: switches its object to a named state that animates properties
// over time with curves: the opacity of an interface element, the scale or position
// of the object. Panels play "Panel In" and "Panel Out", the score counter "ScoresAdd".
// States come from a data file (data/anims/panel.json) named in the component's fields.
//
// Channels: "alpha" and any other name go to the AnimatableChannels components on the
// same object (the interface's opacity group implements it); "scale" (uniform),
// "scale.x/y/z" multiply the object's local scale as it was when the animator first
// played, "position.x/y/z" add to its local position of that moment. A channel that an
// AnimatableChannels component accepts is not also written to the transform.
// Curves run on the engine frame delta times `speed`, updated in OnLateFrame.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationCurve.h"
#include "platform/core/Event.h"
#include "platform/data/Asset.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

// What a component offers a state animator: named float channels it can be driven by.
class AnimatableChannels {
public:
    virtual ~AnimatableChannels() = default;
    // Writes `value` to `channel`; false when this component has no such channel.
    virtual bool SetChannel(std::string_view channel, float value) = 0;
};

struct AnimState {
    enum class Kind { Named, Scale, ScaleX, ScaleY, ScaleZ, PositionX, PositionY, PositionZ };
    struct Channel {
        std::string name;
        Kind kind = Kind::Named;
        AnimationCurve curve; // value over seconds since the state began
    };
    std::string name;
    float duration = 0; // seconds; 0 means the latest end of its curves
    bool loop = false;
    std::vector<Channel> channels;
};

// The states of one file:
//   { "states": [ { "name": "Panel In", "duration": 0.25, "loop": false,
//                   "channels": { "alpha": [[0, 0], [0.25, 1]], "scale": {...curve} } } ] }
class StateSet {
public:
    static std::shared_ptr<StateSet> LoadAsset(const std::string& path, std::string& error);
    // Throws DataError naming `label`, the state and the channel.
    static std::shared_ptr<StateSet> FromJson(const Json& j, const std::string& label);
    const AnimState* Find(std::string_view name) const;
    const std::vector<AnimState>& States() const { return states_; }

private:
    std::vector<AnimState> states_;
};

class StateAnimator : public Component {
    DRAVIK_COMPONENT(StateAnimator)
public:
    Asset<StateSet> states;   // resource path of the state file
    std::string defaultState; // played when first enabled; "" for none
    float speed = 1;

    static void Describe(Fields<StateAnimator>& f) {
        f.Add("states", &StateAnimator::states).Add("defaultState", &StateAnimator::defaultState);
        f.Add("speed", &StateAnimator::speed);
    }

    // Switches to a state from its beginning and writes its first values at once. An
    // unknown name logs a warning and returns false; the running state goes on.
    bool Play(std::string_view state);
    // Uses these states instead of the file's (tests, code-made interfaces).
    void SetStates(std::shared_ptr<const StateSet> set);

    const std::string& CurrentState() const { return current_ ? current_->name : empty_; }
    // True from Play until a non-looping state reaches its end.
    bool IsPlaying() const { return playing_; }
    // Time in the current state over its duration (1 once finished).
    float NormalizedTime() const;
    // Raised once when a non-looping state reaches its end (after its last values are written).
    Event OnStateFinished;

    void Advance(float seconds);
    // Jumps a non-looping running state to its end: its last values are written and it
    // finishes as if its time had run out. Nothing happens for a looping or finished state.
    void Finish();
    void OnEnable() override;
    void OnLateFrame() override;

private:
    bool EnsureStates();
    void Apply(float t);
    void CaptureBase();
    std::string Where() const;

    std::shared_ptr<const StateSet> set_;
    bool loadTried_ = false;
    bool baseCaptured_ = false;
    bool startedDefault_ = false;
    const AnimState* current_ = nullptr;
    float time_ = 0;
    float length_ = 0;
    bool playing_ = false;
    Vec3 baseScale_;
    Vec3 basePosition_;
    std::vector<AnimatableChannels*> targets_;
    std::vector<Ref<Component>> targetRefs_;
    inline static const std::string empty_;
};

} // namespace Dravik
