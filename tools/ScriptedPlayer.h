// A scripted touch player for tests and simulations. It plays player 1's side through the
// headless driver exactly as a person would: a tap on an area of the board, then a tap that
// stops the sideways gauge and one that stops the up-and-down gauge, each at a chosen value
// (0.25 is dead centre). The computer plays its own side.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/HeadlessDriver.h"
#include "engine/runtime/Runtime.h"
#include "game/Layout.h"
#include "game/Match.h"

namespace bot {

class ScriptedPlayer {
public:
    ScriptedPlayer(app::Game& game, app::HeadlessDriver& driver, uint64_t seed = 1);

    // The screen point (pixels, origin bottom left) of the centre of a named area: "T20",
    // "D16", "S05" (outer single), "S25" (outer bull), "D25" (bull).
    engine::Vector3 aimPoint(const std::string& area);

    // Throws one dart of the touch player at an area, stopping the gauges as close to the given
    // values as the frame rate allows. Returns false when it is not the touch player's dart.
    static constexpr auto centre = static_cast<float>(game::layout::gaugeCentre);
    bool throwDart(const std::string& area, float horizontalStop = centre, float verticalStop = centre);

    // Runs frames until the touch player has a dart in hand again or the leg is over.
    // Returns false when that does not happen within `frameLimit` frames.
    bool waitForTouchPlayer(int frameLimit = 100000);

    // Where a sensible player aims with this count left: treble 20 while far out, then a
    // set-up single, then the double that finishes.
    static std::string chooseTarget(int32_t remaining);

    // Plays the touch player's darts until the leg ends. With `spread` > 0 each gauge stop is
    // off the centre by a random amount of up to `spread`. `afterDart` runs after every landed
    // dart of either player. Returns false if the leg does not end within `dartLimit` darts.
    bool playLeg(float spread, const std::function<void()>& afterDart = {}, int dartLimit = 2000);

private:
    bool stopGaugeAt(const float& value, float speed, float target);

    app::Game& game_;
    app::HeadlessDriver& driver_;
    engine::RandomGenerator random_;
    game::MatchSubscription landings_;  // counts the darts the match says have landed
    int landed_ = 0;
};

}  // namespace bot
