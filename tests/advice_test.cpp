// The checkout advice against the real board: its model of the board agrees with the scene's
// scoring areas, and darts thrown by its routes at the scene (a round normal scatter, scored by
// ray casts through the real scene, not by the advice's own sums) finish at least as often as
// darts thrown by the printed chart.
#include "game/Advice.h"
#include "board/BoardConstants.h"
#include "board/BoardGeometry.h"
#include "board/BoardSegment.h"
#include "engine/physics/Physics.h"
#include "game/Checkout.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>

namespace {

using board::AreaHit;
using game::Advice;
using game::AdviceTable;

// The real scene loaded once; a dart's score is what a ray straight at the board meets there.
class RealBoard : public ::testing::Test {
protected:
    static void SetUpTestSuite() { game_ = std::make_unique<testing_support::TestGame>(); }
    static void TearDownTestSuite() { game_.reset(); }

    // The bed a dart landing at (x, y) mm scores in (x to the player's right, y up); a miss off
    // the scoring areas.
    static AreaHit scoreAt(double xMm, double yMm) {
        game_->runtime().makeCurrent();
        // On screen world +x is the player's left.
        const engine::Ray ray{{-xMm / 170.0, yMm / 170.0, 1.0}, {0, 0, -1}};
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(ray, hit, 5) || hit.collider->gameObject()->tag() != board::segmentTag) return {};
        const auto segment = hit.collider->gameObject()->GetComponent<board::BoardSegment>();
        return AreaHit{segment->score / segment->multiplier, segment->multiplier};
    }

    static std::unique_ptr<testing_support::TestGame> game_;
};
std::unique_ptr<testing_support::TestGame> RealBoard::game_;

AreaHit fromName(const std::string& name) {
    if (name == "BULL") return {25, 2};
    if (name[0] == 'T' || name[0] == 'D') return {std::stoi(name.substr(1)), name[0] == 'T' ? 3 : 2};
    return {std::stoi(name), 1};
}

// Where a player of this policy aims with a count and darts in hand; nothing when it has no dart
// to offer (the visit cannot be finished).
using Policy = std::function<std::optional<AreaHit>(int32_t count, int32_t darts)>;

// The share of visits, over every count from 2 to 170 with three darts in hand, that finish,
// for darts thrown at the scene with a round normal scatter. Each count's visits use the same
// random numbers for every policy, so two policies differ only by where they aim.
double finishingShare(const Policy& policy, double scatterMm, int visitsPerCount,
                      const std::function<AreaHit(double, double)>& scoreAt) {
    int finished = 0, visits = 0;
    for (int32_t start = 2; start <= 170; ++start) {
        for (int v = 0; v < visitsPerCount; ++v, ++visits) {
            std::mt19937 random(static_cast<uint32_t>(start * 7919 + v));
            std::normal_distribution<double> scatter(0, scatterMm);
            int32_t count = start;
            for (int32_t darts = 3; darts >= 1; --darts) {
                const std::optional<AreaHit> aim = policy(count, darts);
                if (!aim) break;
                const board::PointMm p = game::dartboard::aimPoint(*aim);
                const double x = p.x + scatter(random), y = p.y + scatter(random);
                const AreaHit landed = scoreAt(x, y);
                const int32_t left = count - landed.points();
                if (left == 0 && landed.isDouble()) {
                    ++finished;
                    break;
                }
                if (left < 2) break;  // a bust ends the visit
                count = left;
            }
        }
    }
    return double(finished) / visits;
}

TEST_F(RealBoard, TheAdvicesBoardScoresEveryPointAsTheSceneDoes) {
    // A polar grid over the whole board and a little beyond, off the ring edges by a hair
    // either way (the scene's rings are polygons of 3-degree steps).
    const double radii[] = {0.5, 3,     6.2,   6.5, 10,    15.7,  16.1, 40,    98.8, 99.3,
                            103, 106.8, 107.3, 130, 161.8, 162.3, 166,  169.8, 171,  190};
    int checked = 0;
    for (double r : radii)
        for (double angle = 0.5; angle < 360; angle += 1.0) {
            const double a = angle * std::numbers::pi / 180;
            const double x = r * std::sin(a), y = r * std::cos(a);
            const AreaHit model = board::areaAt({x, y}), scene = scoreAt(x, y);
            ASSERT_EQ(model.label(), scene.label()) << "r " << r << " angle " << angle;
            ++checked;
        }
    EXPECT_EQ(checked, 20 * 360);
}

TEST_F(RealBoard, AdviceFinishesAtLeastAsOftenAsThePrintedChart) {
    // The chart: at every dart the printed route's first dart for the count and darts in hand.
    const Policy chart = [](int32_t count, int32_t darts) -> std::optional<AreaHit> {
        const std::vector<std::string> route = game::checkoutRoute(count, darts);
        if (route.empty()) return std::nullopt;
        return fromName(route.front());
    };
    for (double scatter : {7.0, 10.0, 15.0, 25.0}) {
        const AdviceTable& table = game::adviceFor(scatter);
        const Policy advice = [&](int32_t count, int32_t darts) -> std::optional<AreaHit> {
            if (!AdviceTable::finishable(count, darts)) return std::nullopt;
            return table.bestAim(count, darts);
        };
        // A player who aims where the hint's first dart names, as it reads.
        const Policy hint = [&](int32_t count, int32_t darts) -> std::optional<AreaHit> {
            const Advice shown = table.advise(count, darts);
            if (shown.kind != Advice::Finish) return std::nullopt;
            return fromName(shown.route.front().label());
        };
        const double byChart = finishingShare(chart, scatter, 80, scoreAt);
        const double byAdvice = finishingShare(advice, scatter, 80, scoreAt);
        const double byHint = finishingShare(hint, scatter, 80, scoreAt);
        // What the table itself expects of its routes, to see that the model and the scene agree.
        double expected = 0;
        for (int32_t count = 2; count <= 170; ++count) expected += table.finishChance(count, 3) / 169;
        std::printf(
            "scatter %4.1f mm: hint %.1f%%, advice %.1f%%, chart %.1f%% (thrown at the scene), best route %.1f%% (the "
            "table's own figure)\n",
            scatter, 100 * byHint, 100 * byAdvice, 100 * byChart, 100 * expected);
        EXPECT_GE(byAdvice, byChart) << scatter << " mm";
        // The hint names where the table aims: aimed as it reads, its darts finish as often.
        EXPECT_NEAR(byHint, byAdvice, 0.002) << scatter << " mm";
        EXPECT_NEAR(byAdvice, expected, 0.015) << scatter << " mm";
    }
}

TEST(Advice, CountsNoThreeDartsFinishSayItAndSuggestASetUp) {
    const AdviceTable& table = game::adviceFor(10);
    const std::vector<int32_t> none = {159, 162, 163, 165, 166, 168, 169};
    for (int32_t count = 2; count <= 170; ++count) {
        const Advice advice = table.advise(count, 3);
        const bool expectNone = std::find(none.begin(), none.end(), count) != none.end();
        EXPECT_EQ(advice.kind == Advice::NoThreeDarter, expectNone) << count;
        if (expectNone) {
            ASSERT_EQ(advice.route.size(), 1u) << count;
            EXPECT_EQ(advice.leaves, count - advice.route[0].points());
            EXPECT_TRUE(AdviceTable::finishable(advice.leaves, 3)) << count << " leaves " << advice.leaves;
            EXPECT_EQ(advice.lines(),
                      (std::vector<std::string>{"NO 3-DART FINISH",
                                                advice.route[0].label() + " LEAVES " + std::to_string(advice.leaves)}));
        } else {
            EXPECT_EQ(advice.kind, Advice::Finish) << count;
        }
    }
}

TEST(Advice, EveryRouteShownFinishesTheCountOnADouble) {
    for (double scatter : {4.0, 10.0, 25.0}) {
        const AdviceTable& table = game::adviceFor(scatter);
        for (int32_t darts = 1; darts <= 3; ++darts)
            for (int32_t count = 2; count <= 170; ++count) {
                const Advice advice = table.advise(count, darts);
                if (advice.kind != Advice::Finish) continue;
                // A dart aimed at the bull and planned on its 25 ("BULL (25)") counts 25.
                for (const bool second : {false, true}) {
                    const std::vector<AreaHit>* route = second ? &advice.alternative : &advice.route;
                    if (route->empty()) continue;
                    EXPECT_EQ(advice.plannedPoints(second), count) << advice.text();
                    EXPECT_TRUE(route->back().isDouble()) << advice.text();
                    EXPECT_LE(int32_t(route->size()), darts) << advice.text();
                }
                if (!advice.alternative.empty()) {
                    EXPECT_GE(advice.chance + 1e-9, advice.alternativeChance);
                }
            }
    }
}

TEST(Advice, OneDartFinishesGoForTheDoubleAndNoFinishLeavesOne) {
    // With one dart the only finish is the double itself; with one dart and an odd count the dart
    // must set up a double or the bull for the next visit, never bust.
    const AdviceTable& table = game::adviceFor(8);
    for (int32_t count = 2; count <= 40; count += 2)
        EXPECT_EQ(table.advise(count, 1).text(), "D" + std::to_string(count / 2));
    EXPECT_EQ(table.advise(50, 1).text(), "BULL");
    for (int32_t count = 3; count <= 41; count += 2) {
        const Advice advice = table.advise(count, 1);
        ASSERT_EQ(advice.kind, Advice::SetUp) << count;
        EXPECT_GE(advice.leaves, 2) << advice.text();
        EXPECT_TRUE(AdviceTable::finishable(advice.leaves, 1) || AdviceTable::finishable(advice.leaves, 2))
            << advice.text();
    }
}

TEST(Advice, AccuracyComesFromThePlayersOwnDarts) {
    game::AccuracyEstimate estimate;
    EXPECT_DOUBLE_EQ(estimate.scatterMm(), game::AccuracyEstimate::defaultScatterMm);
    std::mt19937 random(5);
    std::normal_distribution<double> scatter(0, 6.0);
    for (int i = 0; i < 5; ++i) estimate.add(0, 103, scatter(random), 103 + scatter(random));
    // A handful of darts outweighs the default: about sqrt((10 * 36 + 1350) / 16) mm.
    EXPECT_GT(estimate.scatterMm(), 9.5);
    EXPECT_LT(estimate.scatterMm(), 13);
    for (int i = 0; i < 3000; ++i) estimate.add(10, -20, 10 + scatter(random), -20 + scatter(random));
    EXPECT_NEAR(estimate.scatterMm(), 6.0, 0.3);
}

TEST(Advice, TablesAreWorkedOutOncePerBandOfAccuracy) {
    EXPECT_EQ(&game::adviceFor(10.0), &game::adviceFor(10.1));
    EXPECT_NE(&game::adviceFor(10.0), &game::adviceFor(14.0));
    EXPECT_NEAR(game::adviceFor(10.1).scatterMm(), 10.1, 0.3);
}

TEST(Advice, SetsUpTheDoubleASingleStillLeavesAFinishFrom) {
    // 77: a single 15 (the chart's T15 D16 missed by a ring) leaves 62, which needs a treble; a
    // single 19 leaves 58, two darts' work. 80: T16 D16 missed leaves 64; T20 D10 missed, 60.
    for (double scatter : {7.0, 10.0, 15.0}) {
        const AdviceTable& table = game::adviceFor(scatter);
        EXPECT_EQ(table.bestAim(77, 3).name(), "T19") << scatter;
        EXPECT_EQ(table.bestAim(80, 3).name(), "T20") << scatter;
        EXPECT_GT(table.finishChance(77, 3), table.finishChanceAiming(77, 3, {15, 3})) << scatter;
    }
}

}  // namespace
