// Start-up of the real game: the controller's load step and start-up through the real scene.
#include "app/Game.h"
#include "app/HeadlessDriver.h"
#include "engine/io/SceneLoader.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

using testing_support::TestGame;

TEST(Startup, RealSceneStartsInSelectionWithFirstDartInHand) {
    TestGame t;
    const nlohmann::json s = t.state();
    EXPECT_EQ(s["fields"]["gameState"], -1);
    EXPECT_EQ(s["fields"]["currentPlayer"], 1);
    EXPECT_EQ(s["fields"]["dartNumber"], 1);

    nlohmann::json scene = testing_support::realSceneJson();
    std::map<std::string, nlohmann::json> objects;
    for (const auto& o : s["objects"]) objects[o["name"]] = o;
    const nlohmann::json& toe = objects.at("Toe");
    EXPECT_EQ(objects.at("PlayerOneDart1")["position"], toe["position"]);
    EXPECT_EQ(objects.at("PlayerOneDart1")["rotation"], toe["rotation"]);
    for (const char* rest :
         {"PlayerOneDart2", "PlayerOneDart3", "PlayerTwoDart1", "PlayerTwoDart2", "PlayerTwoDart3"}) {
        const nlohmann::json& placed = testing_support::objectNamed(scene, rest)["position"];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(objects.at(rest)["position"][i].get<double>(), placed[i].get<double>(), 1e-6) << rest;
    }
    EXPECT_TRUE(s["errors"].empty()) << s["errors"].dump();
}

// The browser loads the scene in steps, returning to the page between them. Loaded so, in steps
// of one object each, the game plays the demo leg dart for dart as the game loaded whole does,
// down to every state line.
TEST(Startup, ASceneLoadedInStepsPlaysTheSameLeg) {
    const auto play = [](app::Game& game) {
        std::ifstream script(testing_support::sourceDir() / "demo" / "leg-301.txt");
        std::ostringstream out;
        app::HeadlessDriver driver(game, out);
        driver.runScript(script, "leg-301.txt");
        return out.str();
    };
    app::GameOptions options;
    options.printErrors = false;
    app::Game whole(options);

    // Parsed an object at a time, as the browser parses it.
    engine::SceneParse parse(app::defaultScenePath());
    int parseSteps = 1;
    while (!parse.step(std::chrono::steady_clock::duration::zero())) ++parseSteps;
    EXPECT_EQ(parseSteps, testing_support::realSceneJson()["objects"].size());
    options.parsedScene = parse.take();
    app::Game stepwise(options, app::Game::InSteps{});
    int steps = 1;
    while (!stepwise.loadStep(std::chrono::steady_clock::duration::zero())) ++steps;
    // Every object is created and linked in a step of its own, and every asset loaded in one.
    EXPECT_GT(steps, 2 * testing_support::realSceneJson()["objects"].size());

    const std::string expected = play(whole);
    EXPECT_NE(expected.find("\"gameState\""), std::string::npos) << "the demo leg prints no state";
    EXPECT_EQ(play(stepwise), expected);
}
