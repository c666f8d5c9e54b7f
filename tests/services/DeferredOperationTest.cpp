#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "flow/LayerDefault.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"
#include "services/ProcessorDeferredOperation.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

struct Counter {
    int hits = 0;
    void Hit() { ++hits; }
};

// A scene with the timer service on one object; Update() runs one frame and numbers it.
class DeferredFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Time() = EngineTime{};
        LayerDefault::TimeScale = 1;
        SetDebugBuildOverride(1);
        previousSink = Log::SetSink([this](LogLevel level, std::string_view line) {
            if (level == LogLevel::Error) errors.emplace_back(line);
        });
        timers = &scene.CreateObject("Services").AddComponent<ProcessorDeferredOperation>();
    }
    void TearDown() override {
        Log::SetSink(previousSink);
        SetDebugBuildOverride(-1);
        LayerDefault::TimeScale = 1;
    }
    void Update(float seconds = 0.02f) {
        ++update;
        scene.RunFrame(seconds);
    }
    // A closure that records the number of the update it runs in.
    DeferredAction Recorder(std::vector<int>& at) {
        return DeferredAction([this, &at] { at.push_back(update); });
    }

    Log::Sink previousSink;
    std::vector<std::string> errors;
    Scene scene;
    ProcessorDeferredOperation* timers = nullptr;
    int update = 0;
};

} // namespace

TEST_F(DeferredFixture, DefaultIsTheServiceOnceConstructedAndClearedWhenDestroyed) {
    EXPECT_EQ(ProcessorDeferredOperation::Default, timers);
    scene.DestroyImmediate(*timers);
    EXPECT_EQ(ProcessorDeferredOperation::Default, nullptr);
}

TEST_F(DeferredFixture, FrameItemsRunAtTheUpdateAfterTheirCount) {
    struct Case {
        const char* what;
        bool once;
        int frames; // -1: the two-argument form
        std::vector<int> want;
    };
    const Case cases[] = {
        {"Add(a, true) runs once, at the second update", true, -1, {2}},
        {"Add(a, false) runs every second update", false, -1, {2, 4, 6}},
        {"0 frames, repeating: every update", false, 0, {1, 2, 3, 4, 5, 6, 7}},
        {"0 frames, once: the first update", true, 0, {1}},
        {"3 frames, once: the fourth update", true, 3, {4}},
        {"2 frames, repeating: every third update", false, 2, {3, 6}},
    };
    std::vector<std::vector<int>> ran(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        if (cases[i].frames < 0) timers->Add(Recorder(ran[i]), cases[i].once);
        else timers->Add(Recorder(ran[i]), cases[i].once, cases[i].frames);
    }
    for (int n = 0; n < 7; ++n) Update();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(ran[i], cases[i].want);
    }
    EXPECT_EQ(timers->Count(), 3u); // the repeating ones stay
}

TEST_F(DeferredFixture, GameClockItemsStretchInSlowMotionAndRealTimeOnesDoNot) {
    std::vector<int> gameClock, realTime, zero, negative;
    LayerDefault::TimeScale = 0.5f;
    timers->Add(Recorder(gameClock), true, false, 1.0f);
    timers->Add(Recorder(realTime), true, true, 1.0f);
    timers->Add(Recorder(zero), true, false, 0.0f);
    timers->Add(Recorder(negative), true, true, -3.0f);
    for (int n = 0; n < 30; ++n) Update(0.1f);

    ASSERT_EQ(realTime.size(), 1u);
    ASSERT_EQ(gameClock.size(), 1u);
    // 1 s counted at 0.1 s a frame runs at about the 11th update (about 1 real second);
    // at half speed it takes twice as many (about 2 real seconds).
    EXPECT_GE(realTime[0], 11);
    EXPECT_LE(realTime[0], 12);
    EXPECT_GE(gameClock[0], 21);
    EXPECT_LE(gameClock[0], 22);
    EXPECT_EQ(zero, std::vector<int>{1});
    EXPECT_EQ(negative, std::vector<int>{1});
}

TEST_F(DeferredFixture, RealTimeItemsCountTheWholeOfALongFrame) {
    // The game clock is cut to the loop's longest frame (0.1 s); real time is not.
    std::vector<int> gameClock, realTime;
    timers->Add(Recorder(gameClock), true, false, 0.5f);
    timers->Add(Recorder(realTime), true, true, 0.5f);
    for (int n = 0; n < 8; ++n) Update(0.25f);
    EXPECT_EQ(realTime, std::vector<int>{3});
    EXPECT_EQ(gameClock, std::vector<int>{6});
}

TEST_F(DeferredFixture, AThrowingActionIsDroppedAndTheWalkGoesOn) {
    std::vector<int> before, after;
    int throws = 0;
    timers->Add(Recorder(before), false, 0);
    timers->Add([&] {
        ++throws;
        throw std::runtime_error("no camera");
    }, false, 0); // repeating, yet dropped after its first failure
    timers->Add(Recorder(after), false, 0);
    Update();
    Update();
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(before, (std::vector<int>{1, 2}));
    EXPECT_EQ(after, (std::vector<int>{1, 2}));
    EXPECT_EQ(timers->Count(), 2u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Services (ProcessorDeferredOperation) ::: no camera ::: "), std::string::npos)
        << errors[0];
}

TEST_F(DeferredFixture, RemoveOfAnActionAddedTwiceTakesOnlyTheEarlierItem) {
    // Member functions bound to the same object are the same action.
    Counter counter;
    timers->Add(Delegate::Bind<&Counter::Hit>(&counter), false, 0); // every update
    timers->Add(Delegate::Bind<&Counter::Hit>(&counter), true, 3);  // once, at the 4th
    timers->Remove(Delegate::Bind<&Counter::Hit>(&counter));
    for (int n = 0; n < 6; ++n) Update();
    EXPECT_EQ(counter.hits, 1);

    // A wrapped closure is the same action in every copy, and no other closure is.
    std::vector<int> ran;
    DeferredAction record = Recorder(ran);
    timers->Add(record, false, 0);
    timers->Add(record, true, 1);
    timers->Remove(DeferredAction([] {}));
    timers->Remove(Delegate::Bind<&Counter::Hit>(&counter)); // no longer there: nothing happens
    EXPECT_EQ(timers->Count(), 2u);
    timers->Remove(record);
    ASSERT_EQ(timers->Count(), 1u);
    EXPECT_TRUE(timers->Items()[0]->triggerOnce); // the later, one-shot item is left
}

TEST_F(DeferredFixture, ActionsMayAddAndRemoveItemsWhileTheWalkRuns) {
    std::vector<int> added, third, first;
    DeferredAction firstAction = Recorder(first);
    DeferredAction self;
    timers->Add(firstAction, false, 0);
    self = DeferredAction([&] {
        timers->Add(Recorder(added), true, 0); // visited in this same walk
        timers->Remove(self);                  // removes itself while it runs
        timers->Remove(firstAction);           // and an item before it
    });
    timers->Add(self, false, 0);
    timers->Add(Recorder(third), false, 0);
    Update();
    Update();
    EXPECT_EQ(first, std::vector<int>{1});
    EXPECT_EQ(added, std::vector<int>{1});
    EXPECT_EQ(third, (std::vector<int>{1, 2})); // not skipped when earlier items went
    EXPECT_EQ(timers->Count(), 1u);
}
