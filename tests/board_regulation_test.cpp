// The regulation board as the player sees it, pinned with its own figures rather than the
// game's: rays cast as the game scores a dart (the camera's ray through the landing point's
// screen point, against the real scene) just inside and just outside each ring edge, in the
// middle and near both sides of every number. One world unit is 170 mm from the centre; the 20
// is at the top and the numbers run clockwise on the screen, 18 degrees each. Each probe stays
// half a millimetre or more off an edge, well clear of the 3-degree polygon the rings are made of.
#include "board/BoardConstants.h"
#include "board/BoardSegment.h"
#include "engine/core/Camera.h"
#include "engine/physics/Physics.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

// Clockwise from the top.
constexpr int numbersClockwise[20] = {20, 1, 18, 4, 13, 6, 10, 15, 2, 17, 3, 19, 7, 16, 8, 11, 14, 9, 12, 5};

enum class Ring { Bull, OuterBull, Single, Treble, Double, Off };

struct Probe {
    double mm;  // from the centre
    Ring ring;
};

// Regulation edges: bull 6.35 mm, outer bull 15.9 mm, treble 99 to 107 mm, double 162 to 170 mm.
constexpr Probe probes[] = {
    {0.5, Ring::Bull},     {5.8, Ring::Bull},     {6.9, Ring::OuterBull}, {15.3, Ring::OuterBull},
    {16.5, Ring::Single},  {60.0, Ring::Single},  {98.4, Ring::Single},   {99.6, Ring::Treble},
    {103.0, Ring::Treble}, {106.4, Ring::Treble}, {107.6, Ring::Single},  {161.4, Ring::Single},
    {162.6, Ring::Double}, {166.0, Ring::Double}, {169.4, Ring::Double},  {170.6, Ring::Off},
    {180.0, Ring::Off},
};

// The number's middle and near both of its sides (its sides lie 9 degrees either way).
constexpr double offsetsInANumber[] = {0.0, -7.5, 7.5};

TEST(BoardRegulation, RingsAndNumbersAtTheirRegulationPlaces) {
    testing_support::TestGame t;
    t.runtime().makeCurrent();
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    ASSERT_TRUE(camera);

    // Which way the board's axes run on the screen (origin bottom-left, y up): its y axis must
    // point up, and its x axis either way along the screen's horizontal.
    const engine::Vector3 centre = camera->WorldToScreenPoint({0, 0, 0});
    const engine::Vector3 alongY = camera->WorldToScreenPoint({0, 0.1f, 0});
    const engine::Vector3 alongX = camera->WorldToScreenPoint({0.1f, 0, 0});
    ASSERT_GT(alongY.y - centre.y, 10 * std::abs(alongY.x - centre.x)) << "the board's y axis is not up on screen";
    ASSERT_GT(std::abs(alongX.x - centre.x), 10 * std::abs(alongX.y - centre.y));
    const double screenRight = alongX.x > centre.x ? 1 : -1;  // world x that is right on the screen

    for (int sector = 0; sector < 20; ++sector)
        for (double offset : offsetsInANumber)
            for (const Probe& p : probes) {
                const double degrees = sector * 18 + offset;  // clockwise from the top
                const double a = degrees * std::numbers::pi / 180;
                const engine::Vector3 landing{static_cast<float>(screenRight * p.mm / 170 * std::sin(a)),
                                              static_cast<float>(p.mm / 170 * std::cos(a)), 0};
                const engine::Vector3 s = camera->WorldToScreenPoint(landing);
                SCOPED_TRACE(std::to_string(p.mm) + " mm, " + std::to_string(degrees) + " degrees clockwise");
                engine::RaycastHit hit;
                const bool hitSomething = engine::Physics::Raycast(camera->ScreenPointToRay({s.x, s.y, 0}), hit, 100);
                const board::BoardSegment* segment =
                    hitSomething && hit.collider->gameObject()->tag() == board::segmentTag
                        ? hit.collider->gameObject()->GetComponent<board::BoardSegment>().get()
                        : nullptr;
                if (p.ring == Ring::Off) {
                    EXPECT_TRUE(segment == nullptr || segment->score == 0)
                        << "scores " << segment->score << " outside the double";
                    continue;
                }
                ASSERT_NE(segment, nullptr);
                const int number = numbersClockwise[sector];
                switch (p.ring) {
                    case Ring::Bull:
                        EXPECT_EQ(segment->multiplier, 2);
                        EXPECT_EQ(segment->score, 50);
                        break;
                    case Ring::OuterBull:
                        EXPECT_EQ(segment->multiplier, 1);
                        EXPECT_EQ(segment->score, 25);
                        break;
                    case Ring::Single:
                        EXPECT_EQ(segment->multiplier, 1);
                        EXPECT_EQ(segment->score, number);
                        break;
                    case Ring::Treble:
                        EXPECT_EQ(segment->multiplier, 3);
                        EXPECT_EQ(segment->score, 3 * number);
                        break;
                    case Ring::Double:
                        EXPECT_EQ(segment->multiplier, 2);
                        EXPECT_EQ(segment->score, 2 * number);
                        break;
                    case Ring::Off:
                        break;
                }
            }
}

}  // namespace
