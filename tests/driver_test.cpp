// The headless driver as players and tools run it: the real executable with a script file.
#include "game/Layout.h"
#include "game/practice/PracticeBoard.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct DartsRun {
    int status = -1;
    std::string out, err;
    std::vector<json> stateLines() const {
        std::vector<json> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(json::parse(line));
        return lines;
    }
};

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `darts --headless [options] script.txt` in a fresh folder.
DartsRun runDarts(const std::string& script, const std::string& options = "") {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string("Driver.") + info->name();
    for (char& c : folder)
        if (c == '/') c = '_';
    const std::filesystem::path dir = testing_support::scratchDir(folder);
    std::ofstream(dir / "script.txt") << script;
    const std::string command = "cd \"" + dir.string() + "\" && \"" + DARTS_EXECUTABLE + "\" --headless " + options +
                                " script.txt > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    DartsRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(dir / "out.txt");
    run.err = slurp(dir / "err.txt");
    return run;
}

TEST(Driver, UnknownCommandStopsWithItsLineAndName) {
    const DartsRun run = runDarts("frames 1\nstate\njump 3 4\nstate\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("script.txt:3:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'jump'"), std::string::npos) << run.err;
    // The lines before it ran; the one after it did not.
    EXPECT_EQ(run.stateLines().size(), 1u) << run.out;
}

TEST(Driver, MalformedLinesStopTheScript) {
    for (const char* bad :
         {"frames x", "tap 1", "tap 1 y", "set gameState 1.5", "set computerAimTable 1", "set noSuchField 1"}) {
        SCOPED_TRACE(bad);
        const DartsRun run = runDarts(std::string("frames 1\n") + bad + "\nstate\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("script.txt:2:"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST(Driver, SetFieldThenStateShowsItWithEveryPart) {
    const DartsRun run = runDarts("frames 1\nset gameState 0\nstate\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = run.stateLines();
    ASSERT_EQ(lines.size(), 1u);
    const json& s = lines[0];

    std::vector<std::string> keys;
    for (const auto& [key, value] : s.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"checkout", "cricket", "errors", "fields", "frame", "gui", "hint",
                                              "lifetime", "objects", "practice", "sounds", "stats", "tour"}));

    EXPECT_EQ(s["frame"], 1);
    EXPECT_EQ(s["fields"]["gameState"], 0);  // the load step left -1; the set replaced it
    EXPECT_EQ(s["fields"].size(), game::MatchController::serializedFields().size());
    // Six darts, the aim marker, the dart target and the throw point.
    EXPECT_EQ(s["objects"].size(), 9u);
    EXPECT_FALSE(s["gui"].empty());  // the start screen of the frame that ran
    EXPECT_TRUE(s["errors"].empty());
}

TEST(Driver, ScreenOptionSizesTheGameAndGuiTaps) {
    // The 501 button's centre on the 800x600 reference screen, top-left origin.
    const engine::Vector3 centre = game::layout::centreOf(game::layout::play501Button);
    const std::string at = std::to_string(centre.x) + " ";
    const DartsRun scaled =
        runDarts("frames 1\ngui-tap " + at + std::to_string(centre.y) + "\nstate\n", "--screen 480x320");
    ASSERT_EQ(scaled.status, 0) << scaled.err;
    const json s = scaled.stateLines().at(0);
    EXPECT_EQ(s["fields"]["gameState"], 0);
    EXPECT_EQ(s["fields"]["playerOneRemaining"], 501);

    // The button's pixel place on an 800x600 screen is off the button on a 480x320 one.
    const DartsRun unscaled =
        runDarts("frames 1\ntap " + at + std::to_string(600 - centre.y) + "\nstate\n", "--screen 480x320");
    ASSERT_EQ(unscaled.status, 0) << unscaled.err;
    EXPECT_EQ(unscaled.stateLines().at(0)["fields"]["gameState"], -1);
}

// A button is found by its name where the last frame drew it, on a screen of any size.
TEST(Driver, TapButtonPressesTheButtonOfThatNameOnAnyScreen) {
    for (const char* screen : {"800x600", "480x320", "2532x1170", "390x844"}) {
        SCOPED_TRACE(screen);
        const DartsRun run = runDarts("frames 1\ntap-button Play301\nstate\n", std::string("--screen ") + screen);
        ASSERT_EQ(run.status, 0) << run.err;
        const json s = run.stateLines().at(0);
        EXPECT_EQ(s["fields"]["gameState"], 0);
        EXPECT_EQ(s["fields"]["playerOneRemaining"], 301);
    }
}

// Several buttons of one name (the practice menu's games) are told apart by their place in the
// order drawn; a bare name that fits several is refused rather than guessed.
TEST(Driver, TapButtonTellsButtonsOfOneNameApartByNumber) {
    testing_support::TestGame t;
    t.driver().frames(1);
    t.driver().tapButton(game::practiceStyle);
    const std::vector<std::string> shown = t.driver().buttonsShown();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), game::practiceItemStyle), 5);
    try {
        t.driver().tapButton(game::practiceItemStyle);
        ADD_FAILURE() << "a name of five buttons was taken as one of them";
    } catch (const app::ScriptError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "5 buttons named 'PracticeItem' on the screen: PracticeItem:1 to PracticeItem:5 says which");
    }
    EXPECT_EQ(t.mc().state(), game::GameState::Selecting);
    // The third game of the menu is twenty-seven.
    t.driver().tapButton(std::string(game::practiceItemStyle) + ":3");
    EXPECT_EQ(t.mc().state(), game::GameState::Aiming);
    EXPECT_EQ(t.state()["practice"]["game"], "twenty-seven");
}

TEST(Driver, TheReadmeTableListsEveryCommandAsTheDriverRunsIt) {
    std::ifstream in(testing_support::sourceDir() / "README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(readme.find(app::driverCommandTable()), std::string::npos)
        << "README.md's command table differs from `darts --headless --commands`:\n"
        << app::driverCommandTable();
}

// ---- Numbers and text a script may give ------------------------------------------------------

struct ScriptLine {
    const char* label;
    std::string line;
    std::vector<std::string> said;  // words of the error message; empty: the line runs
};

void PrintTo(const ScriptLine& c, std::ostream* os) { *os << c.label; }

class DriverLine : public testing::TestWithParam<ScriptLine> {};

TEST_P(DriverLine, RunsOrIsRefusedWithAReadableMessage) {
    testing_support::TestGame t;
    std::istringstream script("frames 1\n" + GetParam().line + "\n");
    std::string message;
    try {
        t.driver().runScript(script, "script.txt");
    } catch (const app::ScriptError& e) {
        message = e.what();
    }
    if (GetParam().said.empty()) {
        EXPECT_EQ(message, "");
        return;
    }
    ASSERT_EQ(message.rfind("script.txt:2: ", 0), 0u) << message;
    for (const std::string& word : GetParam().said) EXPECT_NE(message.find(word), std::string::npos) << message;
    // One printable line of bounded length, whatever the script held.
    EXPECT_LT(message.size(), 300u) << message;
    for (const char c : message) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << message;
    // Nor a character a terminal acts on: U+009B (C2 9B) and the direction marks (E2 80 AA-AE).
    EXPECT_EQ(message.find("\xC2\x9B"), std::string::npos) << message;
    EXPECT_EQ(message.find("\xE2\x80\xAE"), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Driver, DriverLine,
    testing::Values(
        ScriptLine{"FramesAtTheLimit", "frames 0", {}},
        ScriptLine{"FramesPastTheLimit", "frames 1000000000", {"frame count", "0 to 1000000", "'1000000000'"}},
        ScriptLine{"FramesOnePastTheLimit", "frames 1000001", {"frame count", "0 to 1000000", "'1000001'"}},
        ScriptLine{"FramesNegative", "frames -1", {"0 to 1000000"}}, ScriptLine{"FrameTimeDecimal", "dt 0.05", {}},
        ScriptLine{"FrameTimeWithPlusAndExponent", "dt +5e-2", {}},
        ScriptLine{"FrameTimeTooLargeForAFloat", "dt 1e39", {"frame time", "from 0 to 1", "'1e39'"}},
        ScriptLine{"FrameTimeOverASecond", "dt 1.5", {"from 0 to 1"}}, ScriptLine{"FrameTimeOfNothing", "dt 0", {}},
        ScriptLine{"FrameTimeOfASecond", "dt 1", {}},
        ScriptLine{"FrameTimeJustOverASecond", "dt 1.0001", {"from 0 to 1"}},
        ScriptLine{"FrameTimeNegative", "dt -0.1", {"from 0 to 1"}},
        ScriptLine{"FrameTimeHexadecimal", "dt 0x10", {"decimal number", "'0x10'"}},
        ScriptLine{"FrameTimeInfinity", "dt inf", {"decimal number"}},
        ScriptLine{"FrameTimeNotANumber", "dt nan", {"decimal number"}},
        ScriptLine{"FloatFieldInRange", "set computerDelay -2.5", {}},
        ScriptLine{"FloatFieldTooLargeForAFloat", "set computerDelay 1e39", {"computerDelay", "-1000000 to 1000000"}},
        ScriptLine{"IntFieldPast32Bits", "set playerOneRemaining 2147483648", {"32-bit"}},
        ScriptLine{"IntFieldPast64Bits", "set playerOneRemaining 18446744073709551615", {"32-bit"}},
        ScriptLine{"PointFarOffScreen", "tap 1e300 10", {"X", "-1000000 to 1000000"}},
        ScriptLine{"PointAtTheLimits", "tap 1000000 -1000000", {}},
        ScriptLine{"PointJustPastTheLimit", "tap 0 -1000000.5", {"Y", "-1000000 to 1000000"}},
        ScriptLine{"FloatFieldAtTheLimit", "set computerDelay 1000000", {}},
        ScriptLine{
            "FloatFieldJustPastTheLimit", "set computerDelay -1000000.5", {"computerDelay", "-1000000 to 1000000"}},
        ScriptLine{"LevelOne", "option level 1", {}}, ScriptLine{"LevelNine", "option level 9", {}},
        ScriptLine{"LevelZero", "option level 0", {"option level takes 1 to 9", "'0'"}},
        ScriptLine{"LevelTen", "option level 10", {"option level takes 1 to 9", "'10'"}},
        ScriptLine{"LevelTwoAndAHalf", "option level 2.5", {"option level takes a number", "'2.5'"}},
        ScriptLine{"ButtonOnTheScreen", "tap-button Play501", {}},
        ScriptLine{"ButtonNotOnTheScreen",
                   "tap-button NextLeg",
                   {"no button 'NextLeg' on the screen", "buttons: Play301, Play501, "}},
        ScriptLine{"ButtonNumberPastThoseShown", "tap-button Play501:2", {"'Play501:2'", "one button named 'Play501'"}},
        ScriptLine{"ButtonNumberZero", "tap-button Play501:0", {"count from 1", "'Play501:0'"}},
        ScriptLine{"ButtonNumberNotANumber", "tap-button Play501:x", {"'Play501:'", "whole number", "'x'"}},
        ScriptLine{"ButtonNameWithEscapes", "tap-button Play\x1b[2J", {"no button 'Play\\x1b[2J'"}},
        ScriptLine{"ControlBytesInACommand",
                   "fr\x1b"
                   "ames\x07 1",
                   {"unknown command", "'fr\\x1bames\\x07'"}},
        ScriptLine{"BrokenUtf8InAValue", "set computerDelay 1\xC3", {"'1\\xc3'"}},
        ScriptLine{"TenMegabyteArgument", "set computerDelay " + std::string(10 << 20, '9'), {"(10485760 bytes)"}},
        ScriptLine{"EscapeBytesInAnOption", "option level \x1b[2J\x1b]0;pwned\x07", {"option level", "'\\x1b[2J"}},
        ScriptLine{
            "TenMegabyteOption", "option legs " + std::string(10 << 20, '7'), {"option legs", "(10485760 bytes)"}},
        ScriptLine{"BidiMarkInAnOptionName", "option lev\u202eel 3", {"unknown option", "'lev\\u202eel'"}},
        ScriptLine{"C1ControlInAnOption", "option sound o\u009bn", {"'o\\u009bn'"}},
        ScriptLine{"WindowsLineEnd", "state\r", {}},
        // The scoreboard draws a mark for each leg to win: no more than the longest match the game plays.
        ScriptLine{"LegsToWinOfTenMillion", "set matchLegs 10000000", {"matchLegs", "from 1 to 5", "'10000000'"}},
        ScriptLine{"LegsToWinOfSix", "set matchLegs 6", {"matchLegs", "from 1 to 5", "'6'"}},
        ScriptLine{"LegsToWinOfNone", "set matchLegs 0", {"matchLegs", "from 1 to 5", "'0'"}},
        ScriptLine{"LegsToWinOfFive", "set matchLegs 5", {}}, ScriptLine{"LegsToWinOfOne", "set matchLegs 1", {}},
        ScriptLine{"CountAtTheLowest32BitValue", "set playerOneRemaining -2147483648", {}},
        ScriptLine{"TurnStartAtTheLargest32BitValue", "set playerTwoTurnStart 2147483647", {}}),
    [](const testing::TestParamInfo<ScriptLine>& c) { return std::string(c.param.label); });

// The largest frame count runs every one of its frames (a leg in play, where a frame is cheap);
// one more is refused before any frame runs.
TEST(Driver, AMillionFramesRunAndOneMoreIsRefused) {
    testing_support::TestGame t;
    t.startLeg(501);
    const int before = t.runtime().frameCount();
    t.driver().runLine("frames 1000000");
    EXPECT_EQ(t.runtime().frameCount(), before + 1000000);
    EXPECT_EQ(t.mc().state(), game::GameState::Aiming);
    EXPECT_THROW(t.driver().runLine("frames 1000001"), app::ScriptError);
    EXPECT_EQ(t.runtime().frameCount(), before + 1000000);
}

struct ScreenCase {
    const char* value;
    int width, height;  // 0: refused
};

// `--screen WxH` takes sides from 1 to 16384 pixels, whole numbers, and nothing else.
TEST(Driver, ScreenSizesAreTakenFromOneTo16384Pixels) {
    const ScreenCase cases[] = {
        {"1x1", 1, 1},         {"16384x16384", 16384, 16384},
        {"800x600", 800, 600}, {"0x600", 0, 0},
        {"800x0", 0, 0},       {"16385x600", 0, 0},
        {"800x16385", 0, 0},   {"-800x600", 0, 0},
        {"800x600x2", 0, 0},   {"800", 0, 0},
        {"x600", 0, 0},        {"800x", 0, 0},
        {"800.5x600", 0, 0},   {"+800x600", 0, 0},
        {"0x0", 0, 0},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.value);
        const std::vector<std::string> args = {"--screen", c.value};
        app::GameOptions options;
        size_t at = 0;
        if (c.width == 0) {
            EXPECT_THROW(app::takeGameOption(args, at, options), app::ScriptError);
            continue;
        }
        ASSERT_TRUE(app::takeGameOption(args, at, options));
        EXPECT_EQ(at, 1u);
        EXPECT_EQ(options.screenWidth, c.width);
        EXPECT_EQ(options.screenHeight, c.height);
    }
    // And from the program: one line naming the value, exit status 2, no game.
    const DartsRun run = runDarts("state\n", "--screen 0x600");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--screen sizes must be from 1 to 16384 pixels, not '0x600'"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// The scripts the pictures in docs/ are made from play to their end as the window plays them
// (same driver, same 800x600 screen): a button they press by name that a screen no longer shows
// stops them with its name, rather than a tap landing on nothing.
TEST(Driver, EveryPictureScriptRunsToItsEnd) {
    int scripts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testing_support::sourceDir() / "docs" / "shots")) {
        if (entry.path().extension() != ".txt") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++scripts;
        const DartsRun run = runDarts(slurp(entry.path()), "--screen 800x600");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    EXPECT_GT(scripts, 0) << "no scripts in docs/shots";
}

TEST(Driver, AFolderAsTheScriptIsRefused) {
    const std::filesystem::path dir = testing_support::scratchDir("Driver.folderScript");
    const std::string command = "'" + std::string(DARTS_EXECUTABLE) + "' --headless '" + dir.string() + "' > '" +
                                (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    EXPECT_NE(slurp(dir / "err.txt").find("is a folder"), std::string::npos) << slurp(dir / "err.txt");
}

TEST(Driver, AByteOrderMarkBeforeTheFirstCommandIsSkipped) {
    const DartsRun run = runDarts(
        "\xEF\xBB\xBF"
        "frames 2\nstate\n");
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.stateLines().size(), 1u);
    EXPECT_EQ(run.stateLines()[0]["frame"], 2);
}

TEST(Driver, AnEndlessScriptStopsAtTheSizeLimit) {
    const std::filesystem::path dir = testing_support::scratchDir("Driver.endlessScript");
    const std::string command = "'" + std::string(DARTS_EXECUTABLE) + "' --headless - < /dev/zero > '" +
                                (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    EXPECT_NE(slurp(dir / "err.txt").find("limit of 16 MB"), std::string::npos) << slurp(dir / "err.txt");
}

}  // namespace

// A count a script may set to the largest 32-bit value stays there when a leg is won, rather than
// overflowing (which the sanitizer build stops at).
TEST(DriverCounters, ALegWonOnTheLargestLegCountDoesNotOverflow) {
    testing_support::TestGame t;
    bot::ScriptedPlayer player(t.game(), t.driver());
    t.startLeg(501);
    t.driver().runLine("set playerOneLegs 2147483647");
    t.driver().runLine("set playerOneRemaining 40");
    t.driver().runLine("set playerOneTurnStart 40");
    ASSERT_TRUE(player.waitForTouchPlayer(5000));
    testing_support::throwAndLand(t, player, "D20");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(t.mc().standing().winner, 1);
    EXPECT_EQ(t.mc().standing().playerOneLegs, 2147483647);
    EXPECT_EQ(t.state()["fields"]["playerOneLegs"], 2147483647);
}

// Counts and turn starts a script may set to the ends of the 32-bit range: whole turns of both
// players are scored, drawn and counted in the statistics without a signed overflow (which the
// sanitizer build stops at) and without a runtime error.
TEST(DriverCounters, CountsAtTheEndsOf32BitsPlayWholeTurnsWithoutOverflow) {
    testing_support::TestGame t;
    bot::ScriptedPlayer player(t.game(), t.driver());
    game::MatchController& mc = t.mc();
    t.startLeg(501);
    t.driver().runLine("set playerOneRemaining 2147483647");
    t.driver().runLine("set playerOneTurnStart -2147483648");
    t.driver().runLine("set playerTwoRemaining 2147483647");
    t.driver().runLine("set playerTwoTurnStart -2147483648");
    for (const char* area : {"S20", "S20", "S20"}) {
        testing_support::throwAndLand(t, player, area);
        ASSERT_FALSE(HasFatalFailure());
        t.state();
    }
    EXPECT_EQ(mc.standing().playerOneRemaining, 2147483647 - 60);
    ASSERT_TRUE(t.runUntil([&] { return mc.standing().currentPlayer == 2; }, 600));
    t.driver().runLine("set playerTwoTurnStart -2147483648");
    ASSERT_TRUE(player.waitForTouchPlayer(5000));
    EXPECT_EQ(mc.standing().currentPlayer, 1);
    // The computer's three darts, at most 180 points and at least a miss.
    EXPECT_LE(mc.standing().playerTwoRemaining, 2147483647);
    EXPECT_GE(mc.standing().playerTwoRemaining, 2147483647 - 180);
    const nlohmann::json state = t.state();
    EXPECT_EQ(state["fields"]["playerOneRemaining"], 2147483647 - 60);
    EXPECT_TRUE(t.runtime().takeErrors().empty());
}

// The demo leg that play.sh shows on a machine without a display is a whole leg: replayed by the
// real program it ends with a winner at zero.
TEST(DemoLeg, TheCommittedDemoLegEndsWithAWinner) {
    const std::filesystem::path dir = testing_support::scratchDir("DemoLeg");
    const std::filesystem::path out = dir / "out.txt";
    const std::string command = std::string("'") + DARTS_EXECUTABLE + "' --headless --seed 1 '" +
                                (testing_support::sourceDir() / "demo" / "leg-301.txt").string() + "' > '" +
                                out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    const nlohmann::json fields = nlohmann::json::parse(last)["fields"];
    ASSERT_NE(fields["winner"], 0) << last.substr(0, 200);
    const int winner = fields["winner"];
    EXPECT_EQ(fields[winner == 1 ? "playerOneRemaining" : "playerTwoRemaining"], 0);
}
