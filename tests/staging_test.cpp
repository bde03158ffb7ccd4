// Placing the darts between throws and turns, through the real scene: the next dart of a
// turn, the change of turn, and a new game from either player's turn.
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

using namespace testing_support;
using engine::Vector3;

namespace {

// Each test gets its own game, already in a 501 leg with player one, the touch player, to throw
// first. Positions are judged by comparing a dart's pose with scene nodes: "Toe" for the dart in
// hand, and the dart's own pose from the scene for one at home.
class Staging : public ::testing::Test {
protected:
    void SetUp() override { t.startLeg(501); }

    game::MatchController& mc() { return t.mc(); }

    // A failed ASSERT here leaves only this helper, not the test that called it, so callers assert
    // the state again where the rest depends on it.
    void runToState(game::GameState state) {
        ASSERT_TRUE(t.runUntil([&] { return mc().state() == state; })) << "never reached state " << state;
    }
    // Stops at whatever state follows the flight: Aiming when another dart is due, TurnPause after
    // the third, LegOver after a checkout. It must be called with a dart in the air, as in any
    // other state the condition already holds.
    void runToLanding() {
        ASSERT_TRUE(t.runUntil([&] { return mc().state() != game::GameState::Flight; }));
    }

    // The touch player's whole turn, each dart thrown a little off centre.
    void playTouchTurn() {
        // Waiting for Aiming before each throw lets the dart before it be finished with; after the
        // third landing the turn is in TurnPause, not yet the other player's.
        for (int dart = 1; dart <= 3; ++dart) {
            runToState(game::GameState::Aiming);
            exactThrow(t, "T20", 0.3, 0.2);
            runToLanding();
        }
    }

    // The standing, the rig's current dart and the dart's place in the scene must all agree on who
    // throws what.
    void expectInHand(int player, int dart) {
        EXPECT_EQ(mc().standing().currentPlayer, player);
        EXPECT_EQ(mc().standing().dartNumber, dart);
        EXPECT_EQ(mc().rig().currentDart->name(), dartName(player, dart));
        EXPECT_TRUE(samePose(poseOf(t, dartName(player, dart)), poseOf(t, "Toe"))) << dartName(player, dart);
    }
    void expectHome(int player, int dart) {
        EXPECT_TRUE(samePose(poseOf(t, dartName(player, dart)), scenePose(dartName(player, dart))))
            << dartName(player, dart) << " is not at home";
    }

    TestGame t;
};

}  // namespace

TEST_F(Staging, TouchPlayersNextDartsComeToTheThrowPointWithCentredGauges) {
    std::vector<Vector3> landed;
    // Only two darts, since a third would end the turn instead of bringing up another dart.
    for (int dart = 1; dart <= 2; ++dart) {
        exactThrow(t, "T20", 0.3, 0.2);
        // Read while the dart is on its way and kept per dart, because the next throw gives this
        // node a new position.
        landed.push_back(positionOf(t, "DartLanding"));
        runToLanding();

        EXPECT_EQ(mc().state(), game::GameState::Aiming);
        expectInHand(1, dart + 1);
        EXPECT_EQ(mc().throwing().horizontalAim, 0.25f);
        EXPECT_EQ(mc().throwing().verticalAim, 0.25f);
        EXPECT_TRUE(mc().throwing().gaugeRising);
        EXPECT_EQ(mc().flight().flightProgress, 0.0f);
        // Thrown darts stay in the board; the computer's stay home.
        for (int thrown = 1; thrown <= dart; ++thrown)
            EXPECT_TRUE(samePoint(positionOf(t, dartName(1, thrown)), landed[thrown - 1])) << "dart " << thrown;
        // After dart 1, dart 2 is in hand and dart 3 still waits at home; after dart 2, the third
        // is itself in hand.
        if (dart == 1) expectHome(1, 3);
        for (int other = 1; other <= 3; ++other) expectHome(2, other);
    }
}

TEST_F(Staging, ComputersNextDartsComeToTheThrowPointWithCentredGauges) {
    playTouchTurn();
    runToState(game::GameState::Aiming);
    ASSERT_EQ(mc().standing().currentPlayer, 2);
    for (int dart = 1; dart <= 2; ++dart) {
        // The computer throws without any touch, so the test only waits for the flight to begin
        // and then reads where it will land.
        runToState(game::GameState::Flight);
        const Vector3 landed = positionOf(t, "DartLanding");
        runToLanding();
        // Its darts from 501 go at treble 20 and cannot miss the board's scoring areas.
        ASSERT_EQ(mc().state(), game::GameState::Aiming);
        expectInHand(2, dart + 1);
        EXPECT_EQ(mc().throwing().horizontalAim, 0.25f);
        EXPECT_EQ(mc().throwing().verticalAim, 0.25f);
        EXPECT_EQ(mc().flight().flightProgress, 0.0f);
        EXPECT_TRUE(samePoint(positionOf(t, dartName(2, dart)), landed));
        for (int other = 1; other <= 3; ++other) expectHome(1, other);
    }
}

// The parameter is the player whose turn is ending.
class ChangeOfTurn : public Staging, public ::testing::WithParamInterface<int> {};

TEST_P(ChangeOfTurn, SendsTheThrowersDartsHomeAndPutsTheOthersFirstDartInHand) {
    const int thrower = GetParam();
    // The touch player opens the leg, so the computer's turn can only be reached by playing theirs
    // first.
    if (thrower == 2) {
        playTouchTurn();
        runToState(game::GameState::Aiming);
        for (int dart = 1; dart <= 3; ++dart) {
            runToState(game::GameState::Flight);
            runToLanding();
        }
    } else {
        playTouchTurn();
    }
    ASSERT_EQ(mc().standing().currentPlayer, thrower);
    ASSERT_EQ(mc().state(), game::GameState::TurnPause);
    // The last throw's deviations, which the change of turn leaves as they are.
    const float horizontal = mc().throwing().horizontalAim, vertical = mc().throwing().verticalAim;
    const bool rising = mc().throwing().gaugeRising;
    // Were the deviation already 0.25, the later check could not tell a value left alone from one
    // centred again; likewise a turn total above 0 shows that it really is cleared.
    ASSERT_NE(horizontal, 0.25f);
    ASSERT_GT(mc().standing().turnTotal, 0);
    const int counts[] = {mc().standing().playerOneRemaining, mc().standing().playerOneTurnStart,
                          mc().standing().playerTwoRemaining, mc().standing().playerTwoTurnStart};

    // Gives the other player's number: 3 - 1 = 2 and 3 - 2 = 1.
    const int other = 3 - thrower;
    // Waits for the player rather than a state, to check the change as soon as it happens: the
    // computer would soon throw the dart that should be in hand.
    ASSERT_TRUE(t.runUntil([&] { return mc().standing().currentPlayer == other; }));
    EXPECT_EQ(mc().state(), game::GameState::Aiming);
    expectInHand(other, 1);
    for (int dart = 1; dart <= 3; ++dart) expectHome(thrower, dart);
    for (int dart = 2; dart <= 3; ++dart) expectHome(other, dart);
    EXPECT_EQ(mc().standing().turnTotal, 0);
    EXPECT_EQ(mc().flight().flightProgress, 0.0f);
    EXPECT_EQ(mc().throwing().horizontalAim, horizontal);
    EXPECT_EQ(mc().throwing().verticalAim, vertical);
    EXPECT_EQ(mc().throwing().gaugeRising, rising);
    const int after[] = {mc().standing().playerOneRemaining, mc().standing().playerOneTurnStart,
                         mc().standing().playerTwoRemaining, mc().standing().playerTwoTurnStart};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], counts[i]) << "count " << i;
}

INSTANTIATE_TEST_SUITE_P(Staging, ChangeOfTurn, ::testing::Values(1, 2),
                         [](const auto& testCase) { return "FromPlayer" + std::to_string(testCase.param); });

class NewGame : public Staging {
protected:
    // The counts and the winner are parameters because setting up a new game leaves them as the
    // last leg had them; only the darts, the turn total, the flight and the state start afresh.
    void expectOpeningPosition(int playerOne, int playerTwo, int winner) {
        EXPECT_EQ(mc().state(), game::GameState::Selecting);
        expectInHand(1, 1);
        for (int dart = 2; dart <= 3; ++dart) expectHome(1, dart);
        for (int dart = 1; dart <= 3; ++dart) expectHome(2, dart);
        EXPECT_EQ(mc().standing().turnTotal, 0);
        EXPECT_EQ(mc().flight().flightProgress, 0.0f);
        EXPECT_EQ(mc().standing().playerOneRemaining, playerOne);
        EXPECT_EQ(mc().standing().playerTwoRemaining, playerTwo);
        EXPECT_EQ(mc().standing().winner, winner);
    }
};

TEST_F(NewGame, AfterTheTouchPlayersCheckoutTheRestartButtonSetsUpTheOpeningPosition) {
    // With 100 left, treble 20 leaves 100 - 60 = 40 and double 20 takes it to 0, a checkout in two
    // darts.
    t.driver().setField("playerOneRemaining", "100");
    t.driver().setField("playerOneTurnStart", "100");
    exactThrow(t, "T20");
    runToLanding();
    exactThrow(t, "D20");
    runToLanding();
    ASSERT_EQ(mc().state(), game::GameState::LegOver);
    ASSERT_EQ(mc().standing().turnTotal, 100);

    t.driver().tapButton(game::playAgainStyle);  // the restart button
    // Player one's 0, the computer's untouched 501 and the win for player one all outlast the
    // restart.
    expectOpeningPosition(0, 501, 1);
}

TEST_F(NewGame, DuringTheComputersTurnStillEndsWithTheTouchPlayerUp) {
    playTouchTurn();
    runToState(game::GameState::Aiming);
    runToState(game::GameState::Flight);
    runToLanding();
    ASSERT_EQ(mc().standing().currentPlayer, 2);
    ASSERT_EQ(mc().standing().dartNumber, 2);  // its first dart in the board, the second in hand
    // Set by hand, as nobody has won yet, so that the check below can see the winner being left
    // alone.
    t.driver().setField("winner", "2");
    // Read from the game just before the call, since the test does not fix what the darts thrown
    // so far have scored.
    const int playerOne = mc().standing().playerOneRemaining, playerTwo = mc().standing().playerTwoRemaining;

    mc().newGame();
    expectOpeningPosition(playerOne, playerTwo, 2);
}
