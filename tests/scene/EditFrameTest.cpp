// A frame of the level editor's edit mode runs only what keeps an edited level true to
// itself and the designer drawing: nothing of play (steps, frame hooks of the game,
// routines, systems, the game clock). Inside the editor a play frame draws as well.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Time.h"
#include "platform/scene/Scene.h"

using namespace Dravik;

namespace {

// Records every hook of play and of the editor as "name:hook".
struct Recorder : Component {
    DRAVIK_COMPONENT(Recorder)
public:
    Recorder(std::vector<std::string>* l, bool whileEditing) : log(l), whileEditing(whileEditing) {}
    std::vector<std::string>* log;
    bool whileEditing;
    bool startsRoutine = true; // one that would log every frame, were routines resumed
    void Say(const char* hook) { log->push_back(Object().Name() + ":" + hook); }
    void OnCreate() override {
        Say("create");
        if (startsRoutine) StartRoutine(Ticks());
    }
    void OnPhysicsStep() override { Say("step"); }
    void OnFrame() override { Say("frame"); }
    void OnLateFrame() override { Say("late"); }
    void OnDesignerDraw() override { Say("draw"); }
    bool RunsWhileEditing() const override { return whileEditing; }
    Routine Ticks() {
        for (;;) {
            co_await NextFrame{};
            Say("routine");
        }
    }
};

// A facility of play at every stage.
struct StageCounter : SceneSystem {
    std::vector<SystemStage> seen;
    void RunStage(SystemStage stage, float) override { seen.push_back(stage); }
};

struct EditFrame : ::testing::Test {
    void SetUp() override {
        Time() = EngineTime{};
        for (int s = 0; s < static_cast<int>(SystemStage::Count); ++s)
            scene.AddSystem(static_cast<SystemStage>(s), &stages);
    }
    void TearDown() override {
        Application::SetEditor(false);
        scene.Clear();
    }
    std::vector<std::string> log;
    StageCounter stages;
    Scene scene;
};

} // namespace

TEST_F(EditFrame, RunsOnlyWhatEditingNeeds) {
    Application::SetEditor(true);
    scene.CreateObject("game").AddComponent<Recorder>(&log, false);
    scene.CreateObject("constraint").AddComponent<Recorder>(&log, true);
    const EngineTime before = Time();
    scene.RunEditFrame();
    scene.RunEditFrame();
    // Created once (a new object from the palette starts like the loaded ones), then per
    // frame the editing component's hooks and everyone's drawing, in creation order.
    EXPECT_EQ(log, (std::vector<std::string>{"game:create", "constraint:create", "constraint:frame", "constraint:late",
                                             "game:draw", "constraint:draw", "constraint:frame", "constraint:late",
                                             "game:draw", "constraint:draw"}));
    EXPECT_TRUE(stages.seen.empty()) << "no system of play runs; the editor draws the scene itself";
    EXPECT_EQ(Time().frameCount, before.frameCount + 2);
    EXPECT_EQ(Time().time, before.time) << "the game clock stands still";
    EXPECT_EQ(Time().physicsStepCount, before.physicsStepCount);
    EXPECT_EQ(Time().deltaTime, 0.0f);
}

TEST_F(EditFrame, DestroysAtTheEndLikeAPlayFrame) {
    Application::SetEditor(true);
    SceneObject& deleted = scene.CreateObject("deleted");
    deleted.AddComponent<Recorder>(&log, true);
    scene.RunEditFrame();
    scene.Destroy(deleted);
    const size_t objects = scene.ObjectCount();
    scene.RunEditFrame();
    EXPECT_EQ(scene.ObjectCount(), objects - 1);
    EXPECT_EQ(scene.FindByPath("deleted"), nullptr);
}

// The designer drawing runs in play frames only inside the editor (a level played from
// it), right before the scene is drawn; an ordinary run never calls it.
TEST_F(EditFrame, PlayFramesDrawOnlyInsideTheEditor) {
    for (const bool editor : {false, true}) {
        Application::SetEditor(editor);
        log.clear();
        SceneObject& o = scene.CreateObject("probe");
        o.AddComponent<Recorder>(&log, false).startsRoutine = false;
        scene.RunFrame(0.02f);
        const std::vector<std::string> expected =
            editor ? std::vector<std::string>{"probe:create", "probe:step", "probe:frame", "probe:late", "probe:draw"}
                   : std::vector<std::string>{"probe:create", "probe:step", "probe:frame", "probe:late"};
        EXPECT_EQ(log, expected) << "editor " << editor;
        scene.DestroyImmediate(o);
    }
}
