// The match's events through the real scene: what the screen reader hears after each dart, the
// statistics starting afresh with each match (with or without the statistics board), and the
// listeners (call-outs, looks, the statistics board) doing the same whatever their order in the
// scene.
#include "game/Announcer.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// Puts a player's count (and turn start) at `count` before their next dart.
void countAt(TestGame& t, int player, int count) {
    const std::string who = player == 1 ? "playerOne" : "playerTwo";
    t.driver().setField(who + "Remaining", std::to_string(count));
    t.driver().setField(who + "TurnStart", std::to_string(count));
}

// Throws the dart of whoever is up by touch exactly at an area and runs until it has landed.
void land(TestGame& t, const std::string& area) {
    ASSERT_TRUE(t.runUntil([&] { return t.mc().state() == game::GameState::Aiming; }));
    exactThrow(t, area);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(t.runUntil([&] { return t.mc().state() != game::GameState::Flight; }));
}

struct Heard {
    std::vector<std::string> said;
    game::DartAnnouncer announcer;
    explicit Heard(TestGame& t) : announcer(t.mc(), [this](const std::string& text) { said.push_back(text); }) {}
};

TEST(ScreenReader, TellsEachDartWithBothCountsAgainstTheComputer) {
    TestGame t;
    t.startLeg(501);
    Heard heard(t);
    countAt(t, 1, 45);
    land(t, "T20");  // would leave -15: a bust
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(heard.said, std::vector<std::string>{"You: treble 20, 60, bust. You 45, computer 501."});

    // The computer's darts are told as the computer's.
    ASSERT_TRUE(t.runUntil([&] { return heard.said.size() == 2; }, 2000));
    EXPECT_EQ(heard.said[1].rfind("Computer: ", 0), 0u) << heard.said[1];

    ASSERT_TRUE(
        t.runUntil([&] { return t.mc().standing().currentPlayer == 1 && t.mc().state() == game::GameState::Aiming; }));
    heard.said.clear();
    countAt(t, 1, 40);
    countAt(t, 2, 301);
    land(t, "D20");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(heard.said, std::vector<std::string>{"You: double 20, 40. You win the leg. You 0, computer 301."});
}

TEST(ScreenReader, NamesBothPlayersInAGameOfTwo) {
    TestGame t;
    t.driver().setOption("opponent", "human");
    t.driver().setOption("legs", "2");
    t.startLeg(301);
    Heard heard(t);
    land(t, "S05");
    land(t, "S25");
    land(t, "D25");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(
        t.runUntil([&] { return t.mc().standing().currentPlayer == 2 && t.mc().state() == game::GameState::Aiming; }));
    countAt(t, 2, 32);
    t.driver().setField("playerTwoLegs", "1");  // one leg from the match
    land(t, "D16");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(heard.said, (std::vector<std::string>{
                              "Player 1: single 5, 5. Player 1 296, player 2 301.",
                              "Player 1: outer bull, 25. Player 1 271, player 2 301.",
                              "Player 1: bull, 50. Player 1 221, player 2 301.",
                              "Player 2: double 16, 32. Player 2 wins the leg. Player 2 wins the match. "
                              "Player 1 221, player 2 0.",
                          }));
}

// The advice as the screen shows it for the player who is up, in the words the reader says it.
std::string adviceShown(TestGame& t) {
    std::string advice;
    const nlohmann::json state = t.state();
    for (const auto& line : state["hint"]) advice += (advice.empty() ? "" : ", or ") + line.get<std::string>();
    return advice;
}

TEST(ScreenReader, SaysA180EachChangeOfTurnAndTheCheckoutAdviceWhenItChanges) {
    TestGame t;
    t.driver().setOption("opponent", "human");
    t.startLeg(501);
    std::vector<std::string> said;
    game::DartAnnouncer announcer(
        t.mc(), [&](const std::string& text) { said.push_back(text); },
        [&] { return t.game().statsBoard()->hintLinesShown(); });
    announcer.update();
    EXPECT_EQ(said, std::vector<std::string>{"Player 1's turn, 501 left."});
    announcer.update();
    EXPECT_EQ(said.size(), 1u) << "nothing new, nothing said";

    said.clear();
    for (int dart = 0; dart < 3; ++dart) {
        land(t, "T20");
        ASSERT_FALSE(HasFatalFailure());
        announcer.update();
    }
    EXPECT_EQ(said, (std::vector<std::string>{"Player 1: treble 20, 60. Player 1 441, player 2 501.",
                                              "Player 1: treble 20, 60. Player 1 381, player 2 501.",
                                              "Player 1: treble 20, 60. One hundred and eighty! "
                                              "Player 1 321, player 2 501."}));

    // Player 2 is up from 100, which three darts can finish: the turn and the way out together.
    ASSERT_TRUE(
        t.runUntil([&] { return t.mc().standing().currentPlayer == 2 && t.mc().state() == game::GameState::Aiming; }));
    said.clear();
    countAt(t, 2, 100);
    announcer.update();
    const std::string atHundred = adviceShown(t);
    ASSERT_FALSE(atHundred.empty()) << "100 has a checkout on screen";
    EXPECT_EQ(said, std::vector<std::string>{"Player 2's turn, 100 left. Checkout: " + atHundred + "."});

    // A single 20 leaves 80: the dart, then the new way out with it in one line.
    said.clear();
    land(t, "S20");
    ASSERT_FALSE(HasFatalFailure());
    announcer.update();
    const std::string atEighty = adviceShown(t);
    ASSERT_FALSE(atEighty.empty());
    ASSERT_NE(atEighty, atHundred);
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Player 2: single 20, 20. Player 1 321, player 2 80.",
                        "Player 2: single 20, 20. Player 1 321, player 2 80. Checkout: " + atEighty + "."}));
}

// A leg won by the touch player from 40, then back to the start screen and into a new match.
void winALegAndPlayAgain(TestGame& t, int startCount) {
    t.startLeg(startCount);
    countAt(t, 1, 40);
    land(t, "D20");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_EQ(t.mc().state(), game::GameState::LegOver);
    t.driver().tapButton(game::playAgainStyle);
    ASSERT_EQ(t.mc().state(), game::GameState::Selecting);
}

TEST(MatchStatistics, StartAfreshWithEachMatchWithOrWithoutTheStatisticsBoard) {
    for (const bool withBoard : {true, false}) {
        SCOPED_TRACE(withBoard ? "with the statistics board" : "without it");
        const std::unique_ptr<TestGame> t = TestGame::edited([&](nlohmann::json& scene) {
            if (!withBoard) removeObject(scene, "Statistics");
        });
        ASSERT_EQ(t->game().statsBoard() != nullptr, withBoard);
        winALegAndPlayAgain(*t, 501);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(t->mc().statistics().match(1).legsWon, 1);

        // The new match's figures are its own from its start.
        t->startLeg(301);
        EXPECT_EQ(t->mc().statistics().match(1).darts, 0);
        EXPECT_EQ(t->mc().statistics().match(1).legsWon, 0);
        land(*t, "T20");
        ASSERT_FALSE(HasFatalFailure());
        const game::PlayerStats& match = t->mc().statistics().match(1);
        EXPECT_EQ(match.darts, 1);
        EXPECT_EQ(match.points, 60);
        EXPECT_EQ(match.legsWon, 0);
        EXPECT_EQ(match.legsPlayed, 0);
    }
}

// The scene with the game's listeners put before the controller they listen to.
void listenersFirst(nlohmann::json& scene) {
    nlohmann::json& components = objectNamed(scene, "GameController")["components"];
    std::stable_partition(components.begin(), components.end(),
                          [](const nlohmann::json& c) { return c["type"] != "MatchController"; });
    nlohmann::json& objects = scene["objects"];
    std::stable_partition(objects.begin(), objects.end(),
                          [](const nlohmann::json& o) { return o["name"] == "Statistics"; });
}

// What the screen shows (in any order: the GUI draws in scene order) and the statistics say
// after each of a few darts: a scoring dart, a bust, then a checkout.
std::vector<nlohmann::json> playedThrough(TestGame& t) {
    std::vector<nlohmann::json> seen;
    auto look = [&] {
        t.driver().frames(1);
        const nlohmann::json s = t.state();
        std::vector<std::string> drawn;
        for (const nlohmann::json& item : s["gui"]) drawn.push_back(item.dump());
        std::sort(drawn.begin(), drawn.end());
        seen.push_back({{"gui", drawn}, {"stats", s["stats"]}, {"lifetime", s["lifetime"]}});
    };
    t.startLeg(501);
    countAt(t, 1, 70);
    land(t, "T20");
    look();
    land(t, "D20");  // 10 left: a bust
    look();
    EXPECT_TRUE(
        t.runUntil([&] { return t.mc().standing().currentPlayer == 1 && t.mc().state() == game::GameState::Aiming; }));
    countAt(t, 1, 40);
    land(t, "D20");
    look();
    return seen;
}

TEST(MatchEvents, ListenersDoTheSameWhateverTheirPlaceInTheScene) {
    TestGame inOrder;
    const std::unique_ptr<TestGame> reordered = TestGame::edited(listenersFirst);
    const std::vector<nlohmann::json> expected = playedThrough(inOrder);
    ASSERT_FALSE(HasFatalFailure());
    const std::vector<nlohmann::json> seen = playedThrough(*reordered);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], expected[i]) << "after dart " << i + 1;

    // The call-outs really were there to compare: the bust's and the checkout's.
    auto drawsImage = [](const nlohmann::json& gui, const std::string& name) {
        return std::any_of(gui.begin(), gui.end(), [&](const nlohmann::json& item) {
            return item.get<std::string>().find("\"" + name + "\"") != std::string::npos;
        });
    };
    EXPECT_TRUE(drawsImage(seen[1]["gui"], "textures/callout_bust.png"));
    EXPECT_TRUE(drawsImage(seen[2]["gui"], "textures/callout_game_shot.png"));
    EXPECT_EQ(seen[2]["lifetime"]["legsPlayed"], 1);
}

}  // namespace
