// Checkout hints and statistics in play, through the real scene and the driver: the hint follows
// the count dart by dart; a scripted leg's statistics, worked out by hand; the leg-over screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/MatchScreens.h"
#include "game/StatsBoard.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

using namespace testing_support;

namespace {

using Route = std::vector<std::string>;

// The texts drawn in the last repaint.
std::vector<std::string> textsOf(const nlohmann::json& state) {
    std::vector<std::string> texts;
    for (const auto& g : state["gui"])
        if (g.contains("text")) texts.push_back(g["text"]);
    return texts;
}
bool drawsText(const nlohmann::json& state, const std::string& text) {
    for (const std::string& t : textsOf(state))
        if (t == text) return true;
    return false;
}
// The rectangle of the first drawn text of that content.
std::vector<double> rectOfText(const nlohmann::json& state, const std::string& text) {
    for (const auto& g : state["gui"])
        if (g.contains("text") && g["text"] == text) return g["rect"].get<std::vector<double>>();
    return {};
}

// A computer that aims every dart at the middle of the single 1, a wide area its small error
// never leaves: each of its turns scores 3, so its numbers are known and it never wins.
std::unique_ptr<TestGame> gameWithAHarmlessComputer() {
    return TestGame::edited([](nlohmann::json& scene) {
        auto& table = controllerJson(scene)["computerAimTable"];
        const std::string singleOne = table[1].get<std::string>().substr(0, 6);
        for (auto& entry : table) entry = singleOne + singleOne + singleOne;
    });
}

}  // namespace

// The points of a dart as a hint names it ("T20", "19", "25", "BULL").
int hintPoints(const std::string& name) {
    if (name == "BULL") return 50;
    if (name[0] == 'T') return 3 * std::stoi(name.substr(1));
    if (name[0] == 'D') return 2 * std::stoi(name.substr(1));
    return std::stoi(name);
}

// A set-up line, "T18 LEAVES 36": the dart, and what it leaves of `count` when it hits.
void expectSetUpLine(const std::string& line, int count) {
    const size_t at = line.find(" LEAVES ");
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_EQ(count - hintPoints(line.substr(0, at)), std::stoi(line.substr(at + 8))) << line;
}

TEST(CheckoutHint, FollowsTheCountDartByDartNearThePanelOfThePlayerWhoIsUp) {
    auto t = gameWithAHarmlessComputer();
    game::MatchController& mc = t->mc();
    bot::ScriptedPlayer player(t->game(), t->driver());
    t->startLeg(501);
    t->driver().frames(1);
    EXPECT_TRUE(t->state()["checkout"].empty()) << "501 has no finish";
    EXPECT_TRUE(t->state()["hint"].empty()) << "nor anything to say far out";

    // 170 has one way out, whoever throws: T20 T20 BULL.
    t->driver().setField("playerOneRemaining", "170");
    t->driver().setField("playerOneTurnStart", "170");
    t->driver().frames(1);
    nlohmann::json s = t->state();
    EXPECT_EQ(s["checkout"], nlohmann::json(Route{"T20", "T20", "BULL"}));
    EXPECT_TRUE(drawsText(s, "T20 T20 BULL"));
    const std::vector<double> at = rectOfText(s, "T20 T20 BULL");
    ASSERT_EQ(at.size(), 4u);
    EXPECT_LT(at[0] + at[2], 400) << "player 1's hint belongs under player 1's panel, on the left";
    EXPECT_GT(at[1], 131) << "below the panel";
    EXPECT_LT(at[1], 200);

    // Each dart changes the count and the darts in hand, and the hint with them: 110 with two
    // darts has one way out again; 90 with one has none, and the hint says what to leave.
    throwAndLand(*t, player, "T20");
    ASSERT_FALSE(HasFatalFailure());
    t->driver().frames(1);
    s = t->state();
    EXPECT_EQ(s["checkout"], nlohmann::json(Route{"T20", "BULL"}));
    EXPECT_EQ(game::StatsBoard::hintFor(mc), (Route{"T20", "BULL"}));
    EXPECT_TRUE(drawsText(s, "T20 BULL"));

    throwAndLand(*t, player, "S20");
    ASSERT_FALSE(HasFatalFailure());
    t->driver().frames(1);
    s = t->state();
    EXPECT_TRUE(s["checkout"].empty());
    EXPECT_TRUE(game::StatsBoard::hintFor(mc).empty());
    ASSERT_EQ(s["hint"].size(), 1u) << s["hint"];
    expectSetUpLine(s["hint"][0], 90);
    EXPECT_TRUE(drawsText(s, s["hint"][0]));

    // The third dart: 90 less the bull leaves 40, then the turn is over: no hint in the pause.
    throwAndLand(*t, player, "D25");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mc.state(), game::GameState::TurnPause);
    t->driver().frames(1);
    EXPECT_TRUE(t->state()["checkout"].empty());
    EXPECT_TRUE(t->state()["hint"].empty());
    // The three darts landed where they were aimed: the player's accuracy has them, and they
    // pull the estimate below the default a new player starts from.
    EXPECT_EQ(mc.accuracy()[0].darts(), 3);
    EXPECT_LT(mc.accuracy()[0].scatterMm(), game::AccuracyEstimate::defaultScatterMm);

    // The computer is up: its count of 501 has none; at 40 it gets D20, on its own side.
    ASSERT_TRUE(
        t->runUntil([&] { return mc.standing().currentPlayer == 2 && mc.state() == game::GameState::Aiming; }, 600));
    t->driver().setField("playerTwoRemaining", "40");
    t->driver().setField("playerTwoTurnStart", "40");
    t->driver().frames(1);
    s = t->state();
    EXPECT_EQ(s["checkout"], nlohmann::json(Route{"D20"}));
    const std::vector<double> right = rectOfText(s, "D20");
    ASSERT_EQ(right.size(), 4u);
    EXPECT_GT(right[0], 400) << "player 2's hint belongs under player 2's panel, on the right";

    // Back to the touch player with 40 in hand: D20 again, until the hints are turned off.
    ASSERT_TRUE(player.waitForTouchPlayer(5000));
    ASSERT_EQ(mc.standing().playerOneRemaining, 40);
    t->driver().frames(1);
    EXPECT_EQ(t->state()["checkout"], nlohmann::json(Route{"D20"}));
    t->driver().runLine("option hints off");
    t->driver().frames(1);
    s = t->state();
    EXPECT_EQ(s["fields"]["hintsOn"], false);
    EXPECT_TRUE(s["checkout"].empty());
    EXPECT_TRUE(textsOf(s).empty());
}

// A dart at a double is one aimed at the double that finishes: at 40, a single 20 to leave 20
// and then D10 home is one dart at a double, and one checkout. The leg-over screen names the
// players as their panels do: YOU and COMPUTER, or PLAYER 1 and PLAYER 2 for two people.
TEST(LegStatistics, CheckoutsCountTheDartsAimedAtADouble) {
    for (const bool twoPeople : {false, true}) {
        SCOPED_TRACE(twoPeople ? "two people" : "against the computer");
        TestGame t;
        if (twoPeople) t.driver().runLine("option opponent human");
        bot::ScriptedPlayer player(t.game(), t.driver());
        t.startLeg(501);
        t.driver().setField("playerOneRemaining", "40");
        t.driver().setField("playerOneTurnStart", "40");
        t.driver().frames(1);
        throwAndLand(t, player, "S20");
        ASSERT_FALSE(HasFatalFailure());
        throwAndLand(t, player, "D10");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(t.runUntil([&] { return t.mc().state() == game::GameState::LegOver; }, 600));
        t.driver().frames(1);
        const nlohmann::json s = t.state();
        const nlohmann::json& one = s["stats"][0];
        EXPECT_EQ(one["checkoutAttempts"], 1);
        EXPECT_EQ(one["checkouts"], 1);
        EXPECT_TRUE(drawsText(s, "1/1 100%"));
        EXPECT_TRUE(drawsText(s, twoPeople ? "PLAYER 1" : "YOU"));
        EXPECT_TRUE(drawsText(s, twoPeople ? "PLAYER 2" : "COMPUTER"));
    }
}

TEST(CheckoutHint, CountsWithoutAFinishSayWhatToLeave) {
    TestGame t;
    t.startLeg(501);
    for (int count : {169, 168, 166, 165, 163, 162, 159}) {
        SCOPED_TRACE(count);
        t.driver().setField("playerOneRemaining", std::to_string(count));
        t.driver().frames(1);
        const nlohmann::json s = t.state();
        EXPECT_TRUE(s["checkout"].empty());
        ASSERT_EQ(s["hint"].size(), 2u) << s["hint"];
        EXPECT_EQ(s["hint"][0], "NO 3-DART FINISH");
        expectSetUpLine(s["hint"][1], count);
        EXPECT_TRUE(drawsText(s, "NO 3-DART FINISH"));
    }
    // Far out there is nothing to say; at 1 nothing to throw for.
    for (int count : {171, 180, 1}) {
        SCOPED_TRACE(count);
        t.driver().setField("playerOneRemaining", std::to_string(count));
        t.driver().frames(1);
        const nlohmann::json s = t.state();
        EXPECT_TRUE(s["checkout"].empty());
        EXPECT_TRUE(s["hint"].empty());
        EXPECT_TRUE(textsOf(s).empty());
    }
    t.driver().setField("playerOneRemaining", "170");
    t.driver().frames(1);
    EXPECT_EQ(t.state()["checkout"], nlohmann::json(Route{"T20", "T20", "BULL"}));
}

// Player 1's leg of 501, by turns: 60, 100, 140, 140, a bust, then 61 checked out with two darts.
// The computer throws its fifteen darts at the single 1.
TEST(LegStatistics, OfAScriptedLegWorkedOutByHand) {
    auto t = gameWithAHarmlessComputer();
    game::MatchController& mc = t->mc();
    bot::ScriptedPlayer player(t->game(), t->driver());
    t->startLeg(501);

    auto turn = [&](const std::vector<std::string>& areas) {
        for (const std::string& area : areas) {
            throwAndLand(*t, player, area);
            if (HasFatalFailure()) return;
        }
        ASSERT_EQ(mc.state(), game::GameState::TurnPause);
        ASSERT_TRUE(player.waitForTouchPlayer(5000));
        ASSERT_EQ(mc.standing().currentPlayer, 1);
    };
    turn({"S20", "S20", "S20"});  // 60: 441 left
    ASSERT_FALSE(HasFatalFailure());
    turn({"T20", "S20", "S20"});  // 100: 341
    ASSERT_FALSE(HasFatalFailure());
    turn({"T20", "T20", "S20"});  // 140: 201
    ASSERT_FALSE(HasFatalFailure());
    turn({"T20", "T20", "S20"});  // 140: 61
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mc.standing().playerOneRemaining, 61);
    // The bust: 1 and 20 leave 40; the treble 20 (not a dart at a double) goes past zero.
    throwAndLand(*t, player, "S01");
    ASSERT_FALSE(HasFatalFailure());
    throwAndLand(*t, player, "S20");
    ASSERT_FALSE(HasFatalFailure());
    throwAndLand(*t, player, "T20");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mc.state(), game::GameState::TurnPause);
    ASSERT_TRUE(player.waitForTouchPlayer(5000));
    ASSERT_EQ(mc.standing().playerOneRemaining, 61);
    // 61: treble 15 leaves 16, and double 8 checks out.
    throwAndLand(*t, player, "T15");
    ASSERT_FALSE(HasFatalFailure());
    throwAndLand(*t, player, "D08");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(mc.state(), game::GameState::LegOver);
    ASSERT_EQ(mc.standing().winner, 1);

    t->driver().frames(1);
    const nlohmann::json s = t->state();
    const nlohmann::json& one = s["stats"][0];
    EXPECT_EQ(one["player"], 1);
    EXPECT_EQ(one["darts"], 17);                // five turns of three, two to finish
    EXPECT_EQ(one["points"], 501);              // the bust turn scores nothing
    EXPECT_EQ(one["average"], 88.41);           // 501 / 17 * 3
    EXPECT_EQ(one["firstNineAverage"], 100.0);  // 300 in nine darts
    EXPECT_EQ(one["highestTurn"], 140);
    EXPECT_EQ(one["tons"], 1);
    EXPECT_EQ(one["tonForties"], 2);
    EXPECT_EQ(one["oneEighties"], 0);
    EXPECT_EQ(one["checkoutAttempts"], 1);  // the one dart aimed at a double: D8 at 16
    EXPECT_EQ(one["checkouts"], 1);
    EXPECT_EQ(one["checkoutRate"], 1.0);
    EXPECT_EQ(one["finishingTurn"], 6);
    EXPECT_EQ(one["highestCheckout"], 61);
    EXPECT_EQ(one["match"]["legsWon"], 1);
    EXPECT_EQ(one["match"]["darts"], 17);

    const nlohmann::json& two = s["stats"][1];
    EXPECT_EQ(two["player"], 2);
    EXPECT_EQ(two["darts"], 15);
    EXPECT_EQ(two["points"], 15);
    EXPECT_EQ(two["average"], 3.0);
    EXPECT_EQ(two["firstNineAverage"], 3.0);
    EXPECT_EQ(two["highestTurn"], 3);
    EXPECT_EQ(two["tons"], 0);
    EXPECT_EQ(two["checkoutAttempts"], 0);
    EXPECT_EQ(two["finishingTurn"], 0);
    EXPECT_EQ(two["match"]["legsPlayed"], 1);
    EXPECT_EQ(two["match"]["legsWon"], 0);

    // The leg-over screen shows both players' numbers.
    for (const char* text :
         {"THIS LEG", "YOU", "COMPUTER", "Darts thrown", "17", "15", "3-dart average", "88.41", "3.00",
          "First 9 average", "100.00", "Highest turn", "140", "Checkouts", "1/1 100%", "Finishing turn", "6"})
        EXPECT_TRUE(drawsText(s, text)) << text << " is not on the leg-over screen";
    EXPECT_TRUE(s["checkout"].empty());

    // A new game from the start screen starts the leg's and the match's numbers afresh.
    t->driver().tapButton(game::playAgainStyle);
    ASSERT_EQ(mc.state(), game::GameState::Selecting);
    t->startLeg(301);
    throwAndLand(*t, player, "T20");
    ASSERT_FALSE(HasFatalFailure());
    const nlohmann::json fresh = t->state()["stats"][0];
    EXPECT_EQ(fresh["darts"], 1);
    EXPECT_EQ(fresh["points"], 60);
    EXPECT_EQ(fresh["match"]["darts"], 1);
    EXPECT_EQ(fresh["match"]["legsPlayed"], 0);
}

TEST(CheckoutHint, TheStatsPanelsToggleTurnsHintsOffAndOn) {
    TestGame t;
    t.driver().frames(1);
    t.driver().tapButton(game::statsStyle);
    t.driver().tapButton(game::hintsOnStyle);  // now off
    EXPECT_FALSE(t.mc().options().hintsOn);
    t.driver().tapButton(game::statsCloseStyle);
    t.startLeg(501);
    t.driver().setField("playerOneRemaining", "100");
    t.driver().frames(1);
    nlohmann::json s = t.state();
    EXPECT_TRUE(s["checkout"].empty());
    EXPECT_TRUE(textsOf(s).empty());

    // On again from a new start screen.
    t.driver().setField("gameState", "-1");
    t.driver().frames(1);
    t.driver().tapButton(game::statsStyle);
    t.driver().tapButton(game::hintsOffStyle);
    EXPECT_TRUE(t.mc().options().hintsOn);
    t.driver().tapButton(game::statsCloseStyle);
    t.startLeg(501);
    t.driver().setField("playerOneRemaining", "100");
    t.driver().frames(1);
    s = t.state();
    EXPECT_EQ(s["checkout"], nlohmann::json(Route{"T20", "D20"}));
    EXPECT_TRUE(drawsText(s, "T20 D20"));
}

// First to two legs: the leg's numbers start again with each leg, the match's add up, and the
// leg-over screen shows the match's legs and average once there has been more than one leg.
TEST(LegStatistics, AMatchAddsUpItsLegs) {
    auto t = gameWithAHarmlessComputer();
    game::MatchController& mc = t->mc();
    bot::ScriptedPlayer player(t->game(), t->driver());
    t->driver().runLine("option legs 2");
    t->startLeg(501);
    auto checkOutFromForty = [&] {
        ASSERT_TRUE(player.waitForTouchPlayer(5000));
        t->driver().setField("playerOneRemaining", "40");
        t->driver().setField("playerOneTurnStart", "40");
        throwAndLand(*t, player, "D20");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(mc.state(), game::GameState::LegOver);
        t->driver().frames(1);
    };
    checkOutFromForty();  // leg 1: one dart
    ASSERT_FALSE(HasFatalFailure());
    nlohmann::json s = t->state();
    EXPECT_EQ(s["stats"][0]["darts"], 1);
    EXPECT_EQ(s["stats"][0]["match"]["legsWon"], 1);
    EXPECT_FALSE(drawsText(s, "Match average")) << "one leg is not yet a match";

    t->driver().tapButton(game::nextLegStyle);  // the computer throws first, three darts at the 1
    ASSERT_EQ(mc.state(), game::GameState::Aiming);
    checkOutFromForty();
    ASSERT_FALSE(HasFatalFailure());
    s = t->state();
    const nlohmann::json& one = s["stats"][0];
    const nlohmann::json& two = s["stats"][1];
    EXPECT_EQ(one["darts"], 1);
    EXPECT_EQ(two["darts"], 3);
    EXPECT_EQ(two["points"], 3);
    EXPECT_EQ(one["match"]["darts"], 2);
    EXPECT_EQ(one["match"]["points"], 80);
    EXPECT_EQ(one["match"]["average"], 120.0);
    EXPECT_EQ(one["match"]["legsPlayed"], 2);
    EXPECT_EQ(one["match"]["legsWon"], 2);
    EXPECT_EQ(one["match"]["checkouts"], 2);
    EXPECT_EQ(two["match"]["darts"], 3);
    EXPECT_EQ(two["match"]["legsWon"], 0);
    for (const char* text : {"Match legs won", "2", "0", "Match average", "120.00", "3.00"})
        EXPECT_TRUE(drawsText(s, text)) << text;
}

namespace {

// The leg-over screen as drawn: the statistics (their panels and every line of text) never cover
// what the screen must keep showing: the counts' panels and digits, the turn panel and its
// digits, the banner and the button.
void expectStatisticsClearOfTheScoreboard(const nlohmann::json& state) {
    struct Item {
        std::string what;
        double x, y, w, h;
    };
    std::vector<Item> kept, statistics;
    for (const auto& item : state["gui"]) {
        const auto& r = item["rect"];
        Item it{item.contains("texture")  ? item["texture"].get<std::string>()
                : item.contains("button") ? "button " + item["button"].get<std::string>()
                                          : "text " + item.value("text", std::string()),
                r[0], r[1], r[2], r[3]};
        const bool isKept = it.what.rfind("textures/panel_", 0) == 0 || it.what.rfind("textures/digit_", 0) == 0 ||
                            it.what.rfind("textures/banner_", 0) == 0 || it.what.rfind("button ", 0) == 0;
        if (isKept) kept.push_back(it);
        if (it.what == "textures/stats_panel.png" || it.what.rfind("text ", 0) == 0) statistics.push_back(it);
    }
    EXPECT_GE(kept.size(), 12u);        // two count panels, the turn panel, nine digits ...
    EXPECT_GE(statistics.size(), 20u);  // ... and a table of statistics
    bool banner = false, button = false;
    for (const Item& k : kept) {
        banner = banner || k.what.rfind("textures/banner_", 0) == 0;
        button = button || k.what.rfind("button ", 0) == 0;
        for (const Item& s : statistics)
            EXPECT_FALSE(s.x < k.x + k.w && k.x < s.x + s.w && s.y < k.y + k.h && k.y < s.y + s.h)
                << s.what << " at [" << s.x << ", " << s.y << ", " << s.w << ", " << s.h << "] covers " << k.what
                << " at [" << k.x << ", " << k.y << ", " << k.w << ", " << k.h << "]";
    }
    EXPECT_TRUE(banner);
    EXPECT_TRUE(button);
}

TEST(LegStatistics, TheTableLeavesTheCountsTheTurnPanelTheBannerAndTheButtonInView) {
    for (const int legs : {1, 2}) {
        SCOPED_TRACE(std::to_string(legs) + " legs to win");
        auto t = gameWithAHarmlessComputer();
        game::MatchController& mc = t->mc();
        bot::ScriptedPlayer player(t->game(), t->driver());
        t->driver().setOption("legs", std::to_string(legs));
        t->startLeg(501);
        for (int leg = 0; leg < legs; ++leg) {
            if (leg > 0) t->driver().tapButton(game::nextLegStyle);
            ASSERT_TRUE(player.waitForTouchPlayer(5000));
            t->driver().setField("playerOneRemaining", "40");
            t->driver().setField("playerOneTurnStart", "40");
            throwAndLand(*t, player, "D20");
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(mc.state(), game::GameState::LegOver);
        }
        t->driver().frames(1);
        const nlohmann::json s = t->state();
        // A match of legs shows its own rows too: the longest table there is.
        if (legs > 1) {
            EXPECT_TRUE(drawsText(s, "Match average"));
        }
        expectStatisticsClearOfTheScoreboard(s);
    }
}

}  // namespace
