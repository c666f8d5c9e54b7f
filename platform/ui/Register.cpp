/*
 * Passes each interface component type to the one shared ComponentRegistry, with a separate
 * Register call per type; Graphic, the base class of Text, is not entered, so a new widget needs
 * its own call here.
 */
#include "platform/ui/Register.h"

#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/OpacityGroup.h"
#include "platform/ui/Physics2D.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace Dravik {
void RegisterUiKitComponents() {
    auto& r = ComponentRegistry::Instance();
    r.Register<Canvas>();
    r.Register<RectTransform>();
    r.Register<Image>();
    r.Register<Text>();
    r.Register<Button>();
    r.Register<Slider>();
    r.Register<EventTrigger>();
    r.Register<OpacityGroup>();
    r.Register<RigidBody2D>();
    r.Register<BoxCollider2D>();
    r.Register<CircleCollider2D>();
}
} // namespace Dravik
