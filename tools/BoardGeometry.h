// Regulation dartboard geometry in world units, shared by the scene generator, the scripted
// player and the tests. One world unit is 170 mm, the outer edge of the double ring, so the
// playing area is a disc of radius 1 centred on the world origin in the plane z = 0, facing +z.
//
// The camera looks along -z, so on screen world +x is to the left: a point at screen angle
// theta (degrees clockwise from the top, as a player reads the board) lies at
// (-r sin theta, r cos theta, 0).
#pragma once

#include "engine/core/Math.h"

#include <array>
#include <string>
#include <vector>

namespace boardgeo {

inline constexpr double mmPerUnit = 170.0;
inline constexpr double toUnits(double mm) { return mm / mmPerUnit; }

// Radii of the ring boundaries, in millimetres.
inline constexpr double bullRadiusMm = 6.35;
inline constexpr double outerBullRadiusMm = 15.9;
inline constexpr double trebleInnerMm = 99;
inline constexpr double trebleOuterMm = 107;
inline constexpr double doubleInnerMm = 162;
inline constexpr double doubleOuterMm = 170;
inline constexpr double numberRingOuterMm = 200;
inline constexpr double boardEdgeMm = 225;

// Every ring edge is a polygon of the same 3-degree steps: 6 across each number's 18 degrees, and
// 120 round the bulls, so that the two areas either side of an edge share its corners exactly
// and no dart can land between them (a coarser bull left a ring round the 25 that scored
// nothing).
inline constexpr int edgeStepsPerNumber = 6;
inline constexpr int bullEdgeSteps = 20 * edgeStepsPerNumber;

// The numbers clockwise from the top.
inline constexpr std::array<int, 20> numbersClockwise = {20, 1,  18, 4,  13, 6,  10, 15, 2,  17,
                                                         3,  19, 7,  16, 8,  11, 14, 9,  12, 5};

enum class Ring { Bull, OuterBull, InnerSingle, Treble, OuterSingle, Double };

struct ScoringArea {
    std::string name;  // ring letter, two-digit number, optional suffix: "T20", "S05_inner"
    int number;        // 1..20, or 25 for the bulls
    Ring ring;
    int multiplier;      // 1, 2 or 3
    double innerRadius;  // world units
    double outerRadius;
    double screenAngle;  // centre of the area, degrees clockwise from the top
    double halfWidth;    // half the angular width in degrees (180 for the round bulls)
};

// All 82 scoring areas: for each number its inner single, treble, outer single and double,
// then the outer bull (single 25) and the bull (double 25).
std::vector<ScoringArea> scoringAreas();

// Screen angle of a number's segment centre.
double screenAngleOf(int number);

// The world point at radius r (world units) and a screen angle.
engine::Vector3 boardPoint(double radius, double screenAngleDegrees);

// The centre of an area of a number: ring Treble, OuterSingle, InnerSingle or Double, or for
// number 25 the bulls' centre.
engine::Vector3 areaCentre(int number, Ring ring);

}  // namespace boardgeo
