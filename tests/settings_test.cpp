// The start screen's choices kept between runs: written to the user's data folder (a scratch
// folder here) and read back, and a record that is missing or makes no sense gives the defaults
// with one line of warning, never a failed start.
#include "app/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/UserData.h"
#include "game/MatchScreens.h"
#include "tests/support/TestGame.h"

using namespace testing_support;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = scratchDir(std::string("settings.") + info->name());
        setenv("DARTS_DATA_DIR", folder_.c_str(), 1);
    }
    void TearDown() override { unsetenv("DARTS_DATA_DIR"); }

    void writeRecord(const std::string& text) { std::ofstream(folder_ / app::settingsRecord) << text; }
    std::string readRecord() {
        std::ifstream in(folder_ / app::settingsRecord);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
};

const game::MatchOptions chosen{3, 2, true, false, false};  // hints off too

}  // namespace

TEST_F(Settings, SavedAndReadBack) {
    EXPECT_EQ(app::saveSettings(chosen), "");
    EXPECT_TRUE(std::filesystem::exists(folder_ / app::settingsRecord));
    const app::ReadSettings read = app::loadSettings();
    EXPECT_EQ(read.warning, "");
    EXPECT_TRUE(read.options == chosen);
}

// The players' names are kept with the other choices.
TEST_F(Settings, ThePlayersNamesAreKeptWithTheChoices) {
    game::MatchOptions named = chosen;
    named.playerOneProfile = "ANN";
    named.playerTwoProfile = "BOB LEE";
    EXPECT_EQ(app::saveSettings(named), "");
    const nlohmann::json saved = nlohmann::json::parse(readRecord());
    EXPECT_EQ(saved["profile"], "ANN");
    EXPECT_EQ(saved["profile2"], "BOB LEE");
    const app::ReadSettings read = app::loadSettings();
    EXPECT_EQ(read.warning, "");
    EXPECT_TRUE(read.options == named);
    // A record from before profiles names nobody: the default profiles.
    writeRecord(R"({"level": 3, "legs": 2})");
    EXPECT_EQ(app::loadSettings().options.playerOneProfile, "PLAYER 1");
    EXPECT_EQ(app::loadSettings().options.playerTwoProfile, "PLAYER 2");
}

TEST_F(Settings, NoRecordGivesTheDefaultsWithoutAWarning) {
    const app::ReadSettings read = app::loadSettings();
    EXPECT_EQ(read.warning, "");
    game::MatchOptions newPlayer;
    newPlayer.opponentAsked = false;  // and a new player is asked for a first opponent
    EXPECT_TRUE(read.options == newPlayer);
}

namespace {
bool asksForAnOpponent(TestGame& t) {
    const nlohmann::json state = t.state();
    for (const auto& item : state["gui"])
        if (item.value("text", "") == "NEW HERE? PICK YOUR FIRST OPPONENT") return true;
    return false;
}
}  // namespace

// A new player is asked once how strong a computer they want: an answer sets the level, a leg
// started unanswered keeps the champion, and neither is asked again after a restart. A record
// from before the question is a player who has played, and is not asked.
TEST_F(Settings, ANewPlayerIsAskedOnceForAFirstOpponent) {
    struct Case {
        const char* what;
        const char* tap;  // the button tapped on the first start screen
        int32_t level;    // the level kept
    };
    for (const Case& c : {Case{"new to darts", "StatsChoice:1", 1}, Case{"plays a lot", "StatsChoice:3", 7},
                          Case{"the champion", "StatsChoice:4", 9}, Case{"no answer, a leg", "Play501", 9}}) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(folder_ / app::settingsRecord);
        {
            TestGame t;
            std::ostringstream warnings;
            app::SettingsKeeper keeper(t.mc(), warnings);
            t.driver().frames(1);
            ASSERT_TRUE(asksForAnOpponent(t));
            t.driver().tapButton(c.tap);
            t.driver().frames(1);
            EXPECT_FALSE(asksForAnOpponent(t));
            keeper.afterFrame();
        }
        TestGame next;
        std::ostringstream warnings;
        app::SettingsKeeper keeper(next.mc(), warnings);
        next.driver().frames(1);
        EXPECT_FALSE(asksForAnOpponent(next)) << readRecord();
        EXPECT_EQ(next.mc().options().computerLevel, c.level);
        EXPECT_FALSE(next.mc().options().playerTwoHuman);
    }
    writeRecord("{\"legs\": 2}\n");
    TestGame old;
    std::ostringstream warnings;
    app::SettingsKeeper keeper(old.mc(), warnings);
    old.driver().frames(1);
    EXPECT_FALSE(asksForAnOpponent(old));
}

TEST_F(Settings, ASettingLeftOutKeepsItsDefault) {
    writeRecord(R"({"legs": 5})");
    const app::ReadSettings read = app::loadSettings();
    EXPECT_EQ(read.warning, "");
    game::MatchOptions expected;
    expected.matchLegs = 5;
    EXPECT_TRUE(read.options == expected);
}

// What a careful reader accepts: either line end, a byte-order mark; and settings a newer
// version keeps are left in the record when this one writes its own.
TEST_F(Settings, ARecordOfAnotherEditorOrANewerVersionIsReadAndItsOtherSettingsKept) {
    writeRecord("\xEF\xBB\xBF{\r\n \"legs\": 5,\r\n \"theme\": \"dark\",\r\n \"level\": 2\r\n}\r\n");
    app::ReadSettings read = app::loadSettings();
    EXPECT_EQ(read.warning, "");
    game::MatchOptions expected;
    expected.matchLegs = 5;
    expected.computerLevel = 3;  // the old scale's level 2, a pub player, is level 3 of nine
    EXPECT_TRUE(read.options == expected);
    expected.computerLevel = 4;
    ASSERT_EQ(app::saveSettings(expected), "");
    const nlohmann::json saved = nlohmann::json::parse(readRecord());
    EXPECT_EQ(saved["theme"], "dark");
    EXPECT_EQ(saved["computerLevel"], 4);
    EXPECT_EQ(saved["level"], 2);  // for a game from before the nine levels
    EXPECT_EQ(saved["legs"], 5);
    EXPECT_TRUE(app::loadSettings().options == expected);
}

// A record from before the nine levels keeps its meaning: each of the five old levels becomes
// the one that plays most like it (the champion stays the champion); a record with the nine
// levels' own key goes by that.
TEST_F(Settings, AnOldLevelBecomesTheLevelThatPlaysLikeIt) {
    const std::pair<const char*, int32_t> cases[] = {
        {R"({"level": 1})", 1},         {R"({"level": 2})", 3}, {R"({"level": 3})", 5},
        {R"({"level": 4})", 7},         {R"({"level": 5})", 9}, {R"({"level": 3, "computerLevel": 6})", 6},
        {R"({"computerLevel": 8})", 8},
    };
    for (const auto& [record, level] : cases) {
        SCOPED_TRACE(record);
        const app::ReadSettings read = app::parseSettings(record);
        EXPECT_EQ(read.warning, "");
        EXPECT_EQ(read.options.computerLevel, level);
    }
    EXPECT_NE(app::parseSettings(R"({"level": 6})").warning, "");
    EXPECT_NE(app::parseSettings(R"({"computerLevel": 10})").warning, "");
}

// The level on both sides of each of its edges, on either scale: a whole number in range is
// taken, anything else (a fraction included) makes the record unreadable.
TEST_F(Settings, TheLevelIsTakenOnlyAsAWholeNumberInItsRange) {
    const std::pair<const char*, int32_t> cases[] = {
        {R"({"computerLevel": 1})", 1},  {R"({"computerLevel": 9})", 9},   {R"({"computerLevel": 0})", 0},
        {R"({"computerLevel": 10})", 0}, {R"({"computerLevel": 2.5})", 0}, {R"({"computerLevel": -1})", 0},
        {R"({"level": 1})", 1},          {R"({"level": 5})", 9},           {R"({"level": 0})", 0},
        {R"({"level": 6})", 0},          {R"({"level": 2.5})", 0},         {R"({"level": 4.999})", 0},
    };
    for (const auto& [record, level] : cases) {
        SCOPED_TRACE(record);
        const app::ReadSettings read = app::parseSettings(record);
        if (level == 0) {
            EXPECT_NE(read.warning.find("a whole number from 1 to "), std::string::npos) << read.warning;
            EXPECT_EQ(read.options.computerLevel, game::MatchOptions{}.computerLevel);
        } else {
            EXPECT_EQ(read.warning, "");
            EXPECT_EQ(read.options.computerLevel, level);
        }
    }
}

// What the JSON library would let through is refused with the place in the record.
TEST_F(Settings, ADoubledKeyOrBytesAfterTheValueAreRefusedWithTheirPlace) {
    EXPECT_EQ(app::parseSettings("{\"level\": 3,\n \"level\": 4}").warning,
              "settings.json: line 2, column 2: the key \"level\" a second time in one object; using the default "
              "settings");
    EXPECT_EQ(app::parseSettings(std::string("{\"level\": 3}\0{\"level\": 4}", 25)).warning,
              "settings.json: line 1, column 13: bytes after the end of the JSON value; using the default settings");
}

struct BadRecord {
    const char* name;
    const char* text;
};

class UnreadableSettings : public Settings, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(UnreadableSettings, GiveTheDefaultsAndOneLineOfWarning) {
    // Every other setting in the record is a good one, so nothing of it may survive.
    writeRecord(GetParam().text);
    const app::ReadSettings read = app::loadSettings();
    EXPECT_TRUE(read.options == game::MatchOptions{});
    EXPECT_NE(read.warning.find(app::settingsRecord), std::string::npos) << read.warning;
    EXPECT_EQ(read.warning.find('\n'), std::string::npos) << read.warning;
    // Never lost: kept aside as it was, under the name the warning gives.
    const std::string kept = "the record is kept as ";
    ASSERT_NE(read.warning.find(kept), std::string::npos) << read.warning;
    const std::string aside = read.warning.substr(read.warning.find(kept) + kept.size());
    EXPECT_EQ(aside.rfind("settings.json.unreadable-", 0), 0u) << aside;
    std::ifstream in(folder_ / aside.substr(0, aside.find(';')), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), GetParam().text);
    EXPECT_FALSE(std::filesystem::exists(folder_ / app::settingsRecord));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnreadableSettings,
    ::testing::Values(BadRecord{"Empty", ""}, BadRecord{"CutShort", R"({"level": 3, "legs)"},
                      BadRecord{"NotAnObject", "[3, 2]"}, BadRecord{"LevelSix", R"({"legs": 2, "level": 6})"},
                      BadRecord{"LevelAsText", R"({"legs": 2, "level": "3"})"},
                      BadRecord{"FourLegs", R"({"level": 3, "legs": 4})"},
                      BadRecord{"UnknownOpponent", R"({"level": 3, "opponent": "robot"})"},
                      BadRecord{"SoundAsBoolean", R"({"level": 3, "sound": false})"},
                      BadRecord{"HintsAsBoolean", R"({"level": 3, "hints": true})"},
                      BadRecord{"Binary", "\x89PNG\r\n\x1a\n"},
                      BadRecord{"LevelPast32Bits", R"({"legs": 2, "level": 4294967297})"},
                      BadRecord{"LegsPast64Bits", R"({"legs": 18446744073709551617})"},
                      BadRecord{"NegativeLevel", R"({"level": -4294967291})"},
                      BadRecord{"TwiceTheSameKey", "{\"level\": 3,\n \"level\": 4}"},
                      BadRecord{"ProfilePastSixteenLetters", R"({"level": 3, "profile": "SEVENTEEN LETTERS"})"},
                      BadRecord{"ProfileAsNumber", R"({"level": 3, "profile2": 2})"},
                      BadRecord{"ProfileEmpty", R"({"level": 3, "profile": ""})"},
                      BadRecord{"ProfileWithALineBreak", R"({"level": 3, "profile": "A\nB"})"},
                      BadRecord{"DeeplyNested",
                                "{\"level\": [[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
                                "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[]"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The game as the window and the browser run it: the kept choices are on the start screen, a
// tap on a choice is kept, and a corrupt record still starts the game.
TEST_F(Settings, TheGameStartsWithTheKeptChoicesAndKeepsNewOnes) {
    ASSERT_EQ(app::saveSettings(chosen), "");
    {
        TestGame t;
        std::ostringstream warnings;
        app::SettingsKeeper keeper(t.mc(), warnings);
        EXPECT_TRUE(t.mc().options() == chosen);
        EXPECT_EQ(warnings.str(), "");
        t.driver().frames(1);
        t.driver().tapButton(game::legsStyle(2));  // 2 -> first to 3
        keeper.afterFrame();
    }
    TestGame next;
    std::ostringstream warnings;
    app::SettingsKeeper keeper(next.mc(), warnings);
    game::MatchOptions expected = chosen;
    expected.matchLegs = 3;
    EXPECT_TRUE(next.mc().options() == expected) << readRecord();
}

TEST_F(Settings, ACorruptRecordStartsTheDefaultGameWithOneWarning) {
    writeRecord("{\"level\": ");
    TestGame t;
    std::ostringstream warnings;
    app::SettingsKeeper keeper(t.mc(), warnings);
    EXPECT_TRUE(t.mc().options() == game::MatchOptions{});
    const std::string text = warnings.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    t.startLeg(501);
    EXPECT_EQ(t.mc().state(), game::GameState::Aiming);
}

TEST_F(Settings, AFolderThatCannotBeWrittenCostsTheSettingsNotTheGame) {
    // The data folder is a file: nothing can be kept in it.
    const std::filesystem::path blocked = folder_ / "blocked";
    std::ofstream(blocked) << "x";
    setenv("DARTS_DATA_DIR", blocked.c_str(), 1);
    TestGame t;
    std::ostringstream warnings;
    app::SettingsKeeper keeper(t.mc(), warnings);
    for (int change = 0; change < 3; ++change) {
        t.driver().setField("computerLevel", std::to_string(game::nextLevel(t.mc().options().computerLevel)));
        keeper.afterFrame();
    }
    const std::string text = warnings.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    t.startLeg(301);
    EXPECT_EQ(t.mc().state(), game::GameState::Aiming);
}
