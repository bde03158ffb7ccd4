// Start-up with a piece of the scene missing: the error is raised at the step that needs the
// piece, the steps before it keep what they stored, the steps after it do not run, and the game
// then fails (or stalls) exactly where the missing piece is first used.
#include "tests/support/TestGame.h"
#include "tools/ScriptedPlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using testing_support::controllerJson;
using testing_support::objectNamed;
using testing_support::removeObject;
using testing_support::TestGame;

// The scene's own count, which start-up copies to the turn-start counts as its last step.
constexpr int sceneRemaining = 501;

struct StartupCase {
    const char* name;
    std::function<void(json&)> edit;
    const char* error;        // the error Start raises, or nullptr
    int playerOneHomesPosed;  // how many of player 1's home markers took their dart's pose
    int playerTwoHomesPosed;
    bool completed;  // the first dart is in hand and player 1 is up
};

void PrintTo(const StartupCase& c, std::ostream* os) { *os << c.name; }

class StartupWithPieceMissing : public testing::TestWithParam<StartupCase> {};

// Where the scene file puts an object (the origin when it gives no position).
engine::Vector3 scenePosition(json& scene, const std::string& name) {
    const json p = objectNamed(scene, name).value("position", json::array({0.0, 0.0, 0.0}));
    return {p[0].get<float>(), p[1].get<float>(), p[2].get<float>()};
}

void expectNear(const engine::Vector3& a, const engine::Vector3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

TEST_P(StartupWithPieceMissing, StopsAtTheStepThatNeedsIt) {
    const StartupCase& c = GetParam();
    const std::unique_ptr<TestGame> t = TestGame::edited(c.edit);
    json scene = testing_support::realSceneJson();
    game::MatchController& mc = t->mc();
    engine::Scene& live = t->runtime().scene();

    const std::vector<engine::ErrorReport> errors = t->runtime().takeErrors();
    if (c.error) {
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].type, c.error);
        EXPECT_EQ(errors[0].component, "MatchController");
        EXPECT_EQ(errors[0].messageName, "Start");
    } else {
        EXPECT_TRUE(errors.empty()) << errors.front().type << ": " << errors.front().message;
    }

    // Each home marker lies at the origin in the scene; start-up moves it onto its dart.
    for (const char* player : {"One", "Two"}) {
        const int posed = std::string(player) == "One" ? c.playerOneHomesPosed : c.playerTwoHomesPosed;
        for (int k = 1; k <= 3; ++k) {
            const std::string home = std::string("Player") + player + "Home" + std::to_string(k);
            const std::string dart = std::string("Player") + player + "Dart" + std::to_string(k);
            ASSERT_NE(scenePosition(scene, home), scenePosition(scene, dart));
            const engine::Vector3 now = live.find(home)->transform()->position();
            expectNear(now, scenePosition(scene, k <= posed ? dart : home), home);
        }
    }

    const engine::Vector3 firstDart = live.find("PlayerOneDart1")->transform()->position();
    if (c.completed) {
        EXPECT_EQ(mc.standing().currentPlayer, 1);
        EXPECT_EQ(mc.standing().dartNumber, 1);
        ASSERT_TRUE(mc.rig().currentDart);
        EXPECT_EQ(mc.rig().currentDart->name(), "PlayerOneDart1");
        EXPECT_EQ(firstDart, live.find("Toe")->transform()->position());
        EXPECT_EQ(mc.standing().playerOneTurnStart, sceneRemaining);
        EXPECT_EQ(mc.standing().playerTwoTurnStart, sceneRemaining);
    } else {
        EXPECT_EQ(mc.standing().currentPlayer, 0);
        EXPECT_EQ(mc.standing().dartNumber, 0);
        EXPECT_FALSE(mc.rig().currentDart);
        expectNear(firstDart, scenePosition(scene, "PlayerOneDart1"), "PlayerOneDart1 stays where the scene put it");
        EXPECT_EQ(mc.standing().playerOneTurnStart, 0);
        EXPECT_EQ(mc.standing().playerTwoTurnStart, 0);
    }
    EXPECT_EQ(mc.state(), game::GameState::Selecting);  // the load step does not depend on start-up
}

void removeAimMarker(json& scene) {
    removeObject(scene, "AimReticule_ring");
    removeObject(scene, "AimReticule");
}
void removeAudioSource(json& scene) {
    json& components = objectNamed(scene, "GameController")["components"];
    for (auto it = components.begin(); it != components.end();)
        it = (*it)["type"] == "AudioSource" ? components.erase(it) : it + 1;
}
std::function<void(json&)> setField(const char* field, json value) {
    return [field, value](json& scene) { controllerJson(scene)[field] = value; };
}

INSTANTIATE_TEST_SUITE_P(
    Startup, StartupWithPieceMissing,
    testing::Values(
        // The markers are only looked up at start-up; nothing there uses them yet.
        StartupCase{"AimMarkerObject", removeAimMarker, nullptr, 3, 3, true},
        StartupCase{"DartTargetObject", [](json& s) { removeObject(s, "DartLanding"); }, nullptr, 3, 3, true},
        StartupCase{"ThrowPointObject", [](json& s) { removeObject(s, "Toe"); }, "NullReferenceException", 0, 0, false},
        StartupCase{"PlayerOneDartsNull", setField("playerOneDarts", nullptr), "NullReferenceException", 0, 0, false},
        StartupCase{"PlayerOneDartsOnlyTwo",
                    setField("playerOneDarts", json::array({"PlayerOneDart1", "PlayerOneDart2"})),
                    "IndexOutOfRangeException", 2, 0, false},
        StartupCase{"PlayerOneSecondDartNull",
                    setField("playerOneDarts", json::array({"PlayerOneDart1", nullptr, "PlayerOneDart3"})),
                    "NullReferenceException", 1, 0, false},
        StartupCase{"PlayerTwoDartsNull", setField("playerTwoDarts", nullptr), "NullReferenceException", 3, 0, false},
        StartupCase{"PlayerTwoDartsOnlyTwo",
                    setField("playerTwoDarts", json::array({"PlayerTwoDart1", "PlayerTwoDart2"})),
                    "IndexOutOfRangeException", 3, 2, false},
        StartupCase{"PlayerOneHome2Null", setField("playerOneHome2", nullptr), "NullReferenceException", 1, 0, false},
        StartupCase{"PlayerTwoHome3Null", setField("playerTwoHome3", nullptr), "NullReferenceException", 3, 2, false},
        // The audio source is only needed when a sound plays.
        StartupCase{"ControllerAudioSource", removeAudioSource, nullptr, 3, 3, true}),
    [](const testing::TestParamInfo<StartupCase>& testCase) { return std::string(testCase.param.name); });

// ---- Where each missing piece is first used -----------------------------------------------------

std::vector<engine::ErrorReport> errorsOf(TestGame& t) { return t.runtime().takeErrors(); }

TEST(StartupFailures, WithoutAimMarkerTheFirstAimTapRaises) {
    const std::unique_ptr<TestGame> t = TestGame::edited(removeAimMarker);
    EXPECT_FALSE(t->mc().rig().aimMarker);
    t->startLeg(301);
    ASSERT_EQ(t->mc().state(), game::GameState::Aiming);
    ASSERT_TRUE(errorsOf(*t).empty());

    bot::ScriptedPlayer player(t->game(), t->driver());
    const engine::Vector3 onTheBoard = player.aimPoint("T20");
    t->driver().tap(onTheBoard.x, onTheBoard.y);

    const auto errors = errorsOf(*t);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].type, "NullReferenceException");
    EXPECT_EQ(errors[0].messageName, "Update");
    EXPECT_EQ(t->mc().state(), game::GameState::Aiming);  // the aim never got as far as the gauge
}

TEST(StartupFailures, WithoutDartTargetTheReleaseRaises) {
    const std::unique_ptr<TestGame> t = TestGame::edited([](json& s) { removeObject(s, "DartLanding"); });
    EXPECT_FALSE(t->mc().rig().dartTarget);
    t->startLeg(301);
    bot::ScriptedPlayer player(t->game(), t->driver());
    ASSERT_TRUE(player.throwDart("T20"));

    const auto errors = errorsOf(*t);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].type, "NullReferenceException");
    EXPECT_EQ(errors[0].messageName, "Update");

    // The release stopped before the dart had a landing point: no flight, no score.
    game::MatchController& mc = t->mc();
    t->driver().frames(30);
    EXPECT_EQ(mc.state(), game::GameState::VerticalGauge);
    EXPECT_EQ(mc.standing().dartScore, 0);
    EXPECT_EQ(mc.standing().turnTotal, 0);
    EXPECT_EQ(mc.rig().currentDart->transform()->position(), t->runtime().scene().find("Toe")->transform()->position());
}

TEST(StartupFailures, WithoutThrowPointNeitherPlayerEverActs) {
    const std::unique_ptr<TestGame> t = TestGame::edited([](json& s) { removeObject(s, "Toe"); });
    t->startLeg(301);
    errorsOf(*t);
    const json before = t->state();
    ASSERT_EQ(before["fields"]["gameState"], game::GameState::Aiming);  // the scoreboard still starts the leg
    ASSERT_EQ(before["fields"]["currentPlayer"], 0);

    bot::ScriptedPlayer player(t->game(), t->driver());
    for (const char* area : {"T20", "D16", "S25", "S05"}) {
        const engine::Vector3 p = player.aimPoint(area);
        t->driver().tap(p.x, p.y);
        t->driver().frames(10);
    }
    // Long past the computer's wait and a turn pause.
    t->driver().frames(600);

    const json after = t->state();
    EXPECT_EQ(after["fields"], before["fields"]);
    EXPECT_EQ(after["objects"], before["objects"]);
    EXPECT_TRUE(after["sounds"].empty()) << after["sounds"].dump();
    EXPECT_TRUE(after["errors"].empty()) << after["errors"].dump();
}

TEST(StartupFailures, WithoutAudioSourceTheStartButtonWorksButPlaysNothing) {
    const std::unique_ptr<TestGame> t = TestGame::edited(removeAudioSource);
    t->startLeg(501);
    const json s = t->state();
    for (const char* count : {"playerOneRemaining", "playerOneTurnStart", "playerTwoRemaining", "playerTwoTurnStart"})
        EXPECT_EQ(s["fields"][count], 501) << count;
    EXPECT_EQ(s["fields"]["gameState"], game::GameState::Aiming);
    EXPECT_TRUE(s["sounds"].empty()) << s["sounds"].dump();
    ASSERT_EQ(s["errors"].size(), 1u) << s["errors"].dump();
    EXPECT_EQ(s["errors"][0]["type"], "NullReferenceException");
    EXPECT_EQ(s["errors"][0]["messageName"], "OnGUI");
}

}  // namespace
