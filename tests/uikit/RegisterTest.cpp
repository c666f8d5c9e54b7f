/*
 * Registers the UI kit's components, then looks up a table of type names in the component registry
 * and checks that the field named beside each type is among its registered fields.
 */
#include <gtest/gtest.h>

#include "platform/data/ComponentRegistry.h"
#include "platform/ui/Register.h"

using namespace Dravik;

// Scene files name these types and their fields.
TEST(UiKitRegistry, TypesAndFieldsAreRegistered) {
    RegisterUiKitComponents();
    struct Case { const char* type; const char* field; };
    const Case cases[] = {{"Canvas", "sortingOrder"}, {"RectTransform", "sizeDelta"}, {"Image", "fillAmount"},
                          {"Text", "font"}, {"Button", "pressedScale"}, {"Slider", "fillRect"},
                          {"EventTrigger", "entries"}, {"OpacityGroup", "blocksPointer"}, {"RigidBody2D", nullptr},
                          {"BoxCollider2D", "size"}, {"CircleCollider2D", "radius"}};
    for (const Case& c : cases) {
        const ComponentType* t = ComponentRegistry::Instance().Find(c.type);
        // Stops the test when a type is missing, since t->fields is read below.
        ASSERT_TRUE(t) << c.type;
        // RigidBody2D has no field name here, so finding the type is enough.
        if (!c.field) continue;
        bool found = false;
        for (const FieldInfo& f : *t->fields) found = found || f.name == c.field;
        EXPECT_TRUE(found) << c.type << "." << c.field;
    }
}
