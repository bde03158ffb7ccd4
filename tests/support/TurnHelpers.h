// Small helpers for the suites that play whole turns through the driver: exact throws of the
// touch player, object poses, the scene's rest poses and the sounds of a frame.
#pragma once

#include "tests/support/TestGame.h"
#include "tools/ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

// A float field set through the driver, written with every digit it needs.
inline void setFloatField(TestGame& t, const std::string& name, double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    t.driver().setField(name, text);
}

// Holds both gauges still (speed 0) and makes the touch player's aiming tap at the centre of a
// named area; returns the screen point tapped.
inline engine::Vector3 aimWithGaugesStill(TestGame& t, const std::string& area) {
    app::HeadlessDriver& d = t.driver();
    d.setField("horizontalGaugeSpeed", "0");
    d.setField("verticalGaugeSpeed", "0");
    bot::ScriptedPlayer aimer(t.game(), d);
    const engine::Vector3 p = aimer.aimPoint(area);
    d.tap(p.x, p.y);
    EXPECT_EQ(t.mc().state(), game::GameState::HorizontalGauge) << "the aiming tap at " << area << " did not take";
    return p;
}

// Throws the touch player's dart at the centre of a named area with the sideways gauge stopped
// at exactly `horizontal` and the up-and-down gauge at exactly `vertical`: both gauges are held
// still (speed 0) and their values put in place before the tap that stops them. Returns after
// the release frame.
inline void exactThrow(TestGame& t, const std::string& area, double horizontal = 0.25, double vertical = 0.25) {
    app::HeadlessDriver& d = t.driver();
    const engine::Vector3 p = aimWithGaugesStill(t, area);
    ASSERT_EQ(t.mc().state(), game::GameState::HorizontalGauge);
    setFloatField(t, "horizontalAim", horizontal);
    d.tap(p.x, p.y);
    ASSERT_EQ(t.mc().state(), game::GameState::VerticalGauge);
    setFloatField(t, "verticalAim", vertical);
    d.tap(p.x, p.y);
    ASSERT_EQ(t.mc().state(), game::GameState::Flight);
}

inline engine::Ref<engine::GameObject> objectOf(TestGame& t, const std::string& name) {
    const engine::Ref<engine::GameObject> object = t.runtime().scene().find(name);
    if (!object) ADD_FAILURE() << "no scene object " << name;
    return object;
}
inline engine::Vector3 positionOf(TestGame& t, const std::string& name) {
    return objectOf(t, name)->transform()->position();
}
inline engine::Quaternion rotationOf(TestGame& t, const std::string& name) {
    return objectOf(t, name)->transform()->rotation();
}

struct Pose {
    engine::Vector3 position;
    engine::Quaternion rotation;
};

// Where the scene file puts an object (a top-level one: its local pose is its world pose).
inline Pose scenePose(const std::string& name) {
    nlohmann::json scene = realSceneJson();
    const nlohmann::json& o = objectNamed(scene, name);
    Pose pose;
    if (o.contains("position")) {
        const auto& p = o["position"];
        pose.position = {p[0].get<double>(), p[1].get<double>(), p[2].get<double>()};
    }
    if (o.contains("rotation")) {
        const auto& r = o["rotation"];
        pose.rotation = engine::Quaternion::Euler(r[0].get<double>(), r[1].get<double>(), r[2].get<double>());
    }
    return pose;
}

inline Pose poseOf(TestGame& t, const std::string& name) { return {positionOf(t, name), rotationOf(t, name)}; }

inline ::testing::AssertionResult samePose(const Pose& actual, const Pose& expected, double tolerance = 1e-5) {
    const float a[] = {actual.position.x, actual.position.y, actual.position.z, actual.rotation.x,
                       actual.rotation.y, actual.rotation.z, actual.rotation.w};
    const float e[] = {expected.position.x, expected.position.y, expected.position.z, expected.rotation.x,
                       expected.rotation.y, expected.rotation.z, expected.rotation.w};
    for (int i = 0; i < 7; ++i)
        if (std::abs(double(a[i]) - e[i]) > tolerance) {
            auto failure = ::testing::AssertionFailure() << "position (";
            failure << a[0] << ", " << a[1] << ", " << a[2] << ") rotation (" << a[3] << ", " << a[4] << ", " << a[5]
                    << ", " << a[6] << "), expected (" << e[0] << ", " << e[1] << ", " << e[2] << ") rotation (" << e[3]
                    << ", " << e[4] << ", " << e[5] << ", " << e[6] << ")";
            return failure;
        }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult samePoint(const engine::Vector3& actual, const engine::Vector3& expected,
                                            double tolerance = 1e-5) {
    if (std::abs(double(actual.x) - expected.x) <= tolerance && std::abs(double(actual.y) - expected.y) <= tolerance &&
        std::abs(double(actual.z) - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// The clips played since the last call, as asset names.
inline std::vector<std::string> soundsPlayed(TestGame& t) { return t.runtime().audio().takePlayed(); }

// The dart objects of a player (1 or 2) by their scene names.
inline std::string dartName(int player, int number) {
    return std::string(player == 1 ? "PlayerOneDart" : "PlayerTwoDart") + std::to_string(number);
}

// The points of an area named as the board names them ("T20" is 60, "D05" is 10, "S25" is 25).
inline int pointsOf(const std::string& area) {
    const int number = std::stoi(area.substr(1, 2));
    return number * (area[0] == 'T' ? 3 : area[0] == 'D' ? 2 : 1);
}

// Throws the touch player's dart at an area and waits until it has landed (and fallen, when it
// scored nothing); fails the test if it landed elsewhere.
inline void throwAndLand(TestGame& t, bot::ScriptedPlayer& player, const std::string& area) {
    ASSERT_TRUE(player.throwDart(area)) << area;
    ASSERT_TRUE(t.runUntil([&] { return t.mc().state() != game::GameState::Flight; }, 600)) << area;
    ASSERT_EQ(t.mc().standing().dartScore, pointsOf(area)) << "the dart aimed at " << area << " landed elsewhere";
}

}  // namespace testing_support
