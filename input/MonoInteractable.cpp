/*
 * Turns pointer events into drags and clicks. OnBeginDrag records where the element and the
 * pointer were, and OnFrame calls UpdateDrag while isDrag holds, which works out each step from
 * those start values. Whether a parent canvas was found in OnEnable decides between layer and
 * world coordinates throughout, so the start values and the later steps must use the same branch.
 */
#include "input/MonoInteractable.h"

#include <exception>

#include "flow/LayerDefault.h"
#include "input/MonoCamera.h"
#include "input/UIHelper.h"
#include "passing/Geometry.h"
#include "platform/core/Input.h"
#include "services/ProcessorDebug.h"

namespace Dravik::Source {

namespace {

Vec2 XY(Vec3 v) { return {v.x, v.y}; }

// The rig's own camera comes first; the scene's main camera serves when there is no rig or it has
// no camera.
Camera* MainCamera(const Scene& scene) {
    if (MonoCamera::Default && MonoCamera::Default->cam) return MonoCamera::Default->cam.Get();
    return Camera::Main(scene);
}

} // namespace

void MonoInteractable::SetInteractable(bool value) {
    interactable_ = value;
    if (Collider2D* c = collider.Get()) c->SetEnabled(value);
    isDrag = false;
}

void MonoInteractable::OnEnable() {
    ProcessorDebug::Log(this, "Enabled");
    canvas = Object().GetComponentInParent<Canvas>();
    collider = Object().GetComponent<Collider2D>();
    rigidbody2D = Object().GetComponent<RigidBody2D>();
    rect = Object().GetComponent<RectTransform>();
    const Transform& t = Tracked();
    // Seeding the previous values here keeps the first frame from reporting a change that did not
    // happen.
    prevBodyPos = XY(t.LocalPosition());
    prevAngle = t.Rotation().z;
}

void MonoInteractable::OnDisable() { ProcessorDebug::Log(this, "Disabled"); }

Transform& MonoInteractable::Tracked() const {
    if (OnLayer() && rect) return rect->GetTransform();
    return GetTransform();
}

Vec2 MonoInteractable::PointerInWorld() const {
    Camera* cam = MainCamera(GetScene());
    if (!cam) return Input::Position();
    const Vec2 screen = Input::Position();
    // Distance in front of the camera to the plane z = 0 where world elements lie.
    const float depth = Vec3::Dot(Vec3() - cam->Position(), cam->Rotation() * Vec3::Forward());
    // A camera at z = -10 looking along +z gives a depth of 10, which puts the point on the plane
    // z = 0.
    return XY(cam->ScreenToWorldPoint({screen.x, screen.y, depth}));
}

Vec2 MonoInteractable::CameraPosition() const {
    Camera* cam = MainCamera(GetScene());
    return cam ? XY(cam->Position()) : Vec2();
}

void MonoInteractable::OnBeginDrag(const PointerEventData&) {
    if (OnLayer()) {
        startBodyPos = rect ? rect->Position() : XY(GetTransform().Position());
        startDragMousePos = UIHelper::GetScreenSpaceOverlayMousePosition(*canvas);
    } else {
        startBodyPos = XY(GetTransform().Position());
        const Vec2 w = PointerInWorld();
        startDragMousePos = w;
        // The angle between the element's up direction and the pointer at the grab; UpdateDrag
        // measures it again in the same way and turns by the difference.
        startAngleDiff = MathHelper::SignedAngle2D(startBodyPos, w, startBodyPos + XY(GetTransform().Up()));
    }
    // An element that may not move does not start a drag (it still reports the start).
    isDrag = !(limitSpeed && speed == 0 && !rotating);
    OnDragStart.Raise();
}

void MonoInteractable::OnEndDrag(const PointerEventData&) {
    isDrag = false;
    OnDragEnd.Raise();
}

void MonoInteractable::OnPointerDown(const PointerEventData&) { cameraPosOnPointerDown = CameraPosition(); }

void MonoInteractable::OnPointerUp(const PointerEventData&) {
    if (!interactable_) {
        ProcessorDebug::Log(this, "Is not interactable!");
        return;
    }
    // Only x counts: a camera that went from 2.0 to 2.15 since the press has scrolled 0.15, so the
    // release is not a click.
    if (std::fabs(CameraPosition().x - cameraPosOnPointerDown.x) >= kClickCameraTolerance) return;
    // On a layer, a release while isDrag is still set is no click; a world element clicks even
    // then.
    if (!OnLayer() || !isDrag) OnClick.Raise();
}

void MonoInteractable::OnFrame() {
    try {
        const Transform& t = Tracked();
        const Vec2 pos = XY(t.LocalPosition());
        const float angle = t.Rotation().z;
        // Compared before UpdateDrag runs, so a move made by the drag in this frame is noticed in
        // the next one.
        rotationChanged = angle != prevAngle;
        prevAngle = angle;
        positionChanged = pos != prevBodyPos;
        prevBodyPos = pos;
        if (!isDrag || !interactable_) return;
        UpdateDrag();
    } catch (const std::exception& e) {
        ProcessorDebug::LogError(this, e.what());
    }
}

void MonoInteractable::UpdateDrag() {
    const float dt = LayerDefault::DeltaTime();
    if (OnLayer()) {
        if (!rect) return;
        const Vec2 m = UIHelper::GetScreenSpaceOverlayMousePosition(*canvas);
        const Vec2 at = rect->Position();
        // Pointer travel minus element travel since the grab. If the pointer went from 10 to 16
        // and the element from 3 to 5, the step is 6 - 2 = 4, and at 9 the element is again 7
        // behind the pointer.
        Vec2 step = (m - startDragMousePos) - (at - startBodyPos);
        if (limitSpeed) {
            const Vec2 toPointer = m - at;
            step = step.Normalized() * (dt * speed);
            if (step.Length() > toPointer.Length()) step = toPointer;
        }
        rect->SetPosition(at + step);
        return;
    }
    Transform& t = GetTransform();
    const Vec2 w = PointerInWorld();
    const Vec2 position = XY(t.Position());
    if (rotating) {
        const float f = MathHelper::SignedAngle2D(position, w, position + XY(t.Up()));
        // Only the change since the grab is applied, so taking hold off-axis causes no jump: 30
        // degrees at the grab and 42 now turns z by -12.
        t.SetEulerAngles(t.EulerAngles() + Vec3(0, 0, -1) * (f - startAngleDiff));
        return;
    }
    const Vec2 desired = (w - startDragMousePos) - (position - startBodyPos);
    Vec2 step = limitSpeed ? desired.Normalized() * (dt * speed) : desired;
    // Stops a limited step from overshooting: speed 10 over 0.05 s allows 0.5, but with 0.2 left
    // to go the step is 0.2.
    if (step.Length() > desired.Length()) step = desired;
    const Vec2 target = position + step;
    if (rigidbody2D && physicsMove)
        rigidbody2D->MovePosition(target);
    else
        t.SetPosition({target.x, target.y, 0});
}

} // namespace Dravik::Source
