// The statistics and the checkout hint in the driver's state line.
#pragma once

#include <nlohmann/json.hpp>

#include "game/MatchController.h"
#include "game/StatsBoard.h"

namespace app {

// One object per player, player 1 first: the leg's numbers, and the match's under "match".
nlohmann::ordered_json statsJson(const game::Statistics& statistics);
// The hint shown for the player who is up, one dart a string; empty when none is shown. Without
// a statistics board in the scene, the hint the game would give.
nlohmann::ordered_json checkoutJson(const game::MatchController& mc, const game::StatsBoard* board);
// The lifetime figures the Stats panel shows (its `profile` and `game`), every profile's under
// `profiles` (by name, then game), and, when the kept ones could not be read, why.
nlohmann::ordered_json lifetimeJson(const game::StatsBoard& board);

}  // namespace app
