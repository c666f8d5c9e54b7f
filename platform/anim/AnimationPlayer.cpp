#include "platform/anim/AnimationPlayer.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "platform/anim/RotationBatch.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"

namespace Dravik {


namespace {
// Depth first with children in order, each object before its children.
void ListDescendants(const Transform& t, std::vector<std::pair<std::string_view, SceneObject*>>& out) {
    for (Transform* child : t.Children()) {
        out.emplace_back(child->Object().Name(), &child->Object());
        ListDescendants(*child, out);
    }
}
} // namespace

std::string AnimationPlayer::Where() const { return Object().Path() + ": AnimationPlayer"; }

void AnimationPlayer::EnsureKnown() {
    if (knownBuilt_) return;
    knownBuilt_ = true;
    if (BindLikeOrigin()) return;
    // Room for every clip at once (each AddKnown would otherwise grow both lists by one).
    known_.reserve(known_.size() + clips.size());
    states_.reserve(known_.size() + clips.size());
    for (const Asset<AnimationClip>& a : clips) {
        if (a.Empty()) continue;
        try {
            AddKnown(a.Get());
        } catch (const std::exception& e) {
            Log::Error(Where() + ": " + e.what());
        }
    }
}

// A level's characters are copies of a few originals (a template's objects, read once
// and never run), and each copy would search its rig for the same bones by name, clip
// by clip. The original works the binding out once, on its own rig, and keeps where each
// bone sits among its descendants; a copy whose rig reads the same, name for name, takes
// the clips' slots as they are and only picks its own bone objects from those places.
const AnimationPlayer* AnimationPlayer::OriginPlayer() const {
    const SceneObject* origin = Object().Origin();
    if (!origin || origin == &Object()) return nullptr;
    return origin->GetComponent<AnimationPlayer>();
}

bool AnimationPlayer::BindLikeOrigin() {
    if (!known_.empty() || !bones_.empty()) return false;
    AnimationPlayer* original = const_cast<AnimationPlayer*>(OriginPlayer());
    if (!original || original->clips.size() != clips.size()) return false;
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].Path() != original->clips[i].Path()) return false;
    if (original->originBinding_ == OriginBinding::NotYet) {
        // A clip that does not load leaves each copy to find it, and say so, itself.
        original->originBinding_ = OriginBinding::Refused;
        for (const Asset<AnimationClip>& a : original->clips) {
            try {
                if (!a.Empty()) a.Get();
            } catch (const std::exception&) {
                return false;
            }
        }
        // It never runs: its own lists are free to hold the binding.
        original->EnsureKnown();
        std::vector<std::pair<std::string_view, SceneObject*>> rig;
        ListDescendants(original->Object().GetTransform(), rig);
        original->rigNames_.reserve(rig.size());
        for (const auto& [name, o] : rig) original->rigNames_.emplace_back(name);
        original->boneAt_.reserve(original->bones_.size());
        for (const Bone& bone : original->bones_) {
            int at = -1;
            for (size_t i = 0; i < rig.size() && bone.object; ++i)
                if (rig[i].second == bone.object.Get()) {
                    at = static_cast<int>(i);
                    break;
                }
            original->boneAt_.push_back(at);
        }
        original->originBinding_ = OriginBinding::Ready;
    }
    if (original->originBinding_ != OriginBinding::Ready) return false;
    static thread_local std::vector<std::pair<std::string_view, SceneObject*>> rig; // keeps its room
    rig.clear();
    ListDescendants(Object().GetTransform(), rig);
    // The same names in the same order: the first of each name, which a search would
    // find, sits where it sat in the original.
    if (rig.size() != original->rigNames_.size()) return false;
    for (size_t i = 0; i < rig.size(); ++i)
        if (rig[i].first != original->rigNames_[i]) return false;
    known_ = original->known_; // its slots' cursors never moved: the original never plays
    states_.reserve(known_.size());
    bones_.reserve(original->bones_.size());
    written_.resize(original->bones_.size());
    for (size_t b = 0; b < original->bones_.size(); ++b) {
        Bone bone;
        bone.name = original->bones_[b].name;
        if (const int at = original->boneAt_[b]; at >= 0) {
            SceneObject* o = rig[static_cast<size_t>(at)].second;
            bone.object = o;
            bone.restPosition = o->GetTransform().LocalPosition();
            bone.restRotation = o->GetTransform().LocalRotation();
        }
        bones_.push_back(std::move(bone));
    }
    return true;
}

int AnimationPlayer::AddKnown(std::shared_ptr<const AnimationClip> clip) {
    for (size_t i = 0; i < known_.size(); ++i)
        if (known_[i].clip == clip) return static_cast<int>(i);
    known_.push_back(Known{std::move(clip), {}});
    BindClip(known_.back());
    // A clip plays in one state at most: room for all of them now, none while playing.
    states_.reserve(known_.size());
    return static_cast<int>(known_.size() - 1);
}

void AnimationPlayer::BindClip(Known& known) {
    const auto& tracks = known.clip->Tracks();
    ForgetPose();
    if (bones_.empty()) {
        // The first clip names the rig's bones: room for them at once, not bone by bone.
        bones_.reserve(tracks.size());
        written_.reserve(tracks.size());
        known.slots.reserve(tracks.size());
    }
    known.slots.assign(bones_.size(), Slot{});
    // Clips of one rig list their bones in the same order: the bone after the last one
    // found is looked at first (names are unique among the bones, so it is the one).
    size_t next = 0;
    // The objects under the player, listed at the first bone not known yet in the order
    // FindDescendant meets them: one walk for the whole rig, not one per bone.
    static thread_local std::vector<std::pair<std::string_view, SceneObject*>> below; // keeps its room
    bool listed = false;
    auto findBelow = [&](const std::string& name) -> SceneObject* {
        if (!listed) {
            listed = true;
            below.clear();
            ListDescendants(Object().GetTransform(), below);
        }
        for (const auto& [n, o] : below)
            if (n == name) return o;
        return nullptr;
    };
    for (size_t t = 0; t < tracks.size(); ++t) {
        auto it = next < bones_.size() && bones_[next].name == tracks[t].bone
                      ? bones_.begin() + static_cast<std::ptrdiff_t>(next)
                      : std::find_if(bones_.begin(), bones_.end(), [&](const Bone& b) { return b.name == tracks[t].bone; });
        if (it == bones_.end()) {
            Bone bone;
            bone.name = tracks[t].bone;
            if (SceneObject* o = findBelow(bone.name)) {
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
        next = static_cast<size_t>(it - bones_.begin()) + 1;
        // A later track of the same bone takes its place, as a name finds one track.
        const BoneTrack& track = tracks[t];
        known.slots[static_cast<size_t>(it - bones_.begin())] =
            Slot{track.rotation.empty() ? nullptr : &track, track.position.empty() ? nullptr : &track, 0, 0};
    }
    for (State& s : states_) s.slots = known_[static_cast<size_t>(s.clip)].slots.data(); // may have moved
}

void AnimationPlayer::RebindBones() {
    SettlePose(); // the old bones get the pose they were waiting for
    ForgetPose();
    for (Bone& b : bones_) {
        b.object = Object().FindDescendant(b.name);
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

AnimationPlayer::State AnimationPlayer::NewState(int clip, float time, float weight, float targetWeight, float fadeSpeed) {
    Known& k = known_[static_cast<size_t>(clip)];
    State s{clip, time, weight, targetWeight, fadeSpeed};
    s.source = k.clip.get();
    s.slots = k.slots.data();
    return s;
}

bool AnimationPlayer::PlayIndex(int clip) {
    if (clip < 0) return false;
    State keep = NewState(clip, 0, 1, 1, 0);
    if (const State* s = StateOf(clip); s && clip == current_ && !Finished(*s)) keep.time = s->time;
    states_.clear();
    states_.push_back(keep);
    poseWritten_ = false;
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
        states_.push_back(NewState(clip, 0, 0, 1, rate));
        poseWritten_ = false;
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

// A change of clips first writes the pose the bones wait for: a bone the new clips leave
// alone keeps that pose, as it would have had it written at once.
bool AnimationPlayer::Play(std::string_view clip) {
    SettlePose();
    return PlayIndex(FindClip(clip));
}
bool AnimationPlayer::CrossFade(std::string_view clip, float seconds) {
    SettlePose();
    return CrossFadeIndex(FindClip(clip), seconds);
}

bool AnimationPlayer::Play(const Asset<AnimationClip>& clip) {
    SettlePose();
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
    SettlePose();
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
    SettlePose(); // the last pose stays: it is written first
    states_.clear();
    poseWritten_ = false;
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

void AnimationPlayer::AddClip(std::shared_ptr<const AnimationClip> clip) {
    SettlePose();
    EnsureKnown();
    AddKnown(std::move(clip));
}

void AnimationPlayer::OnDisable() { SettlePose(); } // a disabled player leaves its last pose, written

void AnimationPlayer::OnLateFrame() {
    float dt = Time().deltaTime * speed;
    if (dt < 0) dt = 0;
    // A clip that fades out in this step leaves the bones only it posed with the pose
    // before the step: that pose is written now if it waits.
    if (posePending_ && DropsAClip(dt)) SettlePose();
    Step(dt);
    if (!posePending_) DeferPose(); // a pose nobody looked at since waits as it is
}

void AnimationPlayer::Advance(float dt) {
    if (dt < 0) dt = 0;
    SettlePose();
    Step(dt);
    WritePose();
}

bool AnimationPlayer::DropsAClip(float dt) const {
    for (const State& s : states_)
        if (s.targetWeight <= 0 && MoveTowards(s.weight, s.targetWeight, s.fadeSpeed * dt) <= 0) return true;
    return false;
}

void AnimationPlayer::DeferPose() {
    if (states_.empty() || posePending_) return;
    RefreshBoneTransforms();
    for (Written& w : written_)
        if (w.transform) w.transform->Hold();
    posePending_ = true;
    GetScene().DeferPlacements(*this);
}

void AnimationPlayer::WriteDeferredPlacements() {
    if (!posePending_) return;
    posePending_ = false;
    // Bones may have gone since they were held; the ones left are let go before the
    // pose, so its writes and reads go straight through.
    RefreshBoneTransforms();
    for (Written& w : written_)
        if (w.transform) w.transform->Release();
    WritePose();
}

void AnimationPlayer::SettlePose() {
    if (!posePending_) return;
    GetScene().CancelDeferred(*this);
    WriteDeferredPlacements();
}

void AnimationPlayer::Step(float dt) {
    bool drops = false; // a clip faded out to nothing
    for (State& s : states_) {
        s.time += dt;
        // A looping clip's time is kept small so float precision lasts a long run.
        const AnimationClip& c = *s.source;
        if (c.Loops() && s.time >= c.Duration()) s.time = Repeat(s.time, c.Duration());
        else if (!c.Loops()) s.time = std::min(s.time, c.Duration());
        // A settled weight stays as it is (what MoveTowards gives it), without the fade's arithmetic.
        if (s.weight != s.targetWeight) s.weight = MoveTowards(s.weight, s.targetWeight, s.fadeSpeed * dt);
        s.localTime = c.LocalTime(s.time);
        drops = drops || (s.weight <= 0 && s.targetWeight <= 0);
    }
    if (drops && std::erase_if(states_, [](const State& s) { return s.weight <= 0 && s.targetWeight <= 0; }) > 0)
        poseWritten_ = false;
}

namespace {

// Equal bit patterns (a -0 is not a 0, a NaN equals itself), compared component by
// component in registers rather than through memory.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
bool SameBits(Vec3 a, Vec3 b) { return ((Bits(a.x) ^ Bits(b.x)) | (Bits(a.y) ^ Bits(b.y)) | (Bits(a.z) ^ Bits(b.z))) == 0; }

} // namespace

void AnimationPlayer::ForgetPose() {
    poseWritten_ = false;
    bonesCheckedAt_ = ~uint64_t{0}; // the bones may be others now
    for (Written& w : written_) w.rotationLive = w.positionLive = false;
}

inline void AnimationPlayer::WriteRotation(Written& w, pose::Float4 q) {
    Transform& t = *w.transform;
    if (w.rotationLive && pose::SameBits(q, pose::Load(w.rotation)) && pose::SameBits(pose::Load(t.LocalRotation()), q)) return;
    const Quat r = pose::Store(q);
    t.SetLocalRotationUnit(r); // sampled and blended poses come out of unit length
    w.rotation = r;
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
    static_assert(kGroup <= RotationBatch::kCapacity, "a group's rotations fit one batch");
    if (states_.empty()) return;
    RefreshBoneTransforms();
    bool samePose = poseWritten_;
    for (const State& s : states_) samePose = samePose && s.localTime == s.posedTime && s.weight == s.posedWeight;
    const size_t n = written_.size();
    Written* written = written_.data();
    if (samePose) {
        // The same pose as last time (a finished one-shot held, a player at speed 0):
        // only a bone something else moved meanwhile needs its value back.
        for (size_t b = 0; b < n; ++b) {
            Written& w = written[b];
            if (!w.transform) continue;
            if (w.rotationLive) WriteRotation(w, pose::Load(w.rotation));
            if (w.positionLive) WritePosition(w, w.position);
        }
        return;
    }
    for (State& s : states_) {
        s.posedTime = s.localTime;
        s.posedWeight = s.weight;
    }
    poseWritten_ = true;
    if (states_.size() > 1 || !(states_[0].weight >= 1)) {
        WriteBlended();
        return;
    }
    // One clip at full weight, the usual case: its samples are the pose as they are.
    // A rotation that needs mixing waits in the batch, to be mixed with the others.
    const AnimationClip& clip = *states_[0].source;
    const float time = states_[0].localTime;
    Slot* slots = states_[0].slots;
    RotationBatch batch;
    auto writeMixed = [&] {
        batch.Run();
        for (int i = 0; i < batch.Count(); ++i) WriteRotation(written[batch.Tag(i)], batch.Value(i));
        batch.Clear();
    };
    for (size_t b = 0; b < n; ++b) {
        Written& w = written[b];
        if (!w.transform) continue;
        Slot& slot = slots[b];
        if (slot.rotation) {
            pose::Float4 q;
            if (batch.Sample(clip, *slot.rotation, time, slot.rotationCursor, static_cast<uint32_t>(b), q)) WriteRotation(w, q);
            else if (batch.Full()) writeMixed();
        } else {
            w.rotationLive = false;
        }
        if (slot.position) WritePosition(w, clip.SamplePosition(*slot.position, time, slot.positionCursor));
        else w.positionLive = false;
    }
    writeMixed();
}

void AnimationPlayer::WriteBlended() {
    // Bones go in groups; each clip's rotations for a group are sampled together and
    // mixed into what the clips before it gave, bone by bone in the clips' order.
    const size_t n = written_.size();
    Written* written = written_.data();
    pose::Float4 rot[kGroup];
    Vec3 pos[kGroup];
    float rotWeight[kGroup], posWeight[kGroup];
    RotationBatch batch;
    for (size_t first = 0; first < n; first += kGroup) {
        const size_t end = std::min(n, first + kGroup);
        for (size_t g = 0; g < kGroup; ++g) {
            rot[g] = pose::Load(Quat::Identity());
            pos[g] = Vec3();
            rotWeight[g] = posWeight[g] = 0;
        }
        for (size_t i = 0; i < states_.size(); ++i) {
            const State& s = states_[i];
            if (s.weight <= 0) continue;
            const AnimationClip& clip = *s.source;
            Slot* slots = s.slots;
            const float t = s.localTime;
            auto mixIn = [&](size_t g, pose::Float4 q) {
                rotWeight[g] += s.weight;
                rot[g] = rotWeight[g] == s.weight ? q : pose::Slerp(rot[g], q, s.weight / rotWeight[g]);
            };
            for (size_t b = first; b < end; ++b) {
                if (!written[b].transform) continue;
                Slot& slot = slots[b];
                const size_t g = b - first;
                pose::Float4 q;
                if (slot.rotation && batch.Sample(clip, *slot.rotation, t, slot.rotationCursor, static_cast<uint32_t>(g), q))
                    mixIn(g, q);
                if (slot.position) {
                    Vec3 p = clip.SamplePosition(*slot.position, t, slot.positionCursor);
                    posWeight[g] += s.weight;
                    pos[g] = posWeight[g] == s.weight ? p : Vec3::LerpUnclamped(pos[g], p, s.weight / posWeight[g]);
                }
            }
            batch.Run();
            for (int j = 0; j < batch.Count(); ++j) mixIn(batch.Tag(j), batch.Value(j));
            batch.Clear();
        }
        for (size_t b = first; b < end; ++b) {
            Written& w = written[b];
            if (!w.transform) continue;
            const Bone& bone = bones_[b];
            const size_t g = b - first;
            // Where the clips together weigh less than 1, the rest pose fills in.
            if (rotWeight[g] > 0)
                WriteRotation(w, rotWeight[g] >= 1 ? rot[g] : pose::Slerp(pose::Load(bone.restRotation), rot[g], rotWeight[g]));
            else w.rotationLive = false;
            if (posWeight[g] > 0)
                WritePosition(w, posWeight[g] >= 1 ? pos[g] : Vec3::LerpUnclamped(bone.restPosition, pos[g], posWeight[g]));
            else w.positionLive = false;
        }
    }
}

} // namespace Dravik
