// The player's pose, frame by frame, against a plain model of the same clips: every
// sample searched from the first key, slerped from scratch, every bone written every
// frame. Whatever the player saves (stretches set up at load, the key search carried
// on from the last frame, poses it does not write again) must not show in the pose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/anim/AnimationPlayer.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

struct ModelClip {
    std::shared_ptr<const AnimationClip> clip;
    bool smooth;
};

// One key track at clip time t: searched from the first key, mixed from scratch.
template <class Key, class Mix>
auto Sample(const std::vector<Key>& k, float t, bool smooth, Mix mix) {
    if (t <= k.front().time) return k.front().value;
    if (t >= k.back().time) return k.back().value;
    auto it = std::upper_bound(k.begin(), k.end(), t, [](float x, const Key& key) { return x < key.time; });
    size_t i = static_cast<size_t>(it - k.begin()) - 1;
    float span = k[i + 1].time - k[i].time;
    float s = span > 0 ? (t - k[i].time) / span : 1.0f;
    return mix(k[i].value, k[i + 1].value, smooth ? s * s * (3 - 2 * s) : s);
}

// Plays clips by the rules AnimationPlayer.h sets out, the slow and obvious way: a
// clip's weight worked out afresh from where its fade began, every sample searched from
// the first key, every bone mixed from scratch every frame.
class ModelPlayer {
public:
    struct Bone {
        std::string name;
        Quat rotation;
        Vec3 position;
        Quat restRotation;
        Vec3 restPosition;
    };
    std::vector<ModelClip> clips;
    std::vector<Bone> bones;
    float speed = 1;

    // At once at full weight, alone; the current clip keeps its time unless it is a
    // one-shot that has finished.
    void Play(const std::string& name) {
        const Playing* was = Find(name);
        const float time = was && name == current_ && !Finished(*was) ? was->time : 0;
        playing_.assign(1, Playing{name, time});
        current_ = name;
    }
    // `name` toward weight 1 and every other toward 0, a whole weight per `seconds`.
    void CrossFade(const std::string& name, float seconds) {
        Playing* in = Find(name);
        if (!in) {
            playing_.push_back(Playing{name, 0, 0, 0});
        } else if (in->Weight() == 0 || Finished(*in)) {
            in->time = 0;
        }
        for (Playing& p : playing_) p.FadeTo(p.name == name ? 1.0f : 0.0f, seconds);
        current_ = name;
    }
    void Stop() {
        playing_.clear();
        current_.clear();
    }
    // One frame of `dt` engine seconds.
    void Advance(float dt) {
        const float animDt = std::max(0.0f, dt * speed);
        for (Playing& p : playing_) {
            const AnimationClip& c = Clip(p.name);
            p.time += animDt;
            if (c.Loops() && p.time >= c.Duration()) p.time = Repeat(p.time, c.Duration());
            if (!c.Loops()) p.time = std::min(p.time, c.Duration());
            p.fadedFor += animDt;
        }
        std::erase_if(playing_, [](const Playing& p) { return p.to == 0 && p.Weight() == 0; });
        if (playing_.empty()) return;
        for (Bone& b : bones) Pose(b);
    }

private:
    // A playing clip: its time, and a fade from weight `from` toward `to` at a whole
    // weight per `seconds`, `fadedFor` seconds of animation time ago.
    struct Playing {
        std::string name;
        float time = 0;
        float from = 1, to = 1;
        float seconds = 0, fadedFor = 0;
        float Weight() const {
            if (seconds <= 0) return to;
            const float moved = fadedFor / seconds;
            return to >= from ? std::min(to, from + moved) : std::max(to, from - moved);
        }
        void FadeTo(float target, float s) {
            from = Weight();
            to = target;
            seconds = s;
            fadedFor = 0;
        }
    };

    const ModelClip& Model(const std::string& name) const {
        return *std::find_if(clips.begin(), clips.end(), [&](const ModelClip& m) { return m.clip->Name() == name; });
    }
    const AnimationClip& Clip(const std::string& name) const { return *Model(name).clip; }
    Playing* Find(const std::string& name) {
        auto it = std::find_if(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.name == name; });
        return it == playing_.end() ? nullptr : &*it;
    }
    bool Finished(const Playing& p) const { return !Clip(p.name).Loops() && p.time >= Clip(p.name).Duration(); }

    // The clips that move the bone, in the order they started, each mixed in by its
    // weight over the weights so far; the rest pose makes up a total below 1.
    void Pose(Bone& b) const {
        const auto slerp = [](Quat a, Quat c, float f) { return Quat::Slerp(a, c, f); };
        const auto lerp = [](Vec3 a, Vec3 c, float f) { return Vec3::LerpUnclamped(a, c, f); };
        std::vector<std::pair<Quat, float>> rotations;
        std::vector<std::pair<Vec3, float>> positions;
        for (const Playing& p : playing_) {
            const float w = p.Weight();
            if (w <= 0) continue;
            const ModelClip& m = Model(p.name);
            auto track = std::find_if(m.clip->Tracks().begin(), m.clip->Tracks().end(),
                                      [&](const BoneTrack& t) { return t.bone == b.name; });
            if (track == m.clip->Tracks().end()) continue;
            const float t = m.clip->LocalTime(p.time);
            if (!track->rotation.empty())
                rotations.emplace_back(Sample(track->rotation, t, m.smooth, slerp), w);
            if (!track->position.empty()) positions.emplace_back(Sample(track->position, t, m.smooth, lerp), w);
        }
        float total = 0;
        if (!rotations.empty()) {
            const Quat mixed = Mix(rotations, slerp, total);
            b.rotation = (total >= 1 ? mixed : slerp(b.restRotation, mixed, total)).Normalized();
        }
        if (!positions.empty()) {
            const Vec3 mixed = Mix(positions, lerp, total);
            b.position = total >= 1 ? mixed : lerp(b.restPosition, mixed, total);
        }
    }
    // The first value, then each next one mixed in by its weight over the weights so far.
    template <class V, class F>
    static V Mix(const std::vector<std::pair<V, float>>& values, F mix, float& total) {
        V mixed = values[0].first;
        total = values[0].second;
        for (size_t i = 1; i < values.size(); ++i) {
            total += values[i].second;
            mixed = mix(mixed, values[i].first, values[i].second / total);
        }
        return mixed;
    }

    std::vector<Playing> playing_;
    std::string current_;
};

// Three bones with rest poses of their own. "stride" loops with wide turns (one past
// half a turn, so the far key sits on the other side of the sphere), a held stretch,
// two keys at one time and a position track; "sway" loops in small linear steps;
// "jab" is a one-shot that holds its last key.
class SamplingRig : public ::testing::Test {
protected:
    void SetUp() override {
        Time() = EngineTime{};
        SceneObject& root = scene.CreateObject("Body");
        const char* names[] = {"Hip", "Knee", "Wrist"};
        for (int i = 0; i < 3; ++i) {
            Transform& t = scene.CreateObject(names[i], &root.GetTransform()).GetTransform();
            t.SetLocalRotation(Quat::Euler(10.0f * static_cast<float>(i + 1), 5, -20));
            t.SetLocalPosition({0.1f * static_cast<float>(i), 1, 0});
            bones.push_back(&t);
            model.bones.push_back({names[i], t.LocalRotation(), t.LocalPosition(), t.LocalRotation(), t.LocalPosition()});
        }
        player = &root.AddComponent<AnimationPlayer>();
        Add(true, R"({"name": "stride", "duration": 0.7, "loop": true,
            "bones": {"Hip": {"rotation": [[0, [0, 0, 0]], [0.2, [170, 20, 0]], [0.35, [170, 20, 0]],
                                           [0.35, [-150, -40, 10]], [0.6, [30, 0, 5]], [0.7, [0, 0, 0]]],
                              "position": [[0.05, [0, 1, 0]], [0.4, [0, 1.2, 0.1]], [0.7, [0, 1, 0]]]},
                      "Knee": {"rotation": [[0, [20, 0, 0]], [0.35, [-60, 0, 0]], [0.7, [20, 0, 0]]]}}})");
        Add(false, R"({"name": "sway", "duration": 0.45, "loop": true, "interpolation": "linear",
            "bones": {"Hip": {"rotation": [[0, [0, 1, 0]], [0.15, [0, 2.5, 0]], [0.3, [1, 2, 0]], [0.45, [0, 1, 0]]]},
                      "Wrist": {"rotation": [[0, [0, 0, 40]], [0.45, [0, 0, -40]]],
                                "position": [[0, [0, 1, 0]], [0.45, [0.2, 1, 0]]]}}})");
        Add(true, R"({"name": "jab", "duration": 0.3,
            "bones": {"Knee": {"rotation": [[0, [0, 0, 0]], [0.1, [90, 0, 0]], [0.3, [45, 10, 0]]],
                               "position": [[0, [0, 1, 0]], [0.3, [0, 1, 0.3]]]},
                      "Wrist": {"rotation": [[0, [0, 0, 0]], [0.3, [0, 90, 0]]]}}})");
    }
    void Add(bool smooth, const char* json) {
        auto clip = AnimationClip::FromJson(Json::parse(json), "test");
        player->AddClip(clip);
        model.clips.push_back({clip, smooth});
    }
    // One frame of both; returns the worst difference of any pose component.
    float Frame(float dt) {
        scene.RunFrame(dt);
        model.Advance(dt);
        float worst = 0;
        for (size_t i = 0; i < bones.size(); ++i) {
            Quat a = bones[i]->LocalRotation(), b = model.bones[i].rotation;
            Vec3 p = bones[i]->LocalPosition(), q = model.bones[i].position;
            for (float d : {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w, p.x - q.x, p.y - q.y, p.z - q.z})
                worst = std::max(worst, std::fabs(d));
        }
        return worst;
    }

    Scene scene;
    std::vector<Transform*> bones;
    AnimationPlayer* player = nullptr;
    ModelPlayer model;
};

} // namespace

TEST_F(SamplingRig, PoseMatchesPlainSamplingThroughLoopsFadesAndHolds) {
    // What happens at the start of a run of frames, and how long each frame is.
    struct Step {
        const char* what; // "play x", "fade x", "stop", "speed"; "" for nothing
        float value;      // fade seconds or speed
        int frames;
        float dt;
    } steps[] = {
        {"play stride", 0, 130, 1.0f / 60}, // several wraps of a clip that does not divide the frame
        {"fade sway", 0.3f, 40, 1.0f / 60}, // a cross-fade, both clips live
        {"fade stride", 0.5f, 9, 0.021f},   // back half way: stride climbs from where it was
        {"fade jab", 0.2f, 30, 0.013f},     // three clips at once, then the one-shot holds its end
        {"speed", 0, 20, 1.0f / 60},        // everything stands still
        {"speed", 1, 5, 1.0f / 60},
        {"play jab", 0, 10, 1.0f / 30},     // a finished one-shot plays again from its start
        {"stop", 0, 5, 1.0f / 60},
        {"fade stride", 0.25f, 20, 1.0f / 60}, // from nothing: the rest pose fills in
        {"speed", 2.7f, 90, 0.017f},        // fast: the key search jumps several stretches
        {"play sway", 0, 60, 0.05f},
        {"speed", -1, 5, 1.0f / 60},        // negative speed stands still too
    };
    int frame = 0;
    for (const Step& s : steps) {
        std::string what = s.what;
        if (what.rfind("play ", 0) == 0) {
            player->Play(what.substr(5));
            model.Play(what.substr(5));
        } else if (what.rfind("fade ", 0) == 0) {
            player->CrossFade(what.substr(5), s.value);
            model.CrossFade(what.substr(5), s.value);
        } else if (what == "stop") {
            player->Stop();
            model.Stop();
        } else if (what == "speed") {
            player->SetSpeed(s.value);
            model.speed = s.value;
        }
        for (int i = 0; i < s.frames; ++i, ++frame)
            ASSERT_LE(Frame(s.dt), 1e-5f) << "frame " << frame << " of \"" << s.what << "\"";
    }
}

TEST_F(SamplingRig, AHeldPoseIsWrittenBackOverABoneSomethingElseMoved) {
    player->Play("jab");
    for (int i = 0; i < 30; ++i) Frame(1.0f / 60); // finished: the pose holds
    Quat held = bones[1]->LocalRotation();
    Vec3 heldAt = bones[1]->LocalPosition();
    // Game code moves the bone while the player still runs: the player's pose wins, as
    // it does every frame.
    bones[1]->SetLocalRotation(Quat::Euler(0, 0, 77));
    bones[1]->SetLocalPosition({5, 5, 5});
    scene.RunFrame(1.0f / 60);
    EXPECT_EQ(bones[1]->LocalRotation(), held);
    EXPECT_EQ(bones[1]->LocalPosition(), heldAt);

    // The same with the player at speed 0 in the middle of a looping clip.
    player->Play("stride");
    player->SetSpeed(0);
    scene.RunFrame(1.0f / 60);
    Quat hip = bones[0]->LocalRotation();
    bones[0]->SetLocalRotation(Quat::Identity());
    scene.RunFrame(1.0f / 60);
    EXPECT_EQ(bones[0]->LocalRotation(), hip);
}

TEST_F(SamplingRig, RebindingPosesTheNewBonesEvenWhenThePoseHolds) {
    player->Play("jab");
    for (int i = 0; i < 30; ++i) Frame(1.0f / 60); // held at the end
    Quat knee = bones[1]->LocalRotation();
    // The rig is rebuilt: a new knee in place of the old one.
    scene.Destroy(bones[1]->Object());
    scene.RunFrame(1.0f / 60);
    Transform& fresh = scene.CreateObject("Knee", bones[0]).GetTransform();
    player->RebindBones();
    scene.RunFrame(1.0f / 60);
    EXPECT_EQ(fresh.LocalRotation(), knee) << "the held pose reaches the new bone";
    EXPECT_NEAR(fresh.LocalPosition().z, 0.3f, 1e-6f);
}

TEST(PoseSampling, PlayersSharingAClipInStepAndOutOfStepEachGetTheirOwnPose) {
    Time() = EngineTime{};
    Scene scene;
    auto clip = AnimationClip::FromJson(Json::parse(R"({"name": "walk", "duration": 0.5, "loop": true,
        "bones": {"Hip": {"rotation": [[0, [0, 0, 0]], [0.25, [40, 10, 0]], [0.5, [0, 0, 0]]],
                          "position": [[0, [0, 1, 0]], [0.25, [0, 1.1, 0]], [0.5, [0, 1, 0]]]},
                  "Knee": {"rotation": [[0, [-30, 0, 0]], [0.5, [30, 0, 0]]]}}})"),
                                        "walk.json");
    struct Rig {
        AnimationPlayer* player;
        std::vector<Transform*> bones;
        ModelPlayer model;
        int startFrame;
    };
    std::vector<Rig> rigs;
    for (int start : {0, 0, 7}) { // two in step, one a few frames behind
        Rig rig;
        SceneObject& root = scene.CreateObject("Body");
        for (const char* name : {"Hip", "Knee"}) {
            Transform& t = scene.CreateObject(name, &root.GetTransform()).GetTransform();
            rig.bones.push_back(&t);
            rig.model.bones.push_back({name, t.LocalRotation(), t.LocalPosition(), t.LocalRotation(), t.LocalPosition()});
        }
        rig.player = &root.AddComponent<AnimationPlayer>();
        rig.player->AddClip(clip);
        rig.model.clips.push_back({clip, true});
        rig.startFrame = start;
        rigs.push_back(std::move(rig));
    }
    for (int frame = 0; frame < 80; ++frame) {
        for (Rig& r : rigs)
            if (frame == r.startFrame) {
                r.player->Play("walk");
                r.model.Play("walk");
            }
        scene.RunFrame(1.0f / 60);
        for (size_t i = 0; i < rigs.size(); ++i) {
            Rig& r = rigs[i];
            if (frame >= r.startFrame) r.model.Advance(1.0f / 60);
            for (size_t b = 0; b < r.bones.size(); ++b) {
                Quat got = r.bones[b]->LocalRotation(), want = r.model.bones[b].rotation;
                Vec3 at = r.bones[b]->LocalPosition(), wantAt = r.model.bones[b].position;
                float worst = 0;
                for (float d : {got.x - want.x, got.y - want.y, got.z - want.z, got.w - want.w, at.x - wantAt.x,
                                at.y - wantAt.y, at.z - wantAt.z})
                    worst = std::max(worst, std::fabs(d));
                ASSERT_LE(worst, 1e-5f) << "rig " << i << " bone " << b << " frame " << frame;
            }
        }
    }
}
