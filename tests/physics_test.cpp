// Ray casts against mesh colliders: what a dart's landing point and a touch on the board resolve
// to. The nearest collider along the ray wins, wherever the colliders sit in the scene order and
// in the transform hierarchy.
#include "engine/physics/Physics.h"
#include "engine/core/Camera.h"
#include "engine/core/Mesh.h"
#include "engine/io/SceneLoader.h"
#include "engine/runtime/Runtime.h"
#include "game/MatchController.h"
#include "tests/support/TestGame.h"
#include "tests/support/VectorText.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::Collider;
using engine::GameObject;
using engine::Physics;
using engine::Quaternion;
using engine::Ray;
using engine::RaycastHit;
using engine::Runtime;
using engine::Vector3;

using testing_support::str;

GameObject& addQuad(Runtime& runtime, const std::string& name, double width, double height, const Vector3& position) {
    GameObject& object = runtime.scene().createObject(name);
    object.transform()->setLocalPosition(position);
    object.AddComponent<Collider>(std::make_shared<const engine::Mesh>(engine::primitives::quad(width, height)));
    return object;
}

struct RayCase {
    const char* label;
    Vector3 origin;
    Vector3 direction;
    float maxDistance;
    std::optional<std::string> hitName;  // none: a miss
    Vector3 point;
};

void checkCases(const std::vector<RayCase>& cases) {
    for (const RayCase& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ": ray from " + str(c.origin) + " along " + str(c.direction));
        RaycastHit hit;
        const bool found = Physics::Raycast({c.origin, c.direction.normalized()}, hit, c.maxDistance);
        ASSERT_EQ(found, c.hitName.has_value()) << (found && hit.collider ? "hit " + hit.collider->name() : "");
        if (!found) continue;
        ASSERT_TRUE(hit.collider);
        EXPECT_EQ(hit.collider->name(), *c.hitName);
        EXPECT_NEAR(hit.point.x, c.point.x, 1e-5) << str(hit.point);
        EXPECT_NEAR(hit.point.y, c.point.y, 1e-5) << str(hit.point);
        EXPECT_NEAR(hit.point.z, c.point.z, 1e-5) << str(hit.point);
        EXPECT_NEAR(hit.distance, Vector3::Distance(c.origin, c.point), 1e-5);
    }
}

TEST(Raycast, NearestColliderAlongTheRayWithinReach) {
    Runtime runtime;
    // The far one first in scene order, so the nearest must win on distance, not order.
    addQuad(runtime, "Far", 4, 4, {0, 0, -1});
    addQuad(runtime, "Near", 1, 1, {0, 0, 1});
    addQuad(runtime, "Side", 1, 1, {3, 0, 0});

    const Vector3 down{0, 0, -1};
    checkCases({
        {"both in line, near wins", {0, 0, 5}, down, 100, "Near", {0, 0, 1}},
        {"off the near quad's edge only the far one", {0.7, 0.2, 5}, down, 100, "Far", {0.7, 0.2, -1}},
        {"slanted ray", {0, 0, 5}, {0.1, 0.05, -1}, 100, "Near", {0.4, 0.2, 1}},
        {"near quad just within reach", {0, 0, 5}, down, 4.01f, "Near", {0, 0, 1}},
        {"near quad beyond reach, far one too", {0, 0, 5}, down, 3.9f, std::nullopt, {}},
        {"far quad beyond reach", {0.7, 0.2, 5}, down, 5.5f, std::nullopt, {}},
        {"far quad just within reach", {0.7, 0.2, 5}, down, 6.01f, "Far", {0.7, 0.2, -1}},
        {"from between them, the far one ahead", {0, 0, 0}, down, 100, "Far", {0, 0, -1}},
        {"from behind: triangles count from either side", {0, 0, -5}, {0, 0, 1}, 100, "Far", {0, 0, -1}},
        {"from behind, off the far quad", {2.2, 0, -5}, {0, 0, 1}, 100, std::nullopt, {}},
        {"pointing away", {0, 0, 5}, {0, 0, 1}, 100, std::nullopt, {}},
        {"passes beside everything", {10, 10, 5}, down, 100, std::nullopt, {}},
        {"edge-on, in the near quad's plane", {-5, 0, 1}, {1, 0, 0}, 100, std::nullopt, {}},
        {"the side quad", {3.2, -0.3, 5}, down, 100, "Side", {3.2, -0.3, 0}},
    });
}

TEST(Raycast, CollidersUnderAMovedAndTurnedParentAreHitWhereTheyAreInTheWorld) {
    Runtime runtime;
    GameObject& rig = runtime.scene().createObject("Rig");
    rig.transform()->setLocalPosition({2, 1, 0});
    rig.transform()->setLocalRotation(Quaternion::Euler(0, 90, 0));  // its +z faces world +x
    rig.transform()->setLocalScale({2, 2, 2});
    // A 1 x 0.5 quad, a quarter unit along the rig's own x (world -z, doubled by the scale).
    GameObject& board = addQuad(runtime, "Board", 1, 0.5, {0.25, 0, 0});
    board.transform()->setParent(rig.transform());
    // World: the plane x = 2, z from -0.5 - 1 to -0.5 + 1, y from 1 - 0.5 to 1 + 0.5.

    const Vector3 towardsMinusX{-1, 0, 0};
    checkCases({
        {"centre", {10, 1, -0.5}, towardsMinusX, 100, "Board", {2, 1, -0.5}},
        {"inside the scaled width", {10, 1.4, -1.4}, towardsMinusX, 100, "Board", {2, 1.4, -1.4}},
        {"inside the scaled width, other side", {10, 0.6, 0.4}, towardsMinusX, 100, "Board", {2, 0.6, 0.4}},
        {"past the scaled width", {10, 1, 0.6}, towardsMinusX, 100, std::nullopt, {}},
        {"past the scaled height", {10, 1.6, -0.5}, towardsMinusX, 100, std::nullopt, {}},
        // Where the quad would be if its parent were ignored: at (0.25, 0, 0) facing +z.
        {"not at its local pose", {0.25, 0, 5}, {0, 0, -1}, 100, std::nullopt, {}},
        {"not beyond reach", {10, 1, -0.5}, towardsMinusX, 7.5f, std::nullopt, {}},
    });

    // The parent moves and turns again: the collider goes with it.
    rig.transform()->setPosition({0, 0, -3});
    rig.transform()->setRotation(Quaternion::Euler(-90, 0, 0));  // its +z faces world +y
    // Own x stays world x; the quad now lies in the plane y = 0 around (0.5, 0, -3).
    checkCases({
        {"after the move, from above", {0.5, 5, -3}, {0, -1, 0}, 100, "Board", {0.5, 0, -3}},
        {"after the move, the old place is empty", {10, 1, -0.5}, towardsMinusX, 100, std::nullopt, {}},
    });
}

// The colliders and their world shapes are kept between ray casts: a collider added after a
// cast, and one whose parent has moved since, must be hit where they are now.
TEST(Raycast, SeesCollidersAddedAndMovedSinceTheLastCast) {
    Runtime runtime;
    GameObject& rig = runtime.scene().createObject("Rig");
    GameObject& far = addQuad(runtime, "Far", 1, 1, {0, 0, 10});
    const Ray ahead{{0, 0, 0}, {0, 0, 1}};
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ahead, hit, 100));
    EXPECT_EQ(hit.collider->name(), "Far");

    GameObject& near = addQuad(runtime, "Near", 1, 1, {0, 0, 4});
    ASSERT_TRUE(Physics::Raycast(ahead, hit, 100));
    EXPECT_EQ(hit.collider->name(), "Near");

    // Near is put under the rig, then the rig moves it out of the ray's way, then back nearer.
    near.transform()->setParent(rig.transform());
    ASSERT_TRUE(Physics::Raycast(ahead, hit, 100));
    EXPECT_EQ(hit.collider->name(), "Near");
    rig.transform()->setLocalPosition({5, 0, 0});
    ASSERT_TRUE(Physics::Raycast(ahead, hit, 100));
    EXPECT_EQ(hit.collider->name(), "Far");
    rig.transform()->setLocalPosition({0, 0, -2});
    ASSERT_TRUE(Physics::Raycast(ahead, hit, 100));
    EXPECT_EQ(hit.collider->name(), "Near");
    EXPECT_NEAR(hit.point.z, 2, 1e-6);

    // Moving the hit object itself counts too.
    far.transform()->setLocalPosition({0, 0, 1});
    ASSERT_TRUE(Physics::Raycast(ahead, hit, 100));
    EXPECT_EQ(hit.collider->name(), "Far");
    EXPECT_NEAR(hit.point.z, 1, 1e-6);
}

TEST(Raycast, ThroughTheSceneCameraToTheRealBoard) {
    // A touch on the screen point of an area's middle must hit that area's collider, not the
    // one behind it or the wall.
    Runtime runtime;
    runtime.setErrorStream(nullptr);
    engine::ComponentRegistry registry = engine::ComponentRegistry::withEngineTypes();
    game::registerGameComponents(registry);
    engine::loadScene(runtime, registry, testing_support::realScenePath());
    runtime.makeCurrent();
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    ASSERT_TRUE(camera);

    // Board space: angles from +y towards +x, 18 degrees per number, 20 at the top. The camera
    // looks at the board's face from +z, so the 6 (a quarter turn clockwise as the player sees
    // it) lies towards world -x.
    struct Area {
        const char* name;
        double radius;  // the middle of its ring, in board units (double ring outer edge = 1)
        double degrees;
    };
    const double trebleMiddle = (0.582353 + 0.629412) / 2, doubleMiddle = (0.952941 + 1.0) / 2;
    for (const Area& a : {Area{"T20", trebleMiddle, 0}, Area{"D06", doubleMiddle, -90}, Area{"D03", doubleMiddle, -180},
                          Area{"T11", trebleMiddle, -270}, Area{"D25", 0, 0}}) {
        SCOPED_TRACE(a.name);
        const double r = a.degrees * std::numbers::pi / 180;
        const Vector3 world{a.radius * std::sin(r), a.radius * std::cos(r), 0};
        const Vector3 screenPoint = camera->WorldToScreenPoint(world);
        const Ray ray = camera->ScreenPointToRay(screenPoint);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(ray, hit, 100));
        EXPECT_EQ(hit.collider->name(), a.name);
        EXPECT_LT(Vector3::Distance(hit.point, world), 1e-3) << str(hit.point);
        // As on a real board: 6 at the player's right, 11 at the left, 20 up, 3 down.
        const std::string n = a.name;
        const Vector3 middle = camera->WorldToScreenPoint({0, 0, 0});
        if (n == "D06") {
            EXPECT_GT(screenPoint.x, middle.x);
        } else if (n == "T11") {
            EXPECT_LT(screenPoint.x, middle.x);
        } else if (n == "T20") {
            EXPECT_GT(screenPoint.y, middle.y);
        } else if (n == "D03") {
            EXPECT_LT(screenPoint.y, middle.y);
        }
    }
}

}  // namespace
