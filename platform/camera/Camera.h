// The rendering camera: a component that turns its object's placement and a lens into
// view and projection matrices, converts between world points and screen pixels, and
// gives the view frustum. The renderer draws through the main camera; the game reads
// it for screen conversions and visibility. The aspect comes from the screen
// (Input::ScreenWidth/Height) unless a fixed one is set.
#pragma once

#include "platform/camera/Geometry.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Component.h"

namespace Dravik {

enum class Projection { Perspective, Orthographic };

class Camera : public Component {
    DRAVIK_COMPONENT(Camera)
public:
    Projection projection = Projection::Perspective;
    float fieldOfView = 60;      // vertical, degrees (perspective)
    float orthographicSize = 5;  // half the vertical extent, world units (orthographic)
    float nearClip = 0.3f;       // world units
    float farClip = 1000;        // world units
    float aspect = 0;            // width / height; 0 follows the screen

    static void Describe(Fields<Camera>& f);

    // The first active, enabled camera of the scene (creation order), or null.
    static Camera* Main(const Scene& scene);

    bool Orthographic() const { return projection == Projection::Orthographic; }
    float Aspect() const;
    int PixelWidth() const;  // the screen's, in pixels
    int PixelHeight() const;
    Vec3 Position() const;
    Quat Rotation() const;

    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;
    Mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }
    Frustum ViewFrustum() const { return Frustum::FromMatrix(ViewProjection()); }

    // Screen pixels, origin bottom-left; z = distance in front of the camera along its
    // forward axis (negative behind it), world units.
    Vec3 WorldToScreenPoint(Vec3 world) const;
    // The inverse: pixel x, y and z = distance in front of the camera.
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    // Viewport fractions: (0, 0) bottom-left to (1, 1) top-right.
    Vec3 WorldToViewportPoint(Vec3 world) const;

    void OnConstruct() override;
    void OnDestroy() override;
};

// True when the world box intersects the camera's view volume (the six frustum planes).
bool IsVisible(const Camera& camera, const Bounds& worldBounds);

} // namespace Dravik

DRAVIK_ENUM(Dravik::Projection, {"Perspective", Dravik::Projection::Perspective},
            {"Orthographic", Dravik::Projection::Orthographic})
