// Each profile's accuracy: learned from the player's own darts (never the computer's in the other
// seat), kept with the profile between runs, updated between turns, and shown on the statistics
// panel; a saved record that cannot be read is kept aside with a clear warning.
#include "game/AccuracyRecords.h"
#include "game/StatsBoard.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using game::AccuracyBook;
using game::AccuracyEstimate;
using game::GameState;
using testing_support::exactThrow;
using testing_support::TestGame;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A thrower of `scatterMm` (round normal, per axis) after `darts` darts from a seeded stream.
AccuracyEstimate thrower(double scatterMm, int darts, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> off(0, scatterMm);
    AccuracyEstimate estimate;
    for (int i = 0; i < darts; ++i) estimate.add(0, 103, off(random), 103 + off(random));
    return estimate;
}

TEST(AccuracyEstimate, ASevenMillimetreThrowerReadsWithinAMillimetreAndAHalfAfterSixtyDarts) {
    EXPECT_NEAR(thrower(7, 60, 1).scatterMm(), 7, 1.5);
    // Over many throwers, not one lucky stream: the estimates after 60 darts centre near 7 mm
    // (the default's three darts of 15 mm pull it up by about half a millimetre).
    double sum = 0;
    int within = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        const double mm = thrower(7, 60, seed).scatterMm();
        sum += mm;
        within += std::fabs(mm - 7) <= 1.5;
    }
    EXPECT_NEAR(sum / 200, 7.6, 0.25);
    EXPECT_GE(within, 190);
    // A 20 mm thrower and a 5 mm one come near theirs as well.
    EXPECT_NEAR(thrower(20, 60, 3).scatterMm(), 20, 2.5);
    EXPECT_NEAR(thrower(5, 60, 4).scatterMm(), 5, 1.5);
}

TEST(AccuracyRecords, AProfilesDartsAreKeptAndReadBackAndAddUp) {
    AccuracyBook book;
    EXPECT_EQ(book.of("ANN"), AccuracyEstimate{});
    book.add("ANN", 60, 5880.4);
    book.add("BOB", 3, 0);
    book.add("ANN", 2, 100);
    book.add("ANN", 0, 77);  // no darts: nothing to add
    const std::string text = book.toText();
    EXPECT_EQ(text,
              "darts accuracy records 1\n"
              "profile ANN\n"
              "darts 62 squares 5980\n"
              "profile BOB\n"
              "darts 3 squares 0\n");
    std::string error;
    const std::optional<AccuracyBook> read = AccuracyBook::fromText(text, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, book);
    // sqrt((5980 + 1350) / (2 * 65))
    EXPECT_NEAR(read->of("ANN").scatterMm(), 7.5090, 1e-4);
    EXPECT_EQ(game::spreadText(read->of("ANN")), "ABOUT 8 MM");
    EXPECT_EQ(game::spreadText(AccuracyEstimate{}), "ABOUT 15 MM");
    // A careful reader's latitude: either line end, spaces round the words.
    const std::optional<AccuracyBook> loose =
        AccuracyBook::fromText("darts accuracy records 1\r\n\r\n profile  ANN\r\n darts  62 squares +5980 \r\n", error);
    ASSERT_TRUE(loose) << error;
    EXPECT_EQ(loose->of("ANN"), (AccuracyEstimate{62, 5980}));
}

TEST(AccuracyRecords, ARecordThatIsNotOneGivesNothingAndSaysWhy) {
    const std::string header = "darts accuracy records 1\n";
    const std::string notFigures = " is not 'darts D squares S' of whole numbers of 0 or more";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "the first line is not 'darts accuracy records 1'"},
        {"darts cricket records 1\n", "the first line is not 'darts accuracy records 1'"},
        {header + "darts 3 squares 5\n", "line 2 is not a profile's name"},
        {header + "profile ANN\n", "line 2: ANN has no figures"},
        {header + "profile ANN\ndarts -1 squares 5\n", "line 3" + notFigures},
        {header + "profile ANN\ndarts 3 squares 2.5\n", "line 3" + notFigures},
        {header + "profile ANN\ndarts many squares 5\n", "line 3" + notFigures},
        {header + "profile ANN\ndarts 3 squares 99999999999999999999\n", "line 3" + notFigures},
        {header + "profile ANN\ndarts 3\n", "line 3" + notFigures},
        {header + "profile ANN\ndarts 3 squares 5\nprofile ANN\ndarts 1 squares 1\n", "line 4 repeats ANN"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(AccuracyBook::fromText(text, error));
        EXPECT_EQ(error, why);
    }
}

// The game's own records, in a folder of each test's own, read again by a second run.
class AccuracyProfile : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = testing_support::scratchDir(std::string("AccuracyProfile.") + info->name());
        setenv("DARTS_DATA_DIR", folder_.c_str(), 1);
    }
    void TearDown() override { unsetenv("DARTS_DATA_DIR"); }
    static std::unique_ptr<TestGame> run() {
        app::GameOptions options;
        options.keepUserData = true;
        auto t = std::make_unique<TestGame>(options);
        t->driver().setField("flightSpeed", "20");
        t->driver().setField("fallSpeed", "20");
        t->driver().setField("turnPauseDuration", "0.05");
        t->driver().setField("computerDelay", "0");
        t->driver().frames(1);
        return t;
    }
    // Player 1's turn of three darts, each landing on its aim point (both gauges stopped in the
    // middle), then frames until the turn has passed to player 2.
    static void onTheAimPoint(TestGame& t) {
        for (int dart = 0; dart < 3; ++dart) {
            exactThrow(t, "S01");
            ASSERT_TRUE(t.runUntil([&] { return t.mc().state() == GameState::Aiming; }, 2000));
        }
        ASSERT_TRUE(t.runUntil([&] { return t.mc().standing().currentPlayer == 2; }, 2000));
        t.driver().frames(1);
    }
    fs::path file() const { return folder_ / game::accuracyRecordName; }
    fs::path folder_;
};

// After a leg's darts against level 1, whose darts fly wide: player 1's three are theirs, the
// computer's are nobody's, and a second person then in seat 2 is advised from the default.
TEST_F(AccuracyProfile, TheComputersDartsNeverTeachTheSecondSeat) {
    auto t = run();
    t->driver().runLine("option level 1");
    t->startLeg(301);
    onTheAimPoint(*t);
    if (HasFatalFailure()) return;
    // The computer's turn, to player 1's next.
    ASSERT_TRUE(t->runUntil([&] { return t->mc().standing().currentPlayer == 1; }, 5000));
    t->driver().frames(1);
    EXPECT_EQ(t->mc().accuracy()[1].darts(), 0);
    const game::StatsBoard& board = *t->game().statsBoard();
    EXPECT_EQ(board.accuracyOf("PLAYER 2"), AccuracyEstimate{});
    EXPECT_EQ(board.accuracyRecords().of("PLAYER 2"), AccuracyEstimate{});
    EXPECT_EQ(board.accuracyOf("PLAYER 1"), (AccuracyEstimate{3, 0}));
    EXPECT_EQ(readFile(file()), "darts accuracy records 1\nprofile PLAYER 1\ndarts 3 squares 0\n");
    // The next leg with a second person in seat 2: their hint is for the default's 15 mm.
    t->driver().runLine("option opponent human");
    EXPECT_DOUBLE_EQ(board.seatAccuracy(2).scatterMm(), 15);
}

// A profile's darts survive a restart: the second run's hint and panel start from them, and its
// darts add to them. Three darts on the aim point: sqrt(3 * 2 * 225 / (2 * 6)) = 10.61 mm.
TEST_F(AccuracyProfile, AProfilesEstimateSurvivesARestart) {
    {
        auto t = run();
        t->startLeg(501);
        onTheAimPoint(*t);
        if (HasFatalFailure()) return;
        // Updated between turns: player 1's hint is for their estimate now, not the default.
        EXPECT_NEAR(t->game().statsBoard()->seatAccuracy(1).scatterMm(), 10.6066, 1e-4);
    }
    EXPECT_EQ(readFile(file()), "darts accuracy records 1\nprofile PLAYER 1\ndarts 3 squares 0\n");
    auto t = run();
    t->driver().tapButton(game::statsStyle);
    t->driver().frames(1);
    const game::StatsBoard& board = *t->game().statsBoard();
    EXPECT_EQ(board.accuracyOf("PLAYER 1"), (AccuracyEstimate{3, 0}));
    const nlohmann::json state = t->state();
    std::vector<std::string> texts;
    for (const auto& g : state["gui"])
        if (g.contains("text")) texts.push_back(g["text"]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "YOUR SPREAD: ABOUT 11 MM"), texts.end());
    t->driver().tapButton(game::statsCloseStyle);
    t->startLeg(501);
    t->driver().frames(1);
    EXPECT_NEAR(board.seatAccuracy(1).scatterMm(), 10.6066, 1e-4);
    onTheAimPoint(*t);
    if (HasFatalFailure()) return;
    EXPECT_EQ(readFile(file()), "darts accuracy records 1\nprofile PLAYER 1\ndarts 6 squares 0\n");
}

// A saved estimate that cannot be read is a clear warning, never a crash or a lost record: it is
// kept aside as it was, and the profile starts afresh.
TEST_F(AccuracyProfile, ABrokenRecordIsKeptAsideWithAClearWarning) {
    const std::string broken = "darts accuracy records 1\nprofile PLAYER 1\ndarts many squares 5\n";
    std::ofstream(file(), std::ios::binary) << broken;
    auto t = run();
    t->startLeg(501);
    t->driver().frames(1);
    const std::string& notice = t->game().records()->notice;
    EXPECT_EQ(notice.rfind("the accuracy records start afresh: accuracy.txt: line 3 is not 'darts D squares S' of "
                           "whole numbers of 0 or more; the record is kept as accuracy.txt.unreadable-",
                           0),
              0u)
        << notice;
    int keptAside = 0;
    for (const auto& entry : fs::directory_iterator(folder_))
        if (entry.path().filename().string().rfind("accuracy.txt.unreadable-", 0) == 0) {
            ++keptAside;
            EXPECT_EQ(readFile(entry.path()), broken);
        }
    EXPECT_EQ(keptAside, 1);
    onTheAimPoint(*t);
    if (HasFatalFailure()) return;
    EXPECT_EQ(readFile(file()), "darts accuracy records 1\nprofile PLAYER 1\ndarts 3 squares 0\n");
}

}  // namespace
