// Whose spread the hint is worked out for, through the real scene: two people on one phone, one
// whose darts land where they aim and one whose darts all fly off; each sees the route for a
// thrower of their own spread, as it stood when the leg began.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Advice.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

using namespace testing_support;

namespace {

// Spreads worked out by hand (tests/advice_edges_test.cpp): seventy darts on the aim point
// after the default's three give sqrt(1350 / 146) mm; seventy in the wall, each counted as
// 120 mm off, sqrt((70 * 14400 + 1350) / 146) mm.
constexpr double steadyMm = 3.0408, wildMm = 83.1466;

std::vector<std::string> hintOf(TestGame& t) { return t.state()["hint"].get<std::vector<std::string>>(); }

TEST(AdviceSeat, EachPlayerSeesTheRouteForTheirOwnSpread) {
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().runLine("option opponent human");
    t.driver().runLine("option hints on");
    t.driver().frames(1);
    game::AccuracyEstimate steadyDarts, wildDarts;
    for (int i = 0; i < 70; ++i) {
        steadyDarts.add(0, 103, 0, 103);
        wildDarts.add(0, 103, 400, 503);
    }
    mc.setAccuracy(1, steadyDarts);
    mc.setAccuracy(2, wildDarts);
    ASSERT_NEAR(mc.accuracy()[0].scatterMm(), steadyMm, 1e-4);
    ASSERT_NEAR(mc.accuracy()[1].scatterMm(), wildMm, 1e-4);

    // Counts whose three-dart hint differs between the two throwers, so that the hint shows whose
    // spread it took.
    const game::AdviceTable &steady = game::adviceFor(steadyMm), &wild = game::adviceFor(wildMm);
    std::vector<int> counts;
    for (int count = 2; count <= 170 && counts.size() < 4; ++count)
        if (steady.advise(count, 3).lines() != wild.advise(count, 3).lines()) counts.push_back(count);
    ASSERT_EQ(counts.size(), 4u) << "the two spreads advise alike";

    t.startLeg(301);
    ASSERT_EQ(mc.standing().currentPlayer, 1);
    for (const int count : counts) {
        t.driver().setField("playerOneRemaining", std::to_string(count));
        t.driver().setField("playerOneTurnStart", std::to_string(count));
        t.driver().frames(1);
        EXPECT_EQ(hintOf(t), steady.advise(count, 3).lines()) << "player 1 on " << count;
    }
    t.driver().setField("playerOneRemaining", "301");
    t.driver().setField("playerOneTurnStart", "301");
    for (int dart = 0; dart < 3; ++dart) {
        exactThrow(t, "S01");
        ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Aiming; }));
    }
    ASSERT_EQ(mc.standing().currentPlayer, 2);
    for (const int count : counts) {
        t.driver().setField("playerTwoRemaining", std::to_string(count));
        t.driver().setField("playerTwoTurnStart", std::to_string(count));
        t.driver().frames(1);
        EXPECT_EQ(hintOf(t), wild.advise(count, 3).lines()) << "player 2 on " << count;
    }
    // Player 1's three darts on the aim point moved their spread, not the hint's within this leg.
    EXPECT_EQ(mc.accuracy()[0].darts(), 73);
    EXPECT_EQ(mc.accuracy()[1].darts(), 70);
}

}  // namespace
