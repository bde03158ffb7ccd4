/*
 * Builds each primitive as a fresh Mesh by laying down vertices in a fixed pattern and then
 * joining them by index, so the index arithmetic in a function depends on the order of its
 * push_backs. Four-cornered faces go through addQuad, while caps and tips add single triangles.
 * Corners are shared between neighbouring faces, and only the quads carry texture coordinates.
 * Segment and side counts that are too small are raised to the least that works.
 */
#include "engine/core/Mesh.h"

#include <cmath>
#include <numbers>

namespace engine::primitives {

namespace {
constexpr double kDegToRad = std::numbers::pi / 180.0;

// Splits the face along its a-c diagonal. The corners must run around the outline, and their order
// sets which way both triangles face: for quad() the cross product of (b - a) and (c - a) points
// to +z.
void addQuad(Mesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
}
}  // namespace

Mesh quad(double width, double height) {
    Mesh mesh;
    const double hw = width / 2, hh = height / 2;
    mesh.vertices = {{-hw, -hh, 0}, {hw, -hh, 0}, {hw, hh, 0}, {-hw, hh, 0}};
    // v grows downwards in the image, so the two lower corners, which come first, take v = 1.
    mesh.uvs = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    addQuad(mesh, 0, 1, 2, 3);
    return mesh;
}

Mesh quad(double width, double height, const std::array<float, 4>& uvRect) {
    Mesh mesh = quad(width, height);
    const auto [u0, v0, u1, v1] = uvRect;
    // Same corner order as above. The rectangle {0.5, 0, 1, 0.5}, an image's top right quarter,
    // gives the lower left corner (0.5, 0.5).
    mesh.uvs = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    return mesh;
}

Mesh annularSector(double innerRadius, double outerRadius, double startDegrees, double endDegrees, int segments) {
    Mesh mesh;
    if (segments < 1) segments = 1;
    // One more spoke than there are slices: 0 to 90 degrees in 3 segments needs spokes at 0, 30,
    // 60 and 90.
    for (int i = 0; i <= segments; ++i) {
        const double a = (startDegrees + (endDegrees - startDegrees) * i / segments) * kDegToRad;
        const double s = std::sin(a), c = std::cos(a);
        mesh.vertices.push_back({innerRadius * s, innerRadius * c, 0});
        mesh.vertices.push_back({outerRadius * s, outerRadius * c, 0});
    }
    for (int i = 0; i < segments; ++i) {
        // Each spoke added an inner vertex and then an outer one, so spoke i starts at 2i and the
        // next at 2i + 2.
        const auto k = static_cast<uint32_t>(2 * i);
        addQuad(mesh, k, k + 1, k + 3, k + 2);
    }
    return mesh;
}

Mesh cylinder(double radius, double length, int sides) {
    Mesh mesh;
    if (sides < 3) sides = 3;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        mesh.vertices.push_back({radius * std::cos(a), radius * std::sin(a), 0});
        mesh.vertices.push_back({radius * std::cos(a), radius * std::sin(a), length});
    }
    const auto n = static_cast<uint32_t>(sides);
    // The cap centres follow the 2n rim vertices; with 6 sides they are 12 and 13.
    const uint32_t bottomCentre = 2 * n, topCentre = 2 * n + 1;
    mesh.vertices.push_back({0, 0, 0});
    mesh.vertices.push_back({0, 0, length});
    for (uint32_t i = 0; i < n; ++i) {
        // Wraps the last side round to the first vertex pair, closing the tube without duplicates.
        const uint32_t j = (i + 1) % n;
        addQuad(mesh, 2 * i, 2 * j, 2 * j + 1, 2 * i + 1);
        // The two caps run round in opposite directions so that each faces away from the solid.
        mesh.indices.insert(mesh.indices.end(), {bottomCentre, 2 * j, 2 * i});
        mesh.indices.insert(mesh.indices.end(), {topCentre, 2 * i + 1, 2 * j + 1});
    }
    return mesh;
}

Mesh cone(double radius, double length, int sides) {
    Mesh mesh;
    if (sides < 3) sides = 3;
    for (int i = 0; i < sides; ++i) {
        const double a = 2 * std::numbers::pi * i / sides;
        mesh.vertices.push_back({radius * std::cos(a), radius * std::sin(a), 0});
    }
    const auto n = static_cast<uint32_t>(sides);
    mesh.vertices.push_back({0, 0, length});
    mesh.vertices.push_back({0, 0, 0});
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        // Vertex n is the tip and n + 1 the centre of the base.
        mesh.indices.insert(mesh.indices.end(), {i, j, n});
        mesh.indices.insert(mesh.indices.end(), {n + 1, j, i});
    }
    return mesh;
}

Mesh box(const Vector3& size) {
    Mesh mesh;
    const double x = size.x / 2, y = size.y / 2, z = size.z / 2;
    // The bits of i choose the sides: corner 5, binary 101, is (+x, -y, +z). The face lists below
    // rely on this numbering.
    for (int i = 0; i < 8; ++i) mesh.vertices.push_back({(i & 1) ? x : -x, (i & 2) ? y : -y, (i & 4) ? z : -z});
    addQuad(mesh, 0, 2, 3, 1);  // -z
    addQuad(mesh, 4, 5, 7, 6);  // +z
    addQuad(mesh, 0, 1, 5, 4);  // -y
    addQuad(mesh, 2, 6, 7, 3);  // +y
    addQuad(mesh, 0, 4, 6, 2);  // -x
    addQuad(mesh, 1, 3, 7, 5);  // +x
    return mesh;
}

Mesh lathe(const std::vector<std::array<double, 2>>& profile, int sides) {
    Mesh mesh;
    if (sides < 3) sides = 3;
    const auto n = static_cast<uint32_t>(sides);
    for (const auto& [z, r] : profile)
        for (int i = 0; i < sides; ++i) {
            // A ring of radius 0 still gets all its `sides` coincident vertices, so ring k starts
            // at k * n whatever the profile.
            const double a = 2 * std::numbers::pi * i / sides;
            mesh.vertices.push_back({r * std::cos(a), r * std::sin(a), z});
        }
    // Writing ring + 1 < size, not ring < size - 1, keeps an empty profile from wrapping round to
    // a huge unsigned count. End rings get no caps.
    for (uint32_t ring = 0; ring + 1 < profile.size(); ++ring)
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t j = (i + 1) % n, here = ring * n, next = (ring + 1) * n;
            // A side that shrinks to the axis is a fan of triangles, not of flat quads.
            if (profile[ring][1] == 0)
                mesh.indices.insert(mesh.indices.end(), {here, next + j, next + i});
            else if (profile[ring + 1][1] == 0)
                mesh.indices.insert(mesh.indices.end(), {here + i, here + j, next});
            else
                addQuad(mesh, here + i, here + j, next + j, next + i);
        }
    return mesh;
}

}  // namespace engine::primitives
