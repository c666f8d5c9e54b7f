// A hash of where a game run ended: every object's name, active flag and world pose
// (exact float bits), the ball and pass flags, the interface state, the level and the
// score. Two runs that played the same have the same hash; any drift changes it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "flow/DataGameMain.h"
#include "flow/LayerDefault.h"
#include "flow/MonoUI.h"
#include "passing/MonoPlayerController.h"
#include "platform/scene/Scene.h"

namespace Dravik::Testing {

class StateHash {
public:
    StateHash& Add(const void* data, size_t n) {
        auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * 1099511628211ull;
        return *this;
    }
    StateHash& Add(std::string_view s) { return Add(s.data(), s.size()); }
    template <class T> StateHash& AddValue(const T& v) { return Add(&v, sizeof v); }
    StateHash& Add(Vec3 v) { return AddValue(v.x).AddValue(v.y).AddValue(v.z); }
    uint64_t Value() const { return h_; }

    static uint64_t Of(Scene& scene) {
        using namespace Source;
        StateHash h;
        for (Transform* root : scene.RootTransforms()) h.AddTree(*root);
        h.AddValue(MonoPlayerController::ballMoving).AddValue(MonoPlayerController::pointingBall);
        h.AddValue(MonoPlayerController::targetIsGates).AddValue(MonoPlayerController::trajectoryCirculation);
        if (MonoUI::Default) h.AddValue(static_cast<int>(MonoUI::Default->CurState()));
        if (LayerDefault::Default) {
            h.AddValue(LayerDefault::Default->Playing()).AddValue(LayerDefault::Default->PlayerWon());
            h.AddValue(LayerDefault::Default->curLevelIndex).AddValue(LayerDefault::TimeScale);
        }
        if (DataGameMain::Default) h.AddValue(DataGameMain::Default->Scores);
        return h.Value();
    }

private:
    void AddTree(Transform& t) {
        SceneObject& o = t.Object();
        Add(o.Name()).AddValue(o.ActiveSelf()).Add(t.Position());
        Quat q = t.Rotation();
        AddValue(q.x).AddValue(q.y).AddValue(q.z).AddValue(q.w);
        for (Transform* child : t.Children()) AddTree(*child);
    }
    uint64_t h_ = 1469598103934665603ull;
};

} // namespace Dravik::Testing
