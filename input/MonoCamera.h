// The camera rig: three virtual cameras frame the play (top-down following the ball
// tracker, aiming looking at the gates' aim point, transit following the ball), exactly
// one active at a time, blended by the engine's blender. It shifts the top-down view
// sideways with the ball and measures the finger's swipe every frame for the joystick.
#pragma once

#include "platform/camera/Camera.h"
#include "platform/camera/CameraBlender.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/scene/Component.h"

namespace Dravik::Source {

class MonoCamera : public Component {
    DRAVIK_COMPONENT(MonoCamera)
public:
    static inline MonoCamera* Default = nullptr;
    static constexpr float TargetUIAspect = 0.5625f; // 9:16 portrait

    Ref<Camera> cam;
    Ref<CameraBlender> cameraBrain;
    Ref<VirtualCamera> vcamTopDown;
    Ref<VirtualCamera> vcamPointing;
    Ref<VirtualCamera> vcamTransition;
    float maxOffsetByX = 3.0f;
    float multiplierOffsetByX = 0.5f;
    float focusFactor = 1.0f;
    static inline Vec2 curSwipeFrameNormalized;
    static inline Vec2 curSwipeNormalized;
    Vec3 originCamPos;
    float originCamOrtSize = 0;
    Ref<SceneObject> curCamTarget;
    CameraOffset* vc_TopDown_CameraOffset = nullptr;
    Vec2 prevTouchPos;

    float OrthographicWidth() const;
    static float CurUIAspect();
    static Vec2 CurSwipeFrameNormalized() { return curSwipeFrameNormalized; }
    static Vec2 CurSwipeNormalized() { return curSwipeNormalized; }
    static Vec2 CurSwipeFrame();
    static Vec2 CurSwipe();
    VirtualCamera* CurActiveVCam() const;
    void SetTopDownCamera();
    void SetPointingCamera(SceneObject& lookAt);
    void SetTransitCamera();
    // A new level: the running view, at the ball's new place at once, with no blend or
    // glide from wherever the last level left the camera (the goal, a shot in the air).
    void ResetView();
    Transform* CameraTransform() const { return cam ? &cam->GetTransform() : nullptr; }
    static void ResetStatics() { curSwipeFrameNormalized = curSwipeNormalized = {}; }

    void OnConstruct() override { Default = this; }
    void OnCreate() override;
    void OnFrame() override;
    void OnLateFrame() override;
    void OnDestroy() override {
        if (Default == this) Default = nullptr;
    }
    static void Describe(Fields<MonoCamera>& f);

private:
    void Activate(bool topDown, bool pointing, bool transit);
};

} // namespace Dravik::Source
