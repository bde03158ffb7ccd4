// Where the computer aims in Cricket. The level's scatter round the aim point is the thrower's
// business (the controller's), not this rule's: the rule names the area to aim at.
#pragma once

#include "board/AreaHit.h"
#include "game/modes/Cricket.h"

#include <cstdint>

namespace game {

// The area `player` (1 or 2) should aim the next dart at: a treble of 15 to 20, or the bull.
//
// "Ahead" means at least as many points as the opponent (in cut-throat, where points are bad,
// at most as many): the position in which closing the last number wins.
//  1. Behind: score, on the highest number the player has closed and the opponent has open,
//     to get back the points a win needs. With nothing to score on, cover (close) the highest
//     number the opponent scores on, so the gap stops growing.
//  2. Ahead: cover the highest number the opponent scores on, if any.
//  3. Otherwise close the highest number still open for the player: 20 down to 15, then the
//     bull. With no cover needed, every such number is open for the opponent too, so it is a
//     number that will score.
// Trebles are aimed at for 15 to 20 (three marks a dart, and the thin bed is surrounded by the
// number's own single), the bull's centre for the bull (two marks, the outer bull round it one).
board::AreaHit cricketTarget(const Cricket& cricket, int32_t player);

// The area that makes the most marks on a number in play: its treble, or the bull.
constexpr board::AreaHit cricketAimFor(int32_t number) {
    return number == board::bullNumber ? board::AreaHit{board::bullNumber, 2} : board::AreaHit{number, 3};
}

}  // namespace game
