// The seed of the game's random numbers: a game played live in the window starts from the
// system's random numbers, so the computer throws other darts after every start; a seed given,
// or a script, always plays the same game.
#include <gtest/gtest.h>

#include <utility>

#include "app/Game.h"
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

using namespace testing_support;

namespace {

// How far the computer's first dart was thrown off its aim, in a game started from `seed`: the
// touch player throws three darts at treble 20 and the computer's first dart is drawn.
std::pair<float, float> firstComputerError(uint64_t seed) {
    app::GameOptions options;
    options.seed = seed;
    TestGame t(options);
    bot::ScriptedPlayer player(t.game(), t.driver());
    game::MatchController& mc = t.mc();
    t.startLeg(501);
    for (int dart = 0; dart < 3; ++dart) {
        EXPECT_TRUE(player.waitForTouchPlayer(5000));
        EXPECT_TRUE(player.throwDart("T20"));
    }
    EXPECT_TRUE(
        t.runUntil([&] { return mc.standing().currentPlayer == 2 && mc.state() == game::GameState::Flight; }, 5000));
    return {mc.throwing().horizontalAim, mc.throwing().verticalAim};
}

}  // namespace

TEST(Seed, ALiveGameSeedsFromTheSystemUnlessASeedIsGivenOrAScriptPlays) {
    app::GameOptions options;
    options.seed = 77;
    EXPECT_EQ(app::chooseSeed(options, true, true), 77u) << "--seed in the window";
    EXPECT_EQ(app::chooseSeed(options, false, false), 77u) << "a script keeps its seed";
    const uint64_t first = app::chooseSeed(options, false, true);
    const uint64_t second = app::chooseSeed(options, false, true);
    EXPECT_NE(first, second) << "two starts of the window";

    // Two starts from the system's seeds: the computer's first dart goes astray differently; one
    // seed given twice: the same dart.
    EXPECT_NE(firstComputerError(first), firstComputerError(second));
    EXPECT_EQ(firstComputerError(77), firstComputerError(77));
}
