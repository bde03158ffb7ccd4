// The regulation dartboard: its ring edges in millimetres, its numbers clockwise from the top,
// and how the board's millimetres sit in the game's world. The scene generator, the advice, the
// computer's levels, the phone-player model and the tests all take the board from here.
//
// On the board a point is in millimetres from the centre as the player sees it from the oche:
// x to the right, y up, angles in degrees clockwise from the top (the 20). In the world the
// playing area is a disc of radius 1 in the plane z = 0 facing +z: one world unit is the outer
// edge of the double ring. The camera looks along -z, so on screen world +x is the player's
// left: the board's x is the world's -x.
//
// Plain numbers only, nothing of the engine: the match server and the tools use it as it is.
#pragma once

#include "board/AreaHit.h"

#include <array>
#include <cstdint>

namespace board {

// Radii of the ring edges, in millimetres.
inline constexpr double bullRadiusMm = 6.35;
inline constexpr double outerBullRadiusMm = 15.9;
inline constexpr double trebleInnerMm = 99;
inline constexpr double trebleOuterMm = 107;
inline constexpr double doubleInnerMm = 162;
inline constexpr double doubleOuterMm = 170;

// The numbers clockwise from the top, each 18 degrees wide, the 20 centred on the top.
inline constexpr std::array<int32_t, 20> numbersClockwise = {20, 1,  18, 4,  13, 6,  10, 15, 2,  17,
                                                             3,  19, 7,  16, 8,  11, 14, 9,  12, 5};
inline constexpr double numberWidthDegrees = 18;

// One world unit is the outer edge of the double ring.
inline constexpr double mmPerUnit = doubleOuterMm;
inline constexpr double toUnits(double mm) { return mm / mmPerUnit; }
inline constexpr double toMm(double units) { return units * mmPerUnit; }

// A point of the board in millimetres (x to the player's right, y up).
struct PointMm {
    double x = 0, y = 0;
};
// A point of the board's plane in world units (x to the player's left, y up).
struct WorldPoint {
    double x = 0, y = 0;
};

// The board point of a world point, and back.
inline constexpr PointMm mmFromWorld(double worldX, double worldY) { return {-worldX * mmPerUnit, worldY * mmPerUnit}; }
inline constexpr WorldPoint worldFromMm(PointMm p) { return {-p.x / mmPerUnit, p.y / mmPerUnit}; }

// The centre angle of a number's segment, degrees clockwise from the top; 0 for the bulls or
// anything else that is not one of the 20.
double screenAngleOf(int32_t number);

// The board point at `radiusMm` from the centre at `angleDegrees` clockwise from the top.
PointMm pointAt(double radiusMm, double angleDegrees);

// The area a dart at `radiusMm` and `angleDegrees` (0 to 360) lands in; a miss outside the double
// ring.
AreaHit areaAtPolar(double radiusMm, double angleDegrees);
// The area a dart at the board point lands in; a miss outside the double ring.
AreaHit areaAt(PointMm p);

}  // namespace board
