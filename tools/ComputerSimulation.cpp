/*
 * Plays one leg frame by frame through the real controller and tallies the computer's darts.
 * Before each frame the loop notes what the computer would aim at. If the frame takes the game out
 * of aiming, that target becomes the dart's, and the landing event later compares it with the bed
 * hit. Tallies gather in a local record and reach the caller's totals only when the computer wins
 * the leg.
 */
#include "tools/ComputerSimulation.h"

#include <algorithm>
#include <optional>

#include "game/ComputerLevels.h"
#include "game/MatchController.h"

namespace bot {

namespace {

// The area the computer goes for with this count, as its level chooses it.
board::AreaHit intendedArea(const game::MatchController& mc) {
    // The last argument counts the darts left in the turn, the one in hand included: dart number 1
    // gives 3, dart number 3 gives 1.
    return game::computerAim(mc.options().computerLevel, mc.standing().playerTwoRemaining,
                             4 - mc.standing().dartNumber);
}

}  // namespace

bool playComputerLeg(app::Game& game, app::HeadlessDriver& driver, int startCount, ComputerStats& stats,
                     int dartLimit) {
    game::MatchController& mc = game.controller();
    if (mc.state() == game::GameState::LegOver) mc.newGame();
    engine::fieldOf<float>(mc, "computerDelay") = 0;
    engine::fieldOf<float>(mc, "turnPauseDuration") = 0;
    engine::fieldOf<float>(mc, "flightSpeed") = 30;
    engine::fieldOf<float>(mc, "fallSpeed") = 30;
    driver.frames(1);
    driver.tapButton(startCount == 301 ? game::play301Style : game::play501Style);
    if (mc.state() != game::GameState::Aiming) return false;

    ComputerStats leg;
    bool lastWasAttempt = false;
    // What each dart was aimed at, against where it landed.
    std::optional<board::AreaHit> aimed;
    // Declared after the locals its callback captures by reference, so it is destroyed before
    // them. Keep that order.
    game::MatchSubscription landings = mc.subscribeToGame([&](const game::MatchEvent& event) {
        if (event.kind != game::MatchEvent::Kind::DartLanded || event.player != 2 || !aimed) return;
        const board::AreaHit landed{event.dart.number, event.dart.multiplier};
        const bool hit = !landed.missed() && landed == *aimed;
        if (*aimed == board::AreaHit{20, 3}) {
            ++leg.trebleTwentyAims;
            leg.trebleTwentyHits += hit;
        } else if (aimed->isDouble()) {
            ++leg.doubleAims;
            leg.doubleHits += hit;
        }
        // Cleared so that one throw is scored against its target once at most.
        aimed.reset();
    });
    // The frame limit ends the loop even if the game stalls and no dart is thrown.
    for (int frame = 0; leg.darts <= dartLimit && frame < 200 * dartLimit; ++frame) {
        if (mc.state() == game::GameState::LegOver) {
            if (mc.standing().winner != 2) return false;
            leg.legs = 1;
            leg.points = startCount;
            if (lastWasAttempt) leg.checkouts = 1;
            // A leg won within nine darts never reaches the reading taken before the tenth, so its
            // whole count belongs to the first nine.
            if (leg.darts <= 9) leg.firstNinePoints = startCount;
            leg.firstNineDarts = std::min(leg.darts, 9);
            stats.legs += leg.legs;
            stats.darts += leg.darts;
            stats.points += leg.points;
            stats.attempts += leg.attempts;
            stats.checkouts += leg.checkouts;
            stats.firstNinePoints += leg.firstNinePoints;
            stats.firstNineDarts += leg.firstNineDarts;
            stats.trebleTwentyAims += leg.trebleTwentyAims;
            stats.trebleTwentyHits += leg.trebleTwentyHits;
            stats.doubleAims += leg.doubleAims;
            stats.doubleHits += leg.doubleHits;
            return true;
        }
        if (mc.standing().currentPlayer == 1 && mc.state() == game::GameState::Aiming) {
            mc.changeTurn();  // the touch player passes
            continue;
        }
        const bool aboutToThrow = mc.standing().currentPlayer == 2 && mc.state() == game::GameState::Aiming;
        // Read before the tenth dart leaves: from 501 with 321 remaining, the first nine scored
        // 180. Waiting frames just repeat the same reading.
        if (aboutToThrow && leg.darts == 9) leg.firstNinePoints = startCount - mc.standing().playerTwoRemaining;
        // Taken before the frame runs, because the throw may change the standing that the choice
        // depends on.
        const board::AreaHit area = intendedArea(mc);
        // With 40 remaining, a double 20 is worth 40 and counts as a finishing dart; with 60
        // remaining it does not.
        const bool finishing = area.isDouble() && area.points() == mc.standing().playerTwoRemaining;
        driver.frames(1);
        // Leaving the aiming state is what marks a throw. The target is stored only now, so the
        // landing event has to come in a later frame to be counted.
        if (aboutToThrow && mc.state() != game::GameState::Aiming) {
            ++leg.darts;
            aimed = area;
            lastWasAttempt = finishing;
            if (finishing) ++leg.attempts;
        }
    }
    return false;
}

}  // namespace bot
