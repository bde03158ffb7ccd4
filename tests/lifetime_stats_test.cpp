// The players' lifetime statistics: added up leg by leg under each profile and game, kept in the
// data folder and read back by the next run, a record from before profiles read into the first
// profile's 501 figures, fresh numbers and a warning for a record that is not one, nothing lost
// by a write cut short, and the start screen's Stats panel with its reset.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "game/MatchScreens.h"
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

// A record of known numbers as the game wrote it before profiles (one player, 301 and 501 together).
std::string record(int played, int won, int best, int darts, int points, int checkout, int oneEighties) {
    return "darts lifetime statistics 1\nlegsPlayed " + std::to_string(played) + "\nlegsWon " + std::to_string(won) +
           "\nbestLeg " + std::to_string(best) + "\ndarts " + std::to_string(darts) + "\npoints " +
           std::to_string(points) + "\nhighestCheckout " + std::to_string(checkout) + "\noneEighties " +
           std::to_string(oneEighties) + "\n";
}

// The first profile's 501 figures as the game writes them. `legs` short legs of this test's kind
// (four darts, 220 with a 180, out on double 20) are added to an old record's numbers.
std::string figures(int played, int won, int best, int darts, int points, int checkout, int oneEighties, int legs = 0) {
    std::string recent = "recent";
    for (int i = 0; i < std::min(legs, 20); ++i) recent += " 16500";
    std::string text = "darts lifetime statistics 2\nprofile 501 PLAYER 1\nlegsPlayed " + std::to_string(played) +
                       "\nlegsWon " + std::to_string(won) + "\nbestLeg " + std::to_string(best) + "\ndarts " +
                       std::to_string(darts) + "\npoints " + std::to_string(points) + "\nfirstNineDarts " +
                       std::to_string(4 * legs) + "\nfirstNinePoints " + std::to_string(220 * legs) +
                       "\nhighestCheckout " + std::to_string(checkout) + "\noneEighties " +
                       std::to_string(oneEighties) + "\ndoubleDarts " + std::to_string(legs) + "\ndoublesHit " +
                       std::to_string(legs) + "\n";
    if (legs) text += "double D20 " + std::to_string(legs) + " " + std::to_string(legs) + "\n";
    return text + recent + "\n";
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
    static void playShortLeg(TestGame& t, int32_t startCount = 501) {
        bot::ScriptedPlayer player(t.game(), t.driver());
        game::MatchController& mc = t.mc();
        t.startLeg(startCount);
        t.driver().setField("playerOneRemaining", "220");
        t.driver().setField("playerOneTurnStart", "220");
        for (const char* area : {"T20", "T20", "T20", "D20"}) {
            ASSERT_TRUE(player.waitForTouchPlayer(5000)) << area;
            ASSERT_TRUE(player.throwDart(area)) << area;
            ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }, 600)) << area;
        }
        ASSERT_EQ(mc.state(), game::GameState::LegOver);
        ASSERT_EQ(mc.standing().winner, 1);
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
        const nlohmann::json lifetime = t->state()["lifetime"];
        EXPECT_EQ(lifetime["profile"], "PLAYER 1");
        EXPECT_EQ(lifetime["game"], 501);
        EXPECT_EQ(lifetime["profiles"]["PLAYER 1"]["501"], nlohmann::json::parse(R"({"legsPlayed": 1, "legsWon": 1,
            "bestLeg": 4, "average": 165.0, "firstNineAverage": 165.0, "highestCheckout": 40, "oneEighties": 1,
            "doubleDarts": 1, "doublesHit": 1, "checkoutRate": 1.0, "doubles": {"D20": {"darts": 1, "hits": 1}},
            "recent": [165.0]})"));
        EXPECT_EQ(lifetime["warning"], "");
    }
    EXPECT_EQ(bytesOf(file()), figures(1, 1, 4, 4, 220, 40, 1, 1));

    auto next = game();
    nlohmann::json lifetime = next->state()["lifetime"];
    EXPECT_EQ(lifetime["legsPlayed"], 1);
    EXPECT_EQ(lifetime["bestLeg"], 4);
    EXPECT_EQ(lifetime["warning"], "");
    playShortLeg(*next);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(bytesOf(file()), figures(2, 2, 4, 8, 440, 40, 2, 2));
}

// A record kept by the game before profiles (one player, 301 and 501 together) becomes the first
// profile's 501 figures, every number of it kept; a 301 leg then goes into 301 figures of its own.
// After a leg of 301 the start screen's statistics open on 301, with that leg in them; after a
// 501 leg on 501 again.
TEST_F(Lifetime, TheStatisticsOpenOnTheGameJustPlayed) {
    auto t = game();
    for (const int32_t played : {301, 501}) {
        SCOPED_TRACE(played);
        playShortLeg(*t, played);
        ASSERT_FALSE(HasFatalFailure());
        t->driver().tapButton(game::playAgainStyle);
        t->driver().tapButton(game::statsStyle);
        const nlohmann::json s = t->state();
        EXPECT_EQ(s["lifetime"]["game"], played);
        std::vector<std::string> texts;
        for (const auto& g : s["gui"])
            if (g.contains("text")) texts.push_back(g["text"]);
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::to_string(played)), texts.end()) << "the game shown";
        // The first row is Legs played, one leg in each game.
        const auto row = std::find(texts.begin(), texts.end(), "Legs played");
        ASSERT_NE(row, texts.end());
        ASSERT_NE(row + 1, texts.end());
        EXPECT_EQ(*(row + 1), "1");
        t->driver().tapButton(game::statsCloseStyle);
    }
}

// Where the platform has a match with a friend, its button is the game's own under Stats: one
// line of words, a fingertip tall, and a tap on it is handed over once.
TEST_F(Lifetime, PlayAFriendIsAButtonOfTheGameUnderStats) {
    auto t = game();
    t->driver().frames(1);
    const auto friendButton = [&]() -> nlohmann::json {
        const nlohmann::json s = t->state();
        for (const auto& g : s["gui"])
            if (g.contains("button") && g["button"] == game::friendStyle) return g;
        return nullptr;
    };
    EXPECT_TRUE(friendButton().is_null()) << "no friend to play without the page";
    t->game().statsBoard()->friendOffered = true;
    t->driver().frames(1);
    const nlohmann::json button = friendButton();
    ASSERT_FALSE(button.is_null());
    EXPECT_EQ(button["rect"], nlohmann::json::parse("[570, 492, 200, 68]")) << "under Stats, across from Tour";
    bool words = false;
    const nlohmann::json shown = t->state();
    for (const auto& g : shown["gui"]) words = words || (g.contains("text") && g["text"] == "PLAY A FRIEND");
    EXPECT_TRUE(words) << "its words on it";
    EXPECT_FALSE(t->game().statsBoard()->takeFriendTap());
    t->driver().tapButton(game::friendStyle);
    EXPECT_TRUE(t->game().statsBoard()->takeFriendTap());
    EXPECT_FALSE(t->game().statsBoard()->takeFriendTap()) << "one tap, taken once";
    EXPECT_EQ(t->mc().state(), game::GameState::Selecting);
}

TEST_F(Lifetime, ARecordFromBeforeProfilesBecomesTheFirstProfiles501Figures) {
    const std::string old = bytesOf(sourceDir() / "tests/fixtures/records/lifetime-stats-before-profiles.txt");
    ASSERT_EQ(old.rfind("darts lifetime statistics 1\n", 0), 0u) << "the fixture is a record of the old layout";
    std::ofstream(file(), std::ios::binary) << old;
    auto t = game();
    nlohmann::json lifetime = t->state()["lifetime"];
    EXPECT_EQ(lifetime["warning"], "");
    EXPECT_EQ(lifetime["profile"], "PLAYER 1");
    EXPECT_EQ(lifetime["game"], 501);
    const nlohmann::json before = lifetime["profiles"]["PLAYER 1"]["501"];
    EXPECT_EQ(before["legsPlayed"], 37);
    EXPECT_EQ(before["legsWon"], 15);
    EXPECT_EQ(before["bestLeg"], 17);
    EXPECT_EQ(before["average"], 55.33);  // 3 x 20418 / 1107
    EXPECT_EQ(before["highestCheckout"], 104);
    EXPECT_EQ(before["oneEighties"], 2);
    EXPECT_EQ(lifetime["profiles"].size(), 1u);
    EXPECT_EQ(lifetime["profiles"]["PLAYER 1"].size(), 1u) << "nothing in 301 yet";

    playShortLeg(*t, 301);
    ASSERT_FALSE(HasFatalFailure());
    lifetime = t->state()["lifetime"];
    EXPECT_EQ(lifetime["profiles"]["PLAYER 1"]["501"], before) << "a 301 leg leaves the 501 figures alone";
    EXPECT_EQ(lifetime["profiles"]["PLAYER 1"]["301"]["legsPlayed"], 1);
    EXPECT_EQ(lifetime["profiles"]["PLAYER 1"]["301"]["bestLeg"], 4);
    const std::string kept = bytesOf(file());
    EXPECT_EQ(kept.substr(0, kept.find("profile 501")),
              "darts lifetime statistics 2\nprofile 301 PLAYER 1\nlegsPlayed 1\nlegsWon 1\nbestLeg 4\ndarts 4\n"
              "points 220\nfirstNineDarts 4\nfirstNinePoints 220\nhighestCheckout 40\noneEighties 1\ndoubleDarts 1\n"
              "doublesHit 1\ndouble D20 1 1\nrecent 16500\n");
    EXPECT_EQ(kept.substr(kept.find("profile 501")),
              "profile 501 PLAYER 1\nlegsPlayed 37\nlegsWon 15\nbestLeg 17\ndarts 1107\npoints 20418\n"
              "firstNineDarts 0\nfirstNinePoints 0\nhighestCheckout 104\noneEighties 2\ndoubleDarts 0\ndoublesHit 0\n"
              "recent\n");

    // The panel opens on the 301 just played.
    t->driver().tapButton(game::playAgainStyle);  // the start screen
    t->driver().frames(1);
    t->driver().tapButton(game::statsStyle);
    lifetime = t->state()["lifetime"];
    EXPECT_EQ(lifetime["game"], 301);
    EXPECT_EQ(lifetime["legsPlayed"], 1);
    EXPECT_EQ(lifetime["recent"], nlohmann::json::array({165.0}));
}

// In a game of two on one phone each person's legs go under their own profile; the panel shows
// either, and the leg-over table names them.
TEST_F(Lifetime, TwoPeopleOnThePhoneEachKeepTheirOwnFigures) {
    auto t = game();
    t->driver().runLine("option opponent human");
    t->driver().runLine("option profile ANN");
    t->driver().runLine("option profile2 BOB  LEE");  // a name of two words, spaces collapsed
    EXPECT_EQ(t->mc().options().playerTwoProfile, "BOB LEE");
    game::MatchController& mc = t->mc();
    bot::ScriptedPlayer player(t->game(), t->driver());
    t->startLeg(501);
    t->driver().setField("playerOneRemaining", "220");
    t->driver().setField("playerOneTurnStart", "220");
    t->driver().setField("horizontalGaugeSpeed", "0");  // the gauges stand at their centre
    t->driver().setField("verticalGaugeSpeed", "0");
    const auto throwAt = [&](const std::string& area) {
        const engine::Vector3 p = player.aimPoint(area);
        for (int tap = 0; tap < 3; ++tap) t->driver().tap(p.x, p.y);
        ASSERT_TRUE(t->runUntil(
            [&] { return mc.state() == game::GameState::Aiming || mc.state() == game::GameState::LegOver; }, 2000))
            << area;
    };
    for (const char* area : {"T20", "T20", "T20"}) throwAt(area);
    ASSERT_EQ(mc.standing().currentPlayer, 2);
    for (const char* area : {"S01", "S01", "D25"}) throwAt(area);
    ASSERT_EQ(mc.standing().currentPlayer, 1);
    throwAt("D20");
    ASSERT_EQ(mc.state(), game::GameState::LegOver);
    t->driver().frames(1);
    nlohmann::json s = t->state();
    const nlohmann::json& profiles = s["lifetime"]["profiles"];
    EXPECT_EQ(profiles["ANN"]["501"]["legsWon"], 1);
    EXPECT_EQ(profiles["ANN"]["501"]["bestLeg"], 4);
    EXPECT_EQ(profiles["BOB LEE"]["501"]["legsPlayed"], 1);
    EXPECT_EQ(profiles["BOB LEE"]["501"]["legsWon"], 0);
    EXPECT_EQ(profiles["BOB LEE"]["501"]["average"], 52.0);  // 1 + 1 + 50 in three darts
    EXPECT_FALSE(profiles.contains("PLAYER 1"));
    EXPECT_FALSE(profiles.contains("PLAYER 2"));
    std::vector<std::string> texts;
    for (const auto& g : s["gui"])
        if (g.contains("text")) texts.push_back(g["text"]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "BOB LEE"), texts.end()) << "the leg-over table names player 2";

    // Back on the start screen the panel shows ANN's figures, and its profile button BOB LEE's.
    t->driver().tapButton(game::matchAgainStyle);
    t->driver().frames(1);
    t->driver().tapButton(game::statsStyle);
    EXPECT_EQ(t->state()["lifetime"]["profile"], "ANN");
    const engine::Vector3 who = game::layout::centreOf(game::layout::lifetimeProfileButton);
    t->driver().guiTap(who.x, who.y);
    s = t->state();
    EXPECT_EQ(s["lifetime"]["profile"], "BOB LEE");
    EXPECT_EQ(s["lifetime"]["legsPlayed"], 1);
    // A second Reset there clears BOB LEE's figures only.
    t->driver().tapButton(game::statsResetStyle);
    s = t->state();
    EXPECT_EQ(s["lifetime"]["profiles"]["BOB LEE"]["501"]["legsPlayed"], 0);
    EXPECT_EQ(s["lifetime"]["profiles"]["ANN"]["501"]["legsPlayed"], 1);
}

TEST_F(Lifetime, ANameThatIsNotOneIsRefusedByTheDriver) {
    auto t = game(false);
    for (const char* line : {"option profile  ", "option profile2 SEVENTEEN LETTERS", "option profile caf\xC3\xA9"})
        EXPECT_THROW(t->driver().runLine(line), app::ScriptError) << line;
    EXPECT_EQ(t->mc().options().playerOneProfile, "PLAYER 1");
    EXPECT_EQ(t->mc().options().playerTwoProfile, "PLAYER 2");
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

// A record the game cannot read is never lost: it is kept aside under a name with the time, the
// player is told where, and the numbers start afresh in a good record beside it.
TEST_P(CorruptRecord, IsKeptAsideAndTheNumbersStartAfresh) {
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
    const std::string kept = "kept as lifetime-stats.txt.unreadable-";
    ASSERT_NE(warning.find(kept), std::string::npos) << warning;
    const fs::path aside = folder_ / warning.substr(warning.find(kept) + 8);
    EXPECT_EQ(bytesOf(aside), c.text);

    // The next leg is kept as a good record again; the one kept aside stays as it was.
    playShortLeg(*t);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(bytesOf(file()), figures(1, 1, 4, 4, 220, 40, 1, 1));
    EXPECT_EQ(bytesOf(aside), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lifetime, CorruptRecord,
    ::testing::Values(
        CorruptCase{"Empty", "", "first line"}, CorruptCase{"NotOurs", "\x89PNG\r\n\x1a\n", "first line"},
        CorruptCase{"CutShort", record(3, 1, 20, 60, 900, 40, 0).substr(0, 60), "missing"},
        CorruptCase{"Doubled", record(3, 1, 20, 60, 900, 40, 0) + "legsPlayed 4\n", "second time"},
        CorruptCase{"NotANumber", "darts lifetime statistics 1\nlegsPlayed x\n", "legsPlayed"},
        CorruptCase{"Negative", "darts lifetime statistics 1\nlegsPlayed -2\n", "legsPlayed"},
        CorruptCase{"PastTheLargestCount", "darts lifetime statistics 1\nlegsPlayed 2147483648\n", "legsPlayed"},
        CorruptCase{"MoreWonThanPlayed", record(3, 4, 20, 60, 900, 40, 0), "won"},
        // The layout with profiles.
        CorruptCase{"AProfileWithoutAName", "darts lifetime statistics 2\nprofile 501\n", "a name"},
        CorruptCase{"AProfileCutShort", figures(3, 1, 20, 60, 900, 40, 0).substr(0, 90), "missing"},
        CorruptCase{"AProfileTwice", figures(3, 1, 20, 60, 900, 40, 0) + "profile 501 PLAYER 1\n", "second time"},
        CorruptCase{"MoreHitsThanDartsAtADouble", figures(3, 1, 20, 60, 900, 40, 0) + "double D16 2 3\n", "'double'"},
        CorruptCase{"NoSuchDouble", figures(3, 1, 20, 60, 900, 40, 0) + "double D21 2 1\n", "'double'"},
        CorruptCase{"AnAverageNoLegHas", figures(3, 1, 20, 60, 900, 40, 0) + "recent 18100\n", "'recent'"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct TolerantCase {
    const char* name;
    std::string text;
    std::string written;  // the record after one more leg of four darts won with 40
};

class TolerantRecord : public Lifetime, public ::testing::WithParamInterface<TolerantCase> {};

// What a careful reader accepts is read, and what a newer version wrote is written back.
TEST_P(TolerantRecord, IsReadAndKeptWithWhatItDoesNotKnow) {
    std::ofstream(file(), std::ios::binary) << GetParam().text;
    auto t = game();
    const nlohmann::json lifetime = t->state()["lifetime"];
    EXPECT_EQ(lifetime["warning"], "");
    EXPECT_EQ(lifetime["legsPlayed"], 5);
    EXPECT_EQ(lifetime["highestCheckout"], 81);
    playShortLeg(*t);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(bytesOf(file()), GetParam().written);
    // The record and its lock, and the profile's accuracy with its own: nothing kept aside.
    std::set<std::string> here;
    for (const auto& entry : fs::directory_iterator(folder_)) here.insert(entry.path().filename().string());
    EXPECT_EQ(here, (std::set<std::string>{"accuracy.txt", "accuracy.txt.lock", "lifetime-stats.txt",
                                           "lifetime-stats.txt.lock"}))
        << "nothing kept aside";
}

std::string crlf(std::string text) {
    for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, "\r");
    return text;
}

const std::string five = record(5, 2, 18, 120, 2400, 81, 3);
const std::string six = figures(6, 3, 4, 124, 2620, 81, 4, 1);

INSTANTIATE_TEST_SUITE_P(
    Lifetime, TolerantRecord,
    ::testing::Values(
        TolerantCase{"WindowsLineEnds", crlf(five), six}, TolerantCase{"ByteOrderMark", "\xEF\xBB\xBF" + five, six},
        TolerantCase{"SpacesAndTabs",
                     "darts lifetime statistics 1  \nlegsPlayed   5 \n\tlegsWon 2\nbestLeg 18\t\ndarts 120\n"
                     "points 2400\nhighestCheckout 81\noneEighties 3   \n",
                     six},
        TolerantCase{"PlusSigns",
                     "darts lifetime statistics 1\nlegsPlayed +5\nlegsWon +2\nbestLeg 18\ndarts 120\npoints "
                     "2400\nhighestCheckout +81\noneEighties 3\n",
                     six},
        TolerantCase{"NoLastLineEnd", five.substr(0, five.size() - 1), six},
        TolerantCase{"ANewerVersionOfTheOldLayout",
                     "darts lifetime statistics 1\nlegsPlayed 5\nlegsWon 2\nnineDarters 1\nbestLeg 18\ndarts 120\n"
                     "points 2400\nhighestCheckout 81\noneEighties 3\nprofile Ann\n",
                     "darts lifetime statistics 2\nnineDarters 1\nold profile Ann" + six.substr(six.find('\n'))},
        TolerantCase{"ANewerVersion",
                     "darts lifetime statistics 3\nowner Ann\nprofile 501 PLAYER 1\nlegsPlayed 5\nlegsWon 2\n"
                     "nineDarters 1\nbestLeg 18\ndarts 120\npoints 2400\nfirstNineDarts 0\nfirstNinePoints 0\n"
                     "highestCheckout 81\noneEighties 3\ndoubleDarts 0\ndoublesHit 0\nrecent\n",
                     "darts lifetime statistics 3\nowner Ann" + six.substr(six.find('\n')) + "nineDarters 1\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Lifetime, TheGamePrintsTheWarningOnStandardErrorOnce) {
    std::ofstream(file(), std::ios::binary) << "nonsense\n";
    const fs::path err = folder_.string() + ".stderr.txt";
    const std::string command = std::string("printf 'frames 1\\n' | DARTS_DATA_DIR=\"") + folder_.string() + "\" \"" +
                                DARTS_EXECUTABLE + "\" --headless > /dev/null 2> \"" + err.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string said = bytesOf(err);
    EXPECT_EQ(said.rfind("darts: the lifetime statistics start afresh: lifetime-stats.txt: the first line is not "
                         "'darts lifetime statistics 2'; the record is kept as lifetime-stats.txt.unreadable-",
                         0),
              0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // Told once: the next run finds no record and says nothing.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(bytesOf(err), "");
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
    EXPECT_EQ(bytesOf(file()), figures(6, 3, 4, 124, 2620, 81, 4, 1));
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

    t->driver().tapButton(game::statsStyle);
    ASSERT_EQ(t->mc().state(), game::GameState::Selecting);
    s = t->state();
    std::vector<std::string> texts;
    for (const auto& g : s["gui"])
        if (g.contains("text")) texts.push_back(g["text"]);
    for (const char* text : {"LIFETIME STATISTICS",
                             "PLAYER 1",
                             "PROFILE",
                             "GAME",
                             "501",
                             "Legs played",
                             "5",
                             "Legs won",
                             "2",
                             "Best leg (darts)",
                             "18",
                             "3-dart average",
                             "60.00",
                             "Highest checkout",
                             "81",
                             "180s",
                             "3",
                             "First 9 average",
                             "-",
                             "Checkouts",
                             "NO LEGS YET",
                             "DOUBLES: NO DARTS YET"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text << " is not on the panel";

    t->driver().tapButton(game::statsResetStyle);
    EXPECT_EQ(t->state()["lifetime"]["legsPlayed"], 0);
    EXPECT_EQ(bytesOf(file()), figures(0, 0, 0, 0, 0, 0, 0));

    t->driver().tapButton(game::statsCloseStyle);
    EXPECT_FALSE(t->game().statsBoard()->lifetimeOpen);
    t->driver().tapButton(game::statsStyle);  // open again: 501 still starts a leg under it, and closes it
    ASSERT_TRUE(t->game().statsBoard()->lifetimeOpen);
    t->driver().tapButton(game::play501Style);
    EXPECT_EQ(t->mc().state(), game::GameState::Aiming);
    EXPECT_EQ(t->mc().standing().playerOneRemaining, 501);
    t->driver().frames(1);
    EXPECT_FALSE(t->game().statsBoard()->lifetimeOpen);
}

}  // namespace

namespace {

// A store whose writes all fail, as a full disk or a folder without write permission would. It
// counts the lifetime statistics' writes and warnings; the other records kept through the same
// store (each profile's accuracy) are not this test's.
class FailingStore : public game::RecordStore {
public:
    Outcome update(const std::string& name, const Merge& merge) override {
        std::string unreadable;
        if (merge(std::nullopt, unreadable) && name == game::lifetimeRecordName) ++writes;
        return {"cannot write " + name + ": no space left", "", ""};
    }
    void warn(const std::string& message) override {
        if (message.rfind("the lifetime statistics", 0) == 0) warnings.push_back(message);
    }
    std::string startAfresh(const std::string&) override { return "nothing to clear"; }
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
    t->driver().tapButton(game::playAgainStyle);
    playShortLeg(*t);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(store.writes, 2);
    ASSERT_EQ(store.warnings.size(), 1u);
    EXPECT_EQ(store.warnings[0],
              "the lifetime statistics were not kept: cannot write lifetime-stats.txt: no space left");
    EXPECT_EQ(t->state()["lifetime"]["legsPlayed"], 2);
}

namespace {

// Runs the game's headless driver in a process of its own on `script`, with the test's data
// folder, as the user `uid` when given (the tests may run as root, who may read any file).
// `beforeScript` runs once the program is up and waiting for its script, with its process id.
// Returns the program's standard error.
// A copy of the game and its scene that another user may run, for a test that drops root: the
// checkout itself may lie in a folder only its owner enters.
struct StagedGame {
    fs::path folder, executable, scene, libraries;
    StagedGame() {
        folder = fs::temp_directory_path() / ("darts-staged-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        executable = folder / "darts";
        fs::copy_file(DARTS_EXECUTABLE, executable);
        // The sanitizer build's game loads the window's driver from a folder of its build.
        const fs::path driver = fs::path(DARTS_EXECUTABLE).parent_path() / "mesa-driver";
        if (fs::is_directory(driver)) {
            libraries = folder / "mesa-driver";
            fs::copy(driver, libraries, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        }
        fs::copy(fs::path(DARTS_SOURCE_DIR) / "assets", folder / "assets", fs::copy_options::recursive);
        scene = folder / "assets" / "scene.json";
        // Everyone may enter the folders and read the files; the game may be run.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_symlink())  // a link's permissions would be its target's
                fs::permissions(entry.path(), entry.is_directory() || entry.path() == executable
                                                  ? fs::perms::owner_all | fs::perms::group_read |
                                                        fs::perms::group_exec | fs::perms::others_read |
                                                        fs::perms::others_exec
                                                  : fs::perms::owner_read | fs::perms::owner_write |
                                                        fs::perms::group_read | fs::perms::others_read);
    }
    ~StagedGame() { fs::remove_all(folder); }
};

std::string runDarts(const fs::path& folder, const std::string& script,
                     const std::function<void(pid_t)>& beforeScript = {}, std::optional<uid_t> uid = {},
                     const StagedGame* staged = nullptr) {
    const std::string errFile = folder.string() + ".stderr.txt";
    int input[2];
    if (::pipe(input) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input[0], 0);
        ::close(input[0]);
        ::close(input[1]);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(err, 2);
        const int out = ::open("/dev/null", O_WRONLY);
        ::dup2(out, 1);
        if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0)) ::_exit(97);
        ::setenv("DARTS_DATA_DIR", folder.c_str(), 1);
        if (staged && !staged->libraries.empty()) ::setenv("LD_LIBRARY_PATH", staged->libraries.c_str(), 1);
        if (staged)
            ::execl(staged->executable.c_str(), staged->executable.c_str(), "--headless", "--scene",
                    staged->scene.c_str(), static_cast<char*>(nullptr));
        else
            ::execl(DARTS_EXECUTABLE, DARTS_EXECUTABLE, "--headless", static_cast<char*>(nullptr));
        ::_exit(98);
    }
    ::close(input[0]);
    if (beforeScript) beforeScript(pid);
    (void)!::write(input[1], script.data(), script.size());
    ::close(input[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const std::string said = bytesOf(errFile);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit status " + std::to_string(status) + ": " + said;
    return said;
}

// Opens the Stats panel and presses Reset: the record is written at once.
const char* const resetScript = "frames 1\ntap-button Stats\ntap-button StatsReset\nframes 1\n";

}  // namespace

// Games in separate processes finishing legs at the same time keep every leg: each change reads
// the record as it is now and writes it back under the lock.
TEST_F(Lifetime, ConcurrentGamesInSeparateProcessesKeepEveryLeg) {
    std::ofstream(file(), std::ios::binary) << record(5, 2, 18, 120, 2400, 81, 3);
    constexpr int games = 4, legsEach = 3;
    std::vector<pid_t> children;
    for (int g = 0; g < games; ++g) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto t = game();
            for (int leg = 0; leg < legsEach && !HasFailure(); ++leg) {
                if (leg > 0) t->driver().tapButton(game::playAgainStyle);
                playShortLeg(*t);
            }
            ::_exit(HasFailure() ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    constexpr int legs = games * legsEach;
    EXPECT_EQ(bytesOf(file()), figures(5 + legs, 2 + legs, 4, 120 + 4 * legs, 2400 + 220 * legs, 81, 3 + legs, legs));
}

// A game kept open on the start screen while another plays does not write its old numbers back,
// and shows the other game's legs when the panel opens.
TEST_F(Lifetime, AGameKeptOpenSeesAndKeepsTheLegsOfAnother) {
    std::ofstream(file(), std::ios::binary) << record(5, 2, 18, 120, 2400, 81, 3);
    auto open = game();
    auto other = game();
    playShortLeg(*other);
    ASSERT_FALSE(HasFatalFailure());
    open->driver().frames(1);
    open->driver().tapButton(game::statsStyle);
    EXPECT_EQ(open->state()["lifetime"]["legsPlayed"], 6);
    playShortLeg(*open);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(bytesOf(file()), figures(7, 4, 4, 128, 2840, 81, 5, 2));
}

// A symbolic link planted at the names the game writes its temporary file under (the old fixed
// name, and the next ones of the new scheme for this very process) leads nowhere: the write
// opens its file exclusively and never through a link, so nothing lands outside the data folder.
TEST_F(Lifetime, ALinkPlantedAtTheTemporaryNameWritesNothingOutside) {
    const fs::path outside = folder_.string() + ".outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::ofstream(outside / "precious.txt") << "keep me";
    std::ofstream(file(), std::ios::binary) << record(5, 2, 18, 120, 2400, 81, 3);
    const std::string said = runDarts(folder_, resetScript, [&](pid_t pid) {
        const std::string name = game::lifetimeRecordName;
        fs::create_symlink(outside / "precious.txt", folder_ / (name + ".new"));
        for (int n = 0; n < 10; ++n)
            fs::create_symlink(n % 2 ? outside / "precious.txt" : outside / ("stolen-" + std::to_string(n)),
                               folder_ / (name + "." + std::to_string(pid) + "." + std::to_string(n) + ".tmp"));
    });
    EXPECT_EQ(said, "");
    EXPECT_EQ(bytesOf(outside / "precious.txt"), "keep me");
    std::set<std::string> there;
    for (const auto& entry : fs::directory_iterator(outside)) there.insert(entry.path().filename().string());
    EXPECT_EQ(there, std::set<std::string>{"precious.txt"});
    EXPECT_EQ(bytesOf(file()), figures(0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(fs::is_symlink(file()));
    // The planted links are left-over temporaries to the game: taken away.
    std::set<std::string> here;
    for (const auto& entry : fs::directory_iterator(folder_)) here.insert(entry.path().filename().string());
    // (The statistics panel reads each profile's accuracy too, under a lock of its own.)
    EXPECT_EQ(here, (std::set<std::string>{"accuracy.txt.lock", "lifetime-stats.txt", "lifetime-stats.txt.lock"}));
}

// A record the player keeps elsewhere through a link stays a link, and its file gets the legs.
TEST_F(Lifetime, ASymlinkedRecordIsWrittenThrough) {
    const fs::path elsewhere = folder_.string() + ".elsewhere";
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "mine.txt", std::ios::binary) << record(5, 2, 18, 120, 2400, 81, 3);
    fs::create_symlink(elsewhere / "mine.txt", file());
    auto t = game();
    EXPECT_EQ(t->state()["lifetime"]["legsPlayed"], 5);
    playShortLeg(*t);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(bytesOf(elsewhere / "mine.txt"), figures(6, 3, 4, 124, 2620, 81, 4, 1));
}

// An intact record the game may not open (mode 000) is kept aside as it is, with one warning;
// the numbers start afresh beside it.
TEST_F(Lifetime, ARecordTheGameMayNotReadIsKeptAside) {
    // Root reads any file: the game then runs as the unprivileged user, from a copy it may reach
    // (the checkout may lie in a folder only root enters), on a record in a folder of its own.
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    std::optional<StagedGame> staged;
    if (root) staged.emplace();
    const fs::path folder = fs::temp_directory_path() / ("darts-unreadable-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path record5 = folder / game::lifetimeRecordName;
    std::ofstream(record5, std::ios::binary) << record(5, 2, 18, 120, 2400, 81, 3);
    if (root) {
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(record5.c_str(), nobody, nobody), 0);
    }
    fs::permissions(record5, fs::perms::none);
    const std::string said = runDarts(folder, std::string(resetScript) + "state\n", {},
                                      root ? std::optional<uid_t>(nobody) : std::nullopt, staged ? &*staged : nullptr);
    EXPECT_EQ(said.rfind("darts: the lifetime statistics start afresh: cannot read ", 0), 0u) << said;
    EXPECT_NE(said.find("Permission denied; the record is kept as lifetime-stats.txt.unreadable-"), std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    fs::path aside;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("lifetime-stats.txt.unreadable-", 0) == 0) aside = entry.path();
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(fs::status(aside).permissions() & fs::perms::all, fs::perms::none) << "kept as it was";
    fs::permissions(aside, fs::perms::owner_read);
    EXPECT_EQ(bytesOf(aside), record(5, 2, 18, 120, 2400, 81, 3));
    EXPECT_EQ(bytesOf(record5), "darts lifetime statistics 2\n") << "a reset of figures there are none of";
    fs::remove_all(folder);
}

namespace {

game::PlayerStats legOf(int32_t darts, int32_t points) {
    game::PlayerStats leg;
    leg.darts = darts;
    leg.points = points;
    return leg;
}

}  // namespace

// The chart's figures: each leg's three-dart average, the latest 20 only, oldest first; a record
// with them reads back to the same figures.
TEST(LifetimeRecord, KeepsTheLatestTwentyLegsAveragesAndReadsBackWhatItWrote) {
    game::LifetimeRecord record;
    for (int32_t leg = 1; leg <= 25; ++leg) record.figures("ANN", 501).addLeg(legOf(30, 400 + leg * 10), leg % 2 == 0);
    const std::vector<int32_t>& recent = record.figures("ANN", 501).recent;
    ASSERT_EQ(recent.size(), 20u);
    EXPECT_EQ(recent.front(), 4600);  // leg 6: 3 x 460 / 30
    EXPECT_EQ(recent.back(), 6500);   // leg 25: 3 x 650 / 30
    record.figures("ANN", 301).addLeg(legOf(18, 301), true);
    std::string error;
    const std::optional<game::LifetimeRecord> back = game::LifetimeRecord::fromText(record.toText(), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, record);
    EXPECT_EQ(back->figures("ANN", 301).bestLeg, 18);
    EXPECT_EQ(back->figures("ANN", 501).legsWon, 12);
    EXPECT_EQ(back->figures("BOB", 501).legsPlayed, 0) << "a profile with no legs has empty figures";
}
