/*
 * Drives the game with simulated touches for player 1, one rendered frame at a time. A throw turns
 * an area name into a screen point, taps there, then holds and releases once for each gauge,
 * watching the controller's state to see that each touch took effect. Playing a leg repeats this:
 * wait for the turn, choose a target from the remaining count, throw, and wait out the flight. A
 * running count of landings, fed by match events, tells the leg loop when to run its callback.
 */
#include "tools/ScriptedPlayer.h"
#include "game/Layout.h"

#include "engine/core/Camera.h"
#include "game/MatchController.h"
#include "tools/ScoringAreas.h"

#include <cmath>
#include <stdexcept>

namespace bot {

using namespace engine;
using game::MatchController;

ScriptedPlayer::ScriptedPlayer(app::Game& game, app::HeadlessDriver& driver, uint64_t seed)
    : game_(game), driver_(driver), random_(seed) {
    // The handler captures `this`, so the player must stay at one address while it is subscribed.
    // The count is never reset; playLeg compares it before and after a frame.
    landings_ = game.controller().subscribeToGame([this](const game::MatchEvent& event) {
        if (event.kind == game::MatchEvent::Kind::DartLanded) ++landed_;
    });
}

Vector3 ScriptedPlayer::aimPoint(const std::string& area) {
    // Characters after the two digits are ignored, so "S05_inner" aims at the outer single 5 just
    // as "S05" does.
    if (area.size() < 3) throw std::invalid_argument("area names are a ring letter and two digits: " + area);
    const int number = std::stoi(area.substr(1, 2));
    boardgeo::Ring ring;
    switch (area[0]) {
        case 'T':
            ring = boardgeo::Ring::Treble;
            break;
        case 'D':
            ring = number == 25 ? boardgeo::Ring::Bull : boardgeo::Ring::Double;
            break;
        case 'S':
            ring = number == 25 ? boardgeo::Ring::OuterBull : boardgeo::Ring::OuterSingle;
            break;
        default:
            throw std::invalid_argument("unknown ring letter in " + area);
    }
    // Camera::main() takes no runtime argument, so this game's runtime is made current before
    // asking for it.
    game_.runtime().makeCurrent();
    return Camera::main()->WorldToScreenPoint(boardgeo::areaCentre(number, ring));
}

// `value` is a reference so that each pass reads the gauge as it moves, while `speed` is a copy
// taken at the call. Returns false if the match leaves the starting state before the release.
bool ScriptedPlayer::stopGaugeAt(const float& value, float speed, float target) {
    // The release is read before the gauge's step in the frame that delivers it, so the gauge
    // stops at the value it shows now: release in the frame where it is closest to the target.
    MatchController& mc = game_.controller();
    const game::GameState state = mc.state();
    const double step = double(speed) * game_.runtime().deltaTime();
    for (int frame = 0; frame < 3000; ++frame) {
        if (mc.state() != state) return false;
        // Readings lie one step apart, so one falls within half a step of a target the sweep
        // crosses: at speed 0.5 and 0.02 s frames the step is 0.01 and the miss at most about
        // 0.005. A zero step would never get closer, so it releases at once.
        if (std::fabs(double(value) - target) <= step / 2 + 1e-6 || step == 0) {
            driver_.release(0, 0);
            driver_.frames(1);
            return true;
        }
        driver_.frames(1);
    }
    // Out of reach (beyond a turning point): take the nearest the sweep gives.
    driver_.release(0, 0);
    driver_.frames(1);
    return true;
}

bool ScriptedPlayer::throwDart(const std::string& area, float horizontalStop, float verticalStop) {
    MatchController& mc = game_.controller();
    if (mc.standing().currentPlayer != 1 || mc.state() != game::GameState::Aiming) return false;
    const Vector3 p = aimPoint(area);
    driver_.tap(p.x, p.y);
    // A tap that did not start the sideways gauge ends the attempt here, before any press is made.
    if (mc.state() != game::GameState::HorizontalGauge) return false;
    driver_.press(0, 0);
    if (!stopGaugeAt(mc.throwing().horizontalAim, mc.throwing().horizontalGaugeSpeed, horizontalStop)) return false;
    driver_.press(0, 0);
    return stopGaugeAt(mc.throwing().verticalAim, mc.throwing().verticalGaugeSpeed, verticalStop);
}

bool ScriptedPlayer::waitForTouchPlayer(int frameLimit) {
    MatchController& mc = game_.controller();
    for (int i = 0; i < frameLimit; ++i) {
        if (mc.state() == game::GameState::LegOver) return true;
        if (mc.standing().currentPlayer == 1 && mc.state() == game::GameState::Aiming) return true;
        driver_.frames(1);
    }
    return false;
}

std::string ScriptedPlayer::chooseTarget(int32_t remaining) {
    auto area = [](char ring, int number) {
        char name[16];
        std::snprintf(name, sizeof name, "%c%02d", ring, number);
        return std::string(name);
    };
    // A dart that scores `points` exactly, if one exists.
    auto scoring = [&](int points) -> std::string {
        if (points < 1) return "";
        if (points <= 20) return area('S', points);
        // Trebles are tried before doubles, so 24 gives T08 and not D12.
        if (points % 3 == 0 && points / 3 <= 20) return area('T', points / 3);
        if (points % 2 == 0 && points / 2 <= 20) return area('D', points / 2);
        if (points == 25) return "S25";
        return "";
    };
    if (remaining == 50) return "D25";
    if (remaining <= 40 && remaining % 2 == 0) return area('D', remaining / 2);
    // From 101 up, leaving 40 would need 61 or more, above the 60 of a treble 20.
    if (remaining > 100) return "T20";
    // Set up a favourite double: leave 40 (double 20), else 32 (double 16).
    for (int leave : {40, 32, 24, 16}) {
        // With 97 left, 57 is needed to leave 40, giving T19; with 39 left, 40 is impossible, so
        // S07 leaves 32.
        const std::string shot = scoring(remaining - leave);
        if (!shot.empty()) return shot;
    }
    if (remaining > 40) return "T20";
    return "S01";  // odd and low: make it even
}

bool ScriptedPlayer::playLeg(float spread, const std::function<void()>& afterDart, int dartLimit) {
    MatchController& mc = game_.controller();
    // A draw of 0.75 with spread 0.1 shifts the stop by +0.05.
    auto jitter = [&](float around) { return static_cast<float>(around + (random_.nextUnit() * 2 - 1) * spread); };
    // Hears every landing of either player and runs `afterDart` once the frame it landed in is over.
    auto runWatching = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 100000; ++i) {
            if (done()) return true;
            const int before = landed_;
            driver_.frames(1);
            if (landed_ != before && afterDart) afterDart();
        }
        return false;
    };
    // The limit counts only player 1's throws, not the computer's.
    for (int dart = 0; dart < dartLimit; ++dart) {
        if (!runWatching([&] {
                return mc.state() == game::GameState::LegOver ||
                       (mc.standing().currentPlayer == 1 && mc.state() == game::GameState::Aiming);
            }))
            return false;
        if (mc.state() == game::GameState::LegOver) return true;
        if (!throwDart(chooseTarget(mc.standing().playerOneRemaining), jitter(centre), jitter(centre))) return false;
        if (!runWatching([&] { return mc.state() != game::GameState::Flight; })) return false;
    }
    return false;
}

}  // namespace bot
