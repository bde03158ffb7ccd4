/*
 * Builds the list of scoring areas and finds points on the board from its ring radii and number
 * order. A number becomes an angle through its place in the clockwise order, and an angle with a
 * radius becomes a world point. Both the area list and the area centres rest on those two steps,
 * so they agree on where a number lies. Nothing is kept between calls, so the order of calls does
 * not matter.
 */
#include "tools/BoardGeometry.h"

#include "board/BoardConstants.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>

namespace boardgeo {

double screenAngleOf(int number) {
    // The index is the number of 18-degree steps from the top: 20 is at index 0 and gives 0, 6 is
    // at index 5 and gives 90.
    for (size_t k = 0; k < numbersClockwise.size(); ++k)
        if (numbersClockwise[k] == number) return 18.0 * double(k);
    throw std::invalid_argument("no segment for number " + std::to_string(number));
}

engine::Vector3 boardPoint(double radius, double screenAngleDegrees) {
    const double a = screenAngleDegrees * std::numbers::pi / 180.0;
    // Radius 1 at 90 degrees gives (-1, 0, 0) up to rounding, the player's right.
    return {-radius * std::sin(a), radius * std::cos(a), 0};
}

namespace {
std::string areaName(std::string_view letter, int number, const char* suffix) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", number);
    return std::string(letter) + digits + suffix;
}
}  // namespace

std::vector<ScoringArea> scoringAreas() {
    std::vector<ScoringArea> areas;
    for (int number : numbersClockwise) {
        const double angle = screenAngleOf(number);
        // Half width 9 makes neighbours meet without overlap: 20 spans -9 to 9 degrees and 1
        // starts at 9.
        areas.push_back({areaName(board::singleLetter, number, "_inner"), number, Ring::InnerSingle, 1,
                         toUnits(outerBullRadiusMm), toUnits(trebleInnerMm), angle, 9});
        areas.push_back({areaName(board::tripleLetter, number, ""), number, Ring::Treble, 3, toUnits(trebleInnerMm),
                         toUnits(trebleOuterMm), angle, 9});
        areas.push_back({areaName(board::singleLetter, number, "_outer"), number, Ring::OuterSingle, 1,
                         toUnits(trebleOuterMm), toUnits(doubleInnerMm), angle, 9});
        areas.push_back({areaName(board::doubleLetter, number, ""), number, Ring::Double, 2, toUnits(doubleInnerMm),
                         toUnits(doubleOuterMm), angle, 9});
    }
    areas.push_back({areaName(board::singleLetter, 25, ""), 25, Ring::OuterBull, 1, toUnits(bullRadiusMm),
                     toUnits(outerBullRadiusMm), 0, 180});
    areas.push_back({areaName(board::doubleLetter, 25, ""), 25, Ring::Bull, 2, 0, toUnits(bullRadiusMm), 0, 180});
    return areas;
}

engine::Vector3 areaCentre(int number, Ring ring) {
    if (number == 25) {
        // The outer bull surrounds the bull, so its own centre would fall in the bull. This takes
        // the middle of the band straight up instead: (6.35 + 15.9) / 2 = 11.125 mm.
        if (ring == Ring::OuterBull) return boardPoint(toUnits(bullRadiusMm + outerBullRadiusMm) / 2, 0);
        return {0, 0, 0};
    }
    const double angle = screenAngleOf(number);
    switch (ring) {
        case Ring::InnerSingle:
            return boardPoint(toUnits(outerBullRadiusMm + trebleInnerMm) / 2, angle);
        case Ring::Treble:
            return boardPoint(toUnits(trebleInnerMm + trebleOuterMm) / 2, angle);
        case Ring::OuterSingle:
            return boardPoint(toUnits(trebleOuterMm + doubleInnerMm) / 2, angle);
        case Ring::Double:
            return boardPoint(toUnits(doubleInnerMm + doubleOuterMm) / 2, angle);
        default:
            // A bull ring asked for with a number from 1 to 20 ends here, at the board's centre.
            return {0, 0, 0};
    }
}

}  // namespace boardgeo
