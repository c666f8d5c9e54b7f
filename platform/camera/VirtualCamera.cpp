/*
 * Places a virtual camera relative to its target and reports the result as a CameraState.
 * UpdatePlacement moves the transform first and aims it afterwards, carrying damping over from the
 * previous position. State then reads the transform, adds the enabled CameraOffset components and
 * works out the lens for the current aspect. Offsets go only into the returned state, never back
 * into the transform, so they do not build up from frame to frame.
 */
#include "platform/camera/VirtualCamera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Input.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

namespace Dravik {

namespace {
// Shared by all scenes and raised before use, so the first activation gets 1 and later ones always
// rank higher.
uint64_t g_activations = 0;

// `share` keeps the part of the way taken in a frame: frames of one length with one
// damping take the same part.
Vec3 Damp(Vec3 current, Vec3 target, float damping, float dt, Memo<float, float, float>& share) {
    if (damping <= 0 || dt <= 0) return target;
    // The exponential makes the result independent of frame length for a still target: with
    // damping 1, one step of 1 s covers about 63% of the way, and so do two of 0.5 s.
    float a = share.Get([](float time, float constant) { return 1.0f - std::exp(-time / constant); }, dt, damping);
    return current + (target - current) * a;
}
} // namespace

void Lens::Describe(Fields<Lens>& f) {
    f.Add("fieldOfView", &Lens::fieldOfView)
        .Add("orthographicSize", &Lens::orthographicSize)
        .Add("aspect", &Lens::aspect)
        .Add("minHalfWidth", &Lens::minHalfWidth);
}

float Lens::OrthographicSizeAt(float aspect) const {
    // Written as !(aspect > 0) so that NaN is caught along with zero and negatives, before the
    // division.
    if (minHalfWidth <= 0 || !(aspect > 0)) return orthographicSize;
    // Half width is half height times aspect. With minHalfWidth 4 and aspect 0.5 a size of 5 grows
    // to 8, so narrow screens still show the full width.
    return std::max(orthographicSize, minHalfWidth / aspect);
}

void FollowBody::Describe(Fields<FollowBody>& f) {
    f.Add("offset", &FollowBody::offset).Add("damping", &FollowBody::damping);
}

void OrbitalBody::Describe(Fields<OrbitalBody>& f) {
    f.Add("offset", &OrbitalBody::offset)
        .Add("speed", &OrbitalBody::speed)
        .Add("heading", &OrbitalBody::heading)
        .Add("axisValue", &OrbitalBody::axisValue)
        .Add("damping", &OrbitalBody::damping);
}

void VirtualCamera::Describe(Fields<VirtualCamera>& f) {
    f.Add("priority", &VirtualCamera::priority)
        .Add("follow", &VirtualCamera::follow)
        .Add("lookAt", &VirtualCamera::lookAt)
        .Add("body", &VirtualCamera::body)
        .Add("followBody", &VirtualCamera::followBody)
        .Add("orbital", &VirtualCamera::orbital)
        .Add("lens", &VirtualCamera::lens);
}

void CameraOffset::Describe(Fields<CameraOffset>& f) { f.Add("offset", &CameraOffset::offset); }

float VirtualCamera::LensAspect() const {
    if (lens.aspect > 0) return lens.aspect;
    int h = Input::ScreenHeight() > 0 ? Input::ScreenHeight() : 1;
    return static_cast<float>(Input::ScreenWidth()) / static_cast<float>(h);
}

void VirtualCamera::OnConstruct() { CameraIndex::Of(GetScene()).cameras.Add(*this); }

void VirtualCamera::OnDestroy() {
    if (auto* index = GetScene().FindExtension<CameraIndex>()) index->cameras.Remove(*this);
}

void VirtualCamera::OnEnable() {
    activation_ = ++g_activations;
    placedOnce_ = false; // a camera that comes back starts at its target, not where it was left
}

void VirtualCamera::UpdatePlacement(float dt) {
    Transform& t = GetTransform();
    SceneObject* target = follow.Get();
    bool snap = !placedOnce_;
    // Set even without a target, so a target assigned after the first update is approached with
    // damping, not jumped to.
    placedOnce_ = true;
    if (target && body == CameraBody::Follow) {
        Vec3 desired = target->GetTransform().Position() + followBody.offset;
        t.SetPosition(snap ? desired : Damp(t.Position(), desired, followBody.damping, dt, catchUp_));
    } else if (target && body == CameraBody::Orbital) {
        // The axis input is limited to one unit either way: speed 90 with axisValue 1 turns 45
        // degrees in 0.5 s. The heading advances on a snap frame too.
        orbital.heading = Repeat(orbital.heading + Clamp(orbital.axisValue, -1, 1) * orbital.speed * dt, 360.0f);
        Vec3 desired = target->GetTransform().Position() + Quat::AngleAxis(orbital.heading, Vec3::Up()) * orbital.offset;
        t.SetPosition(snap ? desired : Damp(t.Position(), desired, orbital.damping, dt, catchUp_));
    }
    SceneObject* aim = lookAt.Get();
    // An orbiting camera with no lookAt aims at the object it circles; a following one keeps its
    // rotation.
    if (!aim && body == CameraBody::Orbital) aim = target;
    if (aim) {
        Vec3 dir = aim->GetTransform().Position() - t.Position();
        // Closer than about 0.0001 units there is no usable direction, so the last rotation stays.
        // Rotation itself is not damped.
        if (dir.SqrLength() > 1e-8f) t.SetRotation(Quat::LookRotation(dir));
    }
}

CameraState VirtualCamera::State() const {
    const Transform& t = GetTransform();
    CameraState s;
    s.rotation = t.Rotation();
    s.position = t.Position();
    // The offset list is rebuilt only when the scene's structure version changes; enabling is
    // checked on each call below.
    if (uint64_t version = GetScene().StructureVersion(); version != offsetsVersion_) {
        offsetsVersion_ = version;
        offsets_.clear();
        Object().ForEachComponent<CameraOffset>([&](const CameraOffset& o) { offsets_.push_back(&o); });
    }
    for (const CameraOffset* o : offsets_)
        if (o->Enabled()) s.position += s.rotation * o->offset;
    s.fieldOfView = lens.fieldOfView;
    s.orthographicSize = lens.OrthographicSizeAt(LensAspect());
    return s;
}

} // namespace Dravik
