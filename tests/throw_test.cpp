// Throw input through the real scene and the driver: the touch player's three taps, the two
// sweeping gauges, where the gauges put the dart, what a release off the scoring areas scores,
// and the computer's wait and its aim.
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include "engine/core/Camera.h"
#include "tools/ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace testing_support;
using engine::Vector3;

namespace {

// One gauge step: computed in double, stored as a float.
float stepped(float value, float speed, float dt) { return static_cast<float>(double(value) + double(speed) * dt); }

Vector3 screenPointOf(TestGame& t, const Vector3& world) {
    t.runtime().makeCurrent();
    return engine::Camera::main()->WorldToScreenPoint(world);
}

// What the camera ray through a screen point meets first: an object name, or "" for nothing.
std::string firstObjectAt(TestGame& t, const Vector3& screen) {
    const nlohmann::json hit = nlohmann::json::parse(t.driver().ray(screen.x, screen.y));
    return hit["hit"].get<bool>() ? hit["name"].get<std::string>() : "";
}

bool gaugeDrawn(const nlohmann::json& state) {
    for (const auto& item : state["gui"])
        if (item.contains("texture") && item["texture"].get<std::string>().find("gauge") != std::string::npos)
            return true;
    return false;
}

// Plays the touch player's turn with three exact throws at treble 20 and runs on until the
// computer has its first dart in hand.
void playTouchTurn(TestGame& t) {
    game::MatchController& mc = t.mc();
    for (int dart = 0; dart < 3; ++dart) {
        ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Aiming; }));
        exactThrow(t, "T20");
    }
    ASSERT_TRUE(t.runUntil([&] { return mc.standing().currentPlayer == 2 && mc.state() == game::GameState::Aiming; }));
}

}  // namespace

TEST(ThrowInput, ThreeTapsAimStopTheSidewaysGaugeStopTheUpDownGaugeAndRelease) {
    TestGame t;
    const float dt = 1.0f / 60;
    t.driver().setFrameTime(dt);
    t.startLeg(501);
    game::MatchController& mc = t.mc();
    const float hSpeed = mc.throwing().horizontalGaugeSpeed, vSpeed = mc.throwing().verticalGaugeSpeed;
    setFloatField(t, "verticalAim", 0.125);  // the aiming tap must leave it alone

    bot::ScriptedPlayer player(t.game(), t.driver());
    const Vector3 at = player.aimPoint("T20");
    const nlohmann::json ray = nlohmann::json::parse(t.driver().ray(at.x, at.y));
    ASSERT_EQ(ray["name"], "T20");

    t.driver().tap(at.x, at.y);
    EXPECT_EQ(mc.state(), game::GameState::HorizontalGauge);
    // The sweep's first step is made in the aiming tap's own frame.
    const float h1 = stepped(0.25f, hSpeed, dt);
    EXPECT_FLOAT_EQ(mc.throwing().horizontalAim, h1);
    EXPECT_FLOAT_EQ(mc.throwing().verticalAim, 0.125f);
    EXPECT_TRUE(mc.throwing().gaugeRising);
    const Vector3 aim = positionOf(t, "AimReticule");
    EXPECT_TRUE(
        samePoint(aim, {ray["point"][0].get<double>(), ray["point"][1].get<double>(), ray["point"][2].get<double>()}));

    // The press frame still sweeps; the release frame stops the gauge before it would step.
    t.driver().tap(at.x, at.y);
    EXPECT_EQ(mc.state(), game::GameState::VerticalGauge);
    const float h2 = stepped(h1, hSpeed, dt);
    EXPECT_FLOAT_EQ(mc.throwing().horizontalAim, h2);
    const float v1 = stepped(0.25f, vSpeed, dt);
    EXPECT_FLOAT_EQ(mc.throwing().verticalAim, v1);

    t.driver().tap(at.x, at.y);
    EXPECT_EQ(mc.state(), game::GameState::Flight);
    const float v2 = stepped(v1, vSpeed, dt);
    EXPECT_FLOAT_EQ(mc.throwing().horizontalAim, static_cast<float>(double(h2) - 0.25));
    EXPECT_FLOAT_EQ(mc.throwing().verticalAim, static_cast<float>(double(v2) - 0.25));
    // The release frame already makes the first flight step.
    EXPECT_FLOAT_EQ(mc.flight().flightProgress, static_cast<float>(double(mc.flight().flightSpeed) * dt));
    EXPECT_TRUE(samePoint(positionOf(t, "DartLanding"), {double(aim.x) - (double(h2) - 0.25),
                                                         double(aim.y) - (double(v2) - 0.25), double(aim.z) - 0.025}));
    EXPECT_TRUE(t.state()["errors"].empty());
}

TEST(ThrowInput, GaugeOvershootsATurningPointByOneStepThenTurnsBack) {
    TestGame t;
    // A step of 0.1875 with no rounding: 1.5 units a second over frames of 1/8 s.
    t.driver().setFrameTime(0.125f);
    t.startLeg(501);
    t.driver().setField("horizontalGaugeSpeed", "1.5");
    game::MatchController& mc = t.mc();
    bot::ScriptedPlayer player(t.game(), t.driver());
    const Vector3 at = player.aimPoint("S05");
    t.driver().press(at.x, at.y);
    t.driver().frames(1);
    t.driver().release(at.x, at.y);
    t.driver().frames(1);
    ASSERT_EQ(mc.state(), game::GameState::HorizontalGauge);

    const std::vector<float> expected = {0.4375f, 0.625f, 0.5f, 0.3125f, 0.125f, -0.0625f, 0.0f, 0.1875f, 0.375f};
    EXPECT_FLOAT_EQ(mc.throwing().horizontalAim, expected[0]);
    for (size_t i = 1; i < expected.size(); ++i) {
        t.driver().frames(1);
        EXPECT_FLOAT_EQ(mc.throwing().horizontalAim, expected[i]) << "sweep frame " << i;
    }
}

struct MissedAimCase {
    const char* name;
    bool withoutWall;      // the scene without the wall behind the board: only sky there
    Vector3 worldPoint;    // a point the tap is aimed through
    const char* firstMet;  // what the camera ray meets there ("" for nothing)
};

// A failing case prints by name, not as bytes.
void PrintTo(const MissedAimCase& c, std::ostream* os) { *os << c.name; }

class TapOffTheScoringAreas : public ::testing::TestWithParam<MissedAimCase> {};

TEST_P(TapOffTheScoringAreas, LeavesTheDartInHandAndNoGauge) {
    const MissedAimCase& c = GetParam();
    std::unique_ptr<TestGame> t = c.withoutWall ? TestGame::edited([](nlohmann::json& s) { removeObject(s, "Wall"); })
                                                : std::make_unique<TestGame>();
    t->startLeg(501);
    game::MatchController& mc = t->mc();
    setFloatField(*t, "horizontalAim", 0.125);
    const Vector3 screen = screenPointOf(*t, c.worldPoint);
    ASSERT_EQ(firstObjectAt(*t, screen), c.firstMet);
    const Vector3 marker = positionOf(*t, "AimReticule");

    t->driver().tap(screen.x, screen.y);
    t->driver().frames(2);
    EXPECT_EQ(mc.state(), game::GameState::Aiming);
    EXPECT_FLOAT_EQ(mc.throwing().horizontalAim, 0.125f);
    EXPECT_TRUE(samePoint(positionOf(*t, "AimReticule"), marker));
    const nlohmann::json s = t->state();
    EXPECT_FALSE(gaugeDrawn(s));
    EXPECT_TRUE(s["errors"].empty()) << s["errors"].dump();

    // The player may simply tap again, on the board this time.
    bot::ScriptedPlayer player(t->game(), t->driver());
    const Vector3 board = player.aimPoint("S05");
    t->driver().tap(board.x, board.y);
    EXPECT_EQ(mc.state(), game::GameState::HorizontalGauge);
    EXPECT_TRUE(gaugeDrawn(t->state()));
}

INSTANTIATE_TEST_SUITE_P(ThrowInput, TapOffTheScoringAreas,
                         ::testing::Values(
                             // Inside the board's face but outside the double ring.
                             MissedAimCase{"NumberRing", false, {0, 1.09, 0}, "NumberRing"},
                             // Beside the board: the wall behind it.
                             MissedAimCase{"Wall", false, {1.8, 0, -0.15}, "Wall"},
                             MissedAimCase{"Sky", true, {1.8, 0, -0.15}, ""}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct GaugeStopCase {
    const char* name;
    double horizontal, vertical;  // where the two gauges are stopped
    int score, multiplier;        // of the area the dart then lands on
};

// A failing case prints by name, not as bytes.
void PrintTo(const GaugeStopCase& c, std::ostream* os) { *os << c.name; }

class GaugeStops : public ::testing::TestWithParam<GaugeStopCase> {};

// Aimed at the centre of treble 20, 0.606 units above the bull. A gauge stopped off its centre
// moves the landing point by its distance from 0.25 (world +x is screen left):
//   0.25 either side of it lies in the 1 (screen right, 22 degrees) or the 5 (screen left),
//   outer single, 111 mm out; 0.25 lower is the inner single 20 (60 mm out), 0.25 higher the
//   outer single 20 (146 mm out).
TEST_P(GaugeStops, MoveTheLandingPointAwayFromTheAimPoint) {
    const GaugeStopCase& c = GetParam();
    TestGame t;
    t.startLeg(501);
    game::MatchController& mc = t.mc();
    exactThrow(t, "T20", c.horizontal, c.vertical);

    const Vector3 aim = positionOf(t, "AimReticule");
    EXPECT_NEAR(aim.x, 0, 1e-5);
    EXPECT_NEAR(aim.y, 103.0 / 170, 1e-5);  // the treble ring's middle, 103 mm out of the double's 170
    const Vector3 expected{double(aim.x) - (c.horizontal - 0.25), double(aim.y) - (c.vertical - 0.25),
                           double(aim.z) - 0.025};
    EXPECT_TRUE(samePoint(positionOf(t, "DartLanding"), expected));
    EXPECT_FLOAT_EQ(mc.throwing().horizontalAim, static_cast<float>(c.horizontal - 0.25));
    EXPECT_FLOAT_EQ(mc.throwing().verticalAim, static_cast<float>(c.vertical - 0.25));
    EXPECT_EQ(mc.standing().dartScore, c.score);
    EXPECT_EQ(mc.standing().dartMultiplier, c.multiplier);
    EXPECT_EQ(mc.standing().turnTotal, c.score);

    // The dart flies to that point and lands there.
    ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }));
    EXPECT_TRUE(samePoint(positionOf(t, "PlayerOneDart1"), expected));
    EXPECT_EQ(mc.standing().playerOneRemaining, 501 - c.score);
}

INSTANTIATE_TEST_SUITE_P(ThrowInput, GaugeStops,
                         ::testing::Values(GaugeStopCase{"BothCentred", 0.25, 0.25, 60, 3},
                                           GaugeStopCase{"SidewaysHigh", 0.5, 0.25, 1, 1},
                                           GaugeStopCase{"SidewaysLow", 0.0, 0.25, 5, 1},
                                           GaugeStopCase{"UpDownHigh", 0.25, 0.5, 20, 1},
                                           GaugeStopCase{"UpDownLow", 0.25, 0.0, 20, 1}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct OffBoardReleaseCase {
    const char* name;
    double vertical;       // gauge stop for a dart aimed at double 20 (0.976 units up)
    const char* firstMet;  // what lies under the landing point
};

// A failing case prints by name, not as bytes.
void PrintTo(const OffBoardReleaseCase& c, std::ostream* os) { *os << c.name; }

class ReleaseOffTheScoringAreas : public ::testing::TestWithParam<OffBoardReleaseCase> {};

TEST_P(ReleaseOffTheScoringAreas, ScoresNothingAndTheDartFallsOffTheBoard) {
    const OffBoardReleaseCase& c = GetParam();
    TestGame t;
    t.startLeg(501);
    game::MatchController& mc = t.mc();

    // A first dart in treble 20 leaves its multiplier and the turn total behind.
    exactThrow(t, "T20");
    ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }));
    ASSERT_EQ(mc.standing().dartNumber, 2);
    ASSERT_EQ(mc.standing().turnTotal, 60);

    exactThrow(t, "D20", 0.25, c.vertical);
    const Vector3 landing = positionOf(t, "DartLanding");
    ASSERT_EQ(firstObjectAt(t, screenPointOf(t, {landing.x, landing.y, landing.z + 0.025})), c.firstMet);
    EXPECT_EQ(mc.standing().dartScore, 0);
    EXPECT_EQ(mc.standing().turnTotal, 60);
    EXPECT_EQ(mc.standing().dartMultiplier, 3);

    ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }));
    EXPECT_EQ(mc.state(), game::GameState::Falling);
    EXPECT_EQ(mc.standing().playerOneRemaining, 441);  // a dart that scored nothing takes nothing off
    EXPECT_TRUE(samePoint(mc.flight().fallStart, {landing.x, landing.y, double(landing.z) + 0.3}));
    const Vector3 rest{landing.x, double(landing.y) - 2.5, double(landing.z) + 0.5};
    EXPECT_TRUE(samePoint(mc.flight().fallEnd, rest));

    ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Falling; }));
    EXPECT_TRUE(samePoint(positionOf(t, "PlayerOneDart2"), rest));
    EXPECT_EQ(mc.state(), game::GameState::Aiming);
    EXPECT_EQ(mc.standing().dartNumber, 3);
}

INSTANTIATE_TEST_SUITE_P(ThrowInput, ReleaseOffTheScoringAreas,
                         ::testing::Values(
                             // 0.25 higher: 1.23 units out, on the board's surround.
                             OffBoardReleaseCase{"Surround", 0.0, "Surround"},
                             // The gauge set past its sweep: 0.5 higher, 1.48 units out, beyond the
                             // board's edge (1.32) on the wall.
                             OffBoardReleaseCase{"Wall", -0.25, "Wall"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ThrowInput, ComputerLandsWithinItsSpreadOfItsAimPoint) {
    std::set<float> sideways, upDown;
    for (uint64_t seed : {1u, 2u, 3u, 4u}) {
        app::GameOptions options;
        options.seed = seed;
        TestGame t(options);
        t.startLeg(501);
        game::MatchController& mc = t.mc();
        playTouchTurn(t);
        for (int dart = 1; dart <= 3; ++dart) {
            ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Flight; }));
            ASSERT_EQ(mc.standing().currentPlayer, 2);
            const Vector3 aim = positionOf(t, "AimReticule");
            const Vector3 landing = positionOf(t, "DartLanding");
            const double slack = 0.03 + 1e-6;  // to single precision
            EXPECT_LE(std::abs(double(landing.x) - aim.x), slack) << "seed " << seed << " dart " << dart;
            EXPECT_LE(std::abs(double(landing.y) - aim.y), slack) << "seed " << seed << " dart " << dart;
            EXPECT_FLOAT_EQ(landing.z, static_cast<float>(double(aim.z) - 0.025));
            EXPECT_NEAR(double(aim.x) - landing.x, mc.throwing().horizontalAim, 1e-6);
            EXPECT_NEAR(double(aim.y) - landing.y, mc.throwing().verticalAim, 1e-6);
            sideways.insert(mc.throwing().horizontalAim);
            upDown.insert(mc.throwing().verticalAim);
            ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }));
            if (dart < 3) {
                ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Aiming; }));
            }
        }
    }
    // Both of the computer's deviations really are drawn at random, not the same every dart.
    EXPECT_GT(sideways.size(), 1u);
    EXPECT_GT(upDown.size(), 1u);
}

struct ComputerDelayCase {
    const char* name;
    double delay;
    int waitingFrames;  // frames of 1/8 s before the one that throws
};

// A failing case prints by name, not as bytes.
void PrintTo(const ComputerDelayCase& c, std::ostream* os) { *os << c.name; }

class ComputerDelay : public ::testing::TestWithParam<ComputerDelayCase> {};

TEST_P(ComputerDelay, ComputerThrowsWhenItsSummedFrameTimesReachTheDelay) {
    const ComputerDelayCase& c = GetParam();
    TestGame t;
    const float dt = 0.125f;
    t.driver().setFrameTime(dt);
    t.startLeg(501);
    setFloatField(t, "computerDelay", c.delay);
    game::MatchController& mc = t.mc();
    playTouchTurn(t);

    // Each of the computer's darts waits afresh.
    for (int dart = 1; dart <= 2; ++dart) {
        ASSERT_EQ(mc.state(), game::GameState::Aiming);
        ASSERT_EQ(mc.standing().dartNumber, dart);
        int waited = 0;
        while (mc.state() == game::GameState::Aiming && waited < 100) {
            t.driver().frames(1);
            if (mc.state() == game::GameState::Aiming) {
                ++waited;
                EXPECT_FLOAT_EQ(mc.throwing().computerDelayTimer, static_cast<float>(waited * double(dt)));
            }
        }
        EXPECT_EQ(waited, c.waitingFrames) << "dart " << dart;
        EXPECT_EQ(mc.state(), game::GameState::Flight);
        EXPECT_EQ(mc.throwing().computerDelayTimer, 0.0f);
        ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Aiming; }));
    }
}

INSTANTIATE_TEST_SUITE_P(ThrowInput, ComputerDelay,
                         ::testing::Values(ComputerDelayCase{"ExactlyFourFrames", 0.5, 4},
                                           ComputerDelayCase{"BetweenFrames", 0.45, 4},
                                           ComputerDelayCase{"JustPastFourFrames", 0.55, 5},
                                           ComputerDelayCase{"None", 0.0, 0}, ComputerDelayCase{"Negative", -1.0, 0}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ThrowInput, TapsWhileTheComputerIsUpDoNothing) {
    TestGame t;
    t.startLeg(501);
    game::MatchController& mc = t.mc();
    playTouchTurn(t);
    t.driver().setField("computerDelay", "1000");
    const Vector3 marker = positionOf(t, "AimReticule");
    const Vector3 inHand = positionOf(t, "PlayerTwoDart1");

    bot::ScriptedPlayer player(t.game(), t.driver());
    const Vector3 at = player.aimPoint("D16");
    for (int tap = 0; tap < 3; ++tap) {
        t.driver().tap(at.x, at.y);
        EXPECT_EQ(mc.state(), game::GameState::Aiming);
    }
    EXPECT_EQ(mc.standing().currentPlayer, 2);
    EXPECT_TRUE(samePoint(positionOf(t, "AimReticule"), marker));
    EXPECT_TRUE(samePoint(positionOf(t, "PlayerTwoDart1"), inHand));
    EXPECT_FALSE(gaugeDrawn(t.state()));

    // Its own throw is not disturbed: once its wait is over it throws, taps or not.
    t.driver().setField("computerDelay", "0");
    t.driver().tap(at.x, at.y);
    EXPECT_EQ(mc.state(), game::GameState::Flight);
    EXPECT_EQ(mc.standing().currentPlayer, 2);
}
