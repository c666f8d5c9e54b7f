#include "passing/MonoTrajectoryMarker.h"

#include <algorithm>
#include <cmath>

#include "field/MonoBallController.h"
#include "flow/LayerDefault.h"
#include "passing/MonoPlayerController.h"
#include "platform/data/SceneFile.h"
#include "platform/scene/Scene.h"

namespace Dravik::Source {

void MonoTrajectoryMarker::OnConstruct() {
    objects.clear();
    Default = this;
    SetHookResting(kHookPhysics, !predictionEnabled);
}

void MonoTrajectoryMarker::OnCreate() {
    owner = Object().GetComponent<MonoPlayerController>();
    if (!markerObjecteTemplate) return;
    SceneObject& dotTemplate = markerObjecteTemplate->Object();
    Transform* parent = owner ? &owner->GetTransform() : &GetTransform();
    objects.reserve(kPoolSize);
    // The template goes dark first, so the copies are born switched off, as the pool
    // keeps them: nothing in them wakes up only to be put to sleep again.
    dotTemplate.SetActive(false);
    // The first copy is made at the top and moved under the carrier keeping its world
    // placement; the others are made under the carrier at once and take the first one's
    // local placement, which is what the same move would have given each of them.
    SceneObject* first = SceneFile::Clone(dotTemplate, nullptr);
    if (!first) return;
    first->GetTransform().SetParent(parent, true);
    objects.emplace_back(first->GetComponent<MeshRenderer>());
    for (SceneObject* copy : SceneFile::CloneMany(dotTemplate, parent, kPoolSize - 1)) {
        copy->GetTransform().CopyLocalPlacement(first->GetTransform());
        objects.emplace_back(copy->GetComponent<MeshRenderer>());
    }
}

void MonoTrajectoryMarker::SetPredictionEnabled(bool value) {
    predictionEnabled = value;
    SetHookResting(kHookPhysics, !value);
    if (!value) HideIndicatorView();
}

void MonoTrajectoryMarker::HideIndicatorView() {
    for (auto& dot : objects)
        if (dot) dot->Object().SetActive(false);
}

void MonoTrajectoryMarker::PlaceDots() {
    if (!LayerDefault::Default || !LayerDefault::Default->Playing()) return;
    if (!MonoPlayerController::ballTransitionInfo || !owner) return;
    const float ratio = MonoPlayerController::ballTransitionInfo->TimeToMove() / step;
    const int n = std::isfinite(ratio) ? static_cast<int>(ratio) : 0;
    // Dots 1 .. n-1 show, placed anew; every other one is hidden. A dot shown in the
    // last step as in this one stays switched on (switching the row off and on again
    // each step would wake and stop every dot's components for nothing).
    const int shown = std::min({n, kPoolSize, static_cast<int>(objects.size())});
    for (int i = 0; i < static_cast<int>(objects.size()); ++i) {
        MeshRenderer* dot = objects[static_cast<size_t>(i)].Get();
        if (!dot) continue;
        if (i == 0 || i >= shown) {
            dot->Object().SetActive(false);
            continue;
        }
        const Vec3 position = owner->CalculateBallPositionInTransition(step * static_cast<float>(i));
        Transform& t = dot->GetTransform();
        const float size = curveIndicatorSize.Evaluate((1.0f / static_cast<float>(n)) * static_cast<float>(i));
        t.SetLocalScale(Vec3::One() * size);
        t.SetPosition(position);
        dot->Object().SetActive(true);
    }
}

void MonoBallTracker::OnCreate() {
    if (MonoBallController::Default) GetTransform().SetPosition(MonoBallController::Default->GetTransform().Position());
}

void MonoBallTracker::OnLateFrame() {
    if (!MonoBallController::Default) return;
    const Vec3 own = GetTransform().Position();
    GetTransform().SetPosition({own.x, own.y, MonoBallController::Default->GetTransform().Position().z});
}

void MonoAttachToBall::OnLateFrame() {
    if (MonoBallController::Default) GetTransform().SetPosition(MonoBallController::Default->GetTransform().Position());
}

} // namespace Dravik::Source
