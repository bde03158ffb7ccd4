// Mesh colliders and ray casts against them.
#pragma once

#include "engine/core/Mesh.h"
#include "engine/core/Object.h"

#include <memory>
#include <vector>

namespace engine {

class Collider final : public Component {
public:
    explicit Collider(std::shared_ptr<const Mesh> mesh) : mesh_(std::move(mesh)) {}
    const char* typeName() const override { return "MeshCollider"; }
    const Mesh& mesh() const { return *mesh_; }

    // The mesh's vertices in world space and their bounding box, recomputed only when the
    // object (or one above it) has moved since the last ray cast: a static board's shapes are
    // made once.
    struct WorldShape {
        std::vector<Vector3> vertices;
        Vector3 lo, hi;
    };
    const WorldShape& worldShape() const;

private:
    std::shared_ptr<const Mesh> mesh_;
    mutable WorldShape world_;
    mutable uint64_t worldVersion_ = 0;
    mutable bool worldValid_ = false;
};

struct RaycastHit {
    Vector3 point;
    float distance = 0;
    Ref<Collider> collider;
};

struct Physics {
    // The nearest collider of the running scene that the ray meets within maxDistance.
    // Triangles are hit from either side.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance);
};

}  // namespace engine
