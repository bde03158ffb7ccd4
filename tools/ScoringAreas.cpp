/*
 * Lays out the scoring areas in world units and finds a point in the middle of each. Ring radii
 * and the number order come from the board's shared constants, while angles are checked here
 * before use. The area list stretches the outer edge of the doubles a little to allow for its
 * straight sides, but the centres use the plain radii. No state is kept between calls.
 */
#include "tools/ScoringAreas.h"

#include "board/BoardConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

namespace boardgeo {

using board::toUnits;

namespace {
// A number's segment centre; a number the board does not have is a mistake in the caller.
double angleOfNumber(int number) {
    if (std::find(board::numbersClockwise.begin(), board::numbersClockwise.end(), number) ==
        board::numbersClockwise.end())
        throw std::invalid_argument("no segment for number " + std::to_string(number));
    return board::screenAngleOf(number);
}

std::string areaName(std::string_view letter, int number, const char* suffix) {
    char digits[8];
    // Padding to two digits keeps names the same length for 5 and 20, as in "05" and "20".
    std::snprintf(digits, sizeof digits, "%02d", number);
    return std::string(letter) + digits + suffix;
}
}  // namespace

double doubleOuterEdgeMm() {
    // Half the angle that one straight side of the edge spans, in radians. A number 18 degrees
    // wide in 6 steps has sides of 3 degrees, so this is 1.5 degrees.
    const double halfStep = board::numberWidthDegrees / edgeStepsPerNumber / 2 * std::numbers::pi / 180;
    // A polygon with its corners on the circle would cut inside it between them. Dividing by the
    // cosine moves the corners out until the middle of each side touches the circle: at 1.5
    // degrees, 170 mm becomes about 170.06 mm.
    return board::doubleOuterMm / std::cos(halfStep);
}

engine::Vector3 boardPoint(double radius, double screenAngleDegrees) {
    const double a = screenAngleDegrees * std::numbers::pi / 180.0;
    return {-radius * std::sin(a), radius * std::cos(a), 0};
}

std::vector<ScoringArea> scoringAreas() {
    using namespace board;
    // Half a number's width to either side of its centre makes each segment end where the next
    // begins.
    const double halfWidth = numberWidthDegrees / 2;
    std::vector<ScoringArea> areas;
    for (int number : numbersClockwise) {
        const double angle = angleOfNumber(number);
        areas.push_back({areaName(singleLetter, number, "_inner"), number, Ring::InnerSingle, 1,
                         toUnits(outerBullRadiusMm), toUnits(trebleInnerMm), angle, halfWidth});
        areas.push_back({areaName(tripleLetter, number, ""), number, Ring::Treble, 3, toUnits(trebleInnerMm),
                         toUnits(trebleOuterMm), angle, halfWidth});
        areas.push_back({areaName(singleLetter, number, "_outer"), number, Ring::OuterSingle, 1, toUnits(trebleOuterMm),
                         toUnits(doubleInnerMm), angle, halfWidth});
        // The one radius that is widened. The inner edge must stay equal to the outer single's
        // outer edge, or the two would overlap or leave a gap.
        areas.push_back({areaName(doubleLetter, number, ""), number, Ring::Double, 2, toUnits(doubleInnerMm),
                         toUnits(doubleOuterEdgeMm()), angle, halfWidth});
    }
    areas.push_back({areaName(singleLetter, bullNumber, ""), bullNumber, Ring::OuterBull, 1, toUnits(bullRadiusMm),
                     toUnits(outerBullRadiusMm), 0, 180});
    areas.push_back(
        {areaName(doubleLetter, bullNumber, ""), bullNumber, Ring::Bull, 2, 0, toUnits(bullRadiusMm), 0, 180});
    return areas;
}

engine::Vector3 areaCentre(int number, Ring ring) {
    using namespace board;
    if (number == bullNumber) {
        // Halfway between the two bull radii, straight up, since the centre of the board belongs
        // to the bull.
        if (ring == Ring::OuterBull) return boardPoint(toUnits(bullRadiusMm + outerBullRadiusMm) / 2, 0);
        return {0, 0, 0};
    }
    const double angle = angleOfNumber(number);
    switch (ring) {
        case Ring::InnerSingle:
            return boardPoint(toUnits(outerBullRadiusMm + trebleInnerMm) / 2, angle);
        case Ring::Treble:
            return boardPoint(toUnits(trebleInnerMm + trebleOuterMm) / 2, angle);
        case Ring::OuterSingle:
            return boardPoint(toUnits(trebleOuterMm + doubleInnerMm) / 2, angle);
        case Ring::Double:
            // Uses the ring's nominal outer radius, not the widened one, so the point is the
            // middle of the true double bed.
            return boardPoint(toUnits(doubleInnerMm + doubleOuterMm) / 2, angle);
        default:
            // Reached when a bull ring is paired with an ordinary number; the answer is the
            // board's centre, not an error.
            return {0, 0, 0};
    }
}

}  // namespace boardgeo
