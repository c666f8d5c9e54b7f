/*
 * Drives the state machine through maps of ids to records, checking which actions run, in what
 * order and what the current id is meanwhile. A request goes through TransitionState, which asks
 * the new state's Condition, runs OnEnd of the old state, then OnStart of the new one, and writes
 * the id last. Because of that order, a refusal or an exception leaves the id as it was. The last
 * test covers the game clock, whose deltas are the engine's times a shared scale.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "flow/LayerDefault.h"
#include "flow/StateDefault.h"
#include "platform/core/Time.h"

using namespace Dravik;
using namespace Dravik::Source;

namespace {

// Three states that write every action they run into `log`, including the id the owner
// reports as current while the action runs.
class StateMachineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Each action captures its own id by value but reads `cur` through `this` when it runs, so
        // the log shows whether the id had already changed by then.
        for (int id : {0, 1, 2}) {
            Functions::AddState(
                map, id, [this, id] { log.push_back("start " + std::to_string(id) + " cur " + std::to_string(cur)); },
                [this, id](int to) {
                    log.push_back("end " + std::to_string(id) + "->" + std::to_string(to) + " cur " +
                                  std::to_string(cur));
                });
        }
    }
    // `cur` is passed by reference: a successful transition updates the fixture's own id.
    bool Go(int to) { return TransitionState(map, cur, to); }

    StatesMap map;
    int cur = 0;
    std::vector<std::string> log;
};

} // namespace

TEST_F(StateMachineFixture, LeavesThenEntersAndOnlyThenChangesTheCurrentId) {
    EXPECT_TRUE(Go(1));
    EXPECT_EQ(cur, 1);
    // Both entries say "cur 0": the entering action still sees the old id, and code in OnStart
    // cannot rely on the new one.
    EXPECT_EQ(log, (std::vector<std::string>{"end 0->1 cur 0", "start 1 cur 0"}));
}

TEST_F(StateMachineFixture, IgnoredRequestsRunNothing) {
    struct Case {
        const char* what;
        int to;
    };
    ASSERT_TRUE(Go(1));
    // Drops the entries of the setup transition, so that an empty log below means the ignored
    // request ran nothing.
    log.clear();
    for (Case c : {Case{"the current state", 1}, Case{"the current state again", 1}, Case{"an unknown id", 7},
                   Case{"a negative unknown id", -1}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Go(c.to));
        EXPECT_EQ(cur, 1);
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(StateMachineFixture, ConditionRefusesEntryFromSomeStatesOnly) {
    std::vector<int> asked;
    map[2].Condition = [&](int from) {
        asked.push_back(from);
        return from != 0;
    };
    EXPECT_FALSE(Go(2)); // refused from 0: nothing runs
    EXPECT_EQ(cur, 0);
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(Go(1));
    EXPECT_TRUE(Go(2)); // allowed from 1
    EXPECT_EQ(cur, 2);
    // The condition is asked once for each request to enter state 2, with the id being left. Going
    // from 0 to 1 does not consult it.
    EXPECT_EQ(asked, (std::vector<int>{0, 1}));
}

TEST_F(StateMachineFixture, DuplicateRegistrationThrowsAndKeepsTheFirstRecord) {
    EXPECT_THROW(Functions::AddState(map, 1, [] {}, [](int) {}), std::invalid_argument);
    // The failed registration must neither add a fourth record nor replace the actions of the
    // existing one.
    EXPECT_EQ(map.size(), 3u);
    ASSERT_TRUE(Go(1));
    EXPECT_EQ(log.back(), "start 1 cur 0"); // the original actions are still in place
}

TEST_F(StateMachineFixture, AStateThatThrowsWhileLeavingKeepsTheCurrentId) {
    // The exception passes through the transition to the caller. The id is written only after both
    // actions, so it is still 0 and the machine has not moved.
    map[0].OnEnd = [](int) { throw std::runtime_error("boom"); };
    EXPECT_THROW(Go(1), std::runtime_error);
    EXPECT_EQ(cur, 0);
}

TEST(StateMachine, UnregisteredCurrentStateIsReportedBeforeAnythingRuns) {
    StatesMap map;
    bool started = false;
    Functions::AddState(map, 1, [&] { started = true; }, [](int) {});
    int cur = 0; // never registered
    // State 1 exists and would admit the entry, but there is no record for 0 whose OnEnd could
    // run. The error comes before OnStart, so no half-made transition is left.
    EXPECT_THROW(TransitionState(map, cur, 1), std::logic_error);
    EXPECT_FALSE(started);
    EXPECT_EQ(cur, 0);
}

// A record's defaults: every field callable, a Condition that admits entry from any
// state, actions that do nothing; AddState given no action keeps them.
TEST(StateMachine, DefaultRecordsAdmitEveryStateAndAreAllCallable) {
    const StateDefault plain;
    const StateDefaultOf<std::string> generic;
    EXPECT_TRUE(plain.Condition && plain.Handle && plain.OnStart && plain.OnEnd);
    EXPECT_TRUE(generic.Condition && generic.Handle && generic.OnStart && generic.OnEnd);
    // The extremes of int and ids that no map holds show that the default condition does not look
    // at its argument.
    for (int from : {std::numeric_limits<int>::min(), -1, 0, 1, 4, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(from);
        EXPECT_TRUE(plain.Condition(from));
        EXPECT_TRUE(generic.Condition(from));
    }

    // States registered without actions: the machine goes between any two of them, and
    // a record put in by hand with its defaults can be entered too.
    StatesMap map;
    for (int id : {0, 1, 2}) Functions::AddState(map, id, nullptr, nullptr);
    map.emplace(7, StateDefault{});
    // Tries all twelve ordered pairs of different ids. Each starts from its own `cur`, so no pair
    // depends on the one before; equal ids are skipped because such a request is refused.
    for (int from : {0, 1, 2, 7})
        for (int to : {0, 1, 2, 7}) {
            if (from == to) continue;
            SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
            int cur = from;
            EXPECT_TRUE(TransitionState(map, cur, to));
            EXPECT_EQ(cur, to);
        }
}

TEST(StateMachine, OwnerHelperStartsAtZero) {
    StateMachine machine;
    std::vector<int> entered;
    Functions::AddState(machine.Map(), 0, [&] { entered.push_back(0); }, [](int) {});
    Functions::AddState(machine.Map(), 3, [&] { entered.push_back(3); }, [](int) {});
    // The machine is at 0 from the start without having entered it, so `entered` begins with 3,
    // and 0 appears only after the explicit request.
    EXPECT_EQ(machine.Current(), 0);
    EXPECT_TRUE(machine.Request(3));
    EXPECT_TRUE(machine.Request(0));
    EXPECT_EQ(entered, (std::vector<int>{3, 0}));
}

TEST(GameClock, ScalesTheEngineDeltas) {
    // The engine time and the scale are process-wide, so the test restores the saved time and sets
    // the scale to 1 at the end. In between, 0.1 * 0.25 gives 0.025 for a frame and 0.02 * 0.25
    // gives 0.005 for a fixed step.
    EngineTime saved = Time();
    Time().deltaTime = 0.1f;
    Time().fixedDeltaTime = 0.02f;
    LayerDefault::TimeScale = 0.25f;
    EXPECT_FLOAT_EQ(LayerDefault::DeltaTime(), 0.025f);
    EXPECT_FLOAT_EQ(LayerDefault::DeltaTimeFixed(), 0.005f);
    LayerDefault::TimeScale = 1;
    Time() = saved;
}
