/*
 * Turns a scene into a list of instanced draws and ties a renderer to the scene's Draw stage.
 * DrawList::Build gathers the visible meshes, blob shadows and particles, sorts them, and writes
 * them all into one instance array that the batches index by first and count. Renderer handles
 * attaching, viewport size and the decision to draw, and leaves the drawing to DrawFrame in a
 * subclass. The null renderer implements that as nothing.
 */
#include "platform/render/Renderer.h"

#include <algorithm>
#include <cstring>

#include "platform/fx/ParticleSystem.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Overlay2D.h"
#include "platform/scene/Transform.h"

namespace Dravik {

// The same object on each call. Nothing here empties it between frames.
Overlay2D& FrameOverlay() {
    static Overlay2D overlay;
    return overlay;
}

namespace {

// Packs one instance. The memcpy relies on Mat4 holding its 16 floats in the order
// DrawInstance::model expects.
DrawInstance MakeInstance(const Mat4& m, Color c, float mode, float emissive) {
    DrawInstance d;
    std::memcpy(d.model, m.m, sizeof d.model);
    d.color[0] = c.r, d.color[1] = c.g, d.color[2] = c.b, d.color[3] = c.a;
    d.params[0] = mode, d.params[1] = Clamp01(emissive), d.params[2] = 0, d.params[3] = 0;
    return d;
}

// How strongly a hidden object's silhouette shows through what covers it.
constexpr float kSilhouetteAlpha = 0.7f;

using Item = DrawList::Item;
using Quad = DrawList::Quad;

// Appends runs of one mesh as batches.
void Batch(const std::vector<Item>& items, std::vector<DrawInstance>& out, std::vector<DrawBatch>& batches) {
    for (const Item& it : items) {
        // A batch must cover neighbouring instances, so a new one starts when the mesh changes or
        // something else was appended since. Box, Box, Sphere into an empty array gives {Box, 0,
        // 2} and {Sphere, 2, 1}.
        if (batches.empty() || batches.back().mesh != it.mesh || batches.back().first + batches.back().count != out.size())
            batches.push_back({it.mesh, static_cast<uint32_t>(out.size()), 0});
        out.push_back(MakeInstance(it.model, it.r->color, it.r->lit ? 1.0f : 0.0f, it.r->emissive));
        ++batches.back().count;
    }
}

} // namespace

void DrawList::Build(Scene& scene, const Camera* camera) {
    instances.clear();
    opaque.clear(), shadows.clear(), transparent.clear(), silhouettes.clear(), particles.clear();
    stats = {};
    RenderSettings& settings = RenderSettings::Of(scene);
    sky = settings.Sky();
    if (!camera) camera = Camera::Main(scene);
    hasCamera = camera != nullptr;
    // Without a camera the list stays empty, but the sky is already set.
    if (!camera) return;
    view = camera->ViewMatrix();
    projection = camera->ProjectionMatrix();
    // Built from projection times view, so the planes are in world space and world boxes can be
    // tested directly.
    Frustum frustum = Frustum::FromMatrix(projection * view);
    Vec3 eye = camera->Position();
    Vec3 forward = camera->Rotation() * Vec3::Forward();

    solid_.clear(), clear_.clear(), seeThrough_.clear(), blobs_.clear(), quads_.clear();
    scene.FindAll(renderers_);
    for (MeshRenderer* r : renderers_) {
        if (!r->Enabled()) continue;
        ++stats.renderers;
        Mat4 model = r->WorldMatrix();
        Bounds wb = BuiltinMesh(r->mesh).bounds.Transformed(model);
        // Handled before the mesh's own frustum test, because an object out of view can still have
        // its shadow in view.
        if (r->blobShadow) {
            // A soft disc on the ground under the object, fading as it rises.
            float radius = std::max(wb.extents.x, wb.extents.z) * 1.3f;
            float height = std::max(0.0f, wb.Min().y - settings.groundHeight);
            // Fades in a straight line to nothing at 4 units up: at strength 0.35, an object 1
            // unit above the ground gets 0.35 x 0.75 = 0.2625. Objects sunk below the ground count
            // as height 0.
            float alpha = settings.shadowStrength * Clamp01(1.0f - height / 4.0f);
            // Raised slightly so the disc does not share the ground's depth.
            Vec3 at{wb.center.x, settings.groundHeight + 0.02f, wb.center.z};
            Bounds sb(at, {radius * 2, 0.01f, radius * 2});
            if (alpha > 0.005f && frustum.Intersects(sb))
                blobs_.push_back(MakeInstance(Mat4::TRS(at, Quat::Identity(), {radius * 2, 1, radius * 2}),
                                              Color(0, 0, 0, alpha), 2.0f, 0));
        }
        if (!frustum.Intersects(wb)) {
            ++stats.culled;
            continue;
        }
        // A colour with alpha below 1 is treated as transparent even when the flag is off.
        std::vector<Item>& into = r->transparent || r->color.a < 1.0f ? clear_ : solid_;
        // Depth is measured along the view direction, not as the distance to the eye. seq is the
        // position in the chosen list, unique there, so it settles ties.
        Item it{r, r->sortingOrder, r->mesh, Vec3::Dot(wb.center - eye, forward), static_cast<uint32_t>(into.size()), model};
        into.push_back(it);
        if (r->showThroughOccluders) seeThrough_.push_back(it);
    }
    // Sorted in place: equal keys keep the gathering order, as a stable sort would, with
    // no buffer of its own.
    std::sort(solid_.begin(), solid_.end(), [](const Item& a, const Item& b) {
        if (a.order != b.order) return a.order < b.order;
        // Grouping by mesh within one sorting order makes the runs longer and the draw calls
        // fewer.
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        return a.seq < b.seq;
    });
    std::sort(clear_.begin(), clear_.end(), [](const Item& a, const Item& b) {
        // The sorting order comes before depth, so it can override far-first drawing.
        if (a.order != b.order) return a.order < b.order;
        if (a.depth != b.depth) return a.depth > b.depth; // far first
        return a.seq < b.seq;
    });
    Batch(solid_, instances, opaque);
    if (!blobs_.empty()) {
        // All blobs use the plane mesh and fit in one batch. Its first index has to be read before
        // the insert makes the array longer.
        shadows.push_back({MeshShape::Plane, static_cast<uint32_t>(instances.size()), static_cast<uint32_t>(blobs_.size())});
        instances.insert(instances.end(), blobs_.begin(), blobs_.end());
    }
    Batch(clear_, instances, transparent);
    // Drawn only where the depth buffer says something nearer covers them.
    for (const Item& it : seeThrough_) {
        // These keep gathering order, so alternating meshes give a batch each: Box, Sphere, Box
        // makes three.
        if (silhouettes.empty() || silhouettes.back().mesh != it.mesh)
            silhouettes.push_back({it.mesh, static_cast<uint32_t>(instances.size()), 0});
        Color c = it.r->color;
        c.a *= kSilhouetteAlpha;
        instances.push_back(MakeInstance(it.model, c, 0.0f, 0));
        ++silhouettes.back().count;
    }

    // Particles: soft round quads facing the camera, far first, all in one call.
    scene.FindAll(particleSystems_);
    for (ParticleSystem* ps : particleSystems_) {
        if (!ps->Enabled()) continue;
        for (const Particle& p : ps->Particles()) {
            if (p.size <= 0 || p.color.a <= 0.002f) continue;
            if (!frustum.Intersects(Bounds(p.position, {p.size, p.size, p.size}))) continue;
            quads_.push_back({Vec3::Dot(p.position - eye, forward), p.position, p.size, p.color,
                              static_cast<uint32_t>(quads_.size())});
        }
    }
    if (!quads_.empty()) {
        // Sorted across all particle systems together, so overlapping effects blend in the right
        // order.
        std::sort(quads_.begin(), quads_.end(), [](const Quad& a, const Quad& b) {
            if (a.depth != b.depth) return a.depth > b.depth;
            return a.seq < b.seq;
        });
        // Turns the plane's +y side against the view direction. One rotation serves all the quads,
        // which lie parallel to the screen.
        Quat facing = Quat::FromToRotation(Vec3::Up(), -forward);
        particles.push_back({MeshShape::Plane, static_cast<uint32_t>(instances.size()), static_cast<uint32_t>(quads_.size())});
        for (const Quad& q : quads_)
            instances.push_back(MakeInstance(Mat4::TRS(q.at, facing, {q.size, 1, q.size}), q.color, 3.0f, 0));
    }
}

// Works on a copy, so repeated calls do not add up. Three spheres in one batch count as one draw
// call and 3 x 320 = 960 triangles.
RenderStats DrawList::MeshStats() const {
    RenderStats s = stats;
    for (const auto* list : {&opaque, &shadows, &transparent, &silhouettes, &particles})
        for (const DrawBatch& b : *list) {
            ++s.drawCalls;
            s.triangles += static_cast<int>(b.count) * BuiltinMesh(b.mesh).TriangleCount();
        }
    return s;
}

// ---------------------------------------------------------------- renderer

Renderer::~Renderer() { Detach(); }

void Renderer::Attach(Scene& scene) {
    // Leaves the earlier scene first, so the renderer is never registered with two. The scene is
    // held by plain pointer and must outlive the attachment.
    Detach();
    scene_ = &scene;
    scene.AddSystem(SystemStage::Draw, this, 1000);
    SetAttached(scene, this, null_);
}

void Renderer::Detach() {
    if (scene_) {
        scene_->RemoveSystem(this);
        // Clears the mark only if it is still this renderer's; another may have attached to the
        // scene since. A second Detach finds scene_ null and does nothing.
        if (AttachedTo(*scene_) == this) SetAttached(*scene_, nullptr, false);
    }
    scene_ = nullptr;
}

void Renderer::SetViewport(int w, int h) {
    // Sizes below 1 become 1, so a width to height ratio never divides by zero.
    width_ = w > 0 ? w : 1;
    height_ = h > 0 ? h : 1;
}

bool Renderer::ReadPixels(std::vector<uint8_t>&, int&, int&) { return false; }

void Renderer::RunStage(SystemStage stage, float) {
    // Skipped frames leave stats_ as the last drawn frame set it.
    if (stage != SystemStage::Draw || !scene_ || !drawing_) return;
    DrawFrame(*scene_);
}

namespace {
// Attaches like any renderer, but its statistics stay at zero because nothing is drawn.
class NullRenderer final : public Renderer {
public:
    NullRenderer() : Renderer(true) {}

protected:
    void DrawFrame(Scene&) override {}
};
} // namespace

std::unique_ptr<Renderer> Renderer::CreateNull() { return std::make_unique<NullRenderer>(); }

} // namespace Dravik
