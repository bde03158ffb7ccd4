// A perspective camera looking along its object's forward (+z) axis. Screen points are in pixels
// with the origin at the bottom-left corner of the screen.
#pragma once

#include "engine/core/Object.h"

namespace engine {

class Camera final : public Component {
public:
    const char* typeName() const override { return "Camera"; }

    // The first camera of the running scene whose object is tagged "MainCamera", or null.
    static Ref<Camera> main();

    float fieldOfView = 60;  // vertical, in degrees
    float nearClipPlane = 0.1f;
    float farClipPlane = 1000;
    // Width to height of the view. 0 follows the screen; a fixed value shows the same view on
    // every screen, stretched to fill it, as the scoreboard's reference screen is.
    float aspect = 0;

    double effectiveAspect() const;

    // x and y in screen pixels, z the distance in front of the camera along its forward axis.
    Vector3 WorldToScreenPoint(const Vector3& worldPoint) const;
    // The ray from the near plane through a screen point (z is ignored).
    Ray ScreenPointToRay(const Vector3& screenPoint) const;

    // For the renderer: world to camera space (x right, y up, z forward) and the projection to
    // clip space, with the view's effective aspect.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

private:
    double tanHalfFov() const;
};

}  // namespace engine
