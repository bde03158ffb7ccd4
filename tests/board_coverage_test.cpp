// Every point of the board inside the outer double wire scores: rays cast as the game scores a
// dart (the camera's ray through the landing point's screen point, against the real scene) on a
// fine grid of radii and angles, densest at the ring edges where two areas meet. (Under the wire
// of the outer edge itself, the double's polygon falls a little inside its circle.)
#include "board/BoardConstants.h"
#include "board/BoardSegment.h"
#include "engine/core/Camera.h"
#include "engine/physics/Physics.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Whether a dart landing at `r` mm, `degrees` clockwise from the top, scores, as the game finds
// it: the camera's ray through the landing point's screen point against the scene.
bool scoresAt(const engine::Camera& camera, double r, double degrees) {
    const double a = degrees * std::numbers::pi / 180;
    const engine::Vector3 landing{-r / 170 * std::sin(a), r / 170 * std::cos(a), 0};
    const engine::Vector3 s = camera.WorldToScreenPoint(landing);
    engine::RaycastHit hit;
    return engine::Physics::Raycast(camera.ScreenPointToRay({s.x, s.y, 0}), hit, 100) &&
           hit.collider->gameObject()->tag() == board::segmentTag &&
           hit.collider->gameObject()->GetComponent<board::BoardSegment>()->score > 0;
}

// Across every ring edge, rays 0.005 mm apart from a fifth of a millimetre inside it to a fifth
// outside (to the double ring's outer edge itself for the last), at the angles where a polygon's
// side falls furthest inside its circle (between two corners, every 3 degrees from 1.5) and
// near the corners: no point scores nothing. The double ring's outer edge once cut up to
// 0.06 mm inside its circle, and the number ring's 80 sides another 0.13, where darts hit the
// number ring.
TEST(BoardCoverage, RaysAcrossEveryRingEdgeFindNoPointThatScoresNothing) {
    testing_support::TestGame t;
    t.runtime().makeCurrent();
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    ASSERT_TRUE(camera);
    int holes = 0, cast = 0;
    std::string first;
    for (double edge : {6.35, 15.9, 99.0, 107.0, 162.0, 170.0}) {
        const int steps = edge == 170.0 ? 40 : 80;  // 0.2 mm inside, to 0.2 mm outside but the last
        for (int i = 0; i <= steps; ++i) {
            const double r = edge - 0.2 + 0.005 * i;
            if (r >= 170) break;  // beyond the double ring's outer edge a miss is a miss
            for (double degrees = 0.011; degrees < 360; degrees += 0.75) {
                ++cast;
                if (scoresAt(*camera, r, degrees)) continue;
                if (holes == 0) first = "r " + std::to_string(r) + " mm, " + std::to_string(degrees) + " degrees";
                ++holes;
            }
        }
    }
    EXPECT_EQ(holes, 0) << "of " << cast << " points; the first at " << first;
    // The scan reaches the edge: a dart a hair inside the outer edge, between two corners, is a double.
    EXPECT_TRUE(scoresAt(*camera, 169.999, 1.5));
    EXPECT_TRUE(scoresAt(*camera, 169.96, 4.5));
    // And a miss past it is a miss.
    EXPECT_FALSE(scoresAt(*camera, 170.2, 1.5));
}

TEST(BoardCoverage, NoPointInsideTheDoubleRingScoresNothing) {
    testing_support::TestGame t;
    t.runtime().makeCurrent();
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    ASSERT_TRUE(camera);

    // Radii in millimetres: every millimetre, and either side of each ring edge by a hair up to
    // a tenth of a millimetre (a polygon's edge falls inside its circle between corners), out to
    // the outer double wire's inner side.
    const double insideTheWire = 170 - 1.1 / 2;
    std::vector<double> radii;
    for (double r = 0.5; r < insideTheWire; r += 1) radii.push_back(r);
    for (double edge : {6.35, 15.9, 99.0, 107.0, 162.0})
        for (double off : {0.002, 0.01, 0.03, 0.06, 0.1})
            for (double side : {-1.0, 1.0}) radii.push_back(edge + side * off);
    radii.push_back(insideTheWire);

    int holes = 0, cast = 0;
    std::string first;
    for (double r : radii)
        for (int step = 0; step < 720; ++step) {
            // Half a degree apart, off the numbers' edges by a little so that each polygon's
            // corners and the middles between them (every 1.5 degrees) are passed close by.
            const double degrees = 0.5 * step + 0.013;
            const double a = degrees * std::numbers::pi / 180;
            const engine::Vector3 landing{-r / 170 * std::sin(a), r / 170 * std::cos(a), 0};
            const engine::Vector3 s = camera->WorldToScreenPoint(landing);
            engine::RaycastHit hit;
            const bool scores = engine::Physics::Raycast(camera->ScreenPointToRay({s.x, s.y, 0}), hit, 100) &&
                                hit.collider->gameObject()->tag() == board::segmentTag &&
                                hit.collider->gameObject()->GetComponent<board::BoardSegment>()->score > 0;
            ++cast;
            if (!scores) {
                if (holes == 0) first = "r " + std::to_string(r) + " mm, " + std::to_string(degrees) + " degrees";
                ++holes;
            }
        }
    EXPECT_EQ(holes, 0) << "of " << cast << " points; the first at " << first;
}

}  // namespace
