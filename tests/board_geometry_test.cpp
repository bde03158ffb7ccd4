// The board's own geometry against the regulation board, worked out by hand: the area under a
// point seen from the oche (rings, numbers, the edges either side by a tenth of a millimetre),
// and the mirror between the board's millimetres and the world (on screen world +x is the
// player's left, 170 mm to the unit). The scene's areas are checked against the same figures by
// the ray casts of board_regulation_test and advice_test.
#include "board/BoardGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

struct PointCase {
    double radiusMm, degrees;  // clockwise from the top, as the player sees the board
    const char* area;          // as a player reads it
};

// The point at a radius and angle, x to the player's right, y up.
board::PointMm at(double radiusMm, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    return {radiusMm * std::sin(a), radiusMm * std::cos(a)};
}

TEST(BoardGeometry, AreaUnderAPointIsTheRegulationBoards) {
    const std::vector<PointCase> cases = {
        // The numbers round the board at the treble's middle: 20 at the top, 6 to the right,
        // 3 at the bottom, 11 to the left, and the 1 and the 5 either side of the 20.
        {103, 0, "T20"},
        {103, 18, "T1"},
        {103, 90, "T6"},
        {103, 180, "T3"},
        {103, 270, "T11"},
        {103, 342, "T5"},
        // A number is 18 degrees wide: the 20 from 351 to 9 degrees.
        {135, 8.9, "20"},
        {135, 9.1, "1"},
        {135, 351.1, "20"},
        {135, 350.9, "5"},
        // The ring edges out from the centre: bull 6.35, outer bull 15.9, treble 99 to 107,
        // double 162 to 170.
        {0, 0, "BULL"},
        {6.25, 45, "BULL"},
        {6.45, 45, "25"},
        {15.8, 200, "25"},
        {16.0, 200, "19"},
        {98.9, 0, "20"},
        {99.1, 0, "T20"},
        {106.9, 0, "T20"},
        {107.1, 0, "20"},
        {161.9, 90, "6"},
        {162.1, 90, "D6"},
        {169.9, 90, "D6"},
        {170.1, 90, "MISS"},
        {200, 0, "MISS"},
    };
    for (const PointCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.radiusMm) + " mm at " + std::to_string(c.degrees) + " degrees");
        EXPECT_EQ(board::areaAt(at(c.radiusMm, c.degrees)).label(), c.area);
        EXPECT_EQ(board::areaAtPolar(c.radiusMm, c.degrees).label(), c.area);
    }
}

TEST(BoardGeometry, WorldPlusXIsThePlayersLeft) {
    // A world point 0.6 units along +x lies 102 mm to the player's left: in the 11 (the treble),
    // and 0.6 along -x in the 6.
    const board::PointMm left = board::mmFromWorld(0.6, 0);
    EXPECT_NEAR(left.x, -102, 1e-9);
    EXPECT_NEAR(left.y, 0, 1e-9);
    EXPECT_EQ(board::areaAt(left).label(), "T11");
    EXPECT_EQ(board::areaAt(board::mmFromWorld(-0.6, 0)).label(), "T6");
    // The outer edge of the double ring is one unit: the top of the 20's double and the bottom
    // of the 3's.
    const board::WorldPoint top = board::worldFromMm({0, 170});
    EXPECT_NEAR(top.x, 0, 1e-12);
    EXPECT_NEAR(top.y, 1, 1e-12);
    const board::WorldPoint right = board::worldFromMm({85, -85});
    EXPECT_NEAR(right.x, -0.5, 1e-12);
    EXPECT_NEAR(right.y, -0.5, 1e-12);
    EXPECT_NEAR(board::toUnits(103), 103.0 / 170, 1e-15);
    EXPECT_NEAR(board::toMm(0.5), 85, 1e-12);
}

TEST(BoardGeometry, EachNumbersCentreAngle) {
    struct Case {
        int32_t number;
        double degrees;
    };
    const Case cases[] = {{20, 0}, {1, 18}, {6, 90}, {3, 180}, {11, 270}, {5, 342}, {25, 0}, {0, 0}, {21, 0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(board::screenAngleOf(c.number), c.degrees) << c.number;
}

}  // namespace
