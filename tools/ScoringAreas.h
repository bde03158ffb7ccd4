// The board's scoring areas as the scene generator builds them, and the world points of their
// centres for the scripted player and the tests. The rings and numbers are the regulation
// board's (board/BoardGeometry.h); what is here is only the scene's own: the polygon steps of
// the ring edges, the number ring and surround round the playing area, and the list of areas.
#pragma once

#include "board/BoardGeometry.h"
#include "engine/core/Math.h"

#include <string>
#include <vector>

namespace boardgeo {

// The number ring and the surround beyond the double ring, in millimetres: the board's look,
// nothing scores there.
inline constexpr double numberRingOuterMm = 200;
inline constexpr double boardEdgeMm = 225;

// Every ring edge is a polygon of the same 3-degree steps: 6 across each number's 18 degrees, and
// 120 round the bulls, so that the two areas either side of an edge share its corners exactly
// and no dart can land between them (a coarser bull left a ring round the 25 that scored
// nothing).
inline constexpr int edgeStepsPerNumber = 6;
inline constexpr int bullEdgeSteps = 20 * edgeStepsPerNumber;
// The double ring's outer edge is the playing area's: a polygon with its corners on the circle
// would cut across inside it between them (up to 0.06 mm), and a dart there would hit the number
// ring and score nothing. Its corners stand out past the circle instead, far enough that each
// side touches it at its middle, and the number ring starts on the same corners.
double doubleOuterEdgeMm();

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

// The world point at radius r (world units) and a screen angle (degrees clockwise from the top):
// on screen world +x is the player's left, so it lies at (-r sin theta, r cos theta, 0).
engine::Vector3 boardPoint(double radius, double screenAngleDegrees);

// The centre of an area of a number: ring Treble, OuterSingle, InnerSingle or Double, or for
// number 25 the bulls' centre.
engine::Vector3 areaCentre(int number, Ring ring);

}  // namespace boardgeo
