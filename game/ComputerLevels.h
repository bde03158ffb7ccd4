// How the computer plays at each of its levels. Level 9, the champion, is the computer as it
// always was: a square error of up to 0.03 units each way and its fixed target rule
// (TurnRules.cpp). Levels 1 to 8 throw with a round scatter around the aim point, as a person's
// misses fall, and aim where the checkout advice (game/Advice.h) says for a thrower of their own
// scatter: the best route when a finish is on, the best leave when not, the most points far out.
#pragma once

#include "board/AreaHit.h"

#include <cstdint>

namespace game {

struct LevelPlay {
    double scatter;        // standard deviation of the landing point from the aim point, world units
    double doubleScatter;  // the same for a dart at a double or the bull: people find them harder
    bool checkoutRoutes;   // the advice's routes instead of the fixed target rule
    // The scatter of a dart aimed at `area`.
    double scatterAt(const board::AreaHit& area) const { return area.isDouble() ? doubleScatter : scatter; }
};

// The play of levels 1 to 8 (anything else is given level 8's).
LevelPlay levelPlay(int32_t level);

// The fixed target rule as an area: treble 20 while far out, then double 20, single 20, the
// double of an even count of 21 or less, single 1 to make an odd one even.
board::AreaHit targetRuleArea(int32_t remaining);

// Where a thrower of `scatterMm` aims by the hint with `remaining` left and `dartsInHand`: the
// hint's first dart, or the table's best where the hint says nothing.
board::AreaHit adviceArea(double scatterMm, int32_t remaining, int32_t dartsInHand);

// Where the computer aims its next dart, the one answer the throw, the call-outs (which keep the
// target in sight) and the simulator all use: at `level` (1 to 9; anything else plays as 9),
// with `remaining` left and `dartsInHand` darts of the turn still to throw (the one in hand
// included, 1 to 3). The champion (9) goes by the fixed target rule; levels 1 to 8 where the
// advice says for a thrower of their own scatter.
board::AreaHit computerAim(int32_t level, int32_t remaining, int32_t dartsInHand);

// Where a player who knows the printed chart's routes aims with `remaining` left and `dartsLeft` darts
// (1 to 3) of the turn: the first dart of the checkout table's route when there is a finish in
// those darts; otherwise a dart that leaves a good double (20, 16, 18, 12 ...), or treble 20
// while far out.
board::AreaHit checkoutRouteArea(int32_t remaining, int32_t dartsLeft);

}  // namespace game
