// The advice at its edges: how far a wild dart moves a player's spread, which bull a dart at the
// bull is named by, the second route shown only within a point and a half of the best, and a
// route shown for every count a finish is on, however wild the thrower.
#include "game/Advice.h"
#include "game/ComputerLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using board::AreaHit;
using game::AccuracyEstimate;
using game::Advice;
using game::AdviceTable;

// The spread a player's darts give, worked out by hand: the default of 15 mm stands in for 3
// darts of (15 mm)^2 on each axis, each dart adds its squared distance from the aim (at most
// 120 mm, a hand's width, for a dart in the wall or far off), and the spread per axis is the
// square root of half the mean square.
TEST(AdviceEdges, AWildDartsMissIsCappedBeforeItMovesTheSpread) {
    struct Case {
        const char* what;
        double aimX, aimY, landX, landY;
        int darts;
        double scatterMm;
    };
    const std::vector<Case> cases = {
        // sqrt(3 * 2 * 225 / (2 * 4)) = 15 * sqrt(3 / 4)
        {"one dart on the aim point", 0, 103, 0, 103, 1, 12.9904},
        // sqrt((10000 + 1350) / 8)
        {"one dart 100 mm off along x", 0, 0, 100, 0, 1, 37.6663},
        {"one dart 100 mm off, 60 across and 80 down", 20, 40, 80, -40, 1, 37.6663},
        // sqrt((14400 + 1350) / 8): the cap itself
        {"one dart 120 mm off", 0, 0, 0, 120, 1, 44.3706},
        {"one dart 300 mm off counts as 120", 0, 0, -300, 0, 1, 44.3706},
        {"one dart 2 m off counts as 120", 0, 0, 1500, 1500, 1, 44.3706},
        // sqrt((70 * 14400 + 1350) / 146): a player whose darts all fly off
        {"seventy darts in the wall", 0, 0, 400, 400, 70, 83.1466},
        // sqrt(1350 / 146): a player whose darts all land where aimed
        {"seventy darts on the aim point", 50, -50, 50, -50, 70, 3.0408},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccuracyEstimate estimate;
        for (int i = 0; i < c.darts; ++i) estimate.add(c.aimX, c.aimY, c.landX, c.landY);
        EXPECT_EQ(estimate.darts(), c.darts);
        EXPECT_NEAR(estimate.scatterMm(), c.scatterMm, 1e-4);
    }
    AccuracyEstimate estimate;
    estimate.add(0, 0, 300, 0);
    estimate.clear();
    EXPECT_EQ(estimate.darts(), 0);
    EXPECT_DOUBLE_EQ(estimate.scatterMm(), 15);
}

// A dart is named by where it is aimed: "25" the outer bull's middle above the bull, "BULL" the
// centre. A dart at the centre whose chance comes mostly from the 25 round it reads "BULL (25)",
// and the route goes on from the 25: the two bulls differ by 25, which a route cannot ignore.
TEST(AdviceEdges, ADartAtTheBullIsNamedByTheBullThatLeavesTheFinish) {
    struct Case {
        double scatterMm;
        int count, darts;
        std::string text;
    };
    const std::vector<Case> cases = {
        // 61: the bull would leave 11, no one-dart finish; the outer bull leaves D18.
        {4, 61, 3, "25 D18 OR T11 D14"},
        // 75 with two darts: the bull leaves 25, no one-dart finish; the outer bull leaves the bull.
        {4, 75, 2, "25 BULL"},
        // One dart to set up: the outer bull leaves 40 (D20), the bull 15 (odd, two darts' work).
        {4, 65, 1, "25 LEAVES 40"},
        // At 7 mm the bull's centre is the better aim for the 25 as well: the hint says to aim
        // at the bull, and that the count goes on from its 25.
        {7, 65, 1, "BULL (25) LEAVES 40"},
        // 82 with three darts: aimed at the outer bull's middle "25 19 D19" finishes about 41% of
        // the time at 7 mm, aimed at the bull about 50%. The hint names the bull.
        {4, 82, 3, "BULL D16 OR T14 D20"},
        {7, 82, 3, "BULL (25) 19 D19 OR T14 D20"},
        {15, 82, 3, "BULL (25) 19 D19 OR T14 D20"},
        {10, 61, 3, "BULL (25) D18"},
        // 66: the bull leaves 16 (D8), the outer bull 41 (odd).
        {4, 66, 1, "BULL LEAVES 16"},
        // 110 with two darts: T20 and the bull itself; 25 would leave 25.
        {4, 110, 2, "T20 BULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " with " + std::to_string(c.darts) + " darts at " +
                     std::to_string(c.scatterMm) + " mm");
        const AdviceTable& table = game::adviceFor(c.scatterMm);
        const Advice advice = table.advise(c.count, c.darts);
        EXPECT_EQ(advice.text(), c.text);
        // The first dart named is the one the table aims.
        EXPECT_EQ(advice.route.front(), table.bestAim(c.count, c.darts));
    }
}

// Every hint has a first line naming a dart, for every count and darts in hand and any thrower
// up to 40 mm: never an empty line with only "OR ..." under it.
TEST(AdviceEdges, EveryHintNamesAFirstDartUpTo40Mm) {
    for (const double scatter : {20.0, 22.0, 25.0, 28.0, 30.0, 33.0, 36.0, 40.0}) {
        const AdviceTable& table = game::adviceFor(scatter);
        for (int32_t darts = 1; darts <= 3; ++darts)
            for (int32_t count = 2; count <= 170; ++count) {
                const Advice advice = table.advise(count, darts);
                SCOPED_TRACE(std::to_string(count) + " with " + std::to_string(darts) + " at " +
                             std::to_string(scatter) + " mm: " + advice.text());
                ASSERT_NE(advice.kind, Advice::None);
                ASSERT_FALSE(advice.route.empty());
                const std::vector<std::string> lines = advice.lines();
                ASSERT_FALSE(lines.empty());
                EXPECT_FALSE(lines.front().empty());
                EXPECT_NE(lines.front().substr(0, 2), "OR");
                // And the computer's levels aim there.
                EXPECT_EQ(game::adviceArea(scatter, count, darts), advice.route.front());
            }
    }
    // 45 with two darts at 30 mm: the table aims at T19 for the beds round it, whose own hit
    // busts; the hint names the best dart whose planned hits finish.
    EXPECT_EQ(game::adviceFor(30).bestAim(45, 2), (AreaHit{19, 3}));
    EXPECT_EQ(game::adviceFor(30).advise(45, 2).lines().front(), "T7 D12");
}

// The second route shows only when its chance is within 1.5 points in a hundred of the best's,
// and its chance is the chance of aiming its first dart as it says.
TEST(AdviceEdges, TheSecondRouteIsWithinAPointAndAHalfOfTheBest) {
    int alternatives = 0, without = 0;
    for (const double scatter : {4.0, 7.0, 10.0, 15.0, 20.0}) {
        const AdviceTable& table = game::adviceFor(scatter);
        for (int32_t darts = 2; darts <= 3; ++darts)
            for (int32_t count = 2; count <= 170; ++count) {
                const Advice advice = table.advise(count, darts);
                if (advice.kind != Advice::Finish) continue;
                SCOPED_TRACE(std::to_string(count) + " at " + std::to_string(scatter) + " mm: " + advice.text());
                if (advice.alternative.empty()) {
                    ++without;
                    continue;
                }
                ++alternatives;
                EXPECT_NE(advice.alternative, advice.route);
                EXPECT_LE(advice.chance - advice.alternativeChance, 0.015 + 1e-12);
                EXPECT_LE(advice.alternativeChance, advice.chance + 1e-12);
                const AreaHit first = advice.alternative.front();
                if (first.number != board::bullNumber) {
                    EXPECT_NEAR(advice.alternativeChance, table.finishChanceAiming(count, darts, first), 1e-12);
                }
            }
    }
    // Both come up: counts with a second route nearly as good and counts without one.
    EXPECT_GT(alternatives, 50);
    EXPECT_GT(without, 50);
    // Routes known from the board: 61 at 4 mm (25 D18 or T11 D14, above); 40 with one dart in
    // hand has only D20; 50 with one only the bull.
    EXPECT_TRUE(game::adviceFor(4).advise(40, 1).alternative.empty());
    EXPECT_TRUE(game::adviceFor(10).advise(50, 1).alternative.empty());
}

// Every hint of a finish names darts that finish the count on a double, for any thrower the
// game can estimate (a spread of up to 85 mm: every dart 120 mm off or further). A wild thrower
// aims at the bull for the beds around it even where the bull itself would bust; the hint then
// shows the best route that does finish, never an empty plate.
TEST(AdviceEdges, EveryFinishShownIsARouteThatFinishesForAnyThrower) {
    for (const double scatter : {4.0, 10.0, 22.0, 25.0, 30.0, 36.0, 50.0, 70.0, 85.0}) {
        const AdviceTable& table = game::adviceFor(scatter);
        for (int32_t darts = 1; darts <= 3; ++darts)
            for (int32_t count = 2; count <= 170; ++count) {
                const Advice advice = table.advise(count, darts);
                ASSERT_EQ(advice.kind == Advice::Finish, AdviceTable::finishable(count, darts)) << count;
                if (advice.kind != Advice::Finish) continue;
                SCOPED_TRACE(std::to_string(count) + " with " + std::to_string(darts) + " at " +
                             std::to_string(scatter) + " mm");
                ASSERT_FALSE(advice.route.empty());
                EXPECT_EQ(advice.plannedPoints(), count) << advice.text();
                EXPECT_TRUE(advice.route.back().isDouble()) << advice.text();
                EXPECT_LE(int32_t(advice.route.size()), darts) << advice.text();
                EXPECT_FALSE(advice.lines().front().empty());
                EXPECT_GT(advice.chance, 0);
            }
    }
}

}  // namespace
