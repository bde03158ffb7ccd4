// What the scoreboard says about each dart, through the real scene: the pop-up of the area a dart
// landed in, the call-outs of a bust, a maximum and a checkout, and the scoreboard's turn panel
// reading 0 for a voided turn while the rules' own fields stay as the rules set them.
#include "game/DartLooks.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"
#include "tools/ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace testing_support;

namespace {

std::vector<std::string> imagesDrawn(TestGame& t) {
    std::vector<std::string> names;
    const nlohmann::json state = t.state();
    for (const auto& item : state["gui"])
        if (item.contains("texture")) names.push_back(item["texture"].get<std::string>());
    return names;
}

bool drawn(const std::vector<std::string>& images, const std::string& name) {
    return std::find(images.begin(), images.end(), name) != images.end();
}

// Throws the touch player's darts exactly at these areas (gauges at their centre unless given) and
// runs until the last has landed.
struct Throw {
    const char* area;
    double horizontal = 0.25;
};

void throwAll(TestGame& t, const std::vector<Throw>& darts) {
    for (const Throw& dart : darts) {
        ASSERT_TRUE(t.runUntil([&] { return t.mc().state() == game::GameState::Aiming; }));
        exactThrow(t, dart.area, dart.horizontal);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        ASSERT_TRUE(t.runUntil([&] { return t.mc().state() != game::GameState::Flight; }));
    }
}

struct CalloutCase {
    const char* name;
    int count;  // the touch player's count before the darts
    std::vector<Throw> darts;
    game::GameState state;  // after the last dart
    std::vector<std::string> shown, hidden;
};

void PrintTo(const CalloutCase& c, std::ostream* os) { *os << c.name; }

class Callouts : public testing::TestWithParam<CalloutCase> {};

TEST_P(Callouts, EachDartSaysWhatItDid) {
    const CalloutCase& c = GetParam();
    TestGame t;
    t.startLeg(501);
    t.driver().setField("playerOneRemaining", std::to_string(c.count));
    t.driver().setField("playerOneTurnStart", std::to_string(c.count));
    throwAll(t, c.darts);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(t.mc().state(), c.state);
    t.driver().frames(1);
    const std::vector<std::string> images = imagesDrawn(t);
    for (const std::string& name : c.shown) EXPECT_TRUE(drawn(images, name)) << name << " is not drawn";
    for (const std::string& name : c.hidden) EXPECT_FALSE(drawn(images, name)) << name << " is drawn";
}

const std::string bust = "textures/callout_bust.png", maximum = "textures/callout_180.png",
                  gameShot = "textures/callout_game_shot.png";

INSTANTIATE_TEST_SUITE_P(
    Darts, Callouts,
    testing::Values(
        CalloutCase{"TrebleTwenty",
                    501,
                    {{"T20"}},
                    game::GameState::Aiming,
                    {"textures/popup_t20.png"},
                    {bust, maximum, gameShot}},
        CalloutCase{"SingleFive", 501, {{"S05_outer"}}, game::GameState::Aiming, {"textures/popup_s5.png"}, {bust}},
        // Pushed off the double 11 onto the surround: nothing scored, the dart drops.
        CalloutCase{"Miss", 501, {{"D11", 0.0}}, game::GameState::Falling, {"textures/popup_miss.png"}, {bust}},
        CalloutCase{
            "Bust", 41, {{"T20"}}, game::GameState::TurnPause, {bust, "textures/popup_t20.png"}, {gameShot, maximum}},
        CalloutCase{"Maximum", 501, {{"T20"}, {"T20"}, {"T20"}}, game::GameState::TurnPause, {maximum}, {bust}},
        CalloutCase{"NoMaximum", 501, {{"T20"}, {"T20"}, {"T19"}}, game::GameState::TurnPause, {}, {maximum, bust}},
        CalloutCase{"Checkout", 40, {{"D20"}}, game::GameState::LegOver, {gameShot, "textures/popup_d20.png"}, {bust}},
        CalloutCase{
            "Bullseye", 50, {{"D25"}}, game::GameState::LegOver, {gameShot, "textures/popup_bull.png"}, {bust}}),
    [](const testing::TestParamInfo<CalloutCase>& which) { return std::string(which.param.name); });

TEST(CalloutsOfABust, TheTurnPanelReadsZeroWhileTheRulesKeepTheTurnTotal) {
    TestGame t;
    t.startLeg(501);
    t.driver().setField("playerOneRemaining", "41");
    t.driver().setField("playerOneTurnStart", "41");
    throwAll(t, {{"T20"}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(t.mc().state(), game::GameState::TurnPause);
    EXPECT_EQ(t.mc().standing().turnTotal, 60) << "the rules keep the busting dart's points until the change of turn";
    t.driver().frames(1);
    const nlohmann::json gui = t.state()["gui"];
    // The scoreboard itself draws the voided turn: one turn panel, its digits 0, 0, 0.
    std::vector<std::string> turn;
    int turnPanels = 0;
    for (const auto& item : gui) {
        if (!item.contains("texture")) continue;
        const std::string name = item["texture"];
        if (name == "textures/panel_turn.png") ++turnPanels;
        if (name.rfind("textures/digit_turn_", 0) == 0) turn.push_back(name);
    }
    EXPECT_EQ(turnPanels, 1);
    EXPECT_EQ(turn, std::vector<std::string>(3, "textures/digit_turn_0.png"));
    EXPECT_TRUE(drawn(imagesDrawn(t), bust));

    // Once the computer is up, the panel reads the new turn and the call-out is gone.
    ASSERT_TRUE(t.runUntil([&] { return t.mc().standing().currentPlayer == 2; }));
    t.driver().frames(1);
    EXPECT_FALSE(drawn(imagesDrawn(t), bust));
}

TEST(CalloutsOfADart, ThePopupMakesWayOnceTheNextDartIsAimed) {
    TestGame t;
    t.startLeg(501);
    throwAll(t, {{"T20"}});
    ASSERT_FALSE(HasFatalFailure());
    t.driver().frames(1);
    ASSERT_TRUE(drawn(imagesDrawn(t), "textures/popup_t20.png"));
    aimWithGaugesStill(t, "T20");
    t.driver().frames(1);
    EXPECT_FALSE(drawn(imagesDrawn(t), "textures/popup_t20.png"));
}

TEST(CalloutsOfADart, TheLandedDartsPoseIsTheRulesOwnWhileItsBodyWobbles) {
    TestGame t;
    t.startLeg(501);
    throwAll(t, {{"T20"}});
    ASSERT_FALSE(HasFatalFailure());
    const Pose landed = poseOf(t, "PlayerOneDart1");
    t.driver().frames(3);
    // The drawn body sways about the tip; the dart itself stays where the rules put it.
    EXPECT_TRUE(samePose(poseOf(t, "PlayerOneDart1"), landed));
    const engine::Quaternion sway = objectOf(t, "PlayerOneDart1_body")->transform()->localRotation();
    EXPECT_LT(std::abs(sway.w), 1 - 1e-7) << "the body does not wobble";
    t.driver().frames(
        static_cast<int>(t.runtime().scene().find("GameController")->GetComponent<game::DartLooks>()->wobbleDuration *
                         60) +
        2);
    const engine::Quaternion still = objectOf(t, "PlayerOneDart1_body")->transform()->localRotation();
    EXPECT_NEAR(std::abs(still.w), 1, 1e-9) << "the wobble does not settle";
}

}  // namespace

namespace {

struct WaitingCase {
    const char* name;
    int level, remaining;
    const char* target;  // where the computer aims its second dart with that count
};

void PrintTo(const WaitingCase& c, std::ostream* os) { *os << c.name; }

class WhileTheComputerWaits : public testing::TestWithParam<WaitingCase> {};

TEST_P(WhileTheComputerWaits, ItsTargetStaysInSight) {
    const WaitingCase& c = GetParam();
    TestGame t;
    t.startLeg(501);
    game::MatchController& mc = t.mc();
    t.driver().setField("currentPlayer", "2");
    t.driver().setField("computerDelay", "0");
    ASSERT_TRUE(t.runUntil([&] { return mc.state() == game::GameState::Flight; }));
    ASSERT_TRUE(t.runUntil([&] { return mc.state() != game::GameState::Flight; }));
    ASSERT_EQ(mc.state(), game::GameState::Aiming) << "the computer's first dart scored nothing";
    ASSERT_EQ(mc.standing().dartScore, 60) << "the computer's first dart missed the treble 20";
    // Its next target is just above the dart, where a pop-up would go.
    t.driver().setField("computerLevel", std::to_string(c.level));
    t.driver().setField("playerTwoRemaining", std::to_string(c.remaining));
    t.driver().setField("computerDelay", "100");
    t.driver().frames(1);
    bot::ScriptedPlayer board(t.game(), t.driver());
    const engine::Vector3 target = board.aimPoint(c.target);  // screen pixels, origin bottom left
    const double tx = target.x, ty = 600 - double(target.y);
    const nlohmann::json state = t.state();
    int popups = 0;
    for (const auto& item : state["gui"]) {
        if (!item.contains("texture") || item["texture"].get<std::string>().rfind("textures/popup_", 0) != 0) continue;
        ++popups;
        const auto& r = item["rect"];
        const double x = r[0], y = r[1], w = r[2], h = r[3];
        // Clear of the target, not just of its very point.
        constexpr double bed = 4;
        EXPECT_FALSE(tx >= x - bed && tx <= x + w + bed && ty >= y - bed && ty <= y + h + bed)
            << "the pop-up at [" << x << ", " << y << ", " << w << ", " << h << "] covers the computer's target "
            << c.target << " (" << tx << ", " << ty << ")";
    }
    EXPECT_EQ(popups, 1);
}

// The pop-up keeps clear what the computer really aims at: at level 3 with 61 left that is the
// bull (its outer ring leaves 36), just above the touch player's last dart, not the double 20 of
// the fixed target rule.
TEST(CalloutsOfADart, WhileTheComputerWaitsThePopupKeepsTheBullClearAtLevel3) {
    const std::unique_ptr<TestGame> t = TestGame::edited([](nlohmann::json& scene) {
        for (nlohmann::json& c : objectNamed(scene, "GameController")["components"])
            if (c["type"] == "Callouts") c["popupDuration"] = 30;  // still showing when the computer is up
    });
    t->driver().setOption("level", "3");
    t->startLeg(501);
    game::MatchController& mc = t->mc();
    t->driver().setField("playerTwoRemaining", "61");
    t->driver().setField("playerTwoTurnStart", "61");
    t->driver().setField("turnPauseDuration", "0");
    t->driver().setField("computerDelay", "100");
    throwAll(*t, {{"T20"}, {"T20"}});
    ASSERT_FALSE(HasFatalFailure());
    // The third dart a little below the bull, in the outer bull.
    ASSERT_TRUE(t->runUntil([&] { return mc.state() == game::GameState::Aiming; }));
    exactThrow(*t, "D25", 0.25, 0.34);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(t->runUntil([&] { return mc.standing().currentPlayer == 2 && mc.state() == game::GameState::Aiming; }));
    ASSERT_EQ(mc.standing().dartScore, 25);
    t->driver().frames(1);

    bot::ScriptedPlayer board(t->game(), t->driver());
    const engine::Vector3 bull = board.aimPoint("D25");
    const double bx = bull.x, by = 600 - double(bull.y);
    int popups = 0;
    const nlohmann::json state = t->state();
    for (const auto& item : state["gui"]) {
        if (!item.contains("texture") || item["texture"] != "textures/popup_25.png") continue;
        ++popups;
        const auto& r = item["rect"];
        const double x = r[0], y = r[1], w = r[2], h = r[3];
        EXPECT_FALSE(bx >= x - 4 && bx <= x + w + 4 && by >= y - 4 && by <= y + h + 4)
            << "the pop-up at [" << x << ", " << y << ", " << w << ", " << h << "] covers the bull (" << bx << ", "
            << by << ")";
        EXPECT_GT(y, by) << "the pop-up makes way below the dart";
    }
    EXPECT_EQ(popups, 1);
}

INSTANTIATE_TEST_SUITE_P(
    CalloutsOfADart, WhileTheComputerWaits,
    testing::Values(WaitingCase{"StrongestLevelGoesForTheSingle20", game::strongestLevel, 30, "S20"},
                    // The advice takes 60 as 20 and double 20, where the target rule says double 20.
                    WaitingCase{"CheckoutRoutesGoForTheSingle20", 4, 60, "S20"}),
    [](const testing::TestParamInfo<WaitingCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace
