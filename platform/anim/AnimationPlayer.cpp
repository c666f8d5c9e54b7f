#include "platform/anim/AnimationPlayer.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Dravik {

namespace {

SceneObject* FindDescendant(const Transform& root, std::string_view name) {
    for (Transform* child : root.Children()) {
        if (child->Object().Name() == name && !child->Object().Destroyed()) return &child->Object();
        if (SceneObject* found = FindDescendant(*child, name)) return found;
    }
    return nullptr;
}

std::string PathOf(const SceneObject& o) {
    std::string path = o.Name();
    for (const Transform* t = o.GetTransform().Parent(); t; t = t->Parent()) path = t->Object().Name() + "/" + path;
    return path;
}

} // namespace

std::string AnimationPlayer::Where() const { return PathOf(Object()) + ": AnimationPlayer"; }

void AnimationPlayer::EnsureKnown() {
    if (knownBuilt_) return;
    knownBuilt_ = true;
    for (const Asset<AnimationClip>& a : clips) {
        if (a.Empty()) continue;
        try {
            AddKnown(a.Get());
        } catch (const std::exception& e) {
            Log::Error(Where() + ": " + e.what());
        }
    }
}

int AnimationPlayer::AddKnown(std::shared_ptr<const AnimationClip> clip) {
    for (size_t i = 0; i < known_.size(); ++i)
        if (known_[i].clip == clip) return static_cast<int>(i);
    known_.push_back(Known{std::move(clip), {}});
    BindClip(known_.back());
    // A clip plays in one state at most: room for all of them now, none while playing.
    states_.reserve(known_.size());
    pose_.reserve(known_.size());
    nextPose_.reserve(known_.size());
    return static_cast<int>(known_.size() - 1);
}

void AnimationPlayer::BindClip(Known& known) {
    const auto& tracks = known.clip->Tracks();
    ForgetPose();
    known.slots.assign(bones_.size(), Slot{});
    for (size_t t = 0; t < tracks.size(); ++t) {
        auto it = std::find_if(bones_.begin(), bones_.end(), [&](const Bone& b) { return b.name == tracks[t].bone; });
        if (it == bones_.end()) {
            Bone bone;
            bone.name = tracks[t].bone;
            if (SceneObject* o = FindDescendant(GetTransform(), bone.name)) {
                bone.object = o;
                bone.restPosition = o->GetTransform().LocalPosition();
                bone.restRotation = o->GetTransform().LocalRotation();
            }
            bones_.push_back(std::move(bone));
            written_.emplace_back();
            for (Known& k : known_) k.slots.resize(bones_.size());
            known.slots.resize(bones_.size());
            it = bones_.end() - 1;
        }
        // A later track of the same bone takes its place, as a name finds one track.
        const BoneTrack& track = tracks[t];
        known.slots[static_cast<size_t>(it - bones_.begin())] =
            Slot{track.rotation.empty() ? nullptr : &track, track.position.empty() ? nullptr : &track, 0, 0};
    }
}

void AnimationPlayer::RebindBones() {
    ForgetPose();
    for (Bone& b : bones_) {
        b.object = FindDescendant(GetTransform(), b.name);
        if (b.object) {
            b.restPosition = b.object->GetTransform().LocalPosition();
            b.restRotation = b.object->GetTransform().LocalRotation();
        }
    }
}

int AnimationPlayer::FindKnown(std::string_view name) const {
    for (size_t i = 0; i < known_.size(); ++i)
        if (known_[i].clip->Name() == name || known_[i].clip->Path() == name) return static_cast<int>(i);
    return -1;
}

int AnimationPlayer::FindClip(std::string_view name) {
    EnsureKnown();
    int i = FindKnown(name);
    if (i < 0) Log::Warning(Where() + " has no clip \"" + std::string(name) + "\"");
    return i;
}

AnimationPlayer::State* AnimationPlayer::StateOf(int clip) {
    for (State& s : states_)
        if (s.clip == clip) return &s;
    return nullptr;
}
const AnimationPlayer::State* AnimationPlayer::StateOf(int clip) const {
    for (const State& s : states_)
        if (s.clip == clip) return &s;
    return nullptr;
}

bool AnimationPlayer::Finished(const State& s) const {
    const AnimationClip& c = *known_[static_cast<size_t>(s.clip)].clip;
    return !c.Loops() && s.time >= c.Duration();
}

bool AnimationPlayer::PlayIndex(int clip) {
    if (clip < 0) return false;
    State keep{clip, 0, 1, 1, 0};
    if (const State* s = StateOf(clip); s && clip == current_ && !Finished(*s)) keep.time = s->time;
    states_.clear();
    states_.push_back(keep);
    current_ = clip;
    startedDefault_ = true;
    return true;
}

bool AnimationPlayer::CrossFadeIndex(int clip, float seconds) {
    if (clip < 0) return false;
    if (!(seconds > 0)) return PlayIndex(clip);
    float rate = 1.0f / seconds;
    State* target = StateOf(clip);
    if (!target) {
        states_.push_back(State{clip, 0, 0, 1, rate});
        target = &states_.back();
    } else if (target->weight <= 0 || Finished(*target)) {
        target->time = 0;
    }
    for (State& s : states_) {
        s.targetWeight = s.clip == clip ? 1.0f : 0.0f;
        s.fadeSpeed = rate;
    }
    current_ = clip;
    startedDefault_ = true;
    return true;
}

bool AnimationPlayer::Play(std::string_view clip) { return PlayIndex(FindClip(clip)); }
bool AnimationPlayer::CrossFade(std::string_view clip, float seconds) { return CrossFadeIndex(FindClip(clip), seconds); }

bool AnimationPlayer::Play(const Asset<AnimationClip>& clip) {
    EnsureKnown();
    if (clip.Empty()) return false;
    try {
        return PlayIndex(AddKnown(clip.Get()));
    } catch (const std::exception& e) {
        Log::Error(Where() + ": " + e.what());
        return false;
    }
}

bool AnimationPlayer::CrossFade(const Asset<AnimationClip>& clip, float seconds) {
    EnsureKnown();
    if (clip.Empty()) return false;
    try {
        return CrossFadeIndex(AddKnown(clip.Get()), seconds);
    } catch (const std::exception& e) {
        Log::Error(Where() + ": " + e.what());
        return false;
    }
}

void AnimationPlayer::Stop() {
    states_.clear();
    current_ = -1;
}

const AnimationClip* AnimationPlayer::CurrentClip() const {
    return current_ < 0 ? nullptr : known_[static_cast<size_t>(current_)].clip.get();
}

std::string_view AnimationPlayer::CurrentClipName() const {
    const AnimationClip* c = CurrentClip();
    return c ? std::string_view(c->Name()) : std::string_view();
}

bool AnimationPlayer::IsCurrent(std::string_view clip) const {
    const AnimationClip* c = CurrentClip();
    return c && (c->Name() == clip || c->Path() == clip);
}

float AnimationPlayer::Weight(std::string_view clip) const {
    const State* s = StateOf(FindKnown(clip));
    return s ? s->weight : 0.0f;
}

float AnimationPlayer::CurrentTime() const {
    const State* s = StateOf(current_);
    return s ? known_[static_cast<size_t>(s->clip)].clip->LocalTime(s->time) : 0.0f;
}

float AnimationPlayer::NormalizedTime() const {
    const AnimationClip* c = CurrentClip();
    return c ? CurrentTime() / c->Duration() : 0.0f;
}

void AnimationPlayer::OnEnable() {
    EnsureKnown();
    if (!startedDefault_ && !defaultClip.empty()) Play(defaultClip);
}

void AnimationPlayer::OnLateFrame() { Advance(Time().deltaTime * speed); }

void AnimationPlayer::Advance(float dt) {
    if (dt < 0) dt = 0;
    for (State& s : states_) {
        s.time += dt;
        // A looping clip's time is kept small so float precision lasts a long run.
        const AnimationClip& c = *known_[static_cast<size_t>(s.clip)].clip;
        if (c.Loops() && s.time >= c.Duration()) s.time = Repeat(s.time, c.Duration());
        else if (!c.Loops()) s.time = std::min(s.time, c.Duration());
        s.weight = MoveTowards(s.weight, s.targetWeight, s.fadeSpeed * dt);
    }
    std::erase_if(states_, [](const State& s) { return s.weight <= 0 && s.targetWeight <= 0; });
    WritePose();
}

namespace {

// Equal bit patterns (a -0 is not a 0, a NaN equals itself), compared component by
// component in registers rather than through memory.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
bool SameBits(Quat a, Quat b) {
    return ((Bits(a.x) ^ Bits(b.x)) | (Bits(a.y) ^ Bits(b.y)) | (Bits(a.z) ^ Bits(b.z)) | (Bits(a.w) ^ Bits(b.w))) == 0;
}
bool SameBits(Vec3 a, Vec3 b) { return ((Bits(a.x) ^ Bits(b.x)) | (Bits(a.y) ^ Bits(b.y)) | (Bits(a.z) ^ Bits(b.z))) == 0; }

} // namespace

void AnimationPlayer::ForgetPose() {
    poseWritten_ = false;
    bonesCheckedAt_ = ~uint64_t{0}; // the bones may be others now
    for (Written& w : written_) w.rotationLive = w.positionLive = false;
}

inline void AnimationPlayer::WriteRotation(Written& w, Quat q) {
    Transform& t = *w.transform;
    if (w.rotationLive && SameBits(q, w.rotation) && SameBits(t.LocalRotation(), q)) return;
    t.SetLocalRotationUnit(q); // sampled and blended poses come out of unit length
    w.rotation = q;
    w.rotationLive = true;
}

inline void AnimationPlayer::WritePosition(Written& w, Vec3 p) {
    Transform& t = *w.transform;
    if (w.positionLive && SameBits(p, w.position) && SameBits(t.LocalPosition(), p)) return;
    t.SetLocalPosition(p);
    w.position = p;
    w.positionLive = true;
}

void AnimationPlayer::RefreshBoneTransforms() {
    const uint64_t version = GetScene().StructureVersion();
    if (bonesCheckedAt_ == version) return;
    bonesCheckedAt_ = version;
    for (size_t b = 0; b < bones_.size(); ++b) {
        SceneObject* obj = bones_[b].object.Get();
        written_[b].transform = obj ? &obj->GetTransform() : nullptr;
    }
}

void AnimationPlayer::WritePose() {
    if (states_.empty()) return;
    RefreshBoneTransforms();
    nextPose_.clear();
    for (const State& s : states_)
        nextPose_.push_back(PoseKey{s.clip, known_[static_cast<size_t>(s.clip)].clip->LocalTime(s.time), s.weight});
    const size_t n = written_.size();
    Written* written = written_.data();
    if (poseWritten_ && nextPose_ == pose_) {
        // The same pose as last time (a finished one-shot held, a player at speed 0):
        // only a bone something else moved meanwhile needs its value back.
        for (size_t b = 0; b < n; ++b) {
            Written& w = written[b];
            if (!w.transform) continue;
            if (w.rotationLive) WriteRotation(w, w.rotation);
            if (w.positionLive) WritePosition(w, w.position);
        }
        return;
    }
    pose_.swap(nextPose_);
    poseWritten_ = true;
    if (states_.size() > 1 || !(states_[0].weight >= 1)) {
        WriteBlended();
        return;
    }
    // One clip at full weight, the usual case: its samples are the pose as they are.
    Known& k = known_[static_cast<size_t>(states_[0].clip)];
    const AnimationClip& clip = *k.clip;
    const float time = pose_[0].time;
    Slot* slots = k.slots.data();
    for (size_t b = 0; b < n; ++b) {
        Written& w = written[b];
        if (!w.transform) continue;
        Slot& slot = slots[b];
        if (slot.rotation) WriteRotation(w, clip.SampleRotation(*slot.rotation, time, slot.rotationCursor));
        else w.rotationLive = false;
        if (slot.position) WritePosition(w, clip.SamplePosition(*slot.position, time, slot.positionCursor));
        else w.positionLive = false;
    }
}

void AnimationPlayer::WriteBlended() {
    for (size_t b = 0; b < bones_.size(); ++b) {
        Written& w = written_[b];
        if (!w.transform) continue;
        Quat rot;
        Vec3 pos;
        float rotWeight = 0, posWeight = 0;
        for (size_t i = 0; i < states_.size(); ++i) {
            const State& s = states_[i];
            if (s.weight <= 0) continue;
            Known& k = known_[static_cast<size_t>(s.clip)];
            Slot& slot = k.slots[b];
            float t = pose_[i].time;
            if (slot.rotation) {
                Quat q = k.clip->SampleRotation(*slot.rotation, t, slot.rotationCursor);
                rotWeight += s.weight;
                rot = rotWeight == s.weight ? q : Quat::Slerp(rot, q, s.weight / rotWeight);
            }
            if (slot.position) {
                Vec3 p = k.clip->SamplePosition(*slot.position, t, slot.positionCursor);
                posWeight += s.weight;
                pos = posWeight == s.weight ? p : Vec3::LerpUnclamped(pos, p, s.weight / posWeight);
            }
        }
        const Bone& bone = bones_[b];
        // Where the clips together weigh less than 1, the rest pose fills in.
        if (rotWeight > 0) WriteRotation(w, rotWeight >= 1 ? rot : Quat::Slerp(bone.restRotation, rot, rotWeight));
        else w.rotationLive = false;
        if (posWeight > 0) WritePosition(w, posWeight >= 1 ? pos : Vec3::LerpUnclamped(bone.restPosition, pos, posWeight));
        else w.positionLive = false;
    }
}

} // namespace Dravik
