// The throw's mirror through the real scene: the board's x is the world's -x (the camera looks
// along -z), and the spread estimate and the darts at a double read the aim point as the player
// sees it. Darts aimed off the middle line (the 16 lower left, the 6 and the 11 on the level,
// the 1 upper right) show any x read with the wrong sign.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "board/BoardGeometry.h"
#include "game/Statistics.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

using namespace testing_support;

namespace {

// Aim points of the board, worked out by hand from the regulation radii: the middle of a double
// is 166 mm out, of a treble 103 mm, each number's middle 18 degrees on from the last clockwise.
struct Aimed {
    const char* area;
    int number;
    double xMm, yMm;  // on the board as the player sees it: x to the right
};
const std::vector<Aimed> aims = {
    {"D16", 16, -134.30, -97.57},  // 234 degrees: 166 sin 234, 166 cos 234
    {"D06", 6, 166.00, 0.00},      // 90 degrees
    {"D11", 11, -166.00, 0.00},    // 270 degrees
    {"D01", 1, 51.30, 157.88},     // 18 degrees
};

TEST(ThrowMirror, TheAimPointIsReadAsThePlayerSeesIt) {
    for (const Aimed& a : aims) {
        SCOPED_TRACE(a.area);
        TestGame t;
        game::MatchController& mc = t.mc();
        t.startLeg(301);
        // A one-dart finish on that double: the dart aimed at it is a dart at a double.
        const std::string count = std::to_string(2 * a.number);
        t.driver().setField("playerOneRemaining", count);
        t.driver().setField("playerOneTurnStart", count);
        exactThrow(t, a.area);  // both gauges stopped in the middle: the dart lands on the aim point
        const engine::Vector3 aim = mc.rig().aimMarker->transform()->position();
        EXPECT_NEAR(board::toMm(-double(aim.x)), a.xMm, 0.5) << "the world's +x is the player's left";
        EXPECT_NEAR(board::toMm(double(aim.y)), a.yMm, 0.5);
        ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::LegOver; }));

        // Landed where it was aimed: the spread estimate took a miss of 0 mm, sqrt(1350 / 8).
        EXPECT_EQ(mc.accuracy()[0].darts(), 1);
        EXPECT_NEAR(mc.accuracy()[0].scatterMm(), 12.9904, 1e-3);
        EXPECT_EQ(mc.accuracy()[1].darts(), 0);
        // And it counts as one dart at that double, which it hit.
        const game::PlayerStats& leg = mc.statistics().leg(1);
        EXPECT_EQ(leg.checkoutAttempts, 1);
        EXPECT_EQ(leg.checkouts, 1);
        for (int n = 1; n <= 20; ++n) {
            const game::DoubleRate& rate = leg.doubles[game::doubleIndex(n)];
            EXPECT_EQ(rate.darts, n == a.number ? 1 : 0) << "D" << n;
            EXPECT_EQ(rate.hits, n == a.number ? 1 : 0) << "D" << n;
        }
    }
}

// A dart that lands off its aim point by the sideways gauge alone: the miss is measured from
// the aim point as aimed, 17 mm (0.1 units of the gauge), whichever side of the board it is on.
TEST(ThrowMirror, AMissIsMeasuredFromTheAimPointAsAimed) {
    for (const char* area : {"T11", "T06", "T20"}) {
        SCOPED_TRACE(area);
        TestGame t;
        game::MatchController& mc = t.mc();
        t.startLeg(501);
        exactThrow(t, area, 0.35, 0.25);
        ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Aiming; }));
        ASSERT_EQ(mc.accuracy()[0].darts(), 1);
        // sqrt((17^2 + 1350) / 8): the default's three darts of 15 mm and this one
        EXPECT_NEAR(mc.accuracy()[0].scatterMm(), std::sqrt((17.0 * 17.0 + 1350) / 8), 0.02);
    }
}

}  // namespace
