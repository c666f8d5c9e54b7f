/*
 * Each frame the scene stage first moves the virtual cameras, then runs the blenders, so a blender
 * reads placements from the same frame. A blender picks the live camera, takes its state and
 * writes either that state or a mix with a stored starting state to its own transform and Camera.
 * The last state written is kept, and the next blend starts from it.
 */
#include "platform/camera/CameraBlender.h"

#include "platform/scene/Transform.h"

namespace Dravik {

float EaseInOut(float t) {
    t = Clamp01(t);
    return t * t * (3.0f - 2.0f * t);
}

void CameraBlender::Describe(Fields<CameraBlender>& f) { f.Add("blendTime", &CameraBlender::blendTime); }

void CameraBlender::OnConstruct() { CameraIndex::Of(GetScene()).blenders.Add(*this); }

void CameraBlender::OnEnable() { GetScene().Extension<CameraBlendStage>(); }

void CameraBlender::OnDestroy() {
    if (auto* index = GetScene().FindExtension<CameraIndex>()) index->blenders.Remove(*this);
}

Camera* CameraBlender::OwnCamera() const {
    // The component lookup is repeated only when the scene's structure version changes; a null
    // result is kept the same way.
    if (uint64_t version = GetScene().StructureVersion(); version != cameraVersion_) {
        cameraVersion_ = version;
        camera_ = Object().GetComponent<Camera>();
    }
    return camera_;
}

float CameraBlender::BlendWeight() const {
    if (!blending_ || blendTime <= 0) return 1.0f;
    return EaseInOut(elapsed_ / blendTime);
}

VirtualCamera* CameraBlender::PickLive(const std::vector<VirtualCamera*>& candidates) {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* v : candidates) {
        // With priorities 10, 20, 20 and activation serials 5, 3, 4 the third camera wins:
        // priority first, then the later serial. The list is not filtered here, so callers pass
        // only usable cameras.
        if (!best || v->priority > best->priority ||
            (v->priority == best->priority && v->ActivationSerial() > best->ActivationSerial()))
            best = v;
    }
    return best;
}

void CameraBlender::Apply(const CameraState& s) {
    output_ = s;
    hasOutput_ = true;
    Transform& t = GetTransform();
    t.SetPosition(s.position);
    t.SetRotation(s.rotation);
    if (Camera* cam = OwnCamera()) {
        // Only these two lens values are driven; projection, clip distances and aspect stay as set
        // on the Camera.
        cam->fieldOfView = s.fieldOfView;
        cam->orthographicSize = s.orthographicSize;
    }
}

void CameraBlender::Blend(float dt) {
    if (camerasVersion_ != GetScene().StructureVersion()) CameraIndex::Of(GetScene()).cameras.Kept(GetScene(), cameras_, camerasVersion_);
    active_.clear();
    for (VirtualCamera* v : cameras_)
        if (v->IsActiveAndEnabled()) active_.push_back(v);
    VirtualCamera* next = PickLive(active_);
    const bool cutNow = cutNext_;
    // The request is spent in this frame even when no camera is active.
    cutNext_ = false;
    if (cutNow) blending_ = false;
    if (!next) {
        live_ = nullptr;
        blending_ = false;
        return;
    }
    if (next != live_.Get()) {
        // Blend from wherever the camera is now, so a change during a blend stays smooth.
        bool cut = !hasOutput_ || blendTime <= 0 || cutNow;
        // The first output cuts, as there is no earlier one to blend from. After a spell without a
        // live camera hasOutput_ is still true, so the next camera blends in from the last output.
        if (!hasOutput_) {
            Camera* cam = OwnCamera();
            from_.position = GetTransform().Position();
            from_.rotation = GetTransform().Rotation();
            if (cam) from_.fieldOfView = cam->fieldOfView, from_.orthographicSize = cam->orthographicSize;
        } else {
            from_ = output_;
        }
        live_ = next;
        blending_ = !cut;
        // Time is not advanced in the frame of the change, so a blend's first frame has weight 0
        // and shows from_ unchanged.
        elapsed_ = 0;
    } else if (blending_) {
        elapsed_ += dt;
        // Also ends the blend when blendTime is set to 0 midway, before the division below.
        if (elapsed_ >= blendTime) blending_ = false;
    }
    CameraState to = next->State();
    if (!blending_) {
        // Written every frame, so changes made directly to this transform or these lens values do
        // not last.
        Apply(to);
        return;
    }
    // With blendTime 0.5 and 0.125 s elapsed, t is 0.25 and the weight 0.15625. `to` is read anew
    // each frame, so the blend follows a moving target.
    float w = EaseInOut(elapsed_ / blendTime);
    CameraState s;
    s.position = Vec3::Lerp(from_.position, to.position, w);
    s.rotation = Quat::Slerp(from_.rotation, to.rotation, w);
    s.fieldOfView = Lerp(from_.fieldOfView, to.fieldOfView, w);
    s.orthographicSize = Lerp(from_.orthographicSize, to.orthographicSize, w);
    Apply(s);
}

CameraBlendStage::CameraBlendStage(Scene& scene) : scene_(scene), index_(CameraIndex::Of(scene)) {
    scene_.AddSystem(SystemStage::AfterLateFrame, this);
}

CameraBlendStage::~CameraBlendStage() { scene_.RemoveSystem(this); }

void CameraBlendStage::RunStage(SystemStage, float dt) {
    index_.cameras.Kept(scene_, cameras_, camerasVersion_);
    // Cameras that are not live move too, so their damping is up to date when they take over.
    for (VirtualCamera* v : cameras_)
        if (v->IsActiveAndEnabled()) scene_.Invoke(*v, [&] { v->UpdatePlacement(dt); });
    index_.blenders.Kept(scene_, blenders_, blendersVersion_);
    for (CameraBlender* b : blenders_)
        if (b->IsActiveAndEnabled()) scene_.Invoke(*b, [&] { b->Blend(dt); });
}

} // namespace Dravik
