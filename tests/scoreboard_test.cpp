// The scoreboard through the real scene and skin: what each repaint draws, where, and what its
// three buttons do; the digits of a count; a stretched screen; a digit array that is too short.
#include "game/Layout.h"
#include "game/StatsBoard.h"
#include "game/practice/PracticeBoard.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

// One drawn item of a repaint: an image or a button, and its rectangle in 800x600 units.
struct Item {
    std::string kind;  // "texture" or "button"
    std::string name;
    std::array<double, 4> rect;

    bool operator==(const Item& o) const {
        if (kind != o.kind || name != o.name) return false;
        for (int i = 0; i < 4; ++i)
            if (std::abs(rect[i] - o.rect[i]) > 1e-3) return false;
        return true;
    }
    friend std::ostream& operator<<(std::ostream& out, const Item& item) {
        return out << item.kind << " " << item.name << " [" << item.rect[0] << ", " << item.rect[1] << ", "
                   << item.rect[2] << ", " << item.rect[3] << "]";
    }
};
using Items = std::vector<Item>;

// The statistics board draws over the scoreboard (checkout hints, leg statistics, its Stats
// button on the start screen); these tests are about the scoreboard's own images, so the
// board's items are left out of what they compare.
bool drawnByStatsBoard(const nlohmann::json& g) {
    if (g.contains("text")) return true;
    const std::string name = g.contains("texture") ? g["texture"].get<std::string>() : g["button"].get<std::string>();
    for (const char* own : {game::statsStyle, game::statsResetStyle, game::statsCloseStyle, game::hintsOnStyle,
                            game::hintsOffStyle, "textures/hint_plate.png", "textures/stats_panel.png"})
        if (name == own) return true;
    // Nor the practice board's (its Practice and Tour buttons, its panels over the scoreboard's).
    for (const char* own : {game::practiceStyle, game::tourStyle})
        if (name == own) return true;
    return name.rfind("textures/practice_", 0) == 0 || name.rfind("textures/tour_face", 0) == 0;
}

// The items of the last repaint in a driver state.
Items itemsOf(const nlohmann::json& state) {
    Items items;
    for (const auto& g : state["gui"]) {
        if (drawnByStatsBoard(g)) continue;
        const bool texture = g.contains("texture");
        const auto& r = g["rect"];
        items.push_back({texture ? "texture" : "button",
                         g[texture ? "texture" : "button"].get<std::string>(),
                         {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()}});
    }
    return items;
}
Items drawn(TestGame& t) { return itemsOf(t.state()); }

Item image(const engine::Ref<engine::Texture>& texture, double x, double y, double w, double h) {
    return {"texture", texture->name(), {x, y, w, h}};
}
Item button(const char* style, double x, double y, double w, double h) { return {"button", style, {x, y, w, h}}; }

int digit(int n, int place) { return n / place % 10; }  // place 100, 10 or 1

// What every repaint draws first: the three panels, then both counts and the turn total as
// three digits each, hundreds first.
Items panelsAndDigits(game::MatchController& mc, int playerOne, int playerTwo, int turn) {
    Items items = {image(mc.art().playerOnePanel, 30, 30, 125, 101), image(mc.art().playerTwoPanel, 645, 30, 125, 101),
                   image(mc.art().turnPanel, 340, 380, 117, 70)};
    const int places[] = {100, 10, 1};
    for (int i = 0; i < 3; ++i)
        items.push_back(image(mc.art().playerOneDigits[digit(playerOne, places[i])], 42 + 36 * i, 68, 31, 53));
    for (int i = 0; i < 3; ++i)
        items.push_back(image(mc.art().playerTwoDigits[digit(playerTwo, places[i])], 657 + 36 * i, 68, 31, 53));
    const double turnX[] = {348, 384, 419};
    for (int i = 0; i < 3; ++i)
        items.push_back(image(mc.art().turnDigits[digit(turn, places[i])], turnX[i], 390, 31, 53));
    return items;
}
Items panelsAndDigits(game::MatchController& mc) {
    return panelsAndDigits(mc, mc.standing().playerOneRemaining, mc.standing().playerTwoRemaining,
                           mc.standing().turnTotal);
}

// The start screen and its two game buttons, then the row of match options above them (at their
// defaults: the computer, level 9, one leg, sound on).
Items selection(game::MatchController& mc) {
    return {image(mc.art().startScreen, 0, 0, 800, 600), button("Play301", 270, 420, 275, 52),
            button("Play501", 270, 500, 275, 52),        button("VsComputer", 48, 302, 131, 68),
            button("Level9", 191, 302, 131, 68),         button("Legs1", 334, 302, 131, 68),
            button("SoundOn", 477, 302, 131, 68),        button("GameX01", 620, 302, 131, 68)};
}

Items gauge(game::MatchController& mc, double horizontalMarkerX, double verticalMarkerY) {
    return {image(mc.art().horizontalGaugeBar, 301, 425, 200, 30), image(mc.art().verticalGaugeBar, 386, 300, 30, 125),
            image(mc.art().verticalGaugeMarker, 381, verticalMarkerY, 40, 20),
            image(mc.art().horizontalGaugeMarker, horizontalMarkerX, 420, 20, 40)};
}

Items operator+(Items a, const Items& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Reference units (800x600, origin top left) to the pixels of an 800x600 screen (origin bottom left).
void pressAt(TestGame& t, double x, double y) { t.driver().press(x, 600 - y); }
void releaseAt(TestGame& t, double x, double y) { t.driver().release(x, 600 - y); }

const engine::Vector3 centre301 = game::layout::centreOf(game::layout::play301Button);
const engine::Vector3 centre501 = game::layout::centreOf(game::layout::play501Button);
const double on301[] = {centre301.x, centre301.y}, on501[] = {centre501.x, centre501.y}, offButtons[] = {400, 300};

}  // namespace

TEST(Scoreboard, SelectionDrawsTheStartScreenOverTheCountsThenBothButtons) {
    TestGame t;
    t.driver().frames(1);
    game::MatchController& mc = t.mc();
    const Items items = drawn(t);
    EXPECT_EQ(items, panelsAndDigits(mc, 501, 501, 0) + selection(mc));
    // The scene's own images: player 1's count of 501 reads 5, 0, 1.
    ASSERT_GE(items.size(), 6u);
    EXPECT_EQ(items[3].name, "textures/digit_p1_5.png");
    EXPECT_EQ(items[4].name, "textures/digit_p1_0.png");
    EXPECT_EQ(items[5].name, "textures/digit_p1_1.png");
}

struct StartCase {
    int count;
    const char* button;
};

// A failing case prints by name, not as bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << "Play" << c.count; }

class StartButton : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartButton, SetsAllFourCountsAndStartsTheLegWithOneSound) {
    const StartCase& c = GetParam();
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().setField("playerOneRemaining", "123");
    t.driver().setField("playerOneTurnStart", "77");
    t.driver().setField("playerTwoRemaining", "45");
    t.driver().setField("playerTwoTurnStart", "99");
    t.driver().setField("turnTotal", "45");
    t.driver().setField("winner", "2");
    t.driver().frames(1);
    t.state();

    t.driver().tapButton(c.button);
    EXPECT_EQ(mc.state(), game::GameState::Aiming);
    EXPECT_EQ(mc.standing().playerOneRemaining, c.count);
    EXPECT_EQ(mc.standing().playerOneTurnStart, c.count);
    EXPECT_EQ(mc.standing().playerTwoRemaining, c.count);
    EXPECT_EQ(mc.standing().playerTwoTurnStart, c.count);
    EXPECT_EQ(mc.standing().turnTotal, 45);
    EXPECT_EQ(mc.standing().currentPlayer, 1);
    EXPECT_EQ(mc.standing().dartNumber, 1);
    EXPECT_EQ(mc.standing().winner, 2);
    const nlohmann::json s = t.state();
    EXPECT_EQ(s["sounds"], nlohmann::json::array({mc.sounds().startSound->name()}));
    // The repaint after the press: no start screen, no buttons, the new counts.
    EXPECT_EQ(itemsOf(s), panelsAndDigits(mc, c.count, c.count, 45));

    t.driver().frames(5);
    EXPECT_TRUE(t.state()["sounds"].empty());
}

INSTANTIATE_TEST_SUITE_P(Scoreboard, StartButton,
                         ::testing::Values(StartCase{301, game::play301Style}, StartCase{501, game::play501Style}),
                         [](const auto& testCase) { return "Play" + std::to_string(testCase.param.count); });

struct StrayTouchCase {
    const char* name;
    const double* pressed;
    const double* released;
};

// A failing case prints by name, not as bytes.
void PrintTo(const StrayTouchCase& c, std::ostream* os) { *os << c.name; }

class StrayTouch : public ::testing::TestWithParam<StrayTouchCase> {};

TEST_P(StrayTouch, ThatDoesNotBeginAndEndOnTheSameButtonDoesNothing) {
    const StrayTouchCase& c = GetParam();
    TestGame t;
    game::MatchController& mc = t.mc();
    t.driver().frames(1);
    t.state();
    pressAt(t, c.pressed[0], c.pressed[1]);
    t.driver().frames(3);
    releaseAt(t, c.released[0], c.released[1]);
    t.driver().frames(2);

    EXPECT_EQ(mc.state(), game::GameState::Selecting);
    EXPECT_EQ(mc.standing().playerOneRemaining, 501);
    EXPECT_EQ(mc.standing().playerTwoTurnStart, 501);
    EXPECT_TRUE(t.state()["sounds"].empty());
    EXPECT_EQ(drawn(t), panelsAndDigits(mc) + selection(mc));
}

INSTANTIATE_TEST_SUITE_P(Scoreboard, StrayTouch,
                         ::testing::Values(StrayTouchCase{"OffTheButtonBeforeRelease", on501, offButtons},
                                           StrayTouchCase{"OnlyReleasedOnIt", offButtons, on501},
                                           StrayTouchCase{"FromOneButtonToTheOther", on301, on501}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct CountsCase {
    int playerOne, playerTwo, turn;
};

// A failing case prints by name, not as bytes.
void PrintTo(const CountsCase& c, std::ostream* os) { *os << c.playerOne << "/" << c.playerTwo << "/" << c.turn; }

class Digits : public ::testing::TestWithParam<CountsCase> {};

TEST_P(Digits, EachNumberShowsAsThreeImagesHundredsFirst) {
    const CountsCase& c = GetParam();
    TestGame t;
    t.startLeg(501);
    t.driver().setField("playerOneRemaining", std::to_string(c.playerOne));
    t.driver().setField("playerTwoRemaining", std::to_string(c.playerTwo));
    t.driver().setField("turnTotal", std::to_string(c.turn));
    t.driver().frames(1);
    EXPECT_EQ(drawn(t), panelsAndDigits(t.mc(), c.playerOne, c.playerTwo, c.turn));
}

// 301 reads 3, 0, 1; 45 reads 0, 4, 5; 0 reads 0, 0, 0; each in every place.
INSTANTIATE_TEST_SUITE_P(Scoreboard, Digits,
                         ::testing::Values(CountsCase{301, 45, 0}, CountsCase{45, 0, 301}, CountsCase{0, 301, 45}),
                         [](const auto& testCase) { return "PlayerOne" + std::to_string(testCase.param.playerOne); });

TEST(Scoreboard, DigitImagesAreTheScenesOwnForEachNumber) {
    TestGame t;
    t.startLeg(301);
    t.driver().setField("playerTwoRemaining", "45");
    t.driver().frames(1);
    const Items items = drawn(t);
    ASSERT_EQ(items.size(), 12u);
    const char* expected[] = {"textures/digit_p1_3.png",   "textures/digit_p1_0.png",   "textures/digit_p1_1.png",
                              "textures/digit_p2_0.png",   "textures/digit_p2_4.png",   "textures/digit_p2_5.png",
                              "textures/digit_turn_0.png", "textures/digit_turn_0.png", "textures/digit_turn_0.png"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(items[3 + i].name, expected[i]) << "digit image " << i;
}

struct GaugeCase {
    const char* name;
    int taps;         // 1 aims (sideways gauge), 2 stops it (up-and-down gauge), 3 throws
    bool computerUp;  // the computer made the player who is up
    bool shown;
};

// A failing case prints by name, not as bytes.
void PrintTo(const GaugeCase& c, std::ostream* os) { *os << c.name; }

class GaugeVisibility : public ::testing::TestWithParam<GaugeCase> {};

TEST_P(GaugeVisibility, GaugeShowsOnlyWhileTheTouchPlayerAims) {
    const GaugeCase& c = GetParam();
    TestGame t;
    t.startLeg(501);
    if (c.taps > 0) {
        const engine::Vector3 at = aimWithGaugesStill(t, "T20");
        for (int tap = 1; tap < c.taps; ++tap) t.driver().tap(at.x, at.y);
    }
    ASSERT_EQ(t.mc().standing().gameState, c.taps);
    if (c.computerUp) t.driver().setField("currentPlayer", "2");
    if (c.taps < 3) {
        // Both gauges at their centre, 0.25, put the markers at 391 and 360.
        setFloatField(t, "horizontalAim", 0.25);
        setFloatField(t, "verticalAim", 0.25);
    }
    t.driver().frames(1);
    game::MatchController& mc = t.mc();
    EXPECT_EQ(drawn(t), c.shown ? panelsAndDigits(mc) + gauge(mc, 391, 360) : panelsAndDigits(mc));
}

INSTANTIATE_TEST_SUITE_P(Scoreboard, GaugeVisibility,
                         ::testing::Values(GaugeCase{"Aiming", 0, false, false},
                                           GaugeCase{"SidewaysGauge", 1, false, true},
                                           GaugeCase{"UpDownGauge", 2, false, true},
                                           GaugeCase{"Flight", 3, false, false},
                                           GaugeCase{"SidewaysGaugeComputerUp", 1, true, false},
                                           GaugeCase{"UpDownGaugeComputerUp", 2, true, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct MarkerCase {
    double horizontalAim, verticalAim;
    double markerX, markerY;  // 311 + 320 h, 310 + 200 v
};

// A failing case prints by name, not as bytes.
void PrintTo(const MarkerCase& c, std::ostream* os) { *os << "aim " << c.horizontalAim << "," << c.verticalAim; }

class GaugeMarkers : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(GaugeMarkers, FollowTheGaugeValues) {
    const MarkerCase& c = GetParam();
    TestGame t;
    t.startLeg(501);
    aimWithGaugesStill(t, "T20");
    ASSERT_EQ(t.mc().state(), game::GameState::HorizontalGauge);
    setFloatField(t, "horizontalAim", c.horizontalAim);
    setFloatField(t, "verticalAim", c.verticalAim);
    t.driver().frames(1);
    game::MatchController& mc = t.mc();
    EXPECT_EQ(drawn(t), panelsAndDigits(mc) + gauge(mc, c.markerX, c.markerY));
}

INSTANTIATE_TEST_SUITE_P(Scoreboard, GaugeMarkers,
                         ::testing::Values(MarkerCase{0.0, 0.5, 311, 410}, MarkerCase{0.25, 0.25, 391, 360},
                                           MarkerCase{0.5, 0.0, 471, 310}),
                         [](const auto& testCase) { return "MarkerAt" + std::to_string(int(testCase.param.markerX)); });

struct LegOverCase {
    const char* name;
    int winner;
};

// A failing case prints by name, not as bytes.
void PrintTo(const LegOverCase& c, std::ostream* os) { *os << c.name; }

class LegOverBoard : public ::testing::TestWithParam<LegOverCase> {};

TEST_P(LegOverBoard, ShowsTheWinnersBannerAndARestartButtonThatLeadsBackToTheSelection) {
    const LegOverCase& c = GetParam();
    TestGame t;
    t.startLeg(501);
    game::MatchController& mc = t.mc();
    // A dart in the board and the next in hand, so that the restart has darts to put back.
    exactThrow(t, "T20");
    ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }));
    ASSERT_EQ(mc.standing().dartNumber, 2);
    t.driver().setField("winner", std::to_string(c.winner));
    t.driver().setField("gameState", "6");
    t.driver().frames(1);
    Items banner;
    if (c.winner == 1) banner.push_back(image(mc.art().playerOneWinsBanner, 193, 173, 414, 81));
    if (c.winner == 2) banner.push_back(image(mc.art().playerTwoWinsBanner, 180, 173, 440, 78));
    EXPECT_EQ(drawn(t), panelsAndDigits(mc) + banner + Items{button("PlayAgain", 247, 500, 305, 46)});

    t.driver().tapButton(game::playAgainStyle);
    EXPECT_EQ(mc.state(), game::GameState::Selecting);
    EXPECT_EQ(mc.standing().currentPlayer, 1);
    EXPECT_EQ(mc.standing().dartNumber, 1);
    EXPECT_TRUE(samePose(poseOf(t, "PlayerOneDart1"), poseOf(t, "Toe")));
    EXPECT_TRUE(samePose(poseOf(t, "PlayerOneDart2"), scenePose("PlayerOneDart2")));
    EXPECT_EQ(mc.standing().winner, c.winner);
    EXPECT_EQ(drawn(t), panelsAndDigits(mc) + selection(mc));
}

INSTANTIATE_TEST_SUITE_P(Scoreboard, LegOverBoard,
                         ::testing::Values(LegOverCase{"PlayerOneWon", 1}, LegOverCase{"PlayerTwoWon", 2},
                                           LegOverCase{"NoWinner", 0}, LegOverCase{"UnknownWinner", 3}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Scoreboard, SmallScreenStretchesTheReferenceLayoutOntoIt) {
    app::GameOptions options;
    options.screenWidth = 480;
    options.screenHeight = 320;
    TestGame t(options);
    t.driver().frames(1);
    const double sx = 480.0 / 800, sy = 320.0 / 600;

    const std::vector<engine::DrawItem>& list = t.runtime().gui().drawList();
    auto find = [&](const std::string& name) -> const engine::DrawItem* {
        for (const engine::DrawItem& item : list)
            if (item.name == name) return &item;
        ADD_FAILURE() << "nothing drawn named " << name;
        return nullptr;
    };
    const engine::DrawItem* start = find(t.mc().art().startScreen->name());
    ASSERT_NE(start, nullptr);
    EXPECT_NEAR(start->screenRect.x, 0, 1e-3);
    EXPECT_NEAR(start->screenRect.y, 0, 1e-3);
    EXPECT_NEAR(start->screenRect.width, 480, 1e-3);
    EXPECT_NEAR(start->screenRect.height, 320, 1e-3);
    const engine::DrawItem* play501 = find("Play501");
    ASSERT_NE(play501, nullptr);
    EXPECT_NEAR(play501->screenRect.x, 270 * sx, 1e-3);
    EXPECT_NEAR(play501->screenRect.y, 500 * sy, 1e-3);
    EXPECT_NEAR(play501->screenRect.width, 275 * sx, 1e-3);
    EXPECT_NEAR(play501->screenRect.height, 52 * sy, 1e-3);

    // The same button, pressed where it now shows on the small screen.
    t.driver().guiTap(on501[0], on501[1]);
    EXPECT_EQ(t.mc().state(), game::GameState::Aiming);
    EXPECT_EQ(t.mc().standing().playerOneRemaining, 501);
    EXPECT_EQ(t.state()["sounds"], nlohmann::json::array({t.mc().sounds().startSound->name()}));
}

TEST(Scoreboard, DigitOfGivesHundredsTensAndOnesOfZeroTo999AndZeroOtherwise) {
    TestGame t;
    struct Case {
        int number, position, digit;
    };
    const std::vector<Case> cases = {{123, 1, 1},
                                     {123, 2, 2},
                                     {123, 3, 3},
                                     {45, 1, 0},
                                     {45, 2, 4},
                                     {45, 3, 5},
                                     {7, 1, 0},
                                     {7, 2, 0},
                                     {7, 3, 7},
                                     {999, 1, 9},
                                     {999, 2, 9},
                                     {999, 3, 9},
                                     {0, 1, 0},
                                     {0, 2, 0},
                                     {0, 3, 0},
                                     // Out of range numbers and places give 0.
                                     {1000, 1, 0},
                                     {1000, 2, 0},
                                     {1000, 3, 0},
                                     {5000, 1, 0},
                                     {5000, 2, 0},
                                     {5000, 3, 0},
                                     {-1, 1, 0},
                                     {-1, 2, 0},
                                     {-1, 3, 0},
                                     {123, 0, 0},
                                     {123, 4, 0},
                                     {-45, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(t.mc().digitOf(c.number, c.position), c.digit) << "digitOf(" << c.number << ", " << c.position << ")";
}

struct ShortDigitsCase {
    int count;          // player 1's count
    size_t itemsDrawn;  // before the image that is missing
};

// A failing case prints by name, not as bytes.
void PrintTo(const ShortDigitsCase& c, std::ostream* os) { *os << "Count" << c.count; }

class ShortDigitArray : public ::testing::TestWithParam<ShortDigitsCase> {};

// Player 1's digit array holds only the images 0 to 4.
TEST_P(ShortDigitArray, EndsTheGuiCallAtTheMissingImage) {
    const ShortDigitsCase& c = GetParam();
    auto t = TestGame::edited([](nlohmann::json& scene) {
        auto& digits = controllerJson(scene)["playerOneDigits"];
        digits.erase(digits.begin() + 5, digits.end());
    });
    game::MatchController& mc = t->mc();
    ASSERT_EQ(mc.art().playerOneDigits.Length(), 5);
    t->driver().setField("playerOneRemaining", std::to_string(c.count));
    t->driver().frames(1);
    const nlohmann::json s = t->state();
    const Items items = itemsOf(s);
    if (c.itemsDrawn == 0) {
        // Every digit is there: the whole selection is drawn.
        EXPECT_EQ(items, panelsAndDigits(mc, c.count, 501, 0) + selection(mc));
        EXPECT_TRUE(s["errors"].empty()) << s["errors"].dump();
        return;
    }
    // Everything up to the missing image, and nothing after it: no start screen, no buttons.
    Items before;
    for (int i = 0; i < 3; ++i) before.push_back(panelsAndDigits(mc, 0, 501, 0)[i]);
    const int places[] = {100, 10, 1};
    for (size_t i = 3; i < c.itemsDrawn; ++i)
        before.push_back(
            image(mc.art().playerOneDigits[digit(c.count, places[i - 3])], 42 + 36 * double(i - 3), 68, 31, 53));
    EXPECT_EQ(items, before);
    ASSERT_FALSE(s["errors"].empty());
    EXPECT_EQ(s["errors"][0]["type"], "IndexOutOfRangeException");
    EXPECT_EQ(s["errors"][0]["component"], "MatchController");
    EXPECT_EQ(s["errors"][0]["messageName"], "OnGUI");

    // The start buttons are never reached, so they cannot be pressed either.
    t->driver().guiTap(on501[0], on501[1]);
    EXPECT_EQ(mc.state(), game::GameState::Selecting);
}

INSTANTIATE_TEST_SUITE_P(Scoreboard, ShortDigitArray,
                         ::testing::Values(ShortDigitsCase{501, 3},   // the hundreds digit 5 is missing
                                           ShortDigitsCase{105, 5},   // 1 and 0 are drawn, then 5 is missing
                                           ShortDigitsCase{444, 0}),  // all there
                         [](const auto& testCase) { return "Count" + std::to_string(testCase.param.count); });
