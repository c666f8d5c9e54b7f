// Headless, nothing draws the interface, so its overlay is not built; what the game reads
// from the interface still follows the finger: a held button looks (and is scaled) pressed.
#include <gtest/gtest.h>

#include "platform/render/Overlay2D.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Widgets.h"
#include "tests/harness/GameHarness.h"

using namespace Dravik;
using Dravik::Testing::GameHarness;

TEST(HeadlessOverlay, NotBuiltYetAHeldButtonStillLooksPressed) {
    GameHarness h;
    ASSERT_TRUE(h.Start()) << h.error();
    h.Frames(2);
    EXPECT_FALSE(Renderer::DrawsOverlay(h.scene()));
    EXPECT_TRUE(FrameOverlay().vertices.empty() && FrameOverlay().commands.empty());

    const std::string path = "UI/Main Menu/Start Button";
    SceneObject* start = h.scene().FindByPath(path);
    ASSERT_TRUE(start);
    auto* button = start->GetComponent<Button>();
    auto* graphic = start->GetComponent<Graphic>();
    ASSERT_TRUE(button && graphic);
    const Vec3 scale = start->GetTransform().LocalScale();

    h.Press(h.ElementCenter(path));
    h.Frames(2);
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(graphic->Tint(), button->pressedTint);
    EXPECT_NEAR(start->GetTransform().LocalScale().x, scale.x * button->pressedScale, 1e-5f);
    EXPECT_TRUE(FrameOverlay().vertices.empty());

    // Drawn by anything but the null renderer (or by none), the overlay is built again.
    h.game().GetRenderer().Detach();
    EXPECT_TRUE(Renderer::DrawsOverlay(h.scene()));
    h.Frame();
    EXPECT_FALSE(FrameOverlay().vertices.empty());
}
