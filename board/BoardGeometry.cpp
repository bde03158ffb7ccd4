/*
 * Converts between polar positions, millimetre points and the areas of the board. areaAt reduces a
 * point to radius and angle for areaAtPolar, where a radius exactly on a ring edge belongs to the
 * ring outside it.
 */
#include "board/BoardGeometry.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace board {

namespace {
constexpr double degrees = std::numbers::pi / 180;
}  // namespace

double screenAngleOf(int32_t number) {
    for (size_t k = 0; k < numbersClockwise.size(); ++k)
        if (numbersClockwise[k] == number) return numberWidthDegrees * double(k);
    return 0;
}

PointMm pointAt(double radiusMm, double angleDegrees) {
    return {radiusMm * std::sin(angleDegrees * degrees), radiusMm * std::cos(angleDegrees * degrees)};
}

AreaHit areaAtPolar(double radiusMm, double angleDegrees) {
    if (radiusMm >= doubleOuterMm) return {};
    if (radiusMm < bullRadiusMm) return {bullNumber, 2};
    if (radiusMm < outerBullRadiusMm) return {bullNumber, 1};
    // Half a width is added because the 20 straddles the top: 355 degrees gives 364 / 18 = 20,
    // which wraps to index 0.
    const auto k =
        static_cast<size_t>((angleDegrees + numberWidthDegrees / 2) / numberWidthDegrees) % numbersClockwise.size();
    const int32_t number = numbersClockwise[k];
    if (radiusMm < trebleInnerMm) return {number, 1};
    if (radiusMm < trebleOuterMm) return {number, 3};
    if (radiusMm < doubleInnerMm) return {number, 1};
    return {number, 2};
}

AreaHit areaAt(PointMm p) {
    // With x first, the angle starts at the top and grows clockwise.
    double angle = std::atan2(p.x, p.y) / degrees;
    if (angle < 0) angle += 360;
    return areaAtPolar(std::sqrt(p.x * p.x + p.y * p.y), angle);
}

}  // namespace board
