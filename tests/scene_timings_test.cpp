// The scene's timings as a player meets them, through the real scene file at the game's own
// frame time (1/60 s, the driver's default): the frames a gauge takes from one turning point to
// the other, a dart's flight, a missed dart's fall, the pause after a turn and the computer's
// wait. The figures are written out here, from the rules of the throw and the scene's speeds, so
// a speed changed in the scene generator shows up as a changed feel, not only a changed number.
#include "tests/support/TestGame.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using game::GameState;
using testing_support::TestGame;

// Frames run, one at a time, while `going` holds; fails the test after `limit` frames.
int framesWhile(TestGame& t, const std::function<bool()>& going, int limit = 1000) {
    int frames = 0;
    while (going()) {
        if (frames == limit) {
            ADD_FAILURE() << "still going after " << limit << " frames";
            break;
        }
        t.driver().frames(1);
        ++frames;
    }
    return frames;
}

// A 501 leg with the touch player's first dart aimed at the treble 20: the sideways gauge sweeps.
void aimAtTreble20(TestGame& t) {
    t.startLeg(501);
    bot::ScriptedPlayer aimer(t.game(), t.driver());
    const engine::Vector3 p = aimer.aimPoint("T20");
    t.driver().tap(p.x, p.y);
    ASSERT_EQ(t.mc().state(), GameState::HorizontalGauge);
}

// A gauge sweeps from 0.25 up to its turning point at 0.5, back down to the one at 0, and up
// again; the frames from the top to the bottom are one sweep. Each turning point takes a frame
// of its own: the frame after the value has reached or passed it puts it there and turns it.
int sweepFrames(TestGame& t, const float& value, GameState sweeping) {
    game::MatchController& mc = t.mc();
    framesWhile(t, [&] { return !(value == 0.5f && !mc.throwing().gaugeRising); });
    const int frames = framesWhile(t, [&] { return !(value == 0.0f && mc.throwing().gaugeRising); });
    EXPECT_EQ(mc.state(), sweeping);
    return frames;
}

TEST(SceneTimings, TheSidewaysGaugeSweepsTheBarIn52Frames) {
    TestGame t;
    aimAtTreble20(t);
    ASSERT_FALSE(HasFatalFailure());
    // 0.6 units a second: 0.01 a frame, so 50 steps cover the 0.5; in single precision they stop
    // a hair above 0, a 51st passes it and the 52nd frame turns the gauge at 0 (0.87 s).
    EXPECT_EQ(sweepFrames(t, t.mc().throwing().horizontalAim, GameState::HorizontalGauge), 52);
}

TEST(SceneTimings, TheUpAndDownGaugeSweepsTheBarIn44Frames) {
    TestGame t;
    aimAtTreble20(t);
    ASSERT_FALSE(HasFatalFailure());
    t.driver().tap(0, 0);  // stops the sideways gauge: the up-and-down one starts at 0.25
    ASSERT_EQ(t.mc().state(), GameState::VerticalGauge);
    // 0.7 units a second: 0.01167 a frame, 43 steps to pass 0 from 0.5 (42.9 would reach it) and
    // the frame that turns it: 0.73 s.
    EXPECT_EQ(sweepFrames(t, t.mc().throwing().verticalAim, GameState::VerticalGauge), 44);
}

TEST(SceneTimings, ADartFliesFor24FramesAndLandsInThe25th) {
    TestGame t;
    t.startLeg(501);
    testing_support::exactThrow(t, "T20");
    ASSERT_FALSE(HasFatalFailure());
    game::MatchController& mc = t.mc();
    // The release frame made the first step. 2.5 of the flight a second: 1/24 a frame, so the
    // dart is on its target after 24 steps (0.4 s) and the next frame handles the arrival.
    const int flying = 1 + framesWhile(t, [&] { return mc.flight().flightProgress < 1; });
    EXPECT_EQ(flying, 24);
    EXPECT_EQ(mc.state(), GameState::Flight);
    t.driver().frames(1);
    EXPECT_EQ(mc.state(), GameState::Aiming);
    EXPECT_EQ(mc.standing().dartNumber, 2);
}

TEST(SceneTimings, AMissedDartFallsFor31Frames) {
    TestGame t;
    t.startLeg(501);
    // A dart a whole unit above the treble 20: off the board, it scores nothing and falls.
    testing_support::exactThrow(t, "T20", 0.25, -0.75);
    ASSERT_FALSE(HasFatalFailure());
    game::MatchController& mc = t.mc();
    framesWhile(t, [&] { return mc.state() == GameState::Flight; });
    ASSERT_EQ(mc.state(), GameState::Falling);
    ASSERT_EQ(mc.standing().dartScore, 0);
    // The arrival frame made the first fall step: 2 of the fall a second, 1/30 a frame, 30 steps
    // (0.5 s), then a frame that ends the fall and puts the next dart in hand.
    const int falling = 1 + framesWhile(t, [&] { return mc.state() == GameState::Falling; });
    EXPECT_EQ(falling, 31);
    EXPECT_EQ(mc.state(), GameState::Aiming);
    EXPECT_EQ(mc.standing().dartNumber, 2);
}

TEST(SceneTimings, TheTurnPausesFor92FramesAndTheComputerWaits62) {
    TestGame t;
    t.startLeg(501);
    game::MatchController& mc = t.mc();
    for (int dart = 1; dart <= 3; ++dart) {
        testing_support::exactThrow(t, "S20");
        ASSERT_FALSE(HasFatalFailure());
        framesWhile(t, [&] { return mc.state() == GameState::Flight; });
    }
    ASSERT_EQ(mc.state(), GameState::TurnPause);
    // The third dart's arrival frame made the first pause step. 1.5 s is 90 frames of 1/60 s, but
    // 90 of them add up to a hair under 1.5 in single precision: a 91st, then the frame that hands
    // the turn over (1.53 s).
    const int pause = 1 + framesWhile(t, [&] { return mc.standing().currentPlayer == 1; });
    EXPECT_EQ(pause, 92);
    ASSERT_EQ(mc.state(), GameState::Aiming);
    // After the turn change's own frame the computer waits its second: 60 frames a hair short of
    // it, a 61st, and the 62nd throws (1.03 s).
    const int wait = framesWhile(t, [&] { return mc.state() == GameState::Aiming; });
    EXPECT_EQ(wait, 62);
    EXPECT_EQ(mc.state(), GameState::Flight);
}

}  // namespace
