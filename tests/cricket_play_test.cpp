// Cricket played through the real scene: chosen on the start screen's row, started by its own
// button, thrown with the same three taps as every game, scored on each player's marks board,
// and played against the computer at its levels, each leg to its end.
#include "game/Announcer.h"
#include "game/CricketBoard.h"
#include "game/MatchScreens.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using game::GameState;
using testing_support::exactThrow;
using testing_support::TestGame;

std::unique_ptr<TestGame> quickGame() {
    auto t = std::make_unique<TestGame>();
    t->driver().setField("flightSpeed", "20");
    t->driver().setField("fallSpeed", "20");
    t->driver().setField("turnPauseDuration", "0.05");
    t->driver().setField("computerDelay", "0");
    t->driver().frames(1);
    return t;
}

// One dart of the touch player at an area ("MISS": off the board), then frames until the next
// dart is in hand or the leg is over.
void land(TestGame& t, const std::string& area) {
    if (area == "MISS")
        exactThrow(t, "D11", 0.0, 0.25);  // pushed far to the left, off the board
    else
        exactThrow(t, area);
    ASSERT_TRUE(t.runUntil(
        [&] {
            const GameState s = t.mc().state();
            return (s == GameState::Aiming && t.mc().humanTurn()) || s == GameState::LegOver;
        },
        4000))
        << area;
}

std::vector<std::string> textsShown(const nlohmann::json& state) {
    std::vector<std::string> texts;
    for (const auto& item : state["gui"])
        if (item.contains("text")) texts.push_back(item["text"].get<std::string>());
    return texts;
}

bool shows(const nlohmann::json& state, const std::string& text) {
    const std::vector<std::string> texts = textsShown(state);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(CricketPlay, TwoPlayersOnOnePhoneChooseItOnTheStartScreenAndTheBoardsKeepTheMarks) {
    auto t = quickGame();
    t->driver().runLine("option opponent human");
    // The row's game choice puts Cricket's two games where 301 and 501 stand.
    t->driver().tapButton(game::gameStyle(false));
    t->driver().frames(1);
    nlohmann::json state = t->state();
    EXPECT_TRUE(shows(state, "CRICKET"));
    EXPECT_TRUE(shows(state, "CUT-THROAT"));
    t->driver().tapButton(game::playCricketStyle);
    ASSERT_EQ(t->mc().state(), GameState::Aiming);
    ASSERT_TRUE(t->state()["cricket"]["playing"]);
    std::vector<std::string> said;
    game::DartAnnouncer announcer(t->mc(), [&](const std::string& line) { said.push_back(line); });

    // Player 1: the treble closes the 20, the second scores 60 on it, a treble 19 closes the 19.
    for (const char* area : {"T20", "T20", "T19"}) land(*t, area);
    state = t->state();
    EXPECT_EQ(state["cricket"]["current"], 2);
    EXPECT_EQ(state["fields"]["currentDart"], "PlayerTwoDart1");
    EXPECT_EQ(state["cricket"]["players"][0]["points"], 60);
    EXPECT_EQ(state["cricket"]["players"][0]["marks"]["20"], 3);
    EXPECT_EQ(state["cricket"]["players"][0]["marks"]["19"], 3);
    EXPECT_TRUE(shows(state, "60"));
    EXPECT_TRUE(shows(state, "(X)"));
    EXPECT_EQ(said,
              (std::vector<std::string>{"Player 1: treble 20, 3 marks.", "Player 1: treble 20, 3 marks, 60 points.",
                                        "Player 1: treble 19, 3 marks."}));
    // Player 2: closes the 20 (now dead), one mark on the 19, then a miss.
    for (const char* area : {"T20", "S19", "MISS"}) land(*t, area);
    // Player 1 again: the 19 scores while player 2 has it open; the bull's two marks; the outer bull's one.
    for (const char* area : {"T19", "D25", "S25"}) land(*t, area);
    state = t->state();
    const nlohmann::json& one = state["cricket"]["players"][0];
    const nlohmann::json& two = state["cricket"]["players"][1];
    EXPECT_EQ(one["points"], 60 + 57);
    EXPECT_EQ(one["marks"]["bull"], 3);
    EXPECT_EQ(two["points"], 0);
    EXPECT_EQ(two["marks"]["20"], 3);
    EXPECT_EQ(two["marks"]["19"], 1);
    EXPECT_EQ(two["marks"]["18"], 0);
    // Marks that counted: 3 + 3 + 3, then 3 + 2 + 1 over two rounds; player 2's 3 + 1 in one.
    EXPECT_EQ(one["legMarks"], 15);
    EXPECT_DOUBLE_EQ(one["marksPerRound"].get<double>(), 7.5);
    EXPECT_EQ(two["legMarks"], 4);
    EXPECT_TRUE(shows(state, "MPR 7.50"));
    // The x01 counts are not this game's.
    EXPECT_EQ(state["fields"]["playerOneRemaining"], 501);
}

TEST(CricketPlay, TheLastNumberClosedWithTheMorePointsWinsTheLeg) {
    auto t = quickGame();
    t->driver().runLine("option opponent human");
    t->driver().runLine("option game cricket");
    const std::vector<std::string> closing = {"T20", "T19", "T18", "T17", "T16", "T15", "D25", "S25"};
    // Player 1 closes a number a dart; player 2 misses every dart.
    size_t next = 0;
    while (t->mc().state() != GameState::LegOver) {
        ASSERT_LT(next, closing.size()) << "the leg should be over";
        for (int dart = 0; dart < 3 && t->mc().state() != GameState::LegOver; ++dart) land(*t, closing[next++]);
        if (t->mc().state() == GameState::LegOver) break;
        for (int dart = 0; dart < 3; ++dart) land(*t, "MISS");
    }
    const nlohmann::json state = t->state();
    EXPECT_EQ(next, closing.size());  // the outer bull's mark closed the bull and won
    EXPECT_EQ(state["cricket"]["winner"], 1);
    EXPECT_EQ(state["fields"]["winner"], 1);
    EXPECT_TRUE(shows(state, "PLAYER 1 WINS THE LEG"));
    // Back to the start screen by its button: the row still says Cricket.
    t->driver().tapButton(game::matchAgainStyle);
    t->driver().frames(1);
    EXPECT_EQ(t->mc().state(), GameState::Selecting);
    EXPECT_TRUE(shows(t->state(), "CUT-THROAT"));
}

struct ComputerCase {
    const char* name;
    int level;
};

class CricketAgainstTheComputer : public ::testing::TestWithParam<ComputerCase> {};

TEST_P(CricketAgainstTheComputer, ClosesEveryNumberAndWinsALegThePlayerDoesNotScoreIn) {
    auto t = quickGame();
    t->driver().runLine("option level " + std::to_string(GetParam().level));
    t->driver().runLine("option game cricket");
    int turns = 0;
    while (t->mc().state() != GameState::LegOver) {
        ASSERT_LT(++turns, 60) << "the computer should have won by now";
        for (int dart = 0; dart < 3; ++dart) land(*t, "MISS");
        if (turns == 1 && GetParam().level == 9) {
            // Its first darts go at the 20, the highest number open for both: the champion's
            // land in it.
            const nlohmann::json marks = t->state()["cricket"]["players"][1]["marks"];
            EXPECT_GT(marks["20"].get<int>(), 0) << marks.dump();
        }
    }
    const nlohmann::json state = t->state();
    EXPECT_EQ(state["cricket"]["winner"], 2);
    for (const auto& [number, marks] : state["cricket"]["players"][1]["marks"].items()) EXPECT_EQ(marks, 3) << number;
    EXPECT_EQ(state["cricket"]["players"][0]["legMarks"], 0);
    EXPECT_TRUE(shows(state, "COMPUTER WINS THE LEG"));
}

INSTANTIATE_TEST_SUITE_P(Levels, CricketAgainstTheComputer,
                         ::testing::Values(ComputerCase{"Champion", 9}, ComputerCase{"LeaguePlayer", 4},
                                           ComputerCase{"Beginner", 1}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// ---- Each profile's Cricket over every leg, kept between runs ----

TEST(CricketRecords, ReadsWhatItWritesAndRefusesWhatIsNoRecord) {
    const std::string text =
        "darts cricket records 1\n"
        "profile ANNA B\n"
        "legs 3 2 darts 60 rounds 20 marks 47 best 300\n"
        "profile PLAYER 1\n"
        "legs 1 0 darts 9 rounds 3 marks 5 best 167\n";
    std::string error;
    const std::optional<game::CricketBook> book = game::CricketBook::fromText(text, error);
    ASSERT_TRUE(book) << error;
    EXPECT_EQ(book->of("ANNA B"), (game::CricketFigures{3, 2, 60, 20, 47, 300}));
    EXPECT_DOUBLE_EQ(book->of("ANNA B").marksPerRound(), 2.35);
    EXPECT_EQ(book->of("NOBODY"), game::CricketFigures{});
    EXPECT_EQ(book->toText(), text);
    // Windows line ends and spaces round the words read the same.
    EXPECT_EQ(
        game::CricketBook::fromText(
            "darts cricket records 1\r\nprofile PLAYER 1\r\n  legs 1 0  darts 9 rounds 3 marks 5 best 167\r\n", error),
        game::CricketBook::fromText(
            "darts cricket records 1\nprofile PLAYER 1\nlegs 1 0 darts 9 rounds 3 marks 5 best 167\n", error));

    struct Bad {
        const char* text;
        const char* says;
    };
    for (const Bad& bad : {
             Bad{"darts practice records 2\n", "the first line"},
             Bad{"darts cricket records 1\nlegs 1 0 darts 9 rounds 3 marks 5 best 167\n", "line 2 is not a profile"},
             Bad{"darts cricket records 1\nprofile A\n", "A has no figures"},
             Bad{"darts cricket records 1\nprofile A\nlegs 1 2 darts 9 rounds 3 marks 5 best 167\n", "line 3"},
             Bad{"darts cricket records 1\nprofile A\nlegs 1 0 darts -9 rounds 3 marks 5 best 167\n", "line 3"},
             Bad{"darts cricket records 1\nprofile A\nlegs 1 0 darts 9 rounds 3 marks 5\n", "line 3"},
             Bad{"darts cricket records 1\nprofile A\nlegs 1 0 darts 9 rounds 3 marks 5 best 1\nprofile A\n"
                 "legs 1 0 darts 9 rounds 3 marks 5 best 1\n",
                 "repeats A"},
         }) {
        error.clear();
        EXPECT_FALSE(game::CricketBook::fromText(bad.text, error)) << bad.text;
        EXPECT_NE(error.find(bad.says), std::string::npos) << error;
    }
}

TEST(CricketRecords, EachPersonsLegIsKeptUnderTheirProfileAndReadByTheNextRun) {
    namespace fs = std::filesystem;
    const fs::path folder = testing_support::scratchDir("CricketRecords.EachPersonsLeg");
    setenv("DARTS_DATA_DIR", folder.c_str(), 1);
    {
        app::GameOptions options;
        options.keepUserData = true;
        TestGame t(options);
        t.driver().setField("flightSpeed", "20");
        t.driver().setField("fallSpeed", "20");
        t.driver().setField("turnPauseDuration", "0.05");
        t.driver().frames(1);
        t.driver().runLine("option opponent human");
        t.driver().runLine("option profile ANNA");
        t.driver().runLine("option profile2 BEN");
        t.driver().runLine("option game cricket");
        // Anna closes a number a dart (3 rounds, 8 darts, 21 marks); Ben misses his 6 darts.
        const std::vector<std::string> darts = {"T20", "T19", "T18",  "MISS", "MISS", "MISS", "T17",
                                                "T16", "T15", "MISS", "MISS", "MISS", "D25",  "S25"};
        for (const std::string& area : darts) land(t, area);
        ASSERT_EQ(t.mc().state(), GameState::LegOver);
        const nlohmann::json state = t.state();
        EXPECT_TRUE(shows(state, "ALL LEGS MPR 7.00"));
        EXPECT_TRUE(shows(state, "WON 1 OF 1"));
        EXPECT_TRUE(shows(state, "WON 0 OF 1"));
    }
    std::ifstream in(folder / game::cricketRecordName, std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept,
              "darts cricket records 1\n"
              "profile ANNA\n"
              "legs 1 1 darts 8 rounds 3 marks 21 best 700\n"
              "profile BEN\n"
              "legs 1 0 darts 6 rounds 2 marks 0 best 0\n");
    // The next run reads them: Anna's figures before her next leg.
    app::GameOptions options;
    options.keepUserData = true;
    TestGame again(options);
    again.driver().frames(1);
    again.game().cricketBoard()->readRecordsNow();
    EXPECT_EQ(again.game().cricketBoard()->records().of("ANNA"), (game::CricketFigures{1, 1, 8, 3, 21, 700}));
    unsetenv("DARTS_DATA_DIR");
}

}  // namespace

namespace {

TEST(CricketRecords, TheStatisticsPanelShowsAProfilesCricketAfterItsX01) {
    namespace fs = std::filesystem;
    const fs::path folder = testing_support::scratchDir("CricketRecords.TheStatisticsPanel");
    std::ofstream(folder / game::cricketRecordName, std::ios::binary)
        << "darts cricket records 1\nprofile PLAYER 1\nlegs 4 3 darts 70 rounds 24 marks 54 best 412\n";
    setenv("DARTS_DATA_DIR", folder.c_str(), 1);
    app::GameOptions options;
    options.keepUserData = true;
    TestGame t(options);
    t.driver().frames(1);
    t.driver().tapButton("Stats");
    t.driver().frames(1);
    EXPECT_TRUE(shows(t.state(), "501"));
    // 501, 301, then Cricket.
    for (const char* shown : {"301", "CRICKET"}) {
        t.driver().tapButton("StatsChoice:2");
        t.driver().frames(1);
        EXPECT_TRUE(shows(t.state(), shown)) << shown;
    }
    const nlohmann::json state = t.state();
    for (const char* text : {"Marks per round", "2.25", "Best leg (MPR)", "4.12", "Legs won", "3"})
        EXPECT_TRUE(shows(state, text)) << text;
    t.driver().tapButton("StatsChoice:2");
    t.driver().frames(1);
    EXPECT_TRUE(shows(t.state(), "501"));
    unsetenv("DARTS_DATA_DIR");
}

}  // namespace
