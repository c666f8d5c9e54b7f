// The settings companion of editor tooling lives only while a level is edited: placed
// in a scene that is played, it takes itself away (its object stays).
#include <gtest/gtest.h>

#include "flow/DataGameMain.h"
#include "platform/core/Application.h"
#include "platform/scene/Scene.h"

using namespace Dravik;
using namespace Dravik::Source;

TEST(EditorHelper, StaysWhileEditingAndLeavesInPlay) {
    struct Case {
        bool editing;
        bool staysAfterCreate;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        Application::SetEditor(c.editing);
        Scene scene;
        SceneObject& object = scene.CreateObject("Editor Tools");
        EditorHelper& helper = object.AddComponent<EditorHelper>();
        // Made Default when constructed, before its creation decides whether it stays.
        EXPECT_EQ(EditorHelper::Default, &helper) << "editing " << c.editing;
        scene.RunPendingCreates();
        EXPECT_EQ(object.GetComponent<EditorHelper>() != nullptr, c.staysAfterCreate) << "editing " << c.editing;
        EXPECT_EQ(EditorHelper::Default == &helper, c.staysAfterCreate) << "editing " << c.editing;
        EXPECT_EQ(scene.FindByPath("Editor Tools"), &object) << "the object itself stays";
        scene.Clear();
        EXPECT_EQ(EditorHelper::Default, nullptr);
    }
    Application::SetEditor(false);
}
