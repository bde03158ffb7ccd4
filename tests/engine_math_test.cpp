// Engine maths the darts' flight and the touch aiming rest on: interpolation, Euler angles in the
// engine's left-handed frame (x right, y up, z forward), transforms under parents, and the camera
// mapping between the world and the screen.
#include "engine/core/Camera.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/VectorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using engine::Camera;
using engine::GameObject;
using engine::Quaternion;
using engine::Ray;
using engine::Runtime;
using engine::Transform;
using engine::Vector3;

using testing_support::str;

void expectNear(const Vector3& actual, const Vector3& expected, double tolerance = 1e-5) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "actual " << str(actual) << " expected " << str(expected);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "actual " << str(actual) << " expected " << str(expected);
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "actual " << str(actual) << " expected " << str(expected);
}

// Two rotations are the same when they turn every axis the same way (q and -q included).
void expectSameRotation(const Quaternion& actual, const Quaternion& expected, double tolerance = 1e-5) {
    for (const Vector3& axis : {Vector3::right(), Vector3::up(), Vector3::forward()}) {
        SCOPED_TRACE("axis " + str(axis));
        expectNear(actual * axis, expected * axis, tolerance);
    }
}

double wrapDegrees(double d) {
    d = std::fmod(d, 360.0);
    return d < 0 ? d + 360.0 : d;
}

// ---- Vector3 ----------------------------------------------------------------------------------

TEST(Vector3Lerp, ClampsTToTheSegment) {
    const Vector3 from{1, 2, 3}, to{5, -2, 11};
    struct Case {
        double t;
        Vector3 expected;
    };
    const std::vector<Case> cases = {
        {-1.0, from},     {-0.001, from}, {0.0, from}, {0.25, {2, 1, 5}},
        {0.5, {3, 0, 7}}, {1.0, to},      {1.5, to},   {100.0, to},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t = " + std::to_string(c.t));
        expectNear(Vector3::Lerp(from, to, c.t), c.expected);
    }
}

// ---- Quaternion -------------------------------------------------------------------------------

TEST(QuaternionEuler, SingleTurnsFollowTheLeftHandedFrame) {
    // Left-handed: a positive turn is clockwise when looking along the axis.
    struct Case {
        Vector3 euler;
        Vector3 input;
        Vector3 expected;
    };
    const std::vector<Case> cases = {
        {{0, 90, 0}, Vector3::forward(), Vector3::right()},                                                // yaw right
        {{0, 90, 0}, Vector3::right(), {0, 0, -1}},         {{90, 0, 0}, Vector3::forward(), {0, -1, 0}},  // pitch down
        {{90, 0, 0}, Vector3::up(), Vector3::forward()},    {{0, 0, 90}, Vector3::right(), Vector3::up()},  // roll
        {{0, 180, 0}, Vector3::forward(), {0, 0, -1}},  // the scene camera's turn
        {{0, 180, 0}, Vector3::right(), {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("Euler" + str(c.euler) + " * " + str(c.input));
        expectNear(Quaternion::Euler(c.euler) * c.input, c.expected);
    }
}

TEST(QuaternionEuler, TurnsAboutZThenXThenY) {
    // z then y: right -> up (roll), up stays up under the yaw. y first would give (0,0,-1).
    expectNear(Quaternion::Euler(0, 90, 90) * Vector3::right(), Vector3::up());
    // x then y: up -> forward (pitch), forward -> right (yaw). y first would give forward.
    expectNear(Quaternion::Euler(90, 90, 0) * Vector3::up(), Vector3::right());
    // z then x: right -> up (roll), up -> forward (pitch). x first would give up.
    expectNear(Quaternion::Euler(90, 0, 90) * Vector3::right(), Vector3::forward());
    // And the product form: Euler(x, y, z) = Y * X * Z.
    const Vector3 v{0.3, -0.7, 0.2};
    const Quaternion composed = Quaternion::Euler(0, 40, 0) * Quaternion::Euler(25, 0, 0) * Quaternion::Euler(0, 0, 70);
    expectNear(Quaternion::Euler(25, 40, 70) * v, composed * v);
}

TEST(QuaternionEuler, EulerAnglesRoundTrip) {
    // x (the pitch) lies in -90..90 for a unique answer; angles come back in 0..360.
    const std::vector<Vector3> angles = {
        {0, 0, 0},   {30, 45, 60},    {10, 200, 300}, {80, 350, 5},    {0, 90, 0},
        {300, 0, 0}, {-45, -30, -10}, {89, 10, 20},   {275, 123, 359}, {15, 180, 180},
    };
    for (const Vector3& a : angles) {
        SCOPED_TRACE("Euler" + str(a));
        const Quaternion q = Quaternion::Euler(a);
        const Vector3 back = q.eulerAngles();
        for (float component : {back.x, back.y, back.z}) {
            EXPECT_GE(component, 0.0f);
            EXPECT_LT(component, 360.0f);
        }
        auto sameAngle = [](double got, double want) {
            const double d = std::fabs(wrapDegrees(got) - wrapDegrees(want));
            return std::min(d, 360.0 - d);
        };
        EXPECT_LT(sameAngle(back.x, a.x), 1e-3) << str(back);
        EXPECT_LT(sameAngle(back.y, a.y), 1e-3) << str(back);
        EXPECT_LT(sameAngle(back.z, a.z), 1e-3) << str(back);
        expectSameRotation(Quaternion::Euler(back), q);
    }
}

TEST(QuaternionEuler, StraightUpOrDownStillRoundTripsAsARotation) {
    // At a pitch of +-90 yaw and roll share an axis; the angles may differ but the rotation must not.
    for (const Vector3& a : {Vector3{90, 30, 0}, Vector3{90, 20, 40}, Vector3{270, 10, 70}, Vector3{-90, 200, 15},
                             Vector3{89.99, 30, 0}, Vector3{270.01, 45, 60}}) {
        SCOPED_TRACE("Euler" + str(a));
        const Quaternion q = Quaternion::Euler(a);
        expectSameRotation(Quaternion::Euler(q.eulerAngles()), q, 1e-3);
    }
}

// ---- Transform --------------------------------------------------------------------------------

TEST(TransformLookAt, PointsForwardAtTheTargetAndKeepsWorldUp) {
    Runtime runtime;
    GameObject& rig = runtime.scene().createObject("Rig");
    rig.transform()->setLocalPosition({-2, 1, 4});
    rig.transform()->setLocalRotation(Quaternion::Euler(20, 130, -15));
    GameObject& free = runtime.scene().createObject("Free");
    GameObject& child = runtime.scene().createObject("Child");
    child.transform()->setParent(rig.transform());
    child.transform()->setLocalPosition({0.5, -1, 2});

    struct Case {
        Vector3 from;
        Vector3 target;
    };
    const std::vector<Case> cases = {
        {{0, -0.41, 7}, {0, -0.41, 0}},  // the scene camera looking at the board
        {{1, 2, 3}, {4, -1, 7}},        {{0, 0, 0}, {-3, 0.5, -2}}, {{5, 5, 5}, {5, 0, 6}},  // steeply down
        {{0, 0, 0}, {0, 0.2, -1}},                                                           // back and a little up
    };
    for (GameObject* object : {&free, &child}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(object->name() + " from " + str(c.from) + " to " + str(c.target));
            Transform& t = *object->transform();
            t.setPosition(c.from);
            t.LookAt(c.target);
            expectNear(t.position(), c.from, 1e-4);  // looking does not move it
            const Vector3 wanted = (c.target - c.from).normalized();
            expectNear(t.forward(), wanted, 1e-5);
            const Vector3 up = t.rotation() * Vector3::up();
            const Vector3 right = t.rotation() * Vector3::right();
            EXPECT_GT(up.y, 0) << "up " << str(up);
            // Up lies in the plane of forward and world up, so the right axis stays level.
            EXPECT_NEAR(right.y, 0, 1e-5) << "right " << str(right);
            EXPECT_NEAR(Vector3::Dot(up, wanted), 0, 1e-5);
            EXPECT_NEAR(up.magnitude(), 1, 1e-5);
        }
    }
    // For the camera case the right axis is world -x: world +x is screen left.
    free.transform()->setPosition({0, -0.41, 7});
    free.transform()->LookAt({0, -0.41, 0});
    expectNear(free.transform()->rotation() * Vector3::right(), {-1, 0, 0});
    expectNear(free.transform()->rotation() * Vector3::up(), Vector3::up());
}

TEST(TransformRotate, TurnsAboutTheObjectsOwnAxes) {
    Runtime runtime;
    GameObject& parent = runtime.scene().createObject("Parent");
    parent.transform()->setLocalRotation(Quaternion::Euler(-30, 60, 10));
    parent.transform()->setLocalPosition({1, 2, 3});
    GameObject& free = runtime.scene().createObject("Free");
    GameObject& child = runtime.scene().createObject("Child");
    child.transform()->setParent(parent.transform());

    struct Case {
        Vector3 turn;
        // Which of the old own axes (in world space) the new forward and right must equal.
        Vector3 (*newForward)(const Vector3& right, const Vector3& up, const Vector3& forward);
        Vector3 (*newRight)(const Vector3& right, const Vector3& up, const Vector3& forward);
    };
    const std::vector<Case> cases = {
        {{90, 0, 0},
         [](const Vector3&, const Vector3& u, const Vector3&) { return -u; },
         [](const Vector3& r, const Vector3&, const Vector3&) { return r; }},
        {{0, 90, 0},
         [](const Vector3& r, const Vector3&, const Vector3&) { return r; },
         [](const Vector3&, const Vector3&, const Vector3& f) { return -f; }},
        {{0, 0, 90},
         [](const Vector3&, const Vector3&, const Vector3& f) { return f; },
         [](const Vector3&, const Vector3& u, const Vector3&) { return u; }},
    };
    for (GameObject* object : {&free, &child}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(object->name() + " Rotate" + str(c.turn));
            Transform& t = *object->transform();
            t.setLocalRotation(Quaternion::Euler(0, 90, 0));  // yawed a quarter turn first
            const Quaternion before = t.rotation();
            const Vector3 r = before * Vector3::right(), u = before * Vector3::up(), f = before * Vector3::forward();
            t.Rotate(c.turn);
            expectNear(t.forward(), c.newForward(r, u, f));
            expectNear(t.rotation() * Vector3::right(), c.newRight(r, u, f));
        }
    }

    // After a yaw of 90 the object's own x axis is world -z, so pitching about it differs from
    // pitching about world x (which would leave its forward, world +x, where it is).
    Transform& t = *free.transform();
    t.setLocalRotation(Quaternion::Euler(0, 90, 0));
    t.Rotate({90, 0, 0});
    expectNear(t.forward(), {0, -1, 0});
    const Quaternion aboutWorldX = Quaternion::Euler(90, 0, 0) * Quaternion::Euler(0, 90, 0);
    expectNear(aboutWorldX * Vector3::forward(), {1, 0, 0});
}

TEST(TransformHierarchy, WorldPoseThroughAMovedAndRotatedParent) {
    Runtime runtime;
    GameObject& parent = runtime.scene().createObject("Parent");
    GameObject& child = runtime.scene().createObject("Child");
    Transform& p = *parent.transform();
    Transform& c = *child.transform();
    p.setLocalPosition({1, 2, 3});
    p.setLocalRotation(Quaternion::Euler(0, 90, 0));
    p.setLocalScale({2, 2, 2});
    c.setParent(parent.transform());
    c.setLocalPosition({1, 0, 0});

    // Local +x of the parent is world -z after its yaw; doubled by its scale.
    expectNear(c.position(), {1, 2, 1});

    // Setting the world position stores the matching local one.
    c.setPosition({5, 5, 5});
    expectNear(c.position(), {5, 5, 5});
    // (5,5,5) - (1,2,3) = (4,3,2); undo the scale: (2,1.5,1); undo the yaw of 90: (-1,1.5,2).
    expectNear(c.localPosition(), {-1, 1.5, 2});

    // World rotation set through the parent.
    const Quaternion wanted = Quaternion::Euler(10, -40, 25);
    c.setRotation(wanted);
    expectSameRotation(c.rotation(), wanted);
    expectSameRotation(p.rotation() * c.localRotation(), wanted);

    // The child keeps its local pose when the parent moves and turns, so it follows in the world.
    p.setPosition({-3, 0, 0});
    p.setRotation(Quaternion::Euler(0, 0, 90));
    expectNear(c.localPosition(), {-1, 1.5, 2});
    // Roll 90 maps local (x,y,z) to (-y,x,z); scale 2 on (-1,1.5,2) gives (-2,3,4) -> (-3,-2,4).
    expectNear(c.position(), Vector3{-3, 0, 0} + Vector3{-3, -2, 4});
    expectSameRotation(c.rotation(), Quaternion::Euler(0, 0, 90) * c.localRotation());

    // Two levels: the grandchild's world pose goes through both.
    GameObject& grandchild = runtime.scene().createObject("Grandchild");
    Transform& g = *grandchild.transform();
    g.setParent(child.transform());
    g.setPosition({0.5, 0.25, -1});
    expectNear(g.position(), {0.5, 0.25, -1}, 1e-4);
    g.setRotation(Quaternion::Euler(0, 180, 0));
    expectSameRotation(g.rotation(), Quaternion::Euler(0, 180, 0));
    expectNear(g.forward(), {0, 0, -1});
}

// The world matrix worked out from nothing: the local poses multiplied from the root down.
engine::Matrix4x4 worldFromScratch(const Transform& t) {
    std::vector<const Transform*> chain;
    for (const Transform* at = &t; at; at = at->parent().get()) chain.insert(chain.begin(), at);
    engine::Matrix4x4 world = engine::Matrix4x4::identity();
    for (const Transform* at : chain)
        world = world * engine::Matrix4x4::TRS(at->localPosition(), at->localRotation(), at->localScale());
    return world;
}

void expectSameMatrix(const engine::Matrix4x4& actual, const engine::Matrix4x4& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-9) << "row " << r << " col " << c;
}

// World matrices are kept between calls; every way of moving a transform must show in its own
// and in everything below it, and nothing above it or beside it may change.
TEST(TransformHierarchy, MovingAParentMovesItsChildrensWorldMatrices) {
    struct Move {
        const char* label;
        std::function<void(Transform& root, Transform& mid, Transform& other)> apply;
    };
    const std::vector<Move> moves = {
        {"local position of the root",
         [](Transform& r, Transform&, Transform&) {
             r.setLocalPosition({1, -2, 3});
         }},
        {"local rotation of the middle",
         [](Transform&, Transform& m, Transform&) { m.setLocalRotation(Quaternion::Euler(10, 80, -30)); }},
        {"local scale of the middle",
         [](Transform&, Transform& m, Transform&) {
             m.setLocalScale({2, 0.5, 3});
         }},
        {"world position of the middle",
         [](Transform&, Transform& m, Transform&) {
             m.setPosition({-4, 4, 1});
         }},
        {"world rotation of the root",
         [](Transform& r, Transform&, Transform&) { r.setRotation(Quaternion::Euler(0, 0, 90)); }},
        {"Rotate of the middle",
         [](Transform&, Transform& m, Transform&) {
             m.Rotate({0, 45, 0});
         }},
        {"LookAt of the root",
         [](Transform& r, Transform&, Transform&) {
             r.LookAt({5, 1, -2});
         }},
        {"the middle moved under another parent",
         [](Transform&, Transform& m, Transform& o) { m.setParent(engine::Ref<Transform>(&o)); }},
        {"the middle's new parent moved",
         [](Transform&, Transform& m, Transform& o) {
             m.setParent(engine::Ref<Transform>(&o));
             m.localToWorldMatrix();
             o.setLocalPosition({0, 7, 0});
         }},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.label);
        Runtime runtime;
        Transform& root = *runtime.scene().createObject("Root").transform();
        Transform& mid = *runtime.scene().createObject("Middle").transform();
        Transform& leaf = *runtime.scene().createObject("Leaf").transform();
        Transform& sibling = *runtime.scene().createObject("Sibling").transform();
        Transform& other = *runtime.scene().createObject("Other").transform();
        root.setLocalPosition({0.5, 0, -1});
        root.setLocalRotation(Quaternion::Euler(0, 30, 0));
        mid.setParent(engine::Ref<Transform>(&root));
        mid.setLocalPosition({0, 1, 0});
        leaf.setParent(engine::Ref<Transform>(&mid));
        leaf.setLocalPosition({0, 0, 2});
        leaf.setLocalRotation(Quaternion::Euler(15, 0, 0));
        sibling.setParent(engine::Ref<Transform>(&root));
        sibling.setLocalPosition({3, 0, 0});
        other.setLocalPosition({-2, 0, 5});
        other.setLocalRotation(Quaternion::Euler(0, -90, 0));

        // Every world pose asked for once, so each is kept, then the move.
        std::vector<Transform*> all = {&root, &mid, &leaf, &sibling, &other};
        for (Transform* t : all) t->localToWorldMatrix(), t->rotation();
        const Vector3 leafBefore = leaf.position();
        move.apply(root, mid, other);

        for (Transform* t : all) {
            SCOPED_TRACE(t->name());
            expectSameMatrix(t->localToWorldMatrix(), worldFromScratch(*t));
            expectNear(t->position(), worldFromScratch(*t).MultiplyPoint3x4({0, 0, 0}));
            Quaternion rotation = Quaternion::identity();
            for (const Transform* at = t; at; at = at->parent().get()) rotation = at->localRotation() * rotation;
            expectSameRotation(t->rotation(), rotation);
        }
        // The leaf is carried along by every move of something above it.
        EXPECT_GT((leaf.position() - leafBefore).magnitude(), 1e-3) << "the leaf stayed at " << str(leafBefore);
    }
}

// A parent chain as deep as a large scene: the world pose of its end is found without
// recursion, and a move at the top reaches the bottom.
TEST(TransformHierarchy, ADeepChainFollowsItsRoot) {
    Runtime runtime;
    const int depth = 20000;
    Transform* previous = nullptr;
    Transform* root = nullptr;
    for (int i = 0; i < depth; ++i) {
        Transform& t = *runtime.scene().createObject("Link" + std::to_string(i)).transform();
        t.setLocalPosition({0, 0.001, 0});
        if (previous) t.setParent(engine::Ref<Transform>(previous));
        if (!root) root = &t;
        previous = &t;
    }
    expectNear(previous->position(), {0, depth * 0.001, 0}, 1e-6);
    root->setLocalPosition({2, 0.001, 0});
    expectNear(previous->position(), {2, depth * 0.001, 0}, 1e-6);
}

// ---- Camera -----------------------------------------------------------------------------------

struct CameraPose {
    const char* label;
    Vector3 position;
    Vector3 euler;
    float fieldOfView;
    bool underRig;  // placed through a moved and turned parent
};

Camera& makeCamera(Runtime& runtime, const CameraPose& pose) {
    GameObject& object = runtime.scene().createObject("MainCamera");
    object.setTagUnchecked("MainCamera");
    if (pose.underRig) {
        GameObject& rig = runtime.scene().createObject("CameraRig");
        rig.transform()->setLocalPosition({3, -1, 2});
        rig.transform()->setLocalRotation(Quaternion::Euler(0, -70, 20));
        object.transform()->setParent(rig.transform());
    }
    object.transform()->setPosition(pose.position);
    object.transform()->setRotation(Quaternion::Euler(pose.euler));
    Camera& camera = object.AddComponent<Camera>();
    camera.fieldOfView = pose.fieldOfView;
    return camera;
}

const std::vector<CameraPose> kCameraPoses = {
    {"scene camera", {0, -0.41, 7}, {0, 180, 0}, 28.3f, false},
    {"tilted wide camera", {1, 2, -3}, {20, 15, 5}, 60, false},
    {"camera on a rig", {-2, 1, 4}, {-10, 160, 0}, 45, true},
};

struct ScreenSize {
    int width, height;
};
const std::vector<ScreenSize> kScreens = {{800, 600}, {480, 320}, {320, 480}};

TEST(CameraMapping, ScreenPointRayPassesThroughTheWorldPoint) {
    for (const CameraPose& pose : kCameraPoses) {
        for (const ScreenSize& screen : kScreens) {
            SCOPED_TRACE(std::string(pose.label) + " on " + std::to_string(screen.width) + "x" +
                         std::to_string(screen.height));
            Runtime runtime;
            runtime.setScreenSize(screen.width, screen.height);
            Camera& camera = makeCamera(runtime, pose);
            const Transform& t = *camera.transform();
            const Vector3 right = t.rotation() * Vector3::right(), up = t.rotation() * Vector3::up();
            // World points in front of the camera, spread across its view.
            for (const Vector3& offset : {Vector3{0, 0, 6}, Vector3{0.8, 0.4, 5}, Vector3{-1.2, 0.7, 9},
                                          Vector3{0.3, -0.9, 3}, Vector3{-0.05, -0.1, 1}}) {
                const Vector3 world = t.position() + right * offset.x + up * offset.y + t.forward() * offset.z;
                SCOPED_TRACE("world point " + str(world));
                const Vector3 screenPoint = camera.WorldToScreenPoint(world);
                EXPECT_NEAR(screenPoint.z, offset.z, 1e-4);  // the distance along the view axis
                const Ray ray = camera.ScreenPointToRay(screenPoint);
                EXPECT_NEAR(ray.direction.magnitude(), 1, 1e-6);
                const Vector3 toPoint = world - ray.origin;
                const double along = Vector3::Dot(toPoint, ray.direction);
                EXPECT_GT(along, 0);
                // How far the point lies off the ray's line.
                EXPECT_LT(Vector3::Distance(ray.GetPoint(along), world), 1e-4);
            }
            // And the other way: points along a screen point's ray land on that screen point.
            for (const auto& [sx, sy] :
                 std::vector<std::pair<double, double>>{{0, 0},
                                                        {screen.width / 2.0, screen.height / 2.0},
                                                        {screen.width * 0.9, screen.height * 0.2},
                                                        {13, screen.height - 7.0}}) {
                const Ray ray = camera.ScreenPointToRay({sx, sy, 0});
                for (double distance : {0.5, 7.0, 40.0}) {
                    const Vector3 back = camera.WorldToScreenPoint(ray.GetPoint(distance));
                    EXPECT_NEAR(back.x, sx, 1e-2) << "screen (" << sx << ", " << sy << ") at " << distance;
                    EXPECT_NEAR(back.y, sy, 1e-2) << "screen (" << sx << ", " << sy << ") at " << distance;
                }
            }
        }
    }
}

TEST(CameraMapping, FieldOfViewAndScreenAxes) {
    // From the definition: the view axis meets the screen centre, the vertical field of view spans
    // the screen height, the horizontal extent follows the aspect, and screen y grows upwards.
    for (const CameraPose& pose : kCameraPoses) {
        for (const ScreenSize& screen : kScreens) {
            SCOPED_TRACE(std::string(pose.label) + " on " + std::to_string(screen.width) + "x" +
                         std::to_string(screen.height));
            Runtime runtime;
            runtime.setScreenSize(screen.width, screen.height);
            Camera& camera = makeCamera(runtime, pose);
            const Transform& t = *camera.transform();
            const Vector3 right = t.rotation() * Vector3::right(), up = t.rotation() * Vector3::up();
            const double depth = 5;
            const double halfHeight = depth * std::tan(pose.fieldOfView * std::numbers::pi / 360);
            const double halfWidth = halfHeight * screen.width / screen.height;
            const Vector3 centre = t.position() + t.forward() * depth;
            const double w = screen.width, h = screen.height;
            expectNear(camera.WorldToScreenPoint(centre), {w / 2, h / 2, depth}, 1e-3);
            expectNear(camera.WorldToScreenPoint(centre + up * halfHeight), {w / 2, h, depth}, 1e-3);
            expectNear(camera.WorldToScreenPoint(centre - up * halfHeight), {w / 2, 0, depth}, 1e-3);
            expectNear(camera.WorldToScreenPoint(centre + right * halfWidth), {w, h / 2, depth}, 1e-3);
            expectNear(camera.WorldToScreenPoint(centre - right * halfWidth), {0, h / 2, depth}, 1e-3);
            expectNear(camera.ScreenPointToRay({w / 2, h / 2, 0}).direction, t.forward());
        }
    }
    // The scene camera looks along -z, so world +x lands on the left half of the screen.
    Runtime runtime;
    Camera& camera = makeCamera(runtime, kCameraPoses[0]);
    EXPECT_LT(camera.WorldToScreenPoint({0.5, -0.41, 0}).x, 400);
    EXPECT_GT(camera.WorldToScreenPoint({0, 0.5, 0}).y, 300);
}

TEST(CameraMapping, RendererMatricesAgreeWithTheScreenMapping) {
    // What is drawn at a pixel must be what a touch on that pixel aims at.
    for (const CameraPose& pose : kCameraPoses) {
        SCOPED_TRACE(pose.label);
        Runtime runtime;
        runtime.setScreenSize(480, 320);
        Camera& camera = makeCamera(runtime, pose);
        const engine::Matrix4x4 viewProjection = camera.projectionMatrix() * camera.worldToCameraMatrix();
        const Transform& t = *camera.transform();
        for (const Vector3& offset : {Vector3{0.4, -0.2, 3}, Vector3{-1, 0.5, 8}}) {
            const Vector3 world = t.position() + t.rotation() * offset;
            const Vector3 ndc = viewProjection.MultiplyPoint(world);
            const Vector3 screenPoint = camera.WorldToScreenPoint(world);
            EXPECT_NEAR((ndc.x + 1) * 0.5 * 480, screenPoint.x, 1e-2);
            EXPECT_NEAR((ndc.y + 1) * 0.5 * 320, screenPoint.y, 1e-2);
            EXPECT_GT(ndc.z, -1);
            EXPECT_LT(ndc.z, 1);
        }
    }
}

TEST(CameraMain, FindsTheCameraTaggedMainCamera) {
    Runtime runtime;
    EXPECT_EQ(Camera::main().get(), nullptr);

    // A camera without the tag is not the main one.
    GameObject& side = runtime.scene().createObject("SideCamera");
    side.AddComponent<Camera>();
    EXPECT_EQ(Camera::main().get(), nullptr);

    // The tag without a camera is not enough either.
    GameObject& tagOnly = runtime.scene().createObject("TaggedButNoCamera");
    tagOnly.setTagUnchecked("MainCamera");
    EXPECT_EQ(Camera::main().get(), nullptr);

    GameObject& main = runtime.scene().createObject("Eye");
    main.setTagUnchecked("MainCamera");
    Camera& camera = main.AddComponent<Camera>();
    EXPECT_EQ(Camera::main().get(), &camera);
}

// The scene keeps its list of cameras between calls: a camera added later, or the tag moved
// from one camera to another, must still be seen.
TEST(CameraMain, FollowsTheTagAndCamerasAddedAfterTheFirstLookUp) {
    Runtime runtime;
    GameObject& first = runtime.scene().createObject("First");
    first.setTagUnchecked("MainCamera");
    Camera& firstCamera = first.AddComponent<Camera>();
    EXPECT_EQ(Camera::main().get(), &firstCamera);

    first.setTagUnchecked("Untagged");
    EXPECT_EQ(Camera::main().get(), nullptr);

    GameObject& second = runtime.scene().createObject("Second");
    second.setTagUnchecked("MainCamera");
    EXPECT_EQ(Camera::main().get(), nullptr);  // the tag, but no camera yet
    Camera& secondCamera = second.AddComponent<Camera>();
    EXPECT_EQ(Camera::main().get(), &secondCamera);

    first.setTagUnchecked("MainCamera");  // the first in scene order wins again
    EXPECT_EQ(Camera::main().get(), &firstCamera);
}

}  // namespace

TEST(CameraMapping, AFixedAspectShowsTheReferenceViewStretchedOnAnyScreen) {
    // With the view's aspect fixed at 4:3, a point lands where it lands on an 800x600 screen,
    // stretched to the device's screen: the mapping the computer's aim table relies on.
    for (const auto& [width, height] : std::vector<std::pair<int, int>>{{480, 320}, {1280, 720}, {600, 800}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        for (const Vector3& world : {Vector3{0.5, 0.3, 0}, Vector3{-0.9, -0.2, 0}, Vector3{0, 0.97, 0}}) {
            Runtime runtime;
            Camera& camera = makeCamera(runtime, kCameraPoses[0]);
            camera.aspect = 4.0f / 3.0f;
            runtime.setScreenSize(800, 600);
            const Vector3 reference = camera.WorldToScreenPoint(world);
            runtime.setScreenSize(width, height);
            const Vector3 onDevice = camera.WorldToScreenPoint(world);
            EXPECT_NEAR(onDevice.x, double(reference.x) * width / 800, 1e-3);
            EXPECT_NEAR(onDevice.y, double(reference.y) * height / 600, 1e-3);
            // And a touch there aims back at the same point.
            const engine::Ray ray = camera.ScreenPointToRay(onDevice);
            const double along = Vector3::Dot(world - ray.origin, ray.direction);
            EXPECT_LT(Vector3::Distance(ray.GetPoint(along), world), 1e-4);
        }
    }
}
