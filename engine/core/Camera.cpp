/*
 * Maps points between the world, the camera's space and the screen for a perspective view.
 * Projection, WorldToScreenPoint and ScreenPointToRay all build on tanHalfFov and effectiveAspect,
 * so a change to one mapping must be made in the others or picking no longer matches what is
 * drawn.
 */
#include "engine/core/Camera.h"

#include "engine/core/Scene.h"
#include "engine/core/Services.h"

#include <cmath>
#include <numbers>

namespace engine {

Ref<Camera> Camera::main() {
    // The list of cameras is kept by the scene; the tag is looked at on every call, since a
    // script may move the main camera's tag to another.
    for (Camera* camera : currentScene().cachedComponentsOfType<Camera>())
        if (camera->gameObject()->tag() == "MainCamera") return camera;
    return nullptr;
}

double Camera::effectiveAspect() const {
    return aspect > 0 ? double(aspect) : double(Screen::width()) / Screen::height();
}

// Dividing by 360 both halves the angle and converts it to radians: 60 degrees gives tan 30, about
// 0.577.
double Camera::tanHalfFov() const { return std::tan(double(fieldOfView) * std::numbers::pi / 360.0); }

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Ref<Transform> t = transform();
    // The scale is fixed at 1, so scaling the camera's object does not stretch the view.
    return Matrix4x4::TRS(t->position(), t->rotation(), {1, 1, 1}).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    const double shape = effectiveAspect();
    // Maps camera space (z forward) to clip space with depth in -1..1.
    const double f = 1.0 / tanHalfFov();
    const double n = nearClipPlane, fa = farClipPlane;
    Matrix4x4 p;
    p.m[0][0] = f / shape;
    p.m[1][1] = f;
    // With w equal to the camera depth (the 1 in the last row), z = n comes out as -n / n = -1 and
    // z = fa as 1. The two planes must differ.
    p.m[2][2] = (fa + n) / (fa - n);
    p.m[2][3] = -2 * fa * n / (fa - n);
    p.m[3][2] = 1;
    return p;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& worldPoint) const {
    const double width = Screen::width(), height = Screen::height();
    const Ref<Transform> t = transform();
    const Vector3 c = Quaternion::Inverse(t->rotation()) * (worldPoint - t->position());
    const double depth = c.z;
    const double tanHalf = tanHalfFov();
    // Behind the camera the depth is negative and the point is mirrored through the centre, so
    // callers need the returned z to tell.
    const double ndcX = double(c.x) / (depth * tanHalf * effectiveAspect());
    const double ndcY = double(c.y) / (depth * tanHalf);
    return {(ndcX + 1) * 0.5 * width, (ndcY + 1) * 0.5 * height, depth};
}

Ray Camera::ScreenPointToRay(const Vector3& screenPoint) const {
    const double width = Screen::width(), height = Screen::height();
    const double tanHalf = tanHalfFov();
    const double ndcX = 2.0 * screenPoint.x / width - 1;
    const double ndcY = 2.0 * screenPoint.y / height - 1;
    const Vector3 local{ndcX * tanHalf * effectiveAspect(), ndcY * tanHalf, 1};
    const Ref<Transform> t = transform();
    const Quaternion rotation = t->rotation();
    // local has z = 1, so scaling it by the near distance lands on the near plane; it must not be
    // normalized before that.
    return {t->position() + rotation * (local * double(nearClipPlane)), (rotation * local).normalized()};
}

}  // namespace engine
