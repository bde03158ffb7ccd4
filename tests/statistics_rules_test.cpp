// The statistics' own rules, fed dart by dart without a game: which band a turn falls in, which
// darts count for the first nine, what a bust takes back, and when a leg and a match begin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Statistics.h"

namespace {

using game::DartOutcome;
using game::Statistics;

// Feeds player 1's turn of up to three darts from `count`; a dart of -1 points is a bust.
int turn(Statistics& s, int count, const std::vector<int>& darts, int player = 1) {
    int left = count;
    for (size_t i = 0; i < darts.size(); ++i) {
        const int dartNumber = static_cast<int>(i) + 1;
        if (darts[i] < 0) {
            s.dartLanded(player, dartNumber, left, 0, DartOutcome::Bust);
            return count;
        }
        const DartOutcome result = left - darts[i] == 0 ? DartOutcome::Checkout : DartOutcome::Counted;
        s.dartLanded(player, dartNumber, left, darts[i], result);
        left -= darts[i];
    }
    return left;
}

struct BandCase {
    const char* name;
    std::vector<int> darts;
    int tons, tonForties, oneEighties;
};

class TurnBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(TurnBand, CountsATurnInOneBandOnly) {
    const BandCase& c = GetParam();
    Statistics s;
    turn(s, 501, c.darts);
    EXPECT_EQ(s.leg(1).tons, c.tons);
    EXPECT_EQ(s.leg(1).tonForties, c.tonForties);
    EXPECT_EQ(s.leg(1).oneEighties, c.oneEighties);
    EXPECT_EQ(s.leg(1).turns, 1);
}

INSTANTIATE_TEST_SUITE_P(Statistics, TurnBand,
                         ::testing::Values(BandCase{"NinetyNine", {60, 19, 20}, 0, 0, 0},
                                           BandCase{"Hundred", {60, 20, 20}, 1, 0, 0},
                                           BandCase{"HundredThirtyNine", {60, 60, 19}, 1, 0, 0},
                                           BandCase{"HundredForty", {60, 60, 20}, 0, 1, 0},
                                           BandCase{"HundredSeventySeven", {60, 60, 57}, 0, 1, 0},
                                           BandCase{"OneEighty", {60, 60, 60}, 0, 0, 1}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Statistics, ABustOnTheThirdTurnStillCountsItsDartsInTheFirstNine) {
    Statistics s;
    int left = turn(s, 501, {60, 60, 60});  // 321
    left = turn(s, left, {20, 20, 20});     // 261
    left = turn(s, left, {60, -1});         // a bust after a treble: two darts, nothing scored
    ASSERT_EQ(left, 261);
    left = turn(s, left, {60, 60, 60});  // the fourth turn is not in the first nine
    const game::PlayerStats& leg = s.leg(1);
    EXPECT_EQ(leg.firstNineDarts, 8);
    EXPECT_EQ(leg.firstNinePoints, 240);
    EXPECT_DOUBLE_EQ(leg.firstNineAverage(), 90.0);
    EXPECT_EQ(leg.darts, 11);
    EXPECT_EQ(leg.points, 420);
    EXPECT_EQ(leg.turns, 4);
    EXPECT_EQ(leg.highestTurn, 180);
}

TEST(Statistics, AttemptsAreDartsThrownWithAOneDartFinishOn) {
    Statistics s;
    // 91 is no finish; 50 (the bull), 40 and 20 are: three darts at a finish.
    int left = turn(s, 91, {41, 10, 20});
    ASSERT_EQ(left, 20);
    left = turn(s, left, {20});  // 20 checked out with a double 10
    EXPECT_EQ(left, 0);
    EXPECT_EQ(s.leg(1).checkoutAttempts, 3);
    EXPECT_EQ(s.leg(1).checkouts, 1);
    EXPECT_DOUBLE_EQ(s.leg(1).checkoutRate(), 1.0 / 3);
    EXPECT_EQ(s.leg(1).finishingTurn, 2);
    EXPECT_EQ(s.leg(1).highestCheckout, 20);
    EXPECT_TRUE(s.legFinished());
    EXPECT_EQ(s.legWinner(), 1);
}

TEST(Statistics, ANewLegAfterACheckoutAndANewMatchAfterTheStartScreen) {
    Statistics s;
    turn(s, 40, {40});
    EXPECT_EQ(s.legsFinished(), 1);
    turn(s, 301, {60}, 2);  // the next leg: player 2 throws first
    EXPECT_FALSE(s.legFinished());
    EXPECT_EQ(s.leg(1).darts, 0);
    EXPECT_EQ(s.leg(2).darts, 1);
    EXPECT_EQ(s.match(1).darts, 1);
    EXPECT_EQ(s.match(1).legsWon, 1);
    EXPECT_EQ(s.match(2).legsPlayed, 1);
    s.matchOver();
    turn(s, 301, {20});
    EXPECT_EQ(s.match(1).darts, 1);
    EXPECT_EQ(s.match(1).legsWon, 0);
    EXPECT_EQ(s.match(2).darts, 0);
}

}  // namespace
