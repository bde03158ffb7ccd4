// The practice games and the tour in the driver's state line.
#pragma once

#include <nlohmann/json.hpp>

#include "game/practice/PracticeBoard.h"

namespace app {

// The practice game being played (`game`, `players`, `current`, `finished`, each player's
// progress and, once over, summary), the new personal best, the kept records, and a warning when
// a kept record could not be read.
nlohmann::ordered_json practiceJson(const game::PracticeBoard& board);
// The profile's tour: `profile`, `beaten`, the `next` opponent and the `opponent` of the match
// being played (-1 when none is).
nlohmann::ordered_json tourJson(const game::PracticeBoard& board);

}  // namespace app
