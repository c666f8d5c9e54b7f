// The camera blender: a component on the rendering camera's object that, after all
// late-frame hooks, places the camera at the live virtual camera (the active one with
// the highest priority; on a tie the one activated last). When the live camera
// changes it blends from where the camera was to the new one over `blendTime` seconds
// with an ease-in-out. Game code asks it which virtual camera is live.
#pragma once

#include "platform/camera/VirtualCamera.h"
#include "platform/scene/Scene.h"

namespace Dravik {

class CameraBlender : public Component {
    DRAVIK_COMPONENT(CameraBlender)
public:
    float blendTime = 0.5f; // seconds; 0 cuts
    static void Describe(Fields<CameraBlender>& f);

    // The live virtual camera, or null before one is active.
    VirtualCamera* LiveCamera() const { return live_.Get(); }
    bool IsBlending() const { return blending_; }
    // 0..1 of the blend in progress (eased); 1 when not blending.
    float BlendWeight() const;
    const CameraState& Output() const { return output_; }
    // The next blend shows the live camera outright: a blend in progress ends, and a
    // change of live camera in that frame cuts instead of blending.
    void Cut() { cutNext_ = true; }

    void OnConstruct() override;
    void OnEnable() override;
    void OnDestroy() override;
    // Runs once a frame after the late-frame hooks (called by the scene's blender stage).
    void Blend(float dt);

    // Picks the live camera among `candidates` (active and enabled ones).
    static VirtualCamera* PickLive(const std::vector<VirtualCamera*>& candidates);

private:
    void Apply(const CameraState& s);
    Camera* OwnCamera() const; // the camera on this object, kept until the structure changes

    mutable Camera* camera_ = nullptr;
    mutable uint64_t cameraVersion_ = Scene::kNoVersion;
    Ref<VirtualCamera> live_;
    std::vector<VirtualCamera*> cameras_, active_; // reused each frame
    uint64_t camerasVersion_ = Scene::kNoVersion;
    bool blending_ = false;
    float elapsed_ = 0;
    CameraState from_;
    CameraState output_;
    bool hasOutput_ = false;
    bool cutNext_ = false;
};

// The scene stage that moves every active virtual camera and then every blender.
class CameraBlendStage : public SceneExtension, public SceneSystem {
public:
    explicit CameraBlendStage(Scene& scene);
    ~CameraBlendStage() override;
    void RunStage(SystemStage stage, float dt) override;

private:
    Scene& scene_;
    CameraIndex& index_;
    std::vector<VirtualCamera*> cameras_; // reused each frame
    std::vector<CameraBlender*> blenders_;
    uint64_t camerasVersion_ = Scene::kNoVersion, blendersVersion_ = Scene::kNoVersion;
};

// Ease-in-out used by blends: 0 -> 0, 0.5 -> 0.5, 1 -> 1, flat at both ends.
float EaseInOut(float t);

} // namespace Dravik
