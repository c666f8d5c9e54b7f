/*
 * Stateless helpers that search or change a scene subtree or a list of objects. The FindNearest
 * overloads form a chain: the Vec2 and Transform versions reduce their arguments to a Vec3 point
 * and an exclude list, the Vec3 version does the search, and the version with a distance limit
 * filters its result.
 */
#include "services/Functions.h"

#include <algorithm>

namespace Dravik::Source::Functions {

std::string GetFullName(const SceneObject& sceneObject) { return sceneObject.Path(); }

SceneObject* FindObject(SceneObject& parent, std::string_view name) {
    return parent.Name() == name ? &parent : parent.FindDescendant(name);
}

void SetActiveAllComponents(SceneObject& content, bool active) {
    std::vector<Component*> all;
    content.GetComponentsInChildren(all, true);
    // Enable and disable hooks may destroy components further down the list.
    std::vector<Ref<Component>> refs(all.begin(), all.end());
    for (Ref<Component>& c : refs)
        if (c) c->SetEnabled(active);
}

// A renderer listed twice is shifted twice.
void ChangeLayerForAll(const std::vector<MeshRenderer*>& renders, int increment) {
    for (MeshRenderer* r : renders)
        if (r) r->sortingOrder += increment;
}

void ChangeLayerForAll(const std::vector<Ref<MeshRenderer>>& renders, int increment) {
    for (const Ref<MeshRenderer>& r : renders)
        if (r) r->sortingOrder += increment;
}

bool IsObjectVisible(const Camera& camera, const MeshRenderer& renderer) {
    return IsVisible(camera, renderer.WorldBounds());
}

Transform* FindNearest(Vec3 pointFrom, const std::vector<Transform*>& objects, const std::vector<Transform*>& exclude) {
    Transform* best = nullptr;
    float bestDistance = 0;
    for (Transform* candidate : objects) {
        if (!candidate || candidate->Object().Destroyed()) continue;
        if (std::find(exclude.begin(), exclude.end(), candidate) != exclude.end()) continue;
        float distance = Vec3::Distance(candidate->Position(), pointFrom);
        // The first usable candidate is taken whatever its distance, so the initial 0 in
        // bestDistance is never compared. The strict < keeps the earlier of two equals.
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

Transform* FindNearest(Vec2 pointFrom, const std::vector<Transform*>& objects, const std::vector<Transform*>& exclude) {
    return FindNearest(Vec3(pointFrom.x, pointFrom.y, 0), objects, exclude);
}

Transform* FindNearest(const Transform& obj, const std::vector<Transform*>& objects,
                       const std::vector<Transform*>& exclude) {
    // The caller's list is const, so obj is added to a copy. The const_cast only serves the
    // pointer comparison; nothing is written through it.
    std::vector<Transform*> skipped(exclude);
    skipped.push_back(const_cast<Transform*>(&obj));
    return FindNearest(obj.Position(), objects, skipped);
}

Transform* FindNearest(const Transform& obj, const std::vector<Transform*>& objects, float maxSearchDistance,
                       const std::vector<Transform*>& exclude) {
    Transform* best = FindNearest(obj, objects, exclude);
    if (!best) return nullptr;
    Vec3 from = obj.Position(), to = best->Position();
    // Only the winner is measured, with no fallback to the next candidate. It was chosen by 3D
    // distance but the limit ignores z: from the origin, a winner at (3, 4, 12) is 13 away yet
    // counts as 5, so a limit of 5 keeps it.
    if (Vec2::Distance(Vec2(from.x, from.y), Vec2(to.x, to.y)) > maxSearchDistance) return nullptr;
    return best;
}

std::vector<SceneObject*> GetAllTemplates(std::string_view) { return {}; }

void SetLayerRecursively(SceneObject& sceneObject, int layer) {
    sceneObject.SetLayer(layer);
    for (Transform* child : sceneObject.GetTransform().Children()) SetLayerRecursively(child->Object(), layer);
}

} // namespace Dravik::Source::Functions
