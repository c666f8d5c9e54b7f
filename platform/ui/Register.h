// Registers the interface component types that scene files may name: Canvas,
// RectTransform, Image, Text, Button, Slider, EventTrigger, OpacityGroup, RigidBody2D,
// BoxCollider2D, CircleCollider2D.
#pragma once

namespace Dravik {
void RegisterUiKitComponents();
}
