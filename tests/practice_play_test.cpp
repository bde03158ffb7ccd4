// Practice games and the tour played through the real scene: the start screen's menu, the same
// three-tap throw with the gauges held and the darts aimed at known areas, each game's rules and
// end as the scoreboard and the driver's state show them, the summary, the personal bests and
// the tour's progress kept in the records and read back by the next run, and a damaged record
// giving a fresh start and a warning.
#include "app/Settings.h"
#include "game/Announcer.h"
#include "game/MatchScreens.h"
#include "game/practice/PracticeBoard.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using game::GameState;
using testing_support::exactThrow;
using testing_support::scratchDir;
using testing_support::TestGame;

[[maybe_unused]] std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[maybe_unused]] void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Every test keeps its records in a folder of its own, read again by a second run.
class PracticePlay : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = scratchDir(std::string("PracticePlay.") + info->name());
        setenv("DARTS_DATA_DIR", folder_.c_str(), 1);
    }
    void TearDown() override { unsetenv("DARTS_DATA_DIR"); }

    static std::unique_ptr<TestGame> run() {
        app::GameOptions options;
        options.keepUserData = true;
        auto t = std::make_unique<TestGame>(options);
        // Quick flights and pauses: the rules are the subject here, not the looks.
        t->driver().setField("flightSpeed", "20");
        t->driver().setField("fallSpeed", "20");
        t->driver().setField("turnPauseDuration", "0.05");
        t->driver().frames(1);
        return t;
    }

    // One dart of the touch player at an area with both gauges held at the centre ("MISS": off
    // the board), then frames until the next dart is in hand or the game is over.
    static void land(TestGame& t, const std::string& area) {
        if (area == "MISS")
            exactThrow(t, "D11", 0.0, 0.25);  // pushed far to the left, off the board
        else
            exactThrow(t, area);
        ASSERT_TRUE(t.runUntil(
            [&] {
                const GameState s = t.mc().state();
                return s == GameState::Aiming || s == GameState::LegOver;
            },
            2000))
            << area;
    }
    static void landAll(TestGame& t, const std::vector<std::string>& areas) {
        for (const std::string& area : areas) {
            SCOPED_TRACE("dart " + std::to_string(&area - areas.data() + 1));
            land(t, area);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    fs::path folder_;
};

std::vector<std::string> repeat(const std::string& area, int times) {
    return std::vector<std::string>(size_t(times), area);
}

// ---- Each game to its end --------------------------------------------------------------------

struct GameCase {
    const char* name;
    const char* id;
    std::vector<std::string> darts;
    int score;
    const char* scoreText;
    int darts_used;
};

std::vector<std::string> checkoutsUpTo130() {
    // A checkout of each target from 121 to 130, three darts each.
    return {"T20", "T11", "D14", "T20", "T14", "D10", "T20", "T13", "D12", "T20", "T16", "D08", "T20", "T15", "D10",
            "T20", "T18", "D06", "T20", "T17", "D08", "T20", "T18", "D07", "T20", "T19", "D06", "T20", "T20", "D05"};
}

class EachPracticeGame : public PracticePlay, public ::testing::WithParamInterface<GameCase> {};

TEST_P(EachPracticeGame, PlaysToItsEndAndSumsUp) {
    const GameCase& c = GetParam();
    auto t = run();
    t->driver().runLine(std::string("option game ") + c.id);
    ASSERT_EQ(t->mc().state(), GameState::Aiming);
    nlohmann::json practice = t->state()["practice"];
    ASSERT_EQ(practice["game"], c.id);
    landAll(*t, c.darts);
    if (HasFatalFailure()) return;
    t->driver().frames(2);
    EXPECT_EQ(t->mc().state(), GameState::LegOver);
    const nlohmann::json state = t->state();
    practice = state["practice"];
    EXPECT_TRUE(practice["finished"]);
    const nlohmann::json& player = practice["players"][0];
    EXPECT_EQ(player["darts"], c.darts_used);
    EXPECT_EQ(player["summary"]["score"], c.score);
    EXPECT_EQ(player["summary"]["text"], c.scoreText);
    // The first game is a personal best, kept at once.
    EXPECT_TRUE(practice["newBest"]);
    EXPECT_EQ(practice["records"][practice["key"].get<std::string>()]["best"], c.score);
    // The summary is on the screen with its two buttons, and the match's leg-over screen is not.
    std::vector<std::string> shown;
    for (const auto& g : state["gui"]) shown.push_back(g.contains("text") ? g["text"].get<std::string>() : "");
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.scoreText), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "NEW PERSONAL BEST!"), shown.end());
    std::vector<std::string> buttons;
    for (const auto& g : state["gui"])
        if (g.contains("button")) {
            buttons.push_back(g["button"]);
            // A fingertip (44 CSS px) tall on a phone held sideways, which shows the 600 units 390 px tall.
            EXPECT_GE(g["rect"][3].get<double>() * 390 / 600, 44) << g["button"];
        }
    EXPECT_EQ(buttons, (std::vector<std::string>{game::practiceAgainStyle, game::practiceMenuStyle}));
}

INSTANTIATE_TEST_SUITE_P(
    Practice, EachPracticeGame,
    // Round the clock as played by default: a treble moves on one number, as any ring does.
    ::testing::Values(GameCase{"RoundTheClockByTrebles",
                               "round-the-clock",
                               {"T01", "T02", "MISS", "T03", "T04", "T05", "T06", "T07", "T08", "T09", "T10",
                                "T11", "T12", "T13",  "T14", "T15", "T16", "T17", "T18", "T19", "T20", "S25"},
                               22,
                               "22 DARTS",
                               22},
                      GameCase{"DoublesRoundTheClock",
                               "doubles",
                               {"D01", "D02", "D03", "D04", "D05", "S06", "D06", "D07", "D08", "D09", "D10", "D11",
                                "D12", "D13", "D14", "D15", "D16", "D17", "D18", "D19", "D20", "S25", "D25"},
                               23,
                               "23 DARTS",
                               23},
                      // 27 - 2 - 4 - 6 - 8 - 10: below zero after the fifth round of misses.
                      GameCase{"TwentySevenBelowZero", "twenty-seven", repeat("MISS", 15), -3, "-3 POINTS", 15},
                      GameCase{"CheckoutUpTo130", "checkout-121", checkoutsUpTo130(), 130, "BEST 130", 30},
                      GameCase{"HundredDartsAtTrebleTwenty", "hundred-darts", repeat("T20", 100), 6000, "6000 POINTS",
                               100}),
    [](const auto& param) { return std::string(param.param.name); });

// ---- Two players, records -------------------------------------------------------------------

// The texts of the last repaint.
std::vector<std::string> textsShown(const nlohmann::json& state) {
    std::vector<std::string> texts;
    for (const auto& g : state["gui"])
        if (g.contains("text")) texts.push_back(g["text"]);
    return texts;
}
bool shows(const nlohmann::json& state, const std::string& text) {
    const std::vector<std::string> texts = textsShown(state);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(PracticePlay, TwoPlayersThrowTurnAboutEachWithTheirOwnDarts) {
    auto t = run();
    t->driver().runLine("option players 2");
    t->driver().runLine("option skips on");
    t->driver().runLine("option game round-the-clock");
    landAll(*t, {"S01", "D02", "MISS"});                                            // player 1: on to 4
    EXPECT_EQ(t->mc().rig().playerTwoDarts[0]->transform()->localScale().x, 1.0f);  // both players' darts show
    nlohmann::json state = t->state();
    EXPECT_EQ(state["practice"]["current"], 2);
    EXPECT_EQ(state["fields"]["currentPlayer"], 2);
    EXPECT_EQ(state["fields"]["currentDart"], "PlayerTwoDart1");
    EXPECT_TRUE(shows(state, "PLAYER 2"));
    landAll(*t, {"T01", "MISS", "MISS"});  // player 2: on to 4 as well, by the treble
    state = t->state();
    EXPECT_EQ(state["practice"]["current"], 1);
    EXPECT_EQ(state["fields"]["currentDart"], "PlayerOneDart1");
    EXPECT_EQ(state["practice"]["players"][0]["target"], "4");
    EXPECT_EQ(state["practice"]["players"][1]["target"], "4");
    EXPECT_EQ(state["practice"]["players"][1]["darts"], 3);
    // Nobody's turn is the computer's: player 2's darts wait for a tap.
    t->driver().frames(600);
    EXPECT_EQ(t->mc().state(), GameState::Aiming);
}

TEST_F(PracticePlay, APersonalBestIsKeptAndReadBackByTheNextRun) {
    const std::vector<std::string> nineDarts = {"T01", "T04", "MISS", "T07", "T10", "T13", "T16", "T19", "S25"};
    {
        auto t = run();
        t->driver().runLine("option skips on");
        t->driver().runLine("option game round-the-clock");
        landAll(*t, nineDarts);
        t->driver().frames(2);
        EXPECT_TRUE(t->state()["practice"]["newBest"]);
    }
    EXPECT_EQ(readFile(folder_ / game::practiceRecordName),
              "darts practice records 2\nprofile PLAYER 1\nround-the-clock 1 9 9\n");
    auto t = run();
    // The menu shows the best kept by the last run, for the form it was played in.
    t->driver().runLine("option skips on");
    t->driver().tapButton(game::practiceStyle);
    t->driver().frames(1);
    EXPECT_TRUE(shows(t->state(), "BEST 9 DARTS"));
    // A worse game: no new best, the best kept, the result among the recent ones.
    t->driver().tapButton(std::string(game::practiceItemStyle) + ":1");
    ASSERT_EQ(t->mc().state(), GameState::Aiming);
    landAll(*t, {"MISS", "MISS", "T01", "T04", "T07", "T10", "T13", "T16", "T19", "D25"});
    t->driver().frames(2);
    const nlohmann::json state = t->state();
    EXPECT_FALSE(state["practice"]["newBest"]);
    EXPECT_TRUE(shows(state, "10 DARTS"));
    EXPECT_TRUE(shows(state, "PERSONAL BEST 9 DARTS"));
    EXPECT_EQ(readFile(folder_ / game::practiceRecordName),
              "darts practice records 2\nprofile PLAYER 1\nround-the-clock 2 9 10 9\n");
}

TEST_F(PracticePlay, ADamagedRecordGivesAFreshStartAndAWarning) {
    writeFile(folder_ / game::practiceRecordName, "darts practice records 1\nround-the-clock 1 9 eight\n");
    auto t = run();
    t->driver().tapButton(game::practiceStyle);
    nlohmann::json state = t->state();
    EXPECT_NE(state["practice"]["warning"].get<std::string>().find("line 2 has a result that is not one"),
              std::string::npos)
        << state["practice"]["warning"];
    EXPECT_TRUE(state["practice"]["records"].empty());
    // The damaged record is kept aside, not lost, and the next game starts a fresh one.
    int keptAside = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().filename().string().rfind(std::string(game::practiceRecordName) + ".unreadable-", 0) == 0) {
            ++keptAside;
            EXPECT_EQ(readFile(entry.path()), "darts practice records 1\nround-the-clock 1 9 eight\n");
        }
    EXPECT_EQ(keptAside, 1);
    t->driver().runLine("option game twenty-seven");
    landAll(*t, repeat("MISS", 15));
    t->driver().frames(2);
    EXPECT_EQ(readFile(folder_ / game::practiceRecordName),
              "darts practice records 2\nprofile PLAYER 1\ntwenty-seven:bull 1 -3 -3\n");
}

// A record from before profiles is the first profile's; another profile starts with none, and
// its games go under its own name beside the first profile's.
TEST_F(PracticePlay, ARecordFromBeforeProfilesIsTheFirstProfilesAndEachProfileKeepsItsOwn) {
    writeFile(folder_ / game::practiceRecordName, "darts practice records 1\nround-the-clock 3 12 15 12 14\n");
    auto t = run();
    // The record's round the clock is the skipping form (the plain id's).
    t->driver().runLine("option skips on");
    const engine::Vector3 practice = game::layout::centreOf(game::layout::practiceButton);
    t->driver().guiTap(practice.x, practice.y);
    nlohmann::json state = t->state();
    EXPECT_EQ(state["practice"]["warning"], "");
    EXPECT_EQ(state["practice"]["profile"], "PLAYER 1");
    EXPECT_EQ(state["practice"]["records"]["round-the-clock"]["best"], 12);
    EXPECT_TRUE(shows(state, "BEST 12 DARTS"));
    t->driver().runLine("option profile ANN");
    state = t->state();
    EXPECT_TRUE(state["practice"]["records"].empty()) << state["practice"];
    t->driver().frames(1);
    EXPECT_FALSE(shows(t->state(), "BEST 12 DARTS")) << "ANN has no best of PLAYER 1's";
    t->driver().runLine("option game twenty-seven");
    landAll(*t, repeat("MISS", 15));
    t->driver().frames(2);
    EXPECT_EQ(readFile(folder_ / game::practiceRecordName),
              "darts practice records 2\nprofile ANN\ntwenty-seven:bull 1 -3 -3\n"
              "profile PLAYER 1\nround-the-clock 3 12 15 12 14\n");
}

// In a practice game of two, player 2's result goes into player 2's own profile.
TEST_F(PracticePlay, TheSecondPlayersGameGoesUnderTheirOwnProfile) {
    auto t = run();
    t->driver().runLine("option profile2 BOB");
    t->driver().runLine("option players 2");
    t->driver().runLine("option game twenty-seven");
    // Both below zero after five rounds of misses, turn about.
    landAll(*t, repeat("MISS", 30));
    t->driver().frames(2);
    ASSERT_TRUE(t->state()["practice"]["finished"]);
    EXPECT_EQ(readFile(folder_ / game::practiceRecordName),
              "darts practice records 2\nprofile BOB\ntwenty-seven:bull 1 -3 -3\nprofile PLAYER 1\ntwenty-seven:bull 1 "
              "-3 -3\n");
    EXPECT_EQ(t->state()["practice"]["profiles"]["BOB"]["twenty-seven:bull"]["best"], -3);
}

TEST_F(PracticePlay, TheMenuStartsEachGameAndAgainPlaysItOnceMore) {
    auto t = run();
    // The hundred darts at another area of the menu's: the second one offered.
    t->driver().tapButton(game::practiceStyle);
    // The menu's two choices: the players, then the hundred darts' area.
    t->driver().tapButton(std::string(game::practiceSmallStyle) + ":2");
    t->driver().frames(1);
    EXPECT_TRUE(shows(t->state(), "100 AT T19"));
    t->driver().tapButton(std::string(game::practiceItemStyle) + ":5");
    nlohmann::json state = t->state();
    EXPECT_EQ(state["practice"]["key"], "hundred-darts:T19");
    EXPECT_EQ(state["practice"]["players"][0]["target"], "T19");
    landAll(*t, {"T19", "S19", "T20"});
    EXPECT_EQ(t->state()["practice"]["players"][0]["score"], 57 + 19 + 60);
}

// ---- The tour ---------------------------------------------------------------------------------

class TourPlay : public PracticePlay {
protected:
    // From the start screen: the ladder, then Play against the next opponent.
    static void meetNext(TestGame& t) {
        t.driver().tapButton(game::tourStyle);
        t.driver().tapButton(game::tourPlayStyle);
        ASSERT_EQ(t.mc().state(), GameState::Aiming);
    }
    static void waitForTouch(TestGame& t) {
        ASSERT_TRUE(t.runUntil(
            [&] {
                return (t.mc().state() == GameState::Aiming && t.mc().standing().currentPlayer == 1) ||
                       t.mc().state() == GameState::LegOver;
            },
            20000));
    }
    // A leg won by the touch player: 40 left, then double 20.
    static void winLeg(TestGame& t) {
        waitForTouch(t);
        t.driver().setField("playerOneRemaining", "40");
        t.driver().setField("playerOneTurnStart", "40");
        land(t, "D20");
        ASSERT_EQ(t.mc().state(), GameState::LegOver);
    }
    // A leg lost: the touch player misses, and the computer's next dart is made a double 20
    // on 40 while it flies.
    static void loseLeg(TestGame& t) {
        waitForTouch(t);
        for (int dart = 0; dart < 3; ++dart) land(t, "MISS");
        ASSERT_TRUE(t.runUntil(
            [&] { return t.mc().state() == GameState::Flight && t.mc().standing().currentPlayer == 2; }, 20000));
        for (const char* field : {"playerTwoRemaining", "playerTwoTurnStart", "dartScore"})
            t.driver().setField(field, "40");
        t.driver().setField("dartMultiplier", "2");
        ASSERT_TRUE(t.runUntil([&] { return t.mc().state() == GameState::LegOver; }, 2000));
        ASSERT_EQ(t.mc().standing().winner, 2);
    }
    // After the match: Play again, back to the start screen (the scoreboard's own after one leg
    // against the computer, the match's after several).
    static void leaveMatch(TestGame& t) {
        t.driver().frames(2);
        const nlohmann::json state = t.state();
        const bool ofSeveral = std::any_of(state["gui"].begin(), state["gui"].end(), [](const nlohmann::json& g) {
            return g.value("button", std::string()) == game::matchAgainStyle;
        });
        t.driver().tapButton(ofSeveral ? game::matchAgainStyle : game::playAgainStyle);
        t.driver().frames(2);
        ASSERT_EQ(t.mc().state(), GameState::Selecting);
    }
    static void nextLeg(TestGame& t) {
        t.driver().frames(2);
        t.driver().tapButton(game::nextLegStyle);
    }
};

TEST_F(TourPlay, AWinMeetsTheNextOpponentAndIsKeptALossIsNot) {
    {
        auto t = run();
        meetNext(*t);
        nlohmann::json state = t->state();
        EXPECT_EQ(state["tour"]["opponent"], 0);
        // The opponent's level and match, for this match only.
        EXPECT_EQ(t->mc().options().computerLevel, 1);
        EXPECT_EQ(t->mc().options().matchLegs, 1);
        EXPECT_TRUE(shows(state, "DENNIS PUGH"));
        winLeg(*t);
        t->driver().frames(2);
        EXPECT_EQ(t->state()["tour"]["beaten"], 1);
        leaveMatch(*t);
        // The player's own choices are back; the ladder shows the next opponent.
        EXPECT_EQ(t->mc().options().computerLevel, game::strongestLevel);
        state = t->state();
        EXPECT_EQ(state["tour"]["next"], "MAGGIE LOWE");
        EXPECT_TRUE(shows(state, "NEXT: MAGGIE LOWE, PUB REGULAR"));

        t->driver().tapButton(game::tourPlayStyle);
        loseLeg(*t);
        t->driver().frames(2);
        EXPECT_EQ(t->state()["tour"]["beaten"], 1);
        leaveMatch(*t);
        EXPECT_EQ(t->state()["tour"]["next"], "MAGGIE LOWE");
    }
    EXPECT_EQ(readFile(folder_ / game::tourRecordName), "darts tour 1\n1 PLAYER 1\n");
    // The next run meets Maggie again.
    auto t = run();
    meetNext(*t);
    EXPECT_EQ(t->state()["tour"]["opponent"], 1);
}

TEST_F(TourPlay, EachProfileClimbsOnItsOwn) {
    {
        auto t = run();
        t->driver().runLine("option profile ANNA");
        meetNext(*t);
        winLeg(*t);
        leaveMatch(*t);
        t->driver().runLine("option profile BOB");
        EXPECT_EQ(t->state()["tour"]["beaten"], 0);
        EXPECT_EQ(t->state()["tour"]["next"], "DENNIS PUGH");
    }
    auto t = run();
    t->driver().runLine("option profile ANNA");
    EXPECT_EQ(t->state()["tour"]["beaten"], 1);
    t->driver().runLine("option profile BOB");
    EXPECT_EQ(t->state()["tour"]["beaten"], 0);
}

TEST_F(TourPlay, BeatingTheTourChampionShowsTheClosingScreen) {
    writeFile(folder_ / game::tourRecordName, "darts tour 1\n7 PLAYER 1\n");
    auto t = run();
    meetNext(*t);
    // Jack Mercer: level 7, one leg.
    EXPECT_EQ(t->mc().options().computerLevel, 7);
    EXPECT_EQ(t->mc().options().matchLegs, 1);
    winLeg(*t);
    if (HasFatalFailure()) return;
    t->driver().frames(2);
    EXPECT_EQ(t->state()["tour"]["beaten"], 8);
    EXPECT_TRUE(t->state()["tour"]["closing"]);
    leaveMatch(*t);
    const nlohmann::json state = t->state();
    EXPECT_TRUE(shows(state, "YOU HAVE WON THE TOUR!"));
    EXPECT_EQ(state["tour"]["next"], nullptr);
    EXPECT_EQ(readFile(folder_ / game::tourRecordName), "darts tour 1\n8 PLAYER 1\n");
}

TEST_F(TourPlay, ATourMatchLeavesThePlayersOwnSettingsAlone) {
    auto t = run();
    std::ostringstream warnings;
    app::SettingsKeeper keeper(t->mc(), warnings);
    t->driver().setField("computerLevel", "3");  // the player's own choice
    keeper.afterFrame();
    const std::string own = readFile(folder_ / app::settingsRecord);
    ASSERT_NE(own, "");
    writeFile(folder_ / game::tourRecordName, "darts tour 1\n6 PLAYER 1\n");  // Rico Alvarez next: first to 3
    meetNext(*t);
    EXPECT_EQ(t->mc().options().matchLegs, 3);
    keeper.afterFrame();
    // Kept as the player chose, though the match plays at the opponent's level and length.
    EXPECT_EQ(readFile(folder_ / app::settingsRecord), own);
    winLeg(*t);
    keeper.afterFrame();
    EXPECT_EQ(readFile(folder_ / app::settingsRecord), own);
    EXPECT_EQ(warnings.str(), "");
}

}  // namespace

// ---- A practice game on the game's one path: pop-ups, the screen reader, its own panel, leaving ----

namespace practice_path {

bool imageDrawn(const nlohmann::json& state, const std::string& texture) {
    for (const auto& item : state["gui"])
        if (item.contains("texture") && item["texture"] == texture) return true;
    return false;
}

}  // namespace practice_path

TEST_F(PracticePlay, EachDartGetsItsPopUpAndItsLineAndTheMatchPanelsAreNotShown) {
    auto t = run();
    std::vector<std::string> said;
    game::DartAnnouncer announcer(t->mc(), [&](const std::string& line) { said.push_back(line); });
    t->driver().runLine("option skips on");
    t->driver().runLine("option game round-the-clock");
    exactThrow(*t, "T01");
    ASSERT_TRUE(
        t->runUntil([&] { return t->mc().state() == GameState::Aiming && t->mc().standing().dartNumber == 2; }, 2000));
    nlohmann::json state = t->state();
    EXPECT_TRUE(practice_path::imageDrawn(state, "textures/popup_t1.png"));
    // The x01 counts and turn points are not this game's.
    EXPECT_FALSE(practice_path::imageDrawn(state, "textures/panel_turn.png"));
    EXPECT_FALSE(practice_path::imageDrawn(state, "textures/panel_player1.png"));
    land(*t, "MISS");
    ASSERT_TRUE(t->runUntil([&] { return t->mc().state() == GameState::Aiming; }, 2000));
    EXPECT_EQ(said, (std::vector<std::string>{"You: treble 1, 3, skip 2.", "You: no score."}));
}

TEST_F(PracticePlay, AGameLeftHalfwayAsksOnceAndKeepsNothing) {
    auto t = run();
    t->driver().runLine("option game round-the-clock");
    landAll(*t, {"S01", "S02"});
    // A game of one player shows no opponent's darts.
    const auto opponentDartScale = [&] { return t->mc().rig().playerTwoDarts[0]->transform()->localScale().x; };
    EXPECT_EQ(opponentDartScale(), 0.0f);
    // The first tap asks; a dart thrown after it answers no, and the game goes on.
    t->driver().tapButton(game::practiceMenuStyle);
    t->driver().frames(1);
    EXPECT_TRUE(shows(t->state(), "TAP AGAIN TO LEAVE"));
    land(*t, "S03");
    t->driver().frames(1);
    EXPECT_FALSE(shows(t->state(), "TAP AGAIN TO LEAVE"));
    EXPECT_EQ(t->state()["practice"]["players"][0]["target"], "4");
    // Asked again and tapped again: back to the menu on the start screen, nothing kept.
    t->driver().tapButton(game::practiceMenuStyle);
    t->driver().frames(1);
    t->driver().tapButton(game::practiceMenuStyle);
    t->driver().frames(2);
    const nlohmann::json state = t->state();
    EXPECT_EQ(t->mc().state(), GameState::Selecting);
    EXPECT_TRUE(state["practice"]["game"].is_null());
    EXPECT_TRUE(shows(state, "ROUND THE CLOCK"));  // the menu is open
    EXPECT_FALSE(fs::exists(folder_ / game::practiceRecordName));
    // Every dart is home but player 1's first, in hand: a new game starts as from the start.
    EXPECT_EQ(state["fields"]["currentDart"], "PlayerOneDart1");
    EXPECT_EQ(state["fields"]["dartNumber"], 1);
    EXPECT_EQ(opponentDartScale(), 1.0f);  // the match's darts are both players' again
}
