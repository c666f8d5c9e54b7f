// The interface states in a real game: which panels each change shows and hides, in
// which order, and the line a debug build logs for it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "platform/core/Log.h"
#include "tests/harness/GameHarness.h"
#include "ui/MonoPanel.h"

using namespace Dravik;
using namespace Dravik::Source;
using Dravik::Testing::GameHarness;

namespace {

// Writes "show X" / "hide X" into a shared list as a panel raises its events.
struct PanelListener {
    // Borrowed from the test and shared by the listeners, so events of different panels land in
    // one list in the order they were raised.
    std::vector<std::string>* log;
    std::string name;
    void Shown() { log->push_back("show " + name); }
    void Hidden() { log->push_back("hide " + name); }
};

} // namespace

// Walks one running game through a table of changes, so a step begins with the state and the open
// panels the step before it left behind.
TEST(UiStates, EachChangeHidesTheOldPanelsThenShowsTheNewOnesAndLogsIt) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    MonoUI& ui = *MonoUI::Default;
    ASSERT_EQ(ui.CurState(), MonoUI::State::MainMenu);
    std::vector<std::string> events;
    std::vector<std::unique_ptr<PanelListener>> listeners;
    const std::pair<const char*, Ref<MonoPanel>*> panels[] = {
        {"Joystick", &ui.panelJoystick}, {"Progress", &ui.panelProgress}, {"Failed", &ui.panelLevelFailed},
        {"Win", &ui.panelLevelWin},      {"Tutorial", &ui.panelTutorial}, {"Menu", &ui.panelMainMenu},
    };
    for (const auto& [name, panel] : panels) {
        ASSERT_TRUE(*panel) << name;
        // Held by pointer because the delegates below keep the listener's address: when the vector
        // grows it moves the pointers, not the listeners.
        listeners.push_back(std::make_unique<PanelListener>(PanelListener{&events, name}));
        (*panel)->OnPanelShow.Subscribe(Delegate::Bind<&PanelListener::Shown>(listeners.back().get()));
        (*panel)->OnPanelHide.Subscribe(Delegate::Bind<&PanelListener::Hidden>(listeners.back().get()));
    }
    std::vector<std::string> logged;
    // The sink writes into the local `logged` by reference, so the previous sink is kept and put
    // back at the end.
    Log::Sink previous = Log::SetSink([&](LogLevel, std::string_view line) { logged.emplace_back(line); });
    SetDebugBuildOverride(1);

    const struct {
        MonoUI::State to;
        bool tutorialShown; // the tutorial panel is open before the change
        std::vector<std::string> events;
        const char* line; // the end of the line logged, or "" for none
    } steps[] = {
        {MonoUI::State::Play, false, {"hide Menu", "show Progress", "show Joystick"}, "State changed to [Play]"},
        {MonoUI::State::Failed, true, {"hide Progress", "hide Joystick", "show Failed", "hide Tutorial"}, "State changed to [Failed]"},
        {MonoUI::State::MainMenu, true, {"hide Failed", "show Menu", "hide Tutorial"}, "State changed to [MainMenu]"},
        {MonoUI::State::Play, false, {"hide Menu", "show Progress", "show Joystick"}, "State changed to [Play]"},
        {MonoUI::State::Win, true, {"hide Progress", "hide Joystick", "show Win", "hide Tutorial"}, "State changed to [Win]"},
        {MonoUI::State::Win, true, {}, ""}, // already there: nothing runs (the tutorial stays), nothing is logged
        {MonoUI::State::MainMenu, false, {"hide Win", "show Menu", "hide Tutorial"}, "State changed to [MainMenu]"},
        {MonoUI::State::MainMenu, false, {}, ""},
    };
    // The rows depend on their order. Step 5 opens the tutorial and asks for Win while already in
    // Win, which leaves the tutorial open; step 6 therefore expects "hide Tutorial" although its
    // own tutorialShown is false.
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i << " to " << MonoUI::StateName(steps[i].to));
        // Opened before the lists are cleared, so the panel's own show event is not counted as
        // part of the change.
        if (steps[i].tutorialShown) ui.panelTutorial->OpenPanel();
        events.clear();
        logged.clear();
        // Read just before the change and compared after it, so the check holds whatever values
        // the flags have.
        const bool playing = LayerDefault::Default->Playing(), paused = LayerDefault::Default->Pause();
        ui.SetCurState(steps[i].to);
        EXPECT_EQ(ui.CurState(), steps[i].to);
        EXPECT_EQ(events, steps[i].events);
        if (*steps[i].line) {
            // The count is asserted first because the next check indexes logged[0]. That check
            // compares the end of the line only, so what the log puts in front does not matter.
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_TRUE(logged[0].ends_with(std::string(" ::: UI (MonoUI) ::: ") + steps[i].line)) << logged[0];
        } else {
            EXPECT_TRUE(logged.empty());
        }
        EXPECT_EQ(LayerDefault::Default->Playing(), playing) << "the run flags are the requester's to set";
        EXPECT_EQ(LayerDefault::Default->Pause(), paused);
    }

    // A release build logs no change.
    SetDebugBuildOverride(0);
    logged.clear();
    // The table ends in MainMenu, so this is a real change: the log stays empty because of the
    // override, not because the request was ignored.
    ui.SetCurState(MonoUI::State::Play);
    EXPECT_TRUE(logged.empty());
    SetDebugBuildOverride(-1);
    Log::SetSink(previous);
    // The listeners are destroyed before the harness, which was declared first, so the panels must
    // let go of their addresses here. Index i pairs the two lists because listeners were added in
    // panel order.
    for (size_t i = 0; i < std::size(panels); ++i) {
        (*panels[i].second)->OnPanelShow.Unsubscribe(Delegate::Bind<&PanelListener::Shown>(listeners[i].get()));
        (*panels[i].second)->OnPanelHide.Unsubscribe(Delegate::Bind<&PanelListener::Hidden>(listeners[i].get()));
    }
}
