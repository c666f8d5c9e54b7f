// What a level designer picks and moves in the editor: the level's items, each one of
// the level copy's top-level objects (a team-mate, an opponent, a wall with its members,
// a patrol with its path and walker, the gates, ...). The pitch itself (floor, stripes,
// lines, borders, surroundings) is not an item: clicks on it select nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/camera/Geometry.h"
#include "platform/scene/Scene.h"

namespace Dravik::Editor {

enum class ItemKind { TeamMate, FirstPlayer, Opponent, Wall, Charge, Patrol, Keeper, Fence, Gates, BallWatch, Pitch };

// The kinds the palette adds, in its order.
constexpr ItemKind kPaletteKinds[] = {ItemKind::TeamMate, ItemKind::FirstPlayer, ItemKind::Opponent,
                                      ItemKind::Wall,     ItemKind::Charge,      ItemKind::Patrol,
                                      ItemKind::Keeper,   ItemKind::Fence,       ItemKind::Gates};

ItemKind KindOf(const SceneObject& item);
bool IsItem(ItemKind kind); // anything but the pitch
// The localization key of a kind's name ("editor_kind_opponent").
std::string KindKey(ItemKind kind);
// The name a new item of the kind gets before its number ("Enemy" -> "Enemy 4").
std::string KindBaseName(ItemKind kind);

// The level being edited: the first child of the level manager's holder, or null.
SceneObject* LevelRoot(const Scene& scene);
// The item that `part` belongs to (the level root's child it lies under), or null when
// it lies outside the level or is part of the pitch.
SceneObject* ItemOf(SceneObject& part, SceneObject& levelRoot);
// The level's items in file order.
std::vector<SceneObject*> Items(SceneObject& levelRoot);
// The box around what the item draws; false when it draws nothing.
bool ItemBounds(SceneObject& item, Bounds& out);
// "Enemy 4": the base name with the lowest number no child of the level root uses.
std::string FreeName(SceneObject& levelRoot, const std::string& baseName);

} // namespace Dravik::Editor
