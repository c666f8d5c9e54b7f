// The renderer: a scene system at the Draw stage that draws the scene through its main
// camera. Each frame it gathers the enabled MeshRenderers, tests their world bounds
// against the view frustum, sorts them (opaque by sorting order and mesh, transparent
// by sorting order and back to front) and draws each run of one mesh as one instanced
// call; then the blob shadows, the transparent ones, the silhouettes of objects that show
// through what hides them, the particles, debug lines and the 2D overlay (last). The GL
// renderer draws into a multisampled buffer where the context offers one.
// The GL renderer needs the window's GL context current; the null renderer (headless)
// draws nothing. No GL or SDL type appears here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/camera/Camera.h"
#include "platform/render/Mesh.h"
#include "platform/render/RenderSettings.h"
#include "platform/scene/Scene.h"

namespace Dravik {

class MeshRenderer;
class ParticleSystem;

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;
    int renderers = 0; // enabled renderers looked at
    int culled = 0;    // of those, outside the frustum
};

// One drawn copy of a mesh: its world matrix, colour and material flags.
struct DrawInstance {
    float model[16];
    float color[4];
    float params[4]; // x: 0 unlit, 1 lit, 2 blob shadow, 3 soft particle; y: emissive
};

struct DrawBatch {
    MeshShape mesh = MeshShape::Box;
    uint32_t first = 0; // into DrawList::instances
    uint32_t count = 0;
};

// What one frame draws, built on the CPU (no GPU needed: the benchmark and the tests
// read it headless).
struct DrawList {
    bool hasCamera = false;
    Mat4 view, projection;
    SkyMaterial sky;
    std::vector<DrawInstance> instances;
    std::vector<DrawBatch> opaque, shadows, transparent, silhouettes, particles;
    RenderStats stats; // renderers and culled; draw calls and triangles as the GL renderer counts them

    // Fills the list for `scene` seen through `camera` (null: the scene's main camera).
    // The lists and what Build gathers on the way are kept from frame to frame: once
    // they have grown to the scene's size a frame allocates nothing.
    void Build(Scene& scene, const Camera* camera = nullptr);
    // Draw calls and triangles of the mesh batches (sky and overlay not included).
    RenderStats MeshStats() const;

    // What Build gathers before it batches (kept, see Build).
    struct Item {
        const MeshRenderer* r;
        int order;
        MeshShape mesh;
        float depth;
        uint32_t seq; // gathering order: equal keys keep it
        Mat4 model;
    };
    struct Quad {
        float depth;
        Vec3 at;
        float size;
        Color color;
        uint32_t seq;
    };

private:
    std::vector<MeshRenderer*> renderers_;
    std::vector<ParticleSystem*> particleSystems_;
    std::vector<Item> solid_, clear_, seeThrough_;
    std::vector<DrawInstance> blobs_;
    std::vector<Quad> quads_;
};

class Renderer : public SceneSystem {
public:
    ~Renderer() override;
    static std::unique_ptr<Renderer> CreateNull();
    // Needs a current GL ES 3 context (Window::Open made one); null with `error` set.
    static std::unique_ptr<Renderer> CreateGL(std::string& error);

    // Draws `scene` from now on (one scene at a time).
    void Attach(Scene& scene);
    void Detach();
    // Size of the drawing surface in pixels (the window's drawable size).
    void SetViewport(int width, int height);
    int ViewportWidth() const { return width_; }
    int ViewportHeight() const { return height_; }
    // Draw only the clear colour (the benchmark's baseline).
    void SetClearOnly(bool clearOnly) { clearOnly_ = clearOnly; }
    // Frames nobody will see (a window that runs several frames per picture) are not
    // drawn; everything else about them runs.
    void SetDrawing(bool drawing) { drawing_ = drawing; }
    bool Drawing() const { return drawing_; }

    // Draws through `camera` instead of the scene's main camera (the level editor's free
    // view); null goes back to the main one. The caller keeps the camera alive meanwhile.
    void SetViewCamera(const Camera* camera) { viewCamera_ = camera; }
    const Camera* ViewCamera() const { return viewCamera_; }

    bool IsNull() const { return null_; }
    // Samples per pixel of the picture drawn: 1 without multisampling (and headless).
    virtual int Samples() const { return 1; }
    // Whether the 2D overlay of `scene` is drawn: false only while a null renderer is
    // attached to it (headless), so the interface need not build one. True with no renderer.
    static bool DrawsOverlay(const Scene& scene);
    const RenderStats& LastStats() const { return stats_; }
    // The frame drawn last, RGBA8 rows bottom-up. False for the null renderer.
    virtual bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height);

    void RunStage(SystemStage stage, float dt) override;

protected:
    static const void* AttachedTo(const Scene& scene);
    static void SetAttached(Scene& scene, const void* renderer, bool isNull);
    explicit Renderer(bool isNull) : null_(isNull) {}
    virtual void DrawFrame(Scene& scene) = 0;

    Scene* scene_ = nullptr;
    int width_ = 1, height_ = 1;
    bool clearOnly_ = false;
    bool drawing_ = true;
    const Camera* viewCamera_ = nullptr; // null: the scene's main camera
    RenderStats stats_;

private:
    bool null_;
};

} // namespace Dravik
