// The touch player's lifetime statistics: added up leg by leg, kept in the data folder and read
// back by the next run, fresh numbers and a warning for a record that is not one, nothing lost
// by a write cut short, and the start screen's Stats panel with its reset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "game/StatsBoard.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record of known numbers, as the game writes it.
std::string record(int played, int won, int best, int darts, int points, int checkout, int oneEighties) {
    return "darts lifetime statistics 1\nlegsPlayed " + std::to_string(played) + "\nlegsWon " + std::to_string(won) +
           "\nbestLeg " + std::to_string(best) + "\ndarts " + std::to_string(darts) + "\npoints " +
           std::to_string(points) + "\nhighestCheckout " + std::to_string(checkout) + "\noneEighties " +
           std::to_string(oneEighties) + "\n";
}

// Each test keeps its records in a folder of its own.
class Lifetime : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = scratchDir(std::string("Lifetime.") + info->name());
        setenv("DARTS_DATA_DIR", folder_.c_str(), 1);
    }
    void TearDown() override { unsetenv("DARTS_DATA_DIR"); }

    std::unique_ptr<TestGame> game(bool keep = true) {
        app::GameOptions options;
        options.keepUserData = keep;
        return std::make_unique<TestGame>(options);
    }
    fs::path file() const { return folder_ / game::lifetimeRecordName; }

    // A leg of four darts from 220: a 180, the computer's turn, then double 20.
    static void playShortLeg(TestGame& t) {
        bot::ScriptedPlayer player(t.game(), t.driver());
        game::MatchController& mc = t.mc();
        t.startLeg(501);
        t.driver().setField("playerOneRemaining", "220");
        t.driver().setField("playerOneTurnStart", "220");
        for (const char* area : {"T20", "T20", "T20", "D20"}) {
            ASSERT_TRUE(player.waitForTouchPlayer(5000)) << area;
            ASSERT_TRUE(player.throwDart(area)) << area;
            ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }, 600)) << area;
        }
        ASSERT_EQ(mc.state(), game::GameState::LegOver);
        ASSERT_EQ(mc.winner, 1);
        t.driver().frames(1);
    }

    fs::path folder_;
};

TEST_F(Lifetime, ALegIsAddedKeptAndReadBackByTheNextRun) {
    {
        auto t = game();
        EXPECT_EQ(t->state()["lifetime"]["legsPlayed"], 0);
        playShortLeg(*t);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(t->state()["lifetime"], nlohmann::json::parse(R"({"legsPlayed": 1, "legsWon": 1, "bestLeg": 4,
            "average": 165.0, "highestCheckout": 40, "oneEighties": 1, "warning": ""})"));
    }
    EXPECT_EQ(bytesOf(file()), record(1, 1, 4, 4, 220, 40, 1));

    auto next = game();
    nlohmann::json lifetime = next->state()["lifetime"];
    EXPECT_EQ(lifetime["legsPlayed"], 1);
    EXPECT_EQ(lifetime["bestLeg"], 4);
    EXPECT_EQ(lifetime["warning"], "");
    playShortLeg(*next);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(bytesOf(file()), record(2, 2, 4, 8, 440, 40, 2));
}

TEST_F(Lifetime, AScriptedRunWithoutItsOwnFolderKeepsNothing) {
    auto t = game(false);
    playShortLeg(*t);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(t->state()["lifetime"]["legsPlayed"], 1);
    EXPECT_FALSE(fs::exists(file()));
}

struct CorruptCase {
    const char* name;
    std::string text;
    const char* why;  // part of the warning
};

class CorruptRecord : public Lifetime, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptRecord, GivesFreshNumbersAndAWarningNamingTheFile) {
    const CorruptCase& c = GetParam();
    std::ofstream(file(), std::ios::binary) << c.text;
    auto t = game();
    const nlohmann::json lifetime = t->state()["lifetime"];
    EXPECT_EQ(lifetime["legsPlayed"], 0);
    EXPECT_EQ(lifetime["legsWon"], 0);
    EXPECT_EQ(lifetime["oneEighties"], 0);
    const std::string warning = lifetime["warning"];
    EXPECT_NE(warning.find(game::lifetimeRecordName), std::string::npos) << warning;
    EXPECT_NE(warning.find(c.why), std::string::npos) << warning;

    // The next leg is kept as a good record again.
    playShortLeg(*t);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(bytesOf(file()), record(1, 1, 4, 4, 220, 40, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Lifetime, CorruptRecord,
    ::testing::Values(CorruptCase{"Empty", "", "first line"}, CorruptCase{"NotOurs", "\x89PNG\r\n\x1a\n", "first line"},
                      CorruptCase{"CutShort", record(3, 1, 20, 60, 900, 40, 0).substr(0, 60), "missing"},
                      CorruptCase{"NotANumber", record(3, 1, 20, 60, 900, 40, 0) + "legsPlayed x\n", "legsPlayed"},
                      CorruptCase{"Negative", "darts lifetime statistics 1\nlegsPlayed -2\n", "legsPlayed"},
                      CorruptCase{"UnknownName", record(3, 1, 20, 60, 900, 40, 0) + "tons 4\n", "tons"},
                      CorruptCase{"MoreWonThanPlayed", record(3, 4, 20, 60, 900, 40, 0), "won"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Lifetime, TheGamePrintsTheWarningOnStandardError) {
    std::ofstream(file(), std::ios::binary) << "nonsense\n";
    const fs::path err = folder_ / "stderr.txt";
    const std::string command = std::string("printf 'frames 1\\n' | DARTS_DATA_DIR=\"") + folder_.string() + "\" \"" +
                                DARTS_EXECUTABLE + "\" --headless > /dev/null 2> \"" + err.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(bytesOf(err),
              "darts: the lifetime statistics start afresh: lifetime-stats.txt: the first line is not "
              "'darts lifetime statistics 1'\n");
}

TEST_F(Lifetime, AnInterruptedWriteLosesNothing) {
    std::ofstream(file(), std::ios::binary) << record(5, 2, 18, 120, 2400, 81, 3);
    // A run cut off in the middle of its write leaves the new file half written beside the old.
    std::ofstream(folder_ / (std::string(game::lifetimeRecordName) + ".new"), std::ios::binary)
        << record(6, 3, 4, 124, 2620, 81, 4).substr(0, 40);
    auto t = game();
    const nlohmann::json lifetime = t->state()["lifetime"];
    EXPECT_EQ(lifetime["legsPlayed"], 5);
    EXPECT_EQ(lifetime["highestCheckout"], 81);
    EXPECT_EQ(lifetime["warning"], "");

    playShortLeg(*t);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(bytesOf(file()), record(6, 3, 4, 124, 2620, 81, 4));
}

TEST_F(Lifetime, TheStartScreensStatsButtonShowsThemAndResetsThem) {
    std::ofstream(file(), std::ios::binary) << record(5, 2, 18, 120, 2400, 81, 3);
    auto t = game();
    t->driver().frames(1);
    // The Stats button at the bottom right, clear of 301 and 501.
    nlohmann::json s = t->state();
    bool found = false;
    for (const auto& g : s["gui"])
        if (g.contains("button") && g["button"] == game::statsStyle) {
            const auto r = g["rect"].get<std::vector<double>>();
            EXPECT_GE(r[0], 545) << "right of the 301 and 501 buttons";
            EXPECT_LE(r[0] + r[2], 800);
            EXPECT_LE(r[1] + r[3], 600);
            found = true;
        }
    EXPECT_TRUE(found) << "no Stats button on the start screen";

    t->driver().guiTap(717, 570);
    ASSERT_EQ(t->mc().state(), game::GameState::Selecting);
    s = t->state();
    std::vector<std::string> texts;
    for (const auto& g : s["gui"])
        if (g.contains("text")) texts.push_back(g["text"]);
    for (const char* text : {"YOUR LIFETIME STATISTICS", "Legs played", "5", "Legs won", "2", "Best leg (darts)", "18",
                             "3-dart average", "60.00", "Highest checkout", "81", "180s", "3"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text << " is not on the panel";

    t->driver().guiTap(592, 270);  // Reset
    EXPECT_EQ(t->state()["lifetime"]["legsPlayed"], 0);
    EXPECT_EQ(bytesOf(file()), record(0, 0, 0, 0, 0, 0, 0));

    t->driver().guiTap(592, 320);  // Close
    EXPECT_FALSE(t->game().statsBoard()->lifetimeOpen);
    t->driver().guiTap(717, 570);  // open again: 501 still starts a leg under it, and closes it
    ASSERT_TRUE(t->game().statsBoard()->lifetimeOpen);
    t->driver().guiTap(400, 526);
    EXPECT_EQ(t->mc().state(), game::GameState::Aiming);
    EXPECT_EQ(t->mc().playerOneRemaining, 501);
    t->driver().frames(1);
    EXPECT_FALSE(t->game().statsBoard()->lifetimeOpen);
}

}  // namespace

namespace {

// A store whose writes all fail, as a full disk or a folder without write permission would.
class FailingStore : public game::RecordStore {
public:
    std::optional<std::string> read(const std::string&, std::string&) override { return std::nullopt; }
    std::string write(const std::string& name, const std::string&) override {
        ++writes;
        return "cannot write " + name + ": no space left";
    }
    void warn(const std::string& message) override { warnings.push_back(message); }
    int writes = 0;
    std::vector<std::string> warnings;
};

}  // namespace

TEST_F(Lifetime, AStoreThatCannotWriteIsSaidOnceAndTheNumbersStayInPlay) {
    auto t = game(false);
    FailingStore store;
    t->game().statsBoard()->useStore(&store);
    playShortLeg(*t);
    ASSERT_FALSE(HasFatalFailure());
    t->driver().guiTap(400, 523);  // play again
    playShortLeg(*t);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(store.writes, 2);
    ASSERT_EQ(store.warnings.size(), 1u);
    EXPECT_EQ(store.warnings[0],
              "the lifetime statistics were not kept: cannot write lifetime-stats.txt: no space left");
    EXPECT_EQ(t->state()["lifetime"]["legsPlayed"], 2);
}
