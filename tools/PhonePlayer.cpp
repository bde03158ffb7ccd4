/*
 * Throws darts by sending taps, presses and releases to the game, with random errors added, and
 * plays whole legs that way. A throw taps a spot on the board, then stops the horizontal gauge and
 * the vertical one, in that order. The leg loop calls for a throw whenever player 1 is aiming and
 * otherwise just runs frames, which carry the flight and the computer's turn.
 */
#include "tools/PhonePlayer.h"

#include "board/BoardGeometry.h"
#include "engine/core/Camera.h"
#include "game/Advice.h"
#include "game/Layout.h"
#include "game/MatchController.h"
#include "game/StatsBoard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace bot {

using namespace engine;

// Game and driver are held by reference and must outlive the player. The same seed gives the same
// run of errors.
PhonePlayer::PhonePlayer(app::Game& game, app::HeadlessDriver& driver, PhonePlayerModel model, uint64_t seed)
    : game_(game), driver_(driver), model_(model), random_(seed) {}

double PhonePlayer::gaussian() {
    // The Box-Muller transform turns two uniform draws into one normal draw with deviation 1. The
    // floor keeps the logarithm finite and caps the result at about 7.4.
    const double u = std::max(random_.nextUnit(), 1e-12), v = random_.nextUnit();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

namespace {
// Stops a sweeping gauge when it shows `target` (to a frame's step), as a tap at that moment does.
bool stopAt(app::Game& game, app::HeadlessDriver& driver, const float& value, float speed, float target) {
    game::MatchController& mc = game.controller();
    const game::GameState state = mc.state();
    const double step = double(speed) * game.runtime().deltaTime();
    for (int frame = 0; frame < 3000 && mc.state() == state; ++frame) {
        // The gauge moves one step a frame, so half a step is the closest a frame can be sure to
        // come: with a step of 0.02 it stops within 0.01. The value is a reference, read afresh
        // after each frame.
        if (std::fabs(double(value) - target) <= step / 2 + 1e-6) break;
        driver.frames(1);
    }
    // The state moved on without the release, so there is no gauge left to stop.
    if (mc.state() != state) return false;
    driver.release(0, 0);
    driver.frames(1);
    return true;
}
}  // namespace

bool PhonePlayer::throwDart() {
    game::MatchController& mc = game_.controller();
    if (mc.standing().currentPlayer != 1 || mc.state() != game::GameState::Aiming) return false;
    // Where the hint says; far out, where it says nothing, the treble 20.
    board::AreaHit bed{20, 3};
    if (const game::StatsBoard* board = game_.statsBoard()) {
        const game::Advice advice = board->adviceShown();
        if (!advice.route.empty()) bed = advice.route.front();
    }
    const board::PointMm aim = game::dartboard::aimPoint(bed);
    // A tap off the scoring area is ignored by the game: the player taps again.
    for (int tries = 0; tries < 50 && mc.state() == game::GameState::Aiming; ++tries) {
        // Each try draws a new error, so a tap that was ignored is not simply repeated.
        const double xMm = aim.x + gaussian() * model_.tapMm, yMm = aim.y + gaussian() * model_.tapMm;
        game_.runtime().makeCurrent();
        const board::WorldPoint at = board::worldFromMm({xMm, yMm});
        const Vector3 tap = Camera::main()->WorldToScreenPoint({at.x, at.y, 0});
        driver_.tap(tap.x, tap.y);
    }
    if (mc.state() != game::GameState::HorizontalGauge) return false;
    // Each gauge is meant to be stopped in the middle; a tap early or late by t stops it where
    // the sweep is t later, at the gauge's speed.
    const auto stop = [&](const float& value, float speed) {
        // Milliseconds become seconds: a draw of 1 with 60 ms is 0.06 s late, which at speed 2
        // puts the target 0.12 past the centre.
        const double late = gaussian() * model_.timingMs / 1000;
        const double target = std::clamp(game::layout::gaugeCentre + double(speed) * late, game::layout::gaugeMinimum,
                                         game::layout::gaugeMaximum);
        return stopAt(game_, driver_, value, speed, static_cast<float>(target));
    };
    // The press stays down while the gauge sweeps; the release inside stopAt ends it. The second
    // gauge needs a press of its own.
    driver_.press(0, 0);
    if (!stop(mc.throwing().horizontalAim, mc.throwing().horizontalGaugeSpeed)) return false;
    driver_.press(0, 0);
    // True means both gauges were stopped; the dart has yet to fly, and the caller must run the
    // frames for that.
    return stop(mc.throwing().verticalAim, mc.throwing().verticalGaugeSpeed);
}

PhoneLeg playPhoneLeg(app::Game& game, app::HeadlessDriver& driver, PhonePlayer& player, int32_t startCount,
                      bool phoneFirst, int dartLimit) {
    game::MatchController& mc = game.controller();
    engine::fieldOf<float>(mc, "computerDelay") = 0;
    engine::fieldOf<float>(mc, "turnPauseDuration") = 0;
    engine::fieldOf<float>(mc, "flightSpeed") = 30;
    engine::fieldOf<float>(mc, "fallSpeed") = 30;
    driver.frames(1);
    driver.tapButton(startCount == 301 ? game::play301Style : game::play501Style);
    PhoneLeg leg;
    if (mc.state() != game::GameState::Aiming) return leg;
    if (!phoneFirst) {
        // The computer is recorded as the leg's starter before the turn passes to it.
        engine::fieldOf<int32_t>(mc, "legStarter") = 2;
        mc.changeTurn();
    }
    // A whole throw is one pass of this loop although it runs many frames, so the first limit
    // counts passes, not frames.
    for (int frame = 0; frame < 400 * dartLimit && leg.darts <= dartLimit; ++frame) {
        if (mc.state() == game::GameState::LegOver) {
            leg.winner = mc.standing().winner;
            // Set only when the leg ends, whoever won: from 501 with 61 remaining it is 440.
            leg.points = startCount - mc.standing().playerOneRemaining;
            return leg;
        }
        if (mc.standing().currentPlayer == 1 && mc.state() == game::GameState::Aiming) {
            if (!player.throwDart()) return leg;
            ++leg.darts;
            continue;
        }
        driver.frames(1);
    }
    return leg;
}

}  // namespace bot
