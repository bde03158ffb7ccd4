// Start-up of the real game: the controller's load step and start-up through the real scene.
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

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
