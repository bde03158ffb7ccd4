// Triangle meshes and the primitives that scene files build them from. Colliders and the
// renderer share them.
#pragma once

#include "engine/core/Math.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

struct Mesh {
    std::vector<Vector3> vertices;
    std::vector<uint32_t> indices;  // three per triangle
    // Texture coordinates per vertex, (0, 0) the image's top left; empty for untextured shapes.
    std::vector<std::array<float, 2>> uvs;

    size_t triangleCount() const { return indices.size() / 3; }
};

// All primitives are built in the object's local space.
namespace primitives {

// A flat rectangle in the xy plane, centred on the origin, facing +z, with an image's top left
// at its (-x, +y) corner.
Mesh quad(double width, double height);
// The same with its image taken from the part u0..u1, v0..v1 of a texture (an atlas).
Mesh quad(double width, double height, const std::array<float, 4>& uvRect);
// A flat ring sector in the xy plane. Angles are in degrees, measured from +y towards +x;
// `segments` is the number of slices the arc is cut into. An inner radius of 0 gives a pie slice.
Mesh annularSector(double innerRadius, double outerRadius, double startDegrees, double endDegrees, int segments);
// A closed cylinder along +z from z = 0 to z = length.
Mesh cylinder(double radius, double length, int sides);
// A cone along +z with its base (radius) at z = 0 and its tip at z = length.
Mesh cone(double radius, double length, int sides);
// An axis-aligned box centred on the origin.
Mesh box(const Vector3& size);
// A solid of revolution about +z: `profile` holds (z, radius) points in order along the axis,
// each ring of the profile joined to the next by `sides` flat faces; a radius of 0 closes it.
Mesh lathe(const std::vector<std::array<double, 2>>& profile, int sides);

}  // namespace primitives

}  // namespace engine

#include "engine/core/Object.h"
#include "engine/core/Texture.h"

namespace engine {

// How a surface takes the light: plain paint, the board's sisal fibres, polished metal, wood,
// or a soft round shadow (a dark blob fading out from the middle of its texture square).
enum class Finish { Matte, Sisal, Metal, Wood, Shadow };

// How an object is drawn: its mesh, a colour, an optional texture and a finish.
class MeshRenderer final : public Component {
public:
    MeshRenderer(std::shared_ptr<const Mesh> mesh, std::array<float, 4> color, Ref<Texture> texture,
                 Finish finish = Finish::Matte)
        : mesh_(std::move(mesh)), color_(color), texture_(texture), finish_(finish) {}
    const char* typeName() const override { return "MeshRenderer"; }
    const Mesh& mesh() const { return *mesh_; }
    const std::array<float, 4>& color() const { return color_; }
    Ref<Texture> texture() const { return texture_; }
    Finish finish() const { return finish_; }

private:
    std::shared_ptr<const Mesh> mesh_;
    std::array<float, 4> color_;
    Ref<Texture> texture_;
    Finish finish_;
};

}  // namespace engine
