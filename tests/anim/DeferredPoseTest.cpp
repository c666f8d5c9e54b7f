// A player writes its pose when the bones are first looked at. These tests run the same
// script on two rigs, one looked at after every frame and one only now and then, and
// ask for the same bones, bit for bit, whenever the second one is looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/anim/AnimationPlayer.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

bool SameBits(Vec3 a, Vec3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(Quat a, Quat b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// "Upper" with "Lower" under it and "Hand" under that. "swing" turns Upper (looping),
// "lift" moves Lower (a one-shot); nothing poses Hand, whose world placement hangs on both.
struct Rig {
    Rig() {
        SceneObject& root = scene.CreateObject("Arm");
        upper = &scene.CreateObject("Upper", &root.GetTransform()).GetTransform();
        lower = &scene.CreateObject("Lower", upper).GetTransform();
        hand = &scene.CreateObject("Hand", lower).GetTransform();
        lower->SetLocalPosition({0, -1, 0});
        hand->SetLocalPosition({0, -0.5f, 0.25f});
        player = &root.AddComponent<AnimationPlayer>();
        Add(R"({"name": "swing", "duration": 1, "loop": true, "interpolation": "linear",
            "bones": {"Upper": {"rotation": [[0, [0, 0, 0]], [0.5, [90, 20, 0]], [1, [0, 0, 0]]]}}})");
        Add(R"({"name": "lift", "duration": 1, "interpolation": "linear",
            "bones": {"Lower": {"position": [[0, [0, -1, 0]], [1, [0.5, 0, 0]]],
                                "rotation": [[0, [0, 0, 0]], [1, [0, 0, 70]]]}}})");
    }
    void Add(const char* json) { player->AddClip(AnimationClip::FromJson(Json::parse(json), "test")); }

    Scene scene;
    Transform* upper = nullptr;
    Transform* lower = nullptr;
    Transform* hand = nullptr;
    AnimationPlayer* player = nullptr;
};

struct Look {
    Quat upperRotation, lowerRotation;
    Vec3 lowerPosition, handPosition;
};

Look LookAt(const Rig& r) {
    return {r.upper->LocalRotation(), r.lower->LocalRotation(), r.lower->LocalPosition(), r.hand->Position()};
}

void ExpectSame(const Look& watched, const Look& lazy, int frame) {
    EXPECT_TRUE(SameBits(watched.upperRotation, lazy.upperRotation)) << "Upper at frame " << frame;
    EXPECT_TRUE(SameBits(watched.lowerRotation, lazy.lowerRotation)) << "Lower turn at frame " << frame;
    EXPECT_TRUE(SameBits(watched.lowerPosition, lazy.lowerPosition)) << "Lower place at frame " << frame;
    EXPECT_TRUE(SameBits(watched.handPosition, lazy.handPosition)) << "Hand at frame " << frame;
}

// Puts off placing its object at (1, 2, 3), and notes the order it writes in and what
// it saw of the transform it peeks at while writing.
class Writer : public Component {
    DRAVIK_COMPONENT(Writer)
public:
    std::vector<std::string>* order = nullptr;
    Transform* peek = nullptr;
    Vec3 seen;
    void Defer() {
        GetTransform().Hold();
        GetScene().DeferPlacements(*this);
    }
    // Stops waiting: lets the transform go unwritten.
    void Cancel() {
        GetScene().CancelDeferred(*this);
        GetTransform().Release();
    }
    void WriteDeferredPlacements() override {
        GetTransform().Release();
        if (peek) seen = peek->LocalPosition();
        GetTransform().SetLocalPosition({1, 2, 3});
        order->push_back(Object().Name());
    }
};

} // namespace

TEST(DeferredPose, ReadsSeeWhatAPoseWrittenEveryFrameWouldHaveGiven) {
    Time() = EngineTime{};
    Rig watched, lazy;
    // What happens before a frame, the same on both rigs.
    const std::map<int, std::function<void(Rig&)>> script = {
        {0, [](Rig& r) { r.player->Play("swing"); }},
        // swing fades out in 5 frames while lift comes in: Upper keeps the last pose
        // swing had a say in, though nobody looks until frame 20.
        {10, [](Rig& r) { r.player->CrossFade("lift", 0.1f); }},
        {20, [](Rig& r) { r.player->SetSpeed(0.5f); }},
        // Someone else moves a posed bone between frames: it lands on top of the pose.
        {30, [](Rig& r) { r.lower->SetLocalRotation(Quat::Euler(10, 0, 0)); }},
        {31, [](Rig& r) { r.player->CrossFade("swing", 0.2f); }},
        // A ragdoll takes over: the last pose stays, then its own writes.
        {40, [](Rig& r) { r.player->SetEnabled(false); }},
        {41, [](Rig& r) { r.upper->SetLocalPosition({0, 0.1f, 0}); }},
        {45, [](Rig& r) { r.player->SetEnabled(true); }},
        {50, [](Rig& r) { r.player->SetSpeed(0); }}, // the same pose again and again
        {55, [](Rig& r) { r.player->SetSpeed(1); }},
        {60, [](Rig& r) { r.player->Stop(); }},
        {70, [](Rig& r) { r.player->Play("lift"); }},
    };
    const int looks[] = {20, 30, 31, 44, 53, 65, 90};
    const int* nextLook = looks;
    for (int frame = 0; frame <= 90; ++frame) {
        if (auto it = script.find(frame); it != script.end()) {
            it->second(watched);
            it->second(lazy);
        }
        if (frame == *nextLook) {
            ExpectSame(LookAt(watched), LookAt(lazy), frame);
            ++nextLook;
        }
        watched.scene.RunFrame(0.02f);
        lazy.scene.RunFrame(0.02f);
        LookAt(watched);
    }
    EXPECT_TRUE(lazy.player->PosePending()) << "nobody looked at the last pose";
    ExpectSame(LookAt(watched), LookAt(lazy), 91);
    EXPECT_FALSE(lazy.player->PosePending());
    EXPECT_FALSE(lazy.lower->Held());
}

// A player that goes while its pose waits leaves the bones posed and let go; one whose
// bones go with it leaves the scene nothing to write.
TEST(DeferredPose, APlayerDestroyedWhileItsPoseWaitsWritesItOrDropsIt) {
    Time() = EngineTime{};
    Rig watched, lazy;
    for (Rig* r : {&watched, &lazy}) {
        r->player->Play("lift");
        for (int i = 0; i < 10; ++i) r->scene.RunFrame(0.02f);
    }
    ASSERT_TRUE(lazy.player->PosePending());
    lazy.scene.DestroyImmediate(*lazy.player);
    EXPECT_FALSE(lazy.lower->Held());
    ExpectSame(LookAt(watched), LookAt(lazy), 10);

    Rig gone;
    gone.player->Play("swing");
    gone.scene.RunFrame(0.02f);
    SceneObject& keep = gone.scene.CreateObject("Other");
    gone.scene.DestroyImmediate(gone.upper->Root().Object());
    gone.scene.SettlePlacements(); // nobody left to write
    EXPECT_EQ(keep.GetTransform().Position(), Vec3());
    gone.scene.RunFrame(0.02f);
}

// Two players wait; a read of either has both write, in the order they were made, and a
// bone of the first read from the second's writing sees the first's pose.
TEST(DeferredPose, WaitingPlayersWriteInCreationOrder) {
    Time() = EngineTime{};
    Scene scene;
    std::vector<std::string> order;
    Writer& first = scene.CreateObject("first").AddComponent<Writer>();
    Writer& second = scene.CreateObject("second").AddComponent<Writer>();
    first.order = second.order = &order;
    second.peek = &first.GetTransform();
    second.Defer();
    first.Defer();
    EXPECT_EQ(second.GetTransform().Position(), Vec3(1, 2, 3));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(second.seen, Vec3(1, 2, 3));
    scene.SettlePlacements(); // each deferral writes once
    EXPECT_EQ(order.size(), 2u);
}

// Writers that stop waiting, wherever they sit in the waiting list and however many of
// them (a crowd of characters changing clips in one step), write nothing; the others
// write once each, in creation order, also those that waited, stopped and waited again.
TEST(DeferredPose, WritersThatStopWaitingWriteNothingAndTheOthersWriteOnce) {
    // Each case is a script over eight writers, by creation index: +i waits, -i stops.
    struct Case {
        const char* what;
        std::vector<int> script;
    };
    const std::vector<Case> cases = {
        {"the last to wait", {+0, +1, +2, +3, +4, +5, +6, +7, -7}},
        {"the first to wait", {+0, +1, +2, +3, +4, +5, +6, +7, -0}},
        {"most of them, from the front", {+0, +1, +2, +3, +4, +5, +6, +7, -0, -1, -2, -3, -4, -5}},
        {"most of them, from the back", {+0, +1, +2, +3, +4, +5, +6, +7, -7, -6, -5, -4, -3, -2}},
        {"every one, out of order", {+3, +1, +4, +0, +5, +2, +7, +6, -4, -0, -7, -3, -1, -6, -5, -2}},
        {"every other one, out of order", {+3, +1, +4, +0, +5, +2, +7, +6, -1, -5, -3, -7}},
        {"some come back", {+0, +1, +2, +3, +4, +5, +6, +7, -2, -5, -6, -1, -0, +5, +0}},
        {"one comes back and goes again", {+0, +1, +2, +3, -1, +1, -1}},
        {"one stops in a list with gaps", {+0, +1, +2, +3, +4, -1, -2, +1, -3, -1}},
    };
    for (const Case& c : cases) {
        Scene scene;
        std::vector<std::string> order;
        std::vector<Writer*> writers;
        for (int i = 0; i < 8; ++i) {
            writers.push_back(&scene.CreateObject("w" + std::to_string(i)).AddComponent<Writer>());
            writers.back()->order = &order;
        }
        std::vector<bool> waits(8, false);
        for (size_t k = 0; k < c.script.size(); ++k) {
            // -0 is 0: a stop is told from a wait by whether that writer waits already.
            const size_t i = static_cast<size_t>(std::abs(c.script[k]));
            if (waits[i]) writers[i]->Cancel();
            else writers[i]->Defer();
            waits[i] = !waits[i];
        }
        std::vector<std::string> expected;
        for (size_t i = 0; i < 8; ++i)
            if (waits[i]) expected.push_back("w" + std::to_string(i));

        scene.SettlePlacements();
        EXPECT_EQ(order, expected) << c.what;
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(writers[i]->GetTransform().LocalPosition(), waits[i] ? Vec3(1, 2, 3) : Vec3()) << c.what << ", w" << i;
        scene.SettlePlacements(); // nobody waits any more
        EXPECT_EQ(order, expected) << c.what << ", settled twice";
    }
}
