// The match options through the real scene: the computer's levels, matches of several legs, two
// players on one device, the start screen's row of choices and the driver's `option` command.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/ComputerLevels.h"
#include "game/MatchScreens.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"
#include "tools/ComputerSimulation.h"

using namespace testing_support;

namespace {

// Names drawn in the last repaint: textures by asset name, buttons by style, texts as written.
std::vector<std::string> drawnNames(TestGame& t) {
    std::vector<std::string> names;
    const nlohmann::json state = t.state();
    for (const auto& item : state["gui"])
        for (const char* kind : {"texture", "button", "text"})
            if (item.contains(kind)) names.push_back(item[kind].get<std::string>());
    return names;
}
bool drew(TestGame& t, const std::string& name) {
    const std::vector<std::string> names = drawnNames(t);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// How tall the button of that style in the last repaint stands on a phone held sideways, which
// shows the 600 units of the screen 390 CSS px tall; 0 when there is none.
double heightOnPhone(TestGame& t, const std::string& style) {
    const nlohmann::json state = t.state();
    for (const auto& item : state["gui"])
        if (item.contains("button") && item["button"].get<std::string>() == style)
            return item["rect"][3].get<double>() * 390 / 600;
    return 0;
}
constexpr double fingertip = 44;  // CSS px

// The player who is up finishes the leg: the count is set to 40 and the dart hits double 20.
void checkOutOnDoubleTwenty(TestGame& t) {
    game::MatchController& mc = t.mc();
    const std::string who = mc.standing().currentPlayer == 1 ? "playerOne" : "playerTwo";
    t.driver().setField(who + "Remaining", "40");
    t.driver().setField(who + "TurnStart", "40");
    exactThrow(t, "D20");
    ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::LegOver; }));
}

}  // namespace

// ---- The computer's levels ----

// A 301 leg the champion finishes in fewer than nine darts: its first nine are all its darts, so
// their average is the leg's (not the leg's points spread over nine darts).
TEST(ComputerLevels, FirstNineOfALegShorterThanNineDartsIsItsAverage) {
    TestGame t;
    bot::ComputerStats leg;
    for (int tries = 0; tries < 40 && (leg.legs == 0 || leg.darts >= 9); ++tries) {
        leg = {};
        ASSERT_TRUE(bot::playComputerLeg(t.game(), t.driver(), 301, leg));
    }
    ASSERT_LT(leg.darts, 9) << "no 301 leg of fewer than nine darts in forty";
    EXPECT_EQ(leg.firstNinePoints, 301);
    EXPECT_DOUBLE_EQ(leg.firstNineAverage(), 3.0 * 301 / leg.darts);
}

// The computer plays whole 501 legs on its own at each level, a thousand darts a level.
TEST(ComputerLevels, ThreeDartAverageRisesWithTheLevel) {
    std::vector<double> averages;
    std::ostringstream table;
    for (int32_t level = game::weakestLevel; level <= game::strongestLevel; ++level) {
        app::GameOptions options;
        options.seed = 7;
        TestGame t(options);
        t.driver().setField("computerLevel", std::to_string(level));
        bot::ComputerStats stats;
        while (stats.darts < 1000)
            ASSERT_TRUE(bot::playComputerLeg(t.game(), t.driver(), 501, stats)) << "level " << level;
        EXPECT_TRUE(t.state()["errors"].empty());
        averages.push_back(stats.threeDartAverage());
        table << "level " << level << ": " << stats.darts << " darts, average " << stats.threeDartAverage() << "\n";
    }
    // Clearly ordered, and no player without an opponent near them: each of levels 1 to 8 better
    // than the one below by at least five points a turn and at most twenty (a dozen, as they are
    // meant); the champion above them all.
    for (size_t i = 1; i + 1 < averages.size(); ++i) {
        EXPECT_GT(averages[i], averages[i - 1] + 5) << table.str();
        EXPECT_LT(averages[i], averages[i - 1] + 20) << table.str();
    }
    EXPECT_GT(averages.back(), averages[averages.size() - 2] + 5) << table.str();
    EXPECT_LT(averages.front(), 35) << table.str();  // a beginner
    EXPECT_GT(averages.back(), 110) << table.str();  // better than any person
}

// Darts that hit what they aim at must follow a route to a finish from every count that has one
// in three darts, and never bust on the way.
TEST(ComputerLevels, CheckoutRoutesFinishEveryCountThatCanBeFinished) {
    const std::set<int> noThreeDartFinish = {159, 162, 163, 165, 166, 168, 169};
    for (int start = 2; start <= 170; ++start) {
        int remaining = start;
        std::string route;
        for (int darts = 3; darts >= 1 && remaining > 0; --darts) {
            const board::AreaHit area = game::checkoutRouteArea(remaining, darts);
            route += area.name() + " ";
            remaining -= area.points();
            ASSERT_TRUE(remaining == 0 ? area.multiplier == 2 : remaining >= 2) << start << ": " << route << "busts";
        }
        if (noThreeDartFinish.count(start) == 0) {
            EXPECT_EQ(remaining, 0) << start << ": " << route;
        }
    }
}

TEST(ComputerLevels, CheckoutRoutesTakeTheKnownFirstDart) {
    struct Case {
        int remaining, darts;
        const char* first;
    };
    const Case cases[] = {
        {170, 3, "T20"}, {167, 3, "T20"}, {160, 3, "T20"}, {100, 2, "T20"}, {100, 3, "T20"},
        {60, 3, "S20"},  {50, 1, "D25"},  {50, 2, "D25"},  {40, 1, "D20"},  {32, 3, "D16"},
        {37, 2, "S5"},   {9, 3, "S1"},    {301, 3, "T20"}, {2, 1, "D1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::checkoutRouteArea(c.remaining, c.darts).name(), c.first)
            << c.remaining << " with " << c.darts << " darts";
}

// Levels 1 to 8 miss in every direction; the champion keeps its square error of up to 0.03.
TEST(ComputerLevels, LowerLevelsScatterFurtherThanTheSquareError) {
    for (const int32_t level : {game::weakestLevel, game::strongestLevel}) {
        TestGame t;
        game::MatchController& mc = t.mc();
        t.driver().setField("computerLevel", std::to_string(level));
        t.driver().setField("computerDelay", "0");
        t.startLeg(501);
        mc.changeTurn();  // the computer is up
        double widest = 0;
        for (int thrown = 0, guard = 0; thrown < 60 && guard < 1000; ++guard) {
            ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Aiming; }));
            if (mc.standing().currentPlayer == 1) {
                mc.changeTurn();  // only the computer throws here
                continue;
            }
            t.driver().frames(1);
            ASSERT_EQ(mc.state(), game::GameState::Flight);
            ++thrown;
            widest = std::max(
                {widest, std::abs(double(mc.throwing().horizontalAim)), std::abs(double(mc.throwing().verticalAim))});
            t.driver().setField("playerTwoRemaining", "501");
            t.driver().setField("playerTwoTurnStart", "501");  // far out: it always aims at treble 20
            ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }));
        }
        if (level == game::strongestLevel)
            EXPECT_LE(widest, 0.03 + 1e-6);
        else
            EXPECT_GT(widest, 0.1) << "level " << level;
    }
}

// ---- Matches of several legs and two players ----

// First to two legs between two people: the throw alternates leg by leg, the legs are counted,
// and the match ends with the leg that gives a player two.
TEST(MatchOfLegs, ThrowAlternatesLegsAreCountedAndTheMatchEndsAtTheRightLeg) {
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().runLine("option opponent human");
    t.driver().runLine("option legs 2");
    t.startLeg(301);
    ASSERT_EQ(mc.state(), game::GameState::Aiming);
    EXPECT_EQ(mc.standing().currentPlayer, 1);

    checkOutOnDoubleTwenty(t);  // leg 1 to player 1
    EXPECT_EQ(t.state()["fields"]["playerOneLegs"], 1);
    EXPECT_TRUE(drew(t, mc.art().legOverBanners[game::legWonBanner(game::Winner::PlayerOne)]->name()));
    EXPECT_TRUE(drew(t, game::nextLegStyle));
    EXPECT_FALSE(drew(t, game::matchAgainStyle));
    EXPECT_GE(heightOnPhone(t, game::nextLegStyle), fingertip);

    soundsPlayed(t);
    t.driver().tapButton(game::nextLegStyle);  // leg 2: player 2 throws first, both from 301 again
    EXPECT_EQ(mc.state(), game::GameState::Aiming);
    EXPECT_EQ(mc.standing().currentPlayer, 2);
    EXPECT_EQ(mc.standing().dartNumber, 1);
    EXPECT_EQ(mc.standing().turnTotal, 0);
    for (const int count : {mc.standing().playerOneRemaining, mc.standing().playerOneTurnStart,
                            mc.standing().playerTwoRemaining, mc.standing().playerTwoTurnStart})
        EXPECT_EQ(count, 301);
    EXPECT_TRUE(samePose(poseOf(t, "PlayerTwoDart1"), poseOf(t, "Toe")));
    EXPECT_TRUE(samePose(poseOf(t, "PlayerOneDart1"), scenePose("PlayerOneDart1")));
    EXPECT_EQ(soundsPlayed(t), std::vector<std::string>{mc.sounds().startSound->name()});

    checkOutOnDoubleTwenty(t);  // leg 2 to player 2
    EXPECT_EQ(mc.standing().playerOneLegs, 1);
    EXPECT_EQ(mc.standing().playerTwoLegs, 1);
    EXPECT_TRUE(drew(t, mc.art().legOverBanners[game::legWonBanner(game::Winner::PlayerTwo)]->name()));

    t.driver().tapButton(game::nextLegStyle);  // leg 3: player 1 throws first again
    EXPECT_EQ(mc.standing().currentPlayer, 1);
    exactThrow(t, "T20");  // a dart of the leg first, then the finish
    ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Aiming; }));
    EXPECT_EQ(mc.standing().playerOneRemaining, 241);
    checkOutOnDoubleTwenty(t);
    EXPECT_EQ(mc.standing().playerOneLegs, 2);
    EXPECT_TRUE(mc.matchOver());
    EXPECT_TRUE(drew(t, mc.art().legOverBanners[game::matchWonBanner(game::Winner::PlayerOne)]->name()));
    EXPECT_TRUE(drew(t, game::matchAgainStyle));
    EXPECT_FALSE(drew(t, game::nextLegStyle));
    EXPECT_GE(heightOnPhone(t, game::matchAgainStyle), fingertip);

    t.driver().tapButton(game::matchAgainStyle);  // a new match from the start screen
    EXPECT_EQ(mc.state(), game::GameState::Selecting);
    t.driver().tapButton(game::play501Style);
    EXPECT_EQ(mc.standing().currentPlayer, 1);
    EXPECT_EQ(mc.standing().playerOneLegs, 0);
    EXPECT_EQ(mc.standing().playerTwoLegs, 0);
    EXPECT_EQ(mc.standing().playerOneRemaining, 501);
}

// Through the real scene, two people, first to three: each leg is won by the player who did not
// throw first in it, and the next leg still goes to the other starter.
TEST(MatchOfLegs, TheNextLegGoesToTheOtherStarterWhenTheLegWentToThePlayerWhoDidNotStart) {
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().runLine("option opponent human");
    t.driver().runLine("option legs 3");
    t.startLeg(301);
    struct Leg {
        int starter;
        int winner;
    };
    for (const Leg& leg : {Leg{1, 2}, Leg{2, 1}, Leg{1, 2}}) {
        SCOPED_TRACE("the leg player " + std::to_string(leg.starter) + " threw first in");
        ASSERT_EQ(mc.state(), game::GameState::Aiming);
        ASSERT_EQ(mc.standing().currentPlayer, leg.starter);
        EXPECT_EQ(t.state()["fields"]["legStarter"], leg.starter);
        for (int dart = 0; dart < 3; ++dart) {  // the starter's turn: three single 1s
            exactThrow(t, "S01");
            ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Aiming; }));
        }
        ASSERT_EQ(mc.standing().currentPlayer, leg.winner);
        EXPECT_EQ(leg.starter == 1 ? mc.standing().playerOneRemaining : mc.standing().playerTwoRemaining, 298);
        checkOutOnDoubleTwenty(t);
        t.driver().tapButton(game::nextLegStyle);
    }
    // Leg 4 went to player 2 as the one who did not throw first in leg 3; the legs stand 2-1.
    EXPECT_EQ(mc.standing().currentPlayer, 2);
    EXPECT_EQ(mc.standing().playerOneLegs, 1);
    EXPECT_EQ(mc.standing().playerTwoLegs, 2);
}

// Against the computer, the leg after the one player 1 won starts with the computer's darts,
// which it throws without a touch.
TEST(MatchOfLegs, TheComputerThrowsFirstInTheSecondLeg) {
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().runLine("option legs 3");
    t.startLeg(501);
    checkOutOnDoubleTwenty(t);
    EXPECT_TRUE(drew(t, mc.art().legOverBanners[game::legWonBanner(game::Winner::You)]->name()));
    // The legs won show as marks above the panels: one of three filled for player 1.
    const std::vector<std::string> names = drawnNames(t);
    EXPECT_EQ(std::count(names.begin(), names.end(), mc.art().legWonMark->name()), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), mc.art().legToWinMark->name()), 5);

    t.driver().tapButton(game::nextLegStyle);
    ASSERT_EQ(mc.standing().currentPlayer, 2);
    ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Flight; }, 1000));
    EXPECT_EQ(mc.standing().currentPlayer, 2);
    EXPECT_EQ(mc.standing().dartNumber, 1);
}

TEST(TwoPlayers, PlayerTwoThrowsByTouchAndTheComputerNeverPlays) {
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().runLine("option opponent human");
    t.startLeg(501);
    EXPECT_TRUE(drew(t, mc.art().twoPlayerPanels[0]->name()));
    EXPECT_TRUE(drew(t, mc.art().twoPlayerPanels[1]->name()));
    EXPECT_FALSE(drew(t, mc.art().playerTwoPanel->name()));
    for (int dart = 0; dart < 3; ++dart) {
        exactThrow(t, "S20");
        ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Aiming; }));
    }
    ASSERT_EQ(mc.standing().currentPlayer, 2);

    // Left alone far longer than the computer's wait, player 2's dart stays in hand.
    t.driver().frames(600);
    EXPECT_EQ(mc.state(), game::GameState::Aiming);
    EXPECT_EQ(mc.throwing().computerDelayTimer, 0);
    EXPECT_TRUE(samePose(poseOf(t, "PlayerTwoDart1"), poseOf(t, "Toe")));

    // Player 2 aims by touch, with the gauge on screen, and scores.
    aimWithGaugesStill(t, "T20");
    EXPECT_TRUE(drew(t, mc.art().horizontalGaugeBar->name()));
    t.driver().tap(0, 0);
    t.driver().tap(0, 0);
    ASSERT_EQ(mc.state(), game::GameState::Flight);
    ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }));
    EXPECT_EQ(mc.standing().playerTwoRemaining, 441);
    EXPECT_EQ(mc.standing().playerOneRemaining, 441);
}

TEST(TwoPlayers, AOneLegGameNamesTheWinningPlayer) {
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().runLine("option opponent human");
    t.startLeg(301);
    checkOutOnDoubleTwenty(t);
    EXPECT_TRUE(drew(t, mc.art().legOverBanners[game::gameOfTwoBanner(1)]->name()));
    EXPECT_TRUE(drew(t, game::matchAgainStyle));
}

// ---- The start screen's choices ----

TEST(OptionsRow, EachTapMovesAChoiceOnAndTheGameButtonsStayPut) {
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().frames(1);
    std::vector<int> levels, legs;
    // Each choice's button is named after the value it shows.
    for (int i = 0; i < 9; ++i) {
        t.driver().tapButton(game::levelStyle(mc.options().computerLevel));
        levels.push_back(mc.options().computerLevel);
    }
    for (int i = 0; i < 4; ++i) {
        t.driver().tapButton(game::legsStyle(mc.options().matchLegs));
        legs.push_back(mc.options().matchLegs);
    }
    EXPECT_EQ(levels, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(legs, (std::vector<int>{2, 3, 5, 1}));
    EXPECT_EQ(mc.state(), game::GameState::Selecting);

    // A second person: no level to choose.
    t.driver().tapButton(game::opponentStyle(false));
    EXPECT_TRUE(mc.options().playerTwoHuman);
    EXPECT_TRUE(drew(t, game::opponentStyle(true)));
    EXPECT_FALSE(drew(t, game::levelStyle(game::strongestLevel)));
    // A tap where the level's button stood changes nothing.
    const engine::Vector3 level = game::layout::centreOf(game::optionButtonRect(1));
    t.driver().guiTap(level.x, level.y);
    EXPECT_EQ(mc.options().computerLevel, game::strongestLevel);

    // Sound off: the leg starts in silence.
    t.driver().tapButton(game::soundStyle(true));
    EXPECT_FALSE(mc.options().soundOn);
    EXPECT_TRUE(drew(t, game::soundStyle(false)));
    soundsPlayed(t);
    t.driver().tapButton(game::play301Style);
    EXPECT_EQ(mc.state(), game::GameState::Aiming);
    EXPECT_EQ(mc.standing().playerOneRemaining, 301);
    EXPECT_TRUE(soundsPlayed(t).empty());
}

// ---- The driver ----

struct OptionCase {
    const char* name;
    const char* line;
    bool accepted;
};

class DriverOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(DriverOption, SetsAMatchOptionOrNamesWhatIsWrong) {
    const OptionCase& c = GetParam();
    TestGame t;
    const nlohmann::json before = t.state()["fields"];
    if (!c.accepted) {
        EXPECT_THROW(t.driver().runLine(c.line), app::ScriptError);
        EXPECT_EQ(t.state()["fields"], before);
        return;
    }
    t.driver().runLine(c.line);
    const nlohmann::json after = t.state()["fields"];
    EXPECT_NE(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    Options, DriverOption,
    ::testing::Values(OptionCase{"Level3", "option level 3", true}, OptionCase{"Legs5", "option legs 5", true},
                      OptionCase{"Human", "option opponent human", true},
                      OptionCase{"SoundOff", "option sound off", true}, OptionCase{"Level0", "option level 0", false},
                      OptionCase{"Level10", "option level 10", false}, OptionCase{"Legs4", "option legs 4", false},
                      OptionCase{"LevelWord", "option level three", false},
                      OptionCase{"Opponent", "option opponent robot", false},
                      OptionCase{"Sound", "option sound loud", false},
                      OptionCase{"Unknown", "option colour red", false}, OptionCase{"NoValue", "option level", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DriverOption, StateShowsTheOptionsAndTheLegsWon) {
    TestGame t;
    for (const char* line : {"option level 2", "option legs 3", "option opponent human", "option sound off"})
        t.driver().runLine(line);
    const nlohmann::json fields = t.state()["fields"];
    EXPECT_EQ(fields["computerLevel"], 2);
    EXPECT_EQ(fields["matchLegs"], 3);
    EXPECT_EQ(fields["playerTwoHuman"], true);
    EXPECT_EQ(fields["soundOn"], false);
    EXPECT_EQ(fields["playerOneLegs"], 0);
    EXPECT_EQ(fields["playerTwoLegs"], 0);
}

namespace {

// The 301 and 501 buttons set both players' counts and start the play; the player up and the
// dart in hand stay as they were (the driver may have written them on the start screen).
TEST(StartButtons, SetTheCountsAndLeaveThePlayerUpAndTheDartInHand) {
    for (const int count : {301, 501}) {
        SCOPED_TRACE(count);
        TestGame t;
        t.driver().frames(1);
        t.driver().runLine("set currentPlayer 2");
        t.driver().runLine("set dartNumber 3");
        t.driver().tapButton(count == 301 ? game::play301Style : game::play501Style);
        const nlohmann::json fields = t.state()["fields"];
        EXPECT_EQ(fields["gameState"], static_cast<int>(game::GameState::Aiming));
        EXPECT_EQ(fields["currentPlayer"], 2);
        EXPECT_EQ(fields["dartNumber"], 3);
        for (const char* name :
             {"playerOneRemaining", "playerOneTurnStart", "playerTwoRemaining", "playerTwoTurnStart"})
            EXPECT_EQ(fields[name], count) << name;
        EXPECT_EQ(fields["playerOneLegs"], 0);
        EXPECT_EQ(fields["playerTwoLegs"], 0);
        EXPECT_EQ(fields["legStartCount"], count);
    }
}

}  // namespace
