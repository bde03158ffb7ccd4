// Whole 501 legs between the scripted touch player (whose gauge stops wander a little) and the
// computer, played through the real scene and the driver to a checkout. After every landed dart
// the counts must make sense, and a leg is decided by its seed alone.
#include "tests/support/TestGame.h"

#include "tools/ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using testing_support::TestGame;

namespace {

// The match as it stands in the frame a dart has landed.
struct Landed {
    int player;  // who threw it
    int dart;    // which dart of the turn it was
    game::GameState state;
    int remaining[2];
    int turnStart[2];
    int score, multiplier;

    bool operator==(const Landed&) const = default;
};

struct PlayedLeg {
    bool ended = false;
    std::vector<Landed> darts;
    int winner = 0;
    game::GameState finalState = game::GameState::Aiming;
    int finalRemaining[2] = {0, 0};
};

PlayedLeg playLeg(uint64_t seed) {
    app::GameOptions options;
    options.seed = seed;
    TestGame t(options);
    t.startLeg(501);
    game::MatchController& mc = t.mc();
    bot::ScriptedPlayer player(t.game(), t.driver(), seed);
    PlayedLeg leg;
    leg.ended = player.playLeg(0.05f, [&] {
        // The next dart is put in hand in the landing frame itself, so then the one that landed
        // is the one before it.
        const int dart =
            mc.state() == game::GameState::Aiming ? mc.standing().dartNumber - 1 : mc.standing().dartNumber;
        leg.darts.push_back({mc.standing().currentPlayer,
                             dart,
                             mc.state(),
                             {mc.standing().playerOneRemaining, mc.standing().playerTwoRemaining},
                             {mc.standing().playerOneTurnStart, mc.standing().playerTwoTurnStart},
                             mc.standing().dartScore,
                             mc.standing().dartMultiplier});
    });
    leg.winner = mc.standing().winner;
    leg.finalState = mc.state();
    leg.finalRemaining[0] = mc.standing().playerOneRemaining;
    leg.finalRemaining[1] = mc.standing().playerTwoRemaining;
    EXPECT_TRUE(t.state()["errors"].empty());
    return leg;
}

std::vector<std::tuple<int, int>> countsOf(const PlayedLeg& leg) {
    std::vector<std::tuple<int, int>> counts;
    for (const Landed& d : leg.darts) counts.emplace_back(d.remaining[0], d.remaining[1]);
    return counts;
}

}  // namespace

class SimulatedLeg : public ::testing::TestWithParam<uint64_t> {};

TEST_P(SimulatedLeg, EndsInADoubleCheckoutWithTheCountsConsistentAfterEveryDart) {
    const PlayedLeg leg = playLeg(GetParam());
    ASSERT_TRUE(leg.ended);
    ASSERT_FALSE(leg.darts.empty());

    // Each player's count as it stood when their current turn began.
    int countAtTurnStart[2] = {501, 501};
    int before[2] = {501, 501};
    for (size_t i = 0; i < leg.darts.size(); ++i) {
        const Landed& d = leg.darts[i];
        const int p = d.player - 1, other = 1 - p;
        SCOPED_TRACE("dart " + std::to_string(i + 1) + " of the leg, dart " + std::to_string(d.dart) + " of player " +
                     std::to_string(d.player) + "'s turn");
        for (int k = 0; k < 2; ++k) {
            EXPECT_GE(d.remaining[k], 0);
            EXPECT_NE(d.remaining[k], 1);
            EXPECT_GE(d.turnStart[k], 2);
        }
        ASSERT_GE(d.dart, 1);
        ASSERT_LE(d.dart, 3);
        if (d.dart == 1) {
            // A turn has just begun: the thrower's count was what the previous dart left it at,
            // and neither turn-start count has moved since.
            countAtTurnStart[p] = before[p];
            EXPECT_EQ(d.turnStart[p], before[p]);
            EXPECT_EQ(d.turnStart[other], d.remaining[other]);
        }
        // Only the thrower's count moves: down by the dart's points, or on a bust back to where
        // the turn began (every bust voids the whole turn).
        EXPECT_EQ(d.remaining[other], before[other]);
        const int left = before[p] - d.score;
        const bool bust = left < 0 || left == 1 || (left == 0 && d.multiplier != 2);
        if (bust) {
            EXPECT_EQ(d.remaining[p], countAtTurnStart[p]);
            EXPECT_EQ(d.state, game::GameState::TurnPause);
        } else {
            EXPECT_EQ(d.remaining[p], left);
            EXPECT_EQ(d.state == game::GameState::LegOver, left == 0);
        }
        before[0] = d.remaining[0];
        before[1] = d.remaining[1];
    }

    const Landed& last = leg.darts.back();
    EXPECT_EQ(leg.finalState, game::GameState::LegOver);
    EXPECT_EQ(last.state, game::GameState::LegOver);
    EXPECT_EQ(leg.winner, last.player);
    EXPECT_EQ(leg.finalRemaining[leg.winner - 1], 0);
    EXPECT_GT(leg.finalRemaining[2 - leg.winner], 1);
    EXPECT_EQ(last.multiplier, 2);
    EXPECT_GT(last.score, 0);
}

INSTANTIATE_TEST_SUITE_P(SimulatedLeg, SimulatedLeg, ::testing::Values(1u, 2u, 3u, 4u, 5u));

TEST(SimulatedLegReplay, SameSeedPlaysTheSameLegAndAnotherSeedAnother) {
    const PlayedLeg first = playLeg(17);
    const PlayedLeg again = playLeg(17);
    const PlayedLeg other = playLeg(18);
    ASSERT_TRUE(first.ended && again.ended && other.ended);
    EXPECT_EQ(countsOf(again), countsOf(first));
    EXPECT_EQ(again.darts, first.darts);
    EXPECT_NE(countsOf(other), countsOf(first));
}
