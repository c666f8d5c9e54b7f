/*
 * Switches between the virtual cameras and turns raw pointer positions into swipe values. OnCreate
 * ties each camera to its target, and the Set methods pick the view through Activate. OnFrame
 * keeps the swipe as fractions of the screen in static fields, which CurSwipe and CurSwipeFrame
 * scale back to pixels. OnLateFrame then shifts the top-down view according to the ball's x.
 */
#include "input/MonoCamera.h"

#include "field/MonoBallController.h"
#include "passing/MonoTrajectoryMarker.h"
#include "platform/core/Input.h"
#include "services/ProcessorDeferredOperation.h"

namespace Dravik::Source {

void MonoCamera::Describe(Fields<MonoCamera>& f) {
    f.Add("cam", &MonoCamera::cam)
        .Add("cameraBrain", &MonoCamera::cameraBrain)
        .Add("vcamTopDown", &MonoCamera::vcamTopDown)
        .Add("vcamPointing", &MonoCamera::vcamPointing)
        .Add("vcamTransition", &MonoCamera::vcamTransition)
        .Add("maxOffsetByX", &MonoCamera::maxOffsetByX)
        .Add("multiplierOffsetByX", &MonoCamera::multiplierOffsetByX)
        .Add("focusFactor", &MonoCamera::focusFactor);
}

// The casts come before the division so that the fraction survives: 1080 by 1920 gives 0.5625.
float MonoCamera::CurUIAspect() {
    return static_cast<float>(Input::ScreenWidth()) / static_cast<float>(Input::ScreenHeight());
}

Vec2 MonoCamera::CurSwipeFrame() {
    return {curSwipeFrameNormalized.x * static_cast<float>(Input::ScreenWidth()),
            curSwipeFrameNormalized.y * static_cast<float>(Input::ScreenHeight())};
}

Vec2 MonoCamera::CurSwipe() {
    return {curSwipeNormalized.x * static_cast<float>(Input::ScreenWidth()),
            curSwipeNormalized.y * static_cast<float>(Input::ScreenHeight())};
}

// Needs a live camera. The size is vertical, so multiplying by the aspect gives the horizontal
// one: 10 at 0.5625 is 5.625.
float MonoCamera::OrthographicWidth() const {
    VirtualCamera* live = CurActiveVCam();
    const float aspect = live->LensAspect();
    return live->lens.OrthographicSizeAt(aspect) * aspect;
}

VirtualCamera* MonoCamera::CurActiveVCam() const { return cameraBrain ? cameraBrain->LiveCamera() : nullptr; }

void MonoCamera::OnCreate() {
    // Looked up once and kept; when it is null, OnLateFrame does nothing.
    vc_TopDown_CameraOffset = vcamTopDown ? vcamTopDown->Object().GetComponent<CameraOffset>() : nullptr;
    MonoBallController* ball = MonoBallController::Default;
    if (vcamTopDown && MonoBallTracker::Default) vcamTopDown->SetFollow(&MonoBallTracker::Default->Object());
    if (vcamPointing && ball) vcamPointing->SetFollow(&ball->Object());
    if (vcamTransition && ball) {
        vcamTransition->SetFollow(&ball->Object());
        vcamTransition->SetLookAt(&ball->Object());
    }
    // The operation runs later, when this component may be gone, so it holds a Ref and tests it
    // instead of capturing this.
    Ref<MonoCamera> self(this);
    ProcessorDeferredOperation::Default->Add(
        [self] {
            if (!self) return;
            if (VirtualCamera* live = self->CurActiveVCam()) self->originCamPos = live->GetTransform().Position();
            if (self->cam) self->originCamOrtSize = self->cam->orthographicSize;
        },
        true, 1);
}

void MonoCamera::Activate(bool topDown, bool pointing, bool transit) {
    if (vcamTopDown) vcamTopDown->Object().SetActive(topDown);
    if (vcamPointing) vcamPointing->Object().SetActive(pointing);
    if (vcamTransition) vcamTransition->Object().SetActive(transit);
}

void MonoCamera::SetTopDownCamera() {
    Activate(true, false, false);
    if (MonoBallController::Default && MonoBallController::Default->particlesOnEpicHit)
        MonoBallController::Default->particlesOnEpicHit->Stop();
}

void MonoCamera::SetPointingCamera(SceneObject& lookAt) {
    if (vcamPointing) vcamPointing->SetLookAt(&lookAt);
    Activate(false, true, false);
    if (MonoBallController::Default && MonoBallController::Default->particlesOnEpicHit)
        MonoBallController::Default->particlesOnEpicHit->Stop();
}

// The epic hit particles belong to this view: it starts them, and switching to either of the other
// two stops them.
void MonoCamera::SetTransitCamera() {
    Activate(false, false, true);
    if (MonoBallController::Default && MonoBallController::Default->particlesOnEpicHit)
        MonoBallController::Default->particlesOnEpicHit->Play();
}

void MonoCamera::ResetView() {
    // The top-down camera is made active first, so that the snap and the cut apply to the view
    // that will be shown.
    SetTopDownCamera();
    if (vcamTopDown) vcamTopDown->SnapToTarget();
    if (cameraBrain) cameraBrain->Cut();
}

void MonoCamera::OnFrame() {
    if (!CurActiveVCam()) return;
    if (Input::Held()) {
        const Vec2 p(Input::Position().x / static_cast<float>(Input::ScreenWidth()),
                     Input::Position().y / static_cast<float>(Input::ScreenHeight()));
        // Previous minus current, so the swipe runs against the finger: moving from x 0.50 to 0.60
        // gives -0.10, or -108 pixels on a screen 1080 wide.
        const Vec2 delta = prevTouchPos - p;
        if (prevTouchPos.x != 0 || prevTouchPos.y != 0) { // the first frame of a press only records
            curSwipeFrameNormalized = delta;
            curSwipeNormalized = curSwipeNormalized + delta;
        }
        prevTouchPos = p;
    } else {
        // Zero in prevTouchPos means that no press is under way, so a release has to clear it or
        // the next press would count the jump between the two touches as a swipe.
        curSwipeFrameNormalized = curSwipeNormalized = prevTouchPos = {};
    }
}

void MonoCamera::OnLateFrame() {
    if (!vc_TopDown_CameraOffset || !MonoBallController::Default) return;
    const float x = MonoBallController::Default->GetTransform().Position().x;
    // With the default factor 0.5 and limit 3, a ball at x = 4 shifts the view by 2, and one at x
    // = 10 by 3 instead of 5.
    vc_TopDown_CameraOffset->offset.x = Clamp(x * multiplierOffsetByX, -maxOffsetByX, maxOffsetByX);
}

} // namespace Dravik::Source
