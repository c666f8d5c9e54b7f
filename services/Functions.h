// Scene utilities shared by every component: names and searches in the hierarchy,
// components and layers of a subtree, the nearest of a list of objects, and the debug
// log offered on any source. Functions is a namespace that other game headers extend
// (the state machine adds AddState, the sound pool DOVolume). Main thread only.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/core/Math.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "services/ProcessorDebug.h"

namespace Dravik::Source::Functions {

// Names from the hierarchy root down to `sceneObject`, joined with "/".
std::string GetFullName(const SceneObject& sceneObject);

// Removes every null (or destroyed, for Refs) entry; the others keep their order.
template <class T>
void RemoveNull(std::vector<T*>& list) {
    std::erase(list, nullptr);
}
template <class T>
void RemoveNull(std::vector<Ref<T>>& list) {
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
}

// `parent` or its first descendant (depth first, inactive ones included) named `name`.
SceneObject* FindObject(SceneObject& parent, std::string_view name);

// Enables or disables every component of `content` and of all its descendants.
void SetActiveAllComponents(SceneObject& content, bool active);

// The T components of `sceneObject`, then those of each child in order, depth first,
// inactive children included.
template <class T>
std::vector<T*> GetAllComponents(const SceneObject& sceneObject) {
    std::vector<T*> out;
    sceneObject.GetComponentsInChildren(out, true);
    return out;
}

// The nearest of `objects` by straight-line distance, skipping `exclude` (and null or
// destroyed entries). Ties keep the earlier candidate; null when nothing is left.
Transform* FindNearest(Vec3 pointFrom, const std::vector<Transform*>& objects,
                       const std::vector<Transform*>& exclude = {});
// From (x, y, 0).
Transform* FindNearest(Vec2 pointFrom, const std::vector<Transform*>& objects,
                       const std::vector<Transform*>& exclude = {});
// From obj's world position; obj itself is never the answer.
Transform* FindNearest(const Transform& obj, const std::vector<Transform*>& objects,
                       const std::vector<Transform*>& exclude = {});
// As above, but null when the nearest is farther than maxSearchDistance in x and y
// (world units; equal passes).
Transform* FindNearest(const Transform& obj, const std::vector<Transform*>& objects, float maxSearchDistance,
                       const std::vector<Transform*>& exclude = {});
// Over the transforms of the listed components; the answer is the T on the nearest
// one's scene object, or null.
template <class T>
    requires std::is_base_of_v<Component, T>
T* FindNearest(const Transform& obj, const std::vector<T*>& objects, const std::vector<T*>& exclude = {}) {
    std::vector<Transform*> transforms, skipped{const_cast<Transform*>(&obj)};
    transforms.reserve(objects.size());
    for (T* c : objects) transforms.push_back(c ? &c->GetTransform() : nullptr);
    for (T* c : exclude)
        if (c) skipped.push_back(&c->GetTransform());
    Transform* best = FindNearest(obj.Position(), transforms, skipped);
    return best ? best->Object().GetComponent<T>() : nullptr;
}

// Templates are not searched while the game runs: always a new empty list.
std::vector<SceneObject*> GetAllTemplates(std::string_view path);
template <class T>
std::vector<T*> GetAllTemplatesWithComponent(std::string_view path) {
    GetAllTemplates(path);
    return {};
}

// Adds `increment` to the drawing sort order of every renderer of the list (null or
// destroyed entries are skipped).
void ChangeLayerForAll(const std::vector<MeshRenderer*>& renders, int increment);
void ChangeLayerForAll(const std::vector<Ref<MeshRenderer>>& renders, int increment);

// True when the world bounds of `renderer` meet the view volume of `camera`.
bool IsObjectVisible(const Camera& camera, const MeshRenderer& renderer);

// Sets the physics layer of `sceneObject` and of every descendant.
void SetLayerRecursively(SceneObject& sceneObject, int layer);

// The debug log with any source (see ProcessorDebug).
template <class S>
void Log(const S& source, std::string_view message) {
    ProcessorDebug::Log(source, message);
}
template <class S>
void LogWarning(const S& source, std::string_view message) {
    ProcessorDebug::LogWarning(source, message);
}
template <class S>
void LogError(const S& source, std::string_view message) {
    ProcessorDebug::LogError(source, message);
}

} // namespace Dravik::Source::Functions
