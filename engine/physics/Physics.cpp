/*
 * Casts a ray against every collider of the current scene and keeps the nearest triangle hit. Each
 * collider caches its vertices and bounding box in world space. A ray is tested against the box
 * first, and only if it gets there against the triangles. The arithmetic is in doubles, and the
 * result is narrowed to float at the end.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Scene.h"
#include "engine/core/Services.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

struct DVec {
    double x, y, z;
};
DVec sub(DVec a, DVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
DVec cross(DVec a, DVec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(DVec a, DVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
DVec toD(const Vector3& v) { return {v.x, v.y, v.z}; }

// Moller-Trumbore: distance along the ray to the triangle, or a negative value for a miss.
double intersect(DVec origin, DVec dir, DVec a, DVec b, DVec c) {
    const DVec e1 = sub(b, a), e2 = sub(c, a);
    const DVec p = cross(dir, e2);
    const double det = dot(e1, p);
    // A ray parallel to the triangle, or a triangle without area, gives a determinant near zero.
    // Testing its magnitude alone lets either side be hit.
    if (std::fabs(det) < 1e-14) return -1;
    const double inv = 1.0 / det;
    const DVec s = sub(origin, a);
    const double u = dot(s, p) * inv;
    if (u < 0 || u > 1) return -1;
    const DVec q = cross(s, e1);
    const double v = dot(dir, q) * inv;
    if (v < 0 || u + v > 1) return -1;
    // With a = (0,0,0), b = (1,0,0), c = (0,1,0), a ray from (0.25,0.25,-2) along +z gives u = v =
    // 0.25 and a distance of 2. A triangle behind the origin comes out negative.
    return dot(e2, q) * inv;
}

// Slab test of the ray against the box [lo, hi]: false when it cannot reach it within maxT.
bool reachesBox(DVec origin, DVec dir, DVec lo, DVec hi, double maxT) {
    // The interval starts at 0, so a box wholly behind the origin is rejected while an origin
    // inside the box passes.
    double tMin = 0, tMax = maxT;
    const double o[3] = {origin.x, origin.y, origin.z}, d[3] = {dir.x, dir.y, dir.z};
    const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces there is nothing to divide by: the origin must already
        // lie between them.
        if (std::fabs(d[i]) < 1e-15) {
            if (o[i] < l[i] || o[i] > h[i]) return false;
            continue;
        }
        double t0 = (l[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        tMin = std::max(tMin, t0);
        tMax = std::min(tMax, t1);
        if (tMin > tMax) return false;
    }
    return true;
}

}  // namespace

const Collider::WorldShape& Collider::worldShape() const {
    const Transform& t = *transform();
    const uint64_t version = t.worldVersion();
    // The flag covers the first call, when the stored version means nothing yet.
    if (worldValid_ && version == worldVersion_) return world_;
    const Matrix4x4& toWorld = t.localToWorldMatrix();
    world_.vertices.clear();
    // An inverted box, which the first vertex replaces. A mesh without vertices keeps it, so
    // Raycast checks for that before using the box.
    Vector3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
    for (const Vector3& v : mesh_->vertices) {
        const Vector3 w = toWorld.MultiplyPoint3x4(v);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
        world_.vertices.push_back(w);
    }
    world_.lo = lo;
    world_.hi = hi;
    worldVersion_ = version;
    worldValid_ = true;
    return world_;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) {
    const DVec origin = toD(ray.origin);
    // At unit length, t is a distance in world units and can be compared with maxDistance.
    const DVec dir = toD(ray.direction.normalized());
    double best = std::numeric_limits<double>::infinity();
    Collider* bestCollider = nullptr;

    for (Collider* collider : currentScene().cachedComponentsOfType<Collider>()) {
        const Mesh& mesh = collider->mesh();
        const Collider::WorldShape& shape = collider->worldShape();
        // Once something is hit, boxes that begin beyond it are skipped.
        const double reach = std::min<double>(maxDistance, best);
        if (shape.vertices.empty() || !reachesBox(origin, dir, toD(shape.lo), toD(shape.hi), reach)) continue;
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const double t =
                intersect(origin, dir, toD(shape.vertices[mesh.indices[i]]), toD(shape.vertices[mesh.indices[i + 1]]),
                          toD(shape.vertices[mesh.indices[i + 2]]));
            if (t >= 0 && t <= maxDistance && t < best) {
                best = t;
                bestCollider = collider;
            }
        }
    }
    // On a miss, hit is left as the caller passed it.
    if (!bestCollider) return false;
    hit.distance = static_cast<float>(best);
    hit.point = {origin.x + dir.x * best, origin.y + dir.y * best, origin.z + dir.z * best};
    hit.collider = bestCollider;
    return true;
}

}  // namespace engine
