// The animation player: plays the clips it knows on the bone objects under its scene
// object, at once or with a cross-fade, at a playback speed that the game sets (slow
// motion). Game controllers call Play/CrossFade; the ragdoll disables the player to
// take the bones over. Bones are found by name among the object's descendants.
//
// Timing: the pose is taken in OnLateFrame, after every frame callback had its say,
// so the clip and speed chosen during a frame show in that frame, whatever the order
// of creation. Clip time and fades advance by the engine frame delta times Speed() (a
// negative speed stands still); the engine's own time is never scaled. A disabled player
// writes nothing and stands still. Players run in creation order like every hook.
//
// The pose: a bone takes what the playing clips give it at their clip times (a looping
// clip wraps, a one-shot holds its last key), in the order the clips started playing:
// the first one's sample, then each later one's mixed in (rotations slerped, positions
// lerped) by its weight over the weights so far, its own included. Where the weights of
// the clips that move a bone add up to less than 1, the bone's rest pose (its local
// placement when the player found it) fills in the rest; a channel that no playing clip
// moves is left alone.
//
// The pose is written when it is first looked at: OnLateFrame holds the bones' transforms
// (Transform::Hold) and the first read or write of one, by the renderer, a ragdoll or
// anyone, has the pose written before it. Bones nobody looks at (a headless run, a player
// off screen to no one) cost no writes; what is read is the same, bit for bit, as a pose
// written every frame, and a write to a bone still lands on top of the pose.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimationClip.h"
#include "platform/data/Asset.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

class AnimationPlayer : public Component {
    DRAVIK_COMPONENT(AnimationPlayer)
    // What every frame's step reads sits first, beside the component's own fields: a
    // crowd of idle characters costs each player as few cache lines as it can.
    struct State;
    // The player's own lists come from the scene pool, as its component does: a level's
    // crowd of players makes and drops them by the thousand at every restart.
    PoolList<State> states_;
    // A pose was written from the states as they are now (none has come or gone since),
    // each keeping what it gave that pose.
    bool poseWritten_ = false;
    // The bones are held for a pose not yet written (see the top of this file).
    bool posePending_ = false;
    int current_ = -1;

public:
    float speed = 1;                         // playback speed of the whole player
    std::vector<Asset<AnimationClip>> clips; // clips this player knows (resource paths)
    std::string defaultClip;                 // played at once when first enabled; "" for none

    static void Describe(Fields<AnimationPlayer>& f) {
        f.Add("clips", &AnimationPlayer::clips).Add("defaultClip", &AnimationPlayer::defaultClip);
        f.Add("speed", &AnimationPlayer::speed);
    }

    // Clips are named by their clip name ("run") or resource path ("anims/run.json").
    // An unknown clip logs a warning and returns false; nothing changes.
    // Plays at once at full weight, dropping the others. The clip already current keeps
    // its time (a finished one-shot starts again).
    bool Play(std::string_view clip);
    bool Play(const Asset<AnimationClip>& clip);
    // Fades `clip` in and every other clip out, each at 1/`seconds` weight per second of
    // animation time: a fade from nothing takes `seconds`, one that was half way takes
    // half as long; a clip faded out to nothing stops playing. A clip faded in from
    // nothing starts at its beginning, as does a finished one-shot; one still playing
    // keeps its time. seconds <= 0 is Play.
    bool CrossFade(std::string_view clip, float seconds);
    bool CrossFade(const Asset<AnimationClip>& clip, float seconds);
    // No clip plays; the bones keep their last pose.
    void Stop();

    // The clip last asked for by Play or CrossFade, or null.
    const AnimationClip* CurrentClip() const;
    std::string_view CurrentClipName() const;
    bool IsCurrent(std::string_view clip) const;
    // Blend weight of a clip now, 0..1 (0 when it is not playing).
    float Weight(std::string_view clip) const;
    // Seconds of clip time of the current clip, and that over its duration.
    float CurrentTime() const;
    float NormalizedTime() const;

    void SetSpeed(float s) { speed = s; }
    float Speed() const { return speed; }

    // Advances by `animSeconds` of animation time and writes the pose at once (OnLateFrame
    // does this with the frame delta times the speed, writing when the bones are looked at).
    void Advance(float animSeconds);
    // Finds the bones again (after the rig under the player was rebuilt).
    void RebindBones();
    // Makes a clip made in code known to this player (tests, generated motions).
    void AddClip(std::shared_ptr<const AnimationClip> clip);
    // A pose waits for the bones to be looked at (for tests and checks).
    bool PosePending() const { return posePending_; }

    void OnEnable() override;
    // A player is disabled before it is destroyed: a waiting pose is written then.
    void OnDisable() override;
    void OnLateFrame() override;
    void WriteDeferredPlacements() override;

private:
    // What sampling one bone from one clip needs, kept per bone in the bones' order so a
    // pose walks one flat array: the clip's track for each channel (null where the clip
    // leaves that channel alone) and the key stretch each channel sampled last.
    struct Slot {
        const BoneTrack* rotation = nullptr;
        const BoneTrack* position = nullptr;
        uint32_t rotationCursor = 0, positionCursor = 0;
    };
    struct Known {
        std::shared_ptr<const AnimationClip> clip;
        PoolList<Slot> slots; // per bone
    };
    struct Bone {
        std::string name;
        Ref<SceneObject> object;
        Vec3 restPosition;
        Quat restRotation;
    };
    // What a pose writes to one bone, apart from the bone's names and rest values so the
    // pose's own pass reads a small array in order. The last value written to each channel
    // is also what the transform held after it (both setters store it bit for bit): while
    // the pose asks for the same value and nobody else moved the bone, there is nothing to write.
    struct Written {
        // The bone's transform as of the scene structure version `bonesCheckedAt_`: no
        // object is destroyed without moving that version, so until it moves the bone's
        // reference need not be asked again.
        Transform* transform = nullptr;
        Quat rotation;
        Vec3 position;
        bool rotationLive = false, positionLive = false; // written by the last pose
    };
    struct State {
        int clip;
        float time;
        float weight;
        float targetWeight;
        float fadeSpeed; // weight per second of animation time
        // The clip and its slots (known_[clip]), at hand for the frame without a detour
        // through known_; kept up to date by BindClip.
        const AnimationClip* source = nullptr;
        Slot* slots = nullptr;
        float localTime = 0; // the clip's own time for `time`, as of the last Step
        // The clip time and weight the pose last written took from this state (while
        // poseWritten_): the same again give the same pose.
        float posedTime = 0, posedWeight = 0;
    };

    // Bones posed together (see RotationBatch).
    static constexpr size_t kGroup = 8;

    void EnsureKnown();
    // A copy of a template's rig takes the binding its original worked out once (see
    // the .cpp); false when there is none to take or the copy's rig differs from it.
    bool BindLikeOrigin();
    const AnimationPlayer* OriginPlayer() const;
    int FindClip(std::string_view name);
    int AddKnown(std::shared_ptr<const AnimationClip> clip);
    void BindClip(Known& known);
    State* StateOf(int clip);
    const State* StateOf(int clip) const;
    int FindKnown(std::string_view name) const;
    State NewState(int clip, float time, float weight, float targetWeight, float fadeSpeed);
    bool PlayIndex(int clip);
    bool CrossFadeIndex(int clip, float seconds);
    bool Finished(const State& s) const;
    void Step(float dt);
    bool DropsAClip(float dt) const; // a Step of dt would end a clip's fade out
    void DeferPose();
    void SettlePose(); // writes a waiting pose now
    void WritePose();
    void WriteBlended();
    static void WriteRotation(Written& w, pose::Float4 q);
    static void WritePosition(Written& w, Vec3 p);
    void ForgetPose();
    void RefreshBoneTransforms();
    std::string Where() const;

    bool knownBuilt_ = false;
    bool startedDefault_ = false;
    PoolList<Known> known_;
    PoolList<Bone> bones_;
    // On a template's never-run original only: its bones' places among its descendants
    // (-1: not there) and those descendants' names, in the order a binding walks them.
    enum class OriginBinding : uint8_t { NotYet, Ready, Refused };
    OriginBinding originBinding_ = OriginBinding::NotYet;
    std::vector<int> boneAt_;
    std::vector<std::string> rigNames_;
    PoolList<Written> written_; // per bone
    uint64_t bonesCheckedAt_ = ~uint64_t{0}; // structure version the bones' transforms were read at
};

} // namespace Dravik
