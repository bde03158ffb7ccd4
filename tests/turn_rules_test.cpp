// The turn rules: scoring a dart against the thrower's count (checkout on a double, and the three
// busts that void the turn) in the match model and through the controller, the computer's choice of target from its
// count, and what a broken aim table does to the computer's turn.
#include "engine/runtime/Runtime.h"
#include "game/ComputerLevels.h"
#include "game/MatchController.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"
#include "tools/ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::TestGame;
using testing_support::throwAndLand;

// ---- Match::apply: the rules without a scene -------------------------------------------------

struct DartCase {
    const char* what;
    int player;
    int remaining, turnStart;
    game::Dart dart;
    game::DartOutcome outcome;
    int remainingAfter;
};

// The other player's counts are set to values no case produces, so a rule that touched the wrong
// player's count would show.
constexpr int otherRemaining = 333;
constexpr int otherTurnStart = 444;

using game::DartOutcome;
const std::vector<DartCase> dartCases = {
    {"D20 checks out 40 for player 1", 1, 40, 100, {20, 2}, DartOutcome::Checkout, 0},
    {"D20 checks out 40 for player 2", 2, 40, 100, {20, 2}, DartOutcome::Checkout, 0},
    {"the bull checks out 50", 1, 50, 100, {25, 2}, DartOutcome::Checkout, 0},
    {"the outer bull on 25 reaches zero without a double", 2, 25, 100, {25, 1}, DartOutcome::Bust, 100},
    {"T20 on 40 overshoots", 1, 40, 100, {20, 3}, DartOutcome::Bust, 100},
    {"D20 on 41 would leave 1", 1, 41, 100, {20, 2}, DartOutcome::Bust, 100},
    {"S20 on 20 reaches zero without a double", 1, 20, 100, {20, 1}, DartOutcome::Bust, 100},
    {"T20 on 60 reaches zero on a treble", 2, 60, 120, {20, 3}, DartOutcome::Bust, 120},
    {"a miss takes nothing", 1, 100, 100, {}, DartOutcome::Missed, 100},
    {"a miss on 2 leaves 2", 1, 2, 40, {}, DartOutcome::Missed, 2},
    {"a normal dart counts", 2, 100, 140, {19, 1}, DartOutcome::Counted, 81},
    {"D20 on 42 leaves 2, still in play", 1, 42, 100, {20, 2}, DartOutcome::Counted, 2},
};

TEST(TurnRules, ApplyTable) {
    for (const DartCase& c : dartCases) {
        SCOPED_TRACE(c.what);
        game::Match match({.startCount = 501, .legsToWin = 3});
        const int other = c.player == 1 ? 2 : 1;
        match.player(c.player).count = c.remaining;
        match.player(c.player).turnStart = c.turnStart;
        match.player(other).count = otherRemaining;
        match.player(other).turnStart = otherTurnStart;
        match.setTurn(c.player, 2);  // the turn's middle dart: the dart itself does not end it

        EXPECT_EQ(match.apply(c.dart), c.outcome);
        EXPECT_EQ(match.player(c.player).count, c.remainingAfter);
        EXPECT_EQ(match.player(c.player).turnStart, c.turnStart);  // the turn is not over, or it was void
        EXPECT_EQ(match.player(other).count, otherRemaining);
        EXPECT_EQ(match.player(other).turnStart, otherTurnStart);
        EXPECT_EQ(match.player(c.player).legs, c.outcome == DartOutcome::Checkout ? 1 : 0);
        EXPECT_EQ(match.player(other).legs, 0);
        EXPECT_EQ(match.legWinner(), c.outcome == DartOutcome::Checkout ? c.player : 0);
        EXPECT_EQ(match.turnOver(), c.outcome == DartOutcome::Checkout || c.outcome == DartOutcome::Bust);
        EXPECT_EQ(match.current(), c.player);
        EXPECT_EQ(match.dartNumber(), 2);
    }
}

// The same rules as the scene plays them: the controller scores what its dart hit with the
// match's rules, and a checkout plays the winner's own sound.
TEST(TurnRules, ControllerScoresWithTheMatchAndPlaysTheWinnersSound) {
    TestGame t;
    t.startLeg(501);
    game::MatchController& mc = t.mc();
    for (int player : {1, 2}) {
        SCOPED_TRACE("player " + std::to_string(player));
        t.runtime().makeCurrent();
        t.runtime().audio().takePlayed();
        engine::fieldOf<int32_t>(mc, "currentPlayer") = player;
        engine::fieldOf<int32_t>(mc, player == 1 ? "playerOneRemaining" : "playerTwoRemaining") = 40;
        engine::fieldOf<int32_t>(mc, "dartScore") = 40;
        engine::fieldOf<int32_t>(mc, "dartMultiplier") = 2;
        const DartOutcome outcome = mc.scoreDart();
        EXPECT_EQ(outcome, DartOutcome::Checkout);
        mc.actOnLanding(outcome, mc.rig().currentDart);
        EXPECT_EQ(mc.standing().winner, player);
        EXPECT_EQ(mc.state(), game::GameState::LegOver);
        EXPECT_EQ(player == 1 ? mc.standing().playerOneLegs : mc.standing().playerTwoLegs, 1);
        const engine::Ref<engine::AudioClip> win =
            player == 1 ? mc.sounds().playerOneWinSound : mc.sounds().playerTwoWinSound;
        EXPECT_EQ(t.runtime().audio().takePlayed(), std::vector<std::string>{win->name()});
        // Back into play for the other player's turn.
        engine::fieldOf<int32_t>(mc, player == 1 ? "playerOneRemaining" : "playerTwoRemaining") = 501;
        engine::fieldOf<int32_t>(mc, "playerOneLegs") = engine::fieldOf<int32_t>(mc, "playerTwoLegs") = 0;
    }
    EXPECT_NE(mc.sounds().playerOneWinSound->name(), mc.sounds().playerTwoWinSound->name());
    EXPECT_TRUE(t.runtime().takeErrors().empty());
}

// ---- A bust voids the whole turn, through real play -------------------------------------------

// Plays a whole turn of counted darts, then the computer's turn, and comes back to the touch player.
void fullTurnThenComputer(TestGame& t, bot::ScriptedPlayer& player, const std::vector<std::string>& areas) {
    for (const std::string& area : areas) {
        throwAndLand(t, player, area);
        if (testing::Test::HasFatalFailure()) return;
    }
    ASSERT_EQ(t.mc().state(), game::GameState::TurnPause);
    ASSERT_TRUE(player.waitForTouchPlayer(5000));
    ASSERT_NE(t.mc().state(), game::GameState::LegOver);
    ASSERT_EQ(t.mc().standing().currentPlayer, 1);
}

TEST(TurnRules, BustOnLeavingOneGoesBackToTheTurnStartAndTheNextTurnStartsThere) {
    TestGame t;
    bot::ScriptedPlayer player(t.game(), t.driver());
    game::MatchController& mc = t.mc();
    t.startLeg(501);
    // The computer's turns in between must not end the leg, however well it throws.
    t.driver().setField("playerTwoRemaining", "999");
    t.driver().setField("playerTwoTurnStart", "999");

    // Down to 60 with whole turns, so the turn-start count of 60 is the one the game itself keeps.
    fullTurnThenComputer(t, player, {"T20", "T20", "T20"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mc.standing().playerOneRemaining, 321);
    fullTurnThenComputer(t, player, {"T20", "T20", "T20"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mc.standing().playerOneRemaining, 141);
    fullTurnThenComputer(t, player, {"T19", "S12", "S12"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mc.standing().playerOneRemaining, 60);
    ASSERT_EQ(mc.standing().playerOneTurnStart, 60);

    throwAndLand(t, player, "S19");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mc.standing().playerOneRemaining, 41);
    EXPECT_EQ(mc.state(), game::GameState::Aiming);
    t.runtime().audio().takePlayed();

    // 41 less a double 20 would leave 1: a bust, and the 19 is voided with it.
    throwAndLand(t, player, "D20");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mc.state(), game::GameState::TurnPause);
    EXPECT_EQ(mc.standing().playerOneRemaining, 60);
    EXPECT_EQ(mc.standing().playerOneTurnStart, 60);
    EXPECT_EQ(mc.standing().turnTotal, 19 + 40);  // the scoreboard still shows the turn until the change of turn
    EXPECT_EQ(t.runtime().audio().takePlayed(),
              (std::vector<std::string>{mc.sounds().dartHitSound->name(), mc.sounds().bustSound->name()}));

    // The bust ended the turn after two darts: the computer is up next, then the touch player again.
    ASSERT_TRUE(t.runUntil([&] { return mc.standing().currentPlayer == 2; }, 600));
    ASSERT_TRUE(player.waitForTouchPlayer(5000));
    ASSERT_EQ(mc.standing().currentPlayer, 1);
    EXPECT_EQ(mc.standing().playerOneRemaining, 60);
    EXPECT_EQ(mc.standing().playerOneTurnStart, 60);

    // The new turn starts from 60: a 5 leaves 55, and a treble 20 overshooting that puts 60 back.
    throwAndLand(t, player, "S05");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mc.standing().playerOneRemaining, 55);
    throwAndLand(t, player, "T20");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(mc.state(), game::GameState::TurnPause);
    EXPECT_EQ(mc.standing().playerOneRemaining, 60);
    EXPECT_TRUE(t.runtime().takeErrors().empty());
}

// ---- chooseComputerTarget ---------------------------------------------------------------------

// Character offset of an area's x in an aim table entry: single, double, treble.
int offsetOf(char letter) { return letter == 'S' ? 0 : letter == 'D' ? 6 : 12; }

TEST(TurnRules, ComputerAimsByItsCountAtTheTableEntryOfThatArea) {
    struct Case {
        int remaining;
        const char* area;  // letter and two digits
    };
    const std::vector<Case> cases = {
        {62, "T20"}, {61, "D20"}, {42, "D20"}, {41, "S20"}, {22, "S20"}, {21, "S01"}, {20, "D10"}, {2, "D01"},
    };
    TestGame t;
    game::MatchController& mc = t.mc();
    for (const Case& c : cases) {
        SCOPED_TRACE("remaining " + std::to_string(c.remaining));
        const std::string area = c.area;
        engine::fieldOf<int32_t>(mc, "playerTwoRemaining") = c.remaining;
        t.runtime().makeCurrent();
        const engine::Vector3 p = mc.chooseComputerTarget();

        // On the 800x600 screen the table's numbers are the screen point itself.
        const std::string entry = mc.throwing().computerAimTable[std::stoi(area.substr(1, 2))].str();
        const int at = offsetOf(area[0]);
        EXPECT_FLOAT_EQ(p.x, static_cast<float>(std::stoi(entry.substr(at, 3))));
        EXPECT_FLOAT_EQ(p.y, static_cast<float>(std::stoi(entry.substr(at + 3, 3))));
        EXPECT_EQ(p.z, 0);

        const nlohmann::json hit = nlohmann::json::parse(t.driver().ray(p.x, p.y));
        ASSERT_TRUE(hit["hit"].get<bool>());
        EXPECT_EQ(hit["name"].get<std::string>().substr(0, 3), area) << hit.dump();
    }
    EXPECT_TRUE(t.runtime().takeErrors().empty());
}

TEST(TurnRules, AimTableIsStretchedFromItsReferenceScreen) {
    struct Aim {
        int remaining;  // picks the area: treble, double or single 20, or double 1
        float x, y;
    };
    struct Screen {
        int width, height;
        std::vector<Aim> aims;
    };
    // Entry 20 has a different number in every place, so a wrong character offset shows; every
    // other entry holds the reference screen's centre in all three places.
    const std::vector<Screen> screens = {
        {800, 600, {{62, 505, 606}, {50, 303, 404}, {30, 101, 202}, {2, 400, 300}}},
        // 505/8*4.8 and 606/6*3.2; 101/8*4.8 and 202/6*3.2; the centre stays the centre.
        {480, 320, {{62, 303.0f, 323.2f}, {30, 60.6f, 107.73333f}, {2, 240, 160}}},
    };
    std::vector<engine::String> table(21, "400300400300400300");
    table[20] = "101202303404505606";
    for (const Screen& screen : screens) {
        app::GameOptions options;
        options.screenWidth = screen.width;
        options.screenHeight = screen.height;
        TestGame t(options);
        engine::fieldOf<engine::Array<engine::String>>(t.mc(), "computerAimTable") =
            engine::Array<engine::String>(table);
        for (const Aim& aim : screen.aims) {
            SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + ", remaining " +
                         std::to_string(aim.remaining));
            engine::fieldOf<int32_t>(t.mc(), "playerTwoRemaining") = aim.remaining;
            t.runtime().makeCurrent();
            const engine::Vector3 p = t.mc().chooseComputerTarget();
            EXPECT_FLOAT_EQ(p.x, aim.x);
            EXPECT_FLOAT_EQ(p.y, aim.y);
            EXPECT_EQ(p.z, 0);
        }
    }
}

// ---- computerAim: the one answer to where the computer aims ----------------------------------

TEST(TurnRules, ComputerAimByLevelCountAndDartsInHand) {
    struct Case {
        int level, remaining, darts;
        const char* area;
    };
    const std::vector<Case> cases = {
        // The champion (level 9), the game as it always was, and anything that is not a level:
        // the target rule, whatever the darts in hand.
        {9, 501, 3, "T20"},
        {9, 62, 1, "T20"},
        {9, 61, 3, "D20"},
        {9, 50, 3, "D20"},
        {9, 41, 2, "S20"},
        {9, 21, 3, "S1"},
        {9, 2, 1, "D1"},
        {0, 50, 3, "D20"},
        {10, 36, 3, "S20"},
        // Levels 1 to 8 go where the advice says; where one way out is all there is, every level
        // takes it: the bull for 50 with one dart, D20 for 40, T20 for 110 with two, 1 for 3.
        {1, 50, 1, "D25"},
        {8, 50, 1, "D25"},
        {2, 40, 1, "D20"},
        {7, 40, 1, "D20"},
        {3, 110, 2, "T20"},
        {8, 110, 2, "T20"},
        {5, 3, 2, "S1"},
        {6, 170, 3, "T20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", " + std::to_string(c.remaining) + " left, " +
                     std::to_string(c.darts) + " darts");
        EXPECT_EQ(game::computerAim(c.level, c.remaining, c.darts).name(), c.area);
    }
}

// ---- A broken aim table stops the computer, every time it tries -------------------------------

struct BrokenTable {
    const char* name;
    std::function<void(std::vector<engine::String>&, bool& nullTable)> breakIt;
    const char* error;
};

void PrintTo(const BrokenTable& c, std::ostream* os) { *os << c.name; }

class ComputerWithBrokenAimTable : public testing::TestWithParam<BrokenTable> {};

TEST_P(ComputerWithBrokenAimTable, RaisesEachTryAndNeverThrows) {
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().setField("computerDelay", "1");
    t.startLeg(301);  // 301 left: the computer aims at the treble 20, entry 20

    std::vector<engine::String> table = mc.throwing().computerAimTable.items();
    bool nullTable = false;
    GetParam().breakIt(table, nullTable);
    engine::fieldOf<engine::Array<engine::String>>(mc, "computerAimTable") =
        nullTable ? engine::Array<engine::String>() : engine::Array<engine::String>(table);

    t.runtime().makeCurrent();
    mc.changeTurn();
    ASSERT_EQ(mc.standing().currentPlayer, 2);
    ASSERT_EQ(mc.state(), game::GameState::Aiming);
    ASSERT_TRUE(t.runtime().takeErrors().empty());
    const engine::Vector3 dartInHand = mc.rig().currentDart->transform()->position();
    const engine::Vector3 landing = mc.rig().dartTarget->transform()->position();

    // Four seconds: at least three of the computer's one-second waits run out. Each try comes
    // after a full wait, with the timer already restarted when the table lets it down.
    int tries = 0;
    for (int frame = 0; frame < 240; ++frame) {
        const bool waitOver = mc.throwing().computerDelayTimer >= mc.throwing().computerDelay;
        t.driver().frames(1);
        if (waitOver) {
            EXPECT_EQ(mc.throwing().computerDelayTimer, 0) << "frame " << frame;
            ++tries;
        }
        ASSERT_EQ(mc.state(), game::GameState::Aiming) << "frame " << frame;
        ASSERT_EQ(mc.standing().currentPlayer, 2);
    }
    EXPECT_GE(tries, 3);
    EXPECT_EQ(mc.rig().currentDart->transform()->position(), dartInHand);
    EXPECT_EQ(mc.rig().dartTarget->transform()->position(), landing);

    // The same error at every try, and at no other time, counted in one report.
    const std::vector<engine::ErrorReport> errors = t.runtime().takeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].type, GetParam().error);
    EXPECT_EQ(errors[0].component, "MatchController");
    EXPECT_EQ(errors[0].messageName, "Update");
    EXPECT_EQ(errors[0].count, tries);
}

INSTANTIATE_TEST_SUITE_P(
    TurnRules, ComputerWithBrokenAimTable,
    testing::Values(
        BrokenTable{"NoTable", [](auto&, bool& nullTable) { nullTable = true; }, "NullReferenceException"},
        BrokenTable{"NullEntry", [](auto& table, bool&) { table[20] = engine::String(); }, "NullReferenceException"},
        // The treble's x starts at the thirteenth character.
        BrokenTable{"ShortEntry", [](auto& table, bool&) { table[20] = "400504400536"; }, "IndexOutOfRangeException"},
        BrokenTable{"NotDigits", [](auto& table, bool&) { table[20] = "400504400536abc473"; }, "FormatException"},
        BrokenTable{"NonAsciiDigit", [](auto& table, bool&) { table[20] = "400504400536\u00e947473"; },
                    "FormatException"},
        BrokenTable{"TableWithoutEntry20", [](auto& table, bool&) { table.resize(20); }, "IndexOutOfRangeException"}),
    [](const testing::TestParamInfo<BrokenTable>& testCase) { return std::string(testCase.param.name); });

// ---- A dart scored as its area (or the driver) wrote it ---------------------------------------

// Throws the touch player's dart at an area, writes the score and ring through the driver while
// it flies, and runs until it has landed.
void landWritten(TestGame& t, bot::ScriptedPlayer& player, const std::string& area, const std::string& score,
                 const std::string& multiplier) {
    ASSERT_TRUE(player.throwDart(area)) << area;
    ASSERT_EQ(t.mc().state(), game::GameState::Flight);
    t.driver().setField("dartScore", score);
    t.driver().setField("dartMultiplier", multiplier);
    ASSERT_TRUE(t.runUntil([&] { return t.mc().state() != game::GameState::Flight; }, 600)) << area;
}

TEST(WrittenScores, TheDartScoresThePointsAndRingAsWritten) {
    struct Case {
        const char* what;
        int count;
        const char* score;
        const char* multiplier;
        game::GameState state;  // Aiming: the next dart is in hand
        int countAfter;
    };
    using game::GameState;
    const std::vector<Case> cases = {
        {"7 on a double finishes 7", 7, "7", "2", GameState::LegOver, 0},
        {"45 on a double finishes 45", 45, "45", "2", GameState::LegOver, 0},
        {"20 with no ring still counts 20", 100, "20", "0", GameState::Aiming, 80},
        {"7 on a treble takes 7", 100, "7", "3", GameState::Aiming, 93},
        {"-21 puts 21 back on the count", 100, "-21", "3", GameState::Aiming, 121},
        {"40 on a treble reaches zero without a double", 40, "40", "3", GameState::TurnPause, 40},
        {"0 on a double is a miss and drops", 100, "0", "2", GameState::Falling, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestGame t;
        bot::ScriptedPlayer player(t.game(), t.driver());
        t.startLeg(501);
        t.driver().setField("playerOneRemaining", std::to_string(c.count));
        t.driver().setField("playerOneTurnStart", std::to_string(c.count));
        landWritten(t, player, "S20", c.score, c.multiplier);
        if (HasFatalFailure()) return;
        EXPECT_EQ(t.mc().state(), c.state);
        EXPECT_EQ(t.mc().standing().playerOneRemaining, c.countAfter);
        EXPECT_EQ(t.mc().standing().winner, c.state == GameState::LegOver ? 1 : 0);
        EXPECT_TRUE(t.runtime().takeErrors().empty());
    }
}

// A segment named for a negative number scores it: the board's T-7 scores -21 with a treble, so
// the thrower's count goes up by 21 and the dart stays in the board like any that counted.
TEST(WrittenScores, ASegmentNamedForANegativeNumberPutsItsPointsBackOnTheCount) {
    const auto t =
        TestGame::edited([](nlohmann::json& scene) { testing_support::objectNamed(scene, "T20")["name"] = "T-7"; });
    bot::ScriptedPlayer player(t->game(), t->driver());
    game::MatchController& mc = t->mc();
    t->startLeg(501);
    t->driver().setField("playerOneRemaining", "100");
    t->driver().setField("playerOneTurnStart", "100");
    t->runtime().audio().takePlayed();
    for (const int expected : {121, 142}) {
        ASSERT_TRUE(player.throwDart("T20"));
        ASSERT_TRUE(t->runUntil([&] { return mc.state() != game::GameState::Flight; }, 600));
        EXPECT_EQ(mc.standing().dartScore, -21);
        EXPECT_EQ(mc.standing().dartMultiplier, 3);
        EXPECT_EQ(mc.state(), game::GameState::Aiming);  // not dropped as a miss: the next dart is in hand
        EXPECT_EQ(mc.standing().playerOneRemaining, expected);
        EXPECT_EQ(mc.standing().playerOneTurnStart, 100);
    }
    EXPECT_EQ(mc.standing().dartNumber, 3);
    EXPECT_EQ(t->runtime().audio().takePlayed(),
              (std::vector<std::string>{mc.sounds().dartHitSound->name(), mc.sounds().dartHitSound->name()}));
    EXPECT_TRUE(t->runtime().takeErrors().empty());
}

// ---- Counts at the ends of the 32-bit range ----------------------------------------------------

// A count the dart's points cannot be taken from (or added to) within 32 bits raises the
// overflow error and leaves the match as it was: no count, dart or event changes.
TEST(WrittenScores, ACountThatCannotTakeTheDartRaisesTheOverflowErrorAndChangesNothing) {
    struct Case {
        const char* what;
        int count;
        game::Dart dart;
    };
    const std::vector<Case> cases = {
        {"a single 20 off the lowest count", INT32_MIN, {20, 1}},
        {"a single 1 off the lowest count", INT32_MIN, {1, 1}},
        {"a treble 20 off a count just above it", INT32_MIN + 59, {20, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::Match match({.startCount = 501});
        match.player(1).count = c.count;
        match.player(1).turnStart = 501;
        int told = 0;
        const game::MatchSubscription listening = match.subscribe([&](const game::MatchEvent&) { ++told; });
        EXPECT_THROW(match.apply(c.dart), std::overflow_error);
        EXPECT_EQ(match.player(1).count, c.count);
        EXPECT_EQ(match.player(1).turnStart, 501);
        EXPECT_EQ(match.player(1).darts, 0);
        EXPECT_FALSE(match.turnOver());
        EXPECT_EQ(told, 0);
    }
    // The lowest count less nothing, and a count just above it less the largest dart, are counts.
    game::Match match({.startCount = 501});
    match.player(1).count = INT32_MIN + 60;
    EXPECT_EQ(match.apply({20, 3}), DartOutcome::Bust);  // below zero
    EXPECT_EQ(match.player(1).count, 501);
}

// Through the game: the landing raises the engine's overflow error, reported by the runtime.
TEST(WrittenScores, TheGameReportsTheOverflowErrorOfACountAtTheLowestValue) {
    TestGame t;
    bot::ScriptedPlayer player(t.game(), t.driver());
    t.startLeg(501);
    t.driver().setField("playerOneRemaining", "-2147483648");
    ASSERT_TRUE(player.throwDart("S20"));
    t.driver().frames(120);
    EXPECT_EQ(t.mc().standing().playerOneRemaining, INT32_MIN);
    const std::vector<engine::ErrorReport> errors = t.runtime().takeErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].type, "OverflowException");
    EXPECT_EQ(errors[0].message, "Arithmetic operation resulted in an overflow (subtraction)");
}

// A turn start at the lowest value: the turn's points are held at the lowest 32-bit value rather
// than wrapping past it, and the game plays on.
TEST(WrittenScores, ATurnStartAtTheLowestValueEndsTheTurnWithoutOverflow) {
    game::Match match({.startCount = 501});
    match.player(2).count = 301;
    match.player(2).turnStart = INT32_MIN;
    match.setTurn(2, 3);
    std::vector<int> turnPoints;
    const game::MatchSubscription listening = match.subscribe([&](const game::MatchEvent& e) {
        if (e.kind == game::MatchEvent::Kind::TurnOver) turnPoints.push_back(e.points);
    });
    EXPECT_EQ(match.apply({20, 1}), DartOutcome::Counted);
    EXPECT_EQ(match.player(2).count, 281);
    EXPECT_EQ(turnPoints, std::vector<int>{INT32_MIN});

    // The driver's `set playerTwoTurnStart -2147483648`, then the computer's whole turn.
    TestGame t;
    bot::ScriptedPlayer player(t.game(), t.driver());
    t.startLeg(501);
    for (const char* area : {"S01", "S01", "S01"}) {
        testing_support::throwAndLand(t, player, area);
        ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_TRUE(t.runUntil([&] { return t.mc().standing().currentPlayer == 2; }, 600));
    // Written once the computer is up, so that no earlier turn's end moves it.
    t.driver().setField("playerTwoTurnStart", "-2147483648");
    ASSERT_TRUE(player.waitForTouchPlayer(5000));
    EXPECT_EQ(t.mc().standing().currentPlayer, 1);
    EXPECT_TRUE(t.runtime().takeErrors().empty());
}

// ---- A dart thrown when a count is already 0 ---------------------------------------------------

// The player on 0 has won the leg before the dart: it lands once (one dart_hit), scores nothing,
// and the leg ends with that player the winner and the winner's sound, as a checkout ends it.
TEST(WrittenScores, ADartThrownWhenACountIsAlready0EndsTheLegForThePlayerOn0) {
    for (const char* field : {"playerOneRemaining", "playerTwoRemaining"}) {
        SCOPED_TRACE(field);
        TestGame t;
        bot::ScriptedPlayer player(t.game(), t.driver());
        game::MatchController& mc = t.mc();
        t.startLeg(501);
        t.driver().setField(field, "0");
        t.runtime().audio().takePlayed();
        ASSERT_TRUE(player.throwDart("S20"));
        ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }, 600));
        const int on0 = std::string(field) == "playerOneRemaining" ? 1 : 2;
        EXPECT_EQ(mc.state(), game::GameState::LegOver);
        EXPECT_EQ(mc.standing().winner, on0);
        EXPECT_EQ(mc.standing().playerOneRemaining, on0 == 1 ? 0 : 501);
        EXPECT_EQ(mc.standing().playerTwoRemaining, on0 == 2 ? 0 : 501);
        t.driver().frames(120);
        EXPECT_EQ(mc.state(), game::GameState::LegOver);
        const engine::Ref<engine::AudioClip> win =
            on0 == 1 ? mc.sounds().playerOneWinSound : mc.sounds().playerTwoWinSound;
        EXPECT_EQ(t.runtime().audio().takePlayed(),
                  (std::vector<std::string>{mc.sounds().dartHitSound->name(), win->name()}));
        EXPECT_TRUE(t.runtime().takeErrors().empty());
    }
}

}  // namespace
