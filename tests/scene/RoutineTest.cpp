/*
 * Coroutines owned by a component are started, suspended on frames, physics steps or engine
 * seconds, and stopped. Each routine appends to its runner's log when it resumes, and the tests
 * compare that log after driving the scene with RunFrame. Entries carry absolute frame or step
 * counts, so the global clock is reset before each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

struct Runner : Component {
    DRAVIK_COMPONENT(Runner)
public:
    std::vector<std::string> log;
    void OnFrame() override {}

    Routine Frames() {
        log.push_back("start@" + std::to_string(Time().frameCount));
        co_await NextFrame{};
        log.push_back("f1@" + std::to_string(Time().frameCount));
        co_await NextFrame{};
        log.push_back("f2@" + std::to_string(Time().frameCount));
    }
    Routine Steps() {
        for (int i = 0; i < 3; ++i) {
            co_await NextPhysicsStep{};
            log.push_back("step" + std::to_string(Time().physicsStepCount));
        }
    }
    Routine Seconds(float s) {
        co_await WaitSeconds{s};
        log.push_back("after " + std::to_string(Time().frameCount));
    }
    // Has no end of its own, so only a stop from outside can bring the scene's routine count back
    // to zero.
    Routine Forever() {
        for (;;) {
            co_await NextFrame{};
            log.push_back("tick");
        }
    }
    Routine StopsItself() {
        co_await NextFrame{};
        log.push_back("stopping");
        // The call returns into this running coroutine, which goes on to the next wait and is not
        // resumed from it.
        StopAllRoutines();
        co_await NextFrame{};
        log.push_back("never");
    }
};

class RoutineFixture : public ::testing::Test {
protected:
    void SetUp() override { Time() = EngineTime{}; }
    Scene scene;
    // Must stay declared after scene, since its initializer creates the object there.
    Runner& runner = scene.CreateObject("runner").AddComponent<Runner>();
};

} // namespace

TEST_F(RoutineFixture, FramesRunToTheFirstWaitAtOnceThenOncePerFrame) {
    scene.RunFrame(0.01f); // frame 1
    runner.StartRoutine(runner.Frames());
    EXPECT_EQ(runner.log, (std::vector<std::string>{"start@1"}));
    scene.RunFrame(0.01f);
    scene.RunFrame(0.01f);
    scene.RunFrame(0.01f);
    // The routine finishes in frame 3, so the fourth frame adds nothing.
    EXPECT_EQ(runner.log, (std::vector<std::string>{"start@1", "f1@2", "f2@3"}));
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(RoutineFixture, PhysicsStepWaitsResumeAfterEachStep) {
    runner.StartRoutine(runner.Steps());
    scene.RunFrame(0.04f); // two steps
    EXPECT_EQ(runner.log, (std::vector<std::string>{"step1", "step2"}));
    // Brings the third step, the last of the loop's three waits.
    scene.RunFrame(0.02f);
    EXPECT_EQ(runner.log.back(), "step3");
}

TEST_F(RoutineFixture, SecondsCountEngineTime) {
    runner.StartRoutine(runner.Seconds(0.1f));
    for (int i = 0; i < 3; ++i) scene.RunFrame(0.03f);
    EXPECT_TRUE(runner.log.empty()); // 0.09 s
    scene.RunFrame(0.03f);           // 0.12 s
    EXPECT_EQ(runner.log, (std::vector<std::string>{"after 4"}));
}

TEST_F(RoutineFixture, StopAllEndsEveryRoutineOfTheOwnerEvenFromInside) {
    runner.StartRoutine(runner.Forever());
    runner.StartRoutine(runner.StopsItself());
    // Forever was started first, so it ticks once before the other routine stops both.
    scene.RunFrame(0.01f);
    scene.RunFrame(0.01f);
    scene.RunFrame(0.01f);
    EXPECT_EQ(runner.log, (std::vector<std::string>{"tick", "stopping"}));
    EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(RoutineFixture, DeactivatingTheOwnerStopsItsRoutines) {
    runner.StartRoutine(runner.Forever());
    scene.RunFrame(0.01f);
    runner.Object().SetActive(false);
    // Without the stop, this frame would log a second tick.
    scene.RunFrame(0.01f);
    EXPECT_EQ(runner.log, (std::vector<std::string>{"tick"}));
    EXPECT_EQ(scene.RoutineCount(), 0u);
}
