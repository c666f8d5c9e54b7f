// What a frame draws against what the scene shows: every enabled mesh renderer on an
// active object whose world box meets the view must have its copy (same mesh, the same
// world matrix to within float rounding) among the frame's drawn meshes. Anything
// missing is a thing the player sees vanish for that frame.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace Dravik::Testing {

class DrawnMeshes {
public:
    explicit DrawnMeshes(const DrawList& list) : view_(Frustum::FromMatrix(list.projection * list.view)) {
        for (const auto* batches : {&list.opaque, &list.transparent})
            for (const DrawBatch& b : *batches)
                for (uint32_t i = b.first; i < b.first + b.count; ++i) {
                    Drawn d;
                    std::copy(list.instances[i].model, list.instances[i].model + 16, d.m.begin());
                    drawn_[static_cast<size_t>(b.mesh)].push_back(d);
                }
        for (auto& meshes : drawn_) std::sort(meshes.begin(), meshes.end(), [](const Drawn& a, const Drawn& b) { return a.m[12] < b.m[12]; });
    }

    bool InView(MeshShape mesh, const Mat4& model) const {
        return view_.Intersects(BuiltinMesh(mesh).bounds.Transformed(model));
    }
    bool Holds(MeshShape mesh, const Mat4& model) const {
        const auto& meshes = drawn_[static_cast<size_t>(mesh)];
        auto it = std::lower_bound(meshes.begin(), meshes.end(), model.m[12] - kTolerance,
                                   [](const Drawn& d, float x) { return d.m[12] < x; });
        for (; it != meshes.end() && it->m[12] <= model.m[12] + kTolerance; ++it) {
            bool same = true;
            for (int k = 0; k < 16 && same; ++k) same = std::abs(it->m[k] - model.m[k]) <= kTolerance;
            if (same) return true;
        }
        return false;
    }

    // The paths of renderers in the scene that meet the view and were not drawn. Inactive
    // objects and disabled renderers are left out, as they must be.
    std::vector<std::string> Missing(Scene& scene) const {
        std::vector<std::string> out;
        for (Transform* t : scene.RootTransforms()) Walk(*t, t->Object().Name(), out, false);
        return out;
    }
    // The same for the tree of `root` as it would show if `root` itself were switched on.
    std::vector<std::string> MissingAsIfOn(Transform& root) const {
        std::vector<std::string> out;
        Walk(root, root.Object().Name(), out, true);
        return out;
    }

private:
    static constexpr float kTolerance = 1e-5f; // world units; far below a visible shift
    struct Drawn {
        std::array<float, 16> m;
    };
    void Walk(Transform& t, const std::string& path, std::vector<std::string>& out, bool evenIfOff) const {
        SceneObject& o = t.Object();
        if (!o.ActiveSelf() && !evenIfOff) return;
        for (const auto& c : o.Components()) {
            auto* r = dynamic_cast<const MeshRenderer*>(c.get());
            if (!r || !r->Enabled()) continue;
            const Mat4 model = r->WorldMatrix();
            if (InView(r->mesh, model) && !Holds(r->mesh, model)) out.push_back(path);
        }
        for (Transform* child : t.Children()) Walk(*child, path + "/" + child->Object().Name(), out, false);
    }

    Frustum view_;
    std::array<std::vector<Drawn>, static_cast<size_t>(MeshShape::Count)> drawn_; // by mesh, by x
};

} // namespace Dravik::Testing
