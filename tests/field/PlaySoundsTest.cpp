// The sounds of play as the sound pool is asked for them: the kick at every pass and
// shot, the hit at a knock-down or a wall burst, the charge at a pick-up, the fail sound
// at a failure and the win sound at a goal, each in the frame its moment happens and
// only then.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/autopilot/Autopilot.h"
#include "field/MonoBallController.h"
#include "field/MonoEnemyController.h"
#include "field/MonoGatesController.h"
#include "field/MonoWall.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Time.h"
#include "platform/physics/Ragdoll.h"
#include "services/ProcessorSoundPool.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

struct Played {
    std::string sound; // the clip's file name without folder and extension
    uint64_t frame;
};

std::string SoundName(const AudioClip* clip) {
    if (!clip) return "(none)";
    std::string n = clip->Name();
    if (auto slash = n.find_last_of('/'); slash != std::string::npos) n = n.substr(slash + 1);
    if (auto dot = n.find('.'); dot != std::string::npos) n = n.substr(0, dot);
    return n;
}

// Everything asked of the pool while it lives, with the frame it was asked in.
struct PoolLog {
    std::vector<Played> played;
    PoolLog() {
        ProcessorSoundPool::playListener = [this](const AudioClip* clip, float, PoolLevel) {
            played.push_back({SoundName(clip), Time().frameCount});
        };
    }
    ~PoolLog() { ProcessorSoundPool::playListener = nullptr; }
    // The frames in which `sound` was asked for.
    std::vector<uint64_t> FramesOf(const std::string& sound) const {
        std::vector<uint64_t> out;
        for (const Played& p : played)
            if (p.sound == sound) out.push_back(p.frame);
        return out;
    }
    // The sounds of play only (panels have sounds of their own).
    std::vector<std::string> OfPlay() const {
        std::vector<std::string> out;
        for (const Played& p : played)
            if (p.sound != "panel_show" && p.sound != "panel_hide") out.push_back(p.sound);
        return out;
    }
};

SceneObject& LevelObject(GameHarness& h, const std::string& path) {
    SceneObject* o = h.scene().FindByPath("Level Holder/Level/" + path);
    if (!o) throw std::runtime_error("no level object " + path);
    return *o;
}

Contact ContactWith(SceneObject& other) {
    Contact c;
    c.other = &other;
    c.otherBody = other.GetComponent<RigidBody>();
    c.pointCount = 1;
    c.points[0].normal = {1, 0, 0};
    return c;
}

// The frames in which a flight began.
struct KickFrames {
    std::vector<uint64_t> frames;
    void HandleMoveStart() { frames.push_back(Time().frameCount); }
};

// A charged ball flying a pass, as after a kick with a charge taken while carried.
void FlyCharged(MonoBallController& ball) {
    ball.SetIsCharged(true);
    MonoPlayerController::ballMoving = true;
    ball.HandleMoveStart();
}

} // namespace

// One moment each, made to happen by the rule that makes it in play, on the level with a
// charge pick-up, a wall and a lone opponent.
TEST(PlaySounds, EachMomentAsksThePoolForItsSoundThenAndOnlyThen) {
    struct Case {
        const char* moment;
        std::function<void(GameHarness&)> setUp; // before the log starts
        std::function<void(GameHarness&)> act;
        std::vector<std::string> expected;       // sounds of play asked for by `act`
    };
    const Case cases[] = {
        {"a charge is taken", nullptr,
         [](GameHarness& h) {
             TriggerContact byBall;
             byBall.other = &MonoBallController::Default->Object();
             LevelObject(h, "Charge 1").GetComponent<MonoItemBallCharge>()->OnTriggerEnter(byBall);
         },
         {"charge"}},
        {"a pick-up touched after the level ended", [](GameHarness&) { LayerDefault::Default->SetPlaying(false); },
         [](GameHarness& h) {
             TriggerContact byBall;
             byBall.other = &MonoBallController::Default->Object();
             LevelObject(h, "Charge 1").GetComponent<MonoItemBallCharge>()->OnTriggerEnter(byBall);
         },
         {}},
        {"a charged pass knocks a lone opponent down", [](GameHarness&) { FlyCharged(*MonoBallController::Default); },
         [](GameHarness& h) { MonoBallController::Default->OnContactBegin(ContactWith(LevelObject(h, "Enemy 1"))); },
         {"hit"}},
        {"a charged pass bursts a wall", [](GameHarness&) { FlyCharged(*MonoBallController::Default); },
         [](GameHarness& h) {
             MonoBallController::Default->OnContactBegin(ContactWith(LevelObject(h, "Wall 1/Wall Enemy 2")));
         },
         {"hit"}},
        {"an uncharged ball brushes a downed opponent",
         [](GameHarness& h) { LevelObject(h, "Enemy 1").GetComponent<Ragdoll>()->Enable(true, false); },
         [](GameHarness& h) { MonoBallController::Default->OnContactBegin(ContactWith(LevelObject(h, "Enemy 1"))); },
         {}},
        {"an opponent intercepts the ball", nullptr,
         [](GameHarness& h) {
             LevelObject(h, "Enemy 1").GetComponent<MonoEnemyController>()->OnContactBegin(
                 ContactWith(MonoBallController::Default->Object()));
         },
         {"fail"}},
        {"the ball touches the side border", nullptr,
         [](GameHarness& h) { MonoBallController::Default->OnContactBegin(ContactWith(LevelObject(h, "Borders/Wall L"))); },
         {"fail"}},
        {"the ball enters the goal", nullptr,
         [](GameHarness&) {
             TriggerContact byBall;
             byBall.otherBody = MonoBallController::Default->rigidbody.Get();
             MonoGatesController::Current()->OnTriggerEnter(byBall);
         },
         {"win"}},
    };
    for (const Case& c : cases) {
        GameHarness h({}, 3);
        ASSERT_TRUE(h.Start()) << h.error();
        h.Tap("UI/Main Menu/Start Button");
        ASSERT_TRUE(LayerDefault::Default->Playing());
        h.Frames(2);
        if (c.setUp) c.setUp(h);
        PoolLog log;
        const uint64_t now = Time().frameCount;
        c.act(h);
        EXPECT_EQ(log.OfPlay(), c.expected) << c.moment;
        for (const Played& p : log.played) EXPECT_EQ(p.frame, now) << c.moment << ": " << p.sound << " came late";
        // Nothing more follows from the same moment in the frames after it.
        const size_t asked = log.OfPlay().size();
        h.Frames(30);
        EXPECT_EQ(log.OfPlay().size(), asked) << c.moment;
        MonoPlayerController::ballMoving = false;
    }
}

// A whole level played with the finger: a kick in the very frame of every kick (passes
// and the shot), the win sound once in the frame of the goal, nothing else of play.
TEST(PlaySounds, AWonLevelKicksAtEveryKickAndCheersOnceAtTheGoal) {
    GameHarness h({}, 0);
    ASSERT_TRUE(h.Start()) << h.error();
    PoolLog log;
    KickFrames kicks;
    const Delegate onKick = Delegate::Bind<&KickFrames::HandleMoveStart>(&kicks);
    MonoPlayerController::OnMoveStart().Subscribe(onKick);
    App::Autopilot pilot;
    uint64_t wonAt = 0;
    for (int i = 0; i < 20000 && !wonAt; ++i) {
        h.game().RunFrame(GameHarness::kFrame, pilot.Next(h.scene()));
        if (MonoUI::Default->CurState() == MonoUI::State::Win) wonAt = Time().frameCount;
        ASSERT_NE(MonoUI::Default->CurState(), MonoUI::State::Failed);
    }
    MonoPlayerController::OnMoveStart().Unsubscribe(onKick);
    ASSERT_NE(wonAt, 0u) << "the autopilot did not win";
    ASSERT_GE(kicks.frames.size(), 2u);
    EXPECT_EQ(log.FramesOf("kick"), kicks.frames);
    EXPECT_EQ(log.FramesOf("win"), std::vector<uint64_t>{wonAt});
    std::vector<std::string> ofPlay(kicks.frames.size(), "kick");
    ofPlay.push_back("win");
    EXPECT_EQ(log.OfPlay(), ofPlay);
}

// The scripted mistake: run into the side border. One fail sound, in the frame it fails;
// the Failed panel's sound when the panel comes into view, not with the fail sound.
TEST(PlaySounds, ALostLevelSoundsTheFailureOnceWhenItHappens) {
    GameHarness h({}, 0);
    ASSERT_TRUE(h.Start()) << h.error();
    PoolLog log;
    uint64_t failedAt = 0;
    for (int i = 0; i < 1200 && !failedAt; ++i) {
        h.game().RunFrame(GameHarness::kFrame, App::Autopilot::SteerIntoBorder(h.scene()));
        if (MonoUI::Default->CurState() == MonoUI::State::Failed) failedAt = Time().frameCount;
    }
    ASSERT_NE(failedAt, 0u);
    h.Frames(60);
    EXPECT_EQ(log.OfPlay(), std::vector<std::string>{"fail"});
    EXPECT_EQ(log.FramesOf("fail"), std::vector<uint64_t>{failedAt});
    // The panel holds unseen for 0.65 s of the game clock (39 frames at 60 a second).
    const std::vector<uint64_t> shown = log.FramesOf("panel_show");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_GE(shown[0], failedAt + 38);
    EXPECT_LE(shown[0], failedAt + 41);
}
