// Where a dart lands and what it scores: the aim point on the board and the two gauge stops give
// the landing point, and the dart scores what the main camera sees there. The match controller
// and the match server both score every dart through these, so a dart thrown on one phone
// scores the same on the other and on the server.
#pragma once

#include "engine/core/Math.h"

#include <cstdint>

namespace game {

struct DartLanding {
    engine::Vector3 point;  // on the board's plane, before the dart sinks in
    bool onScoringArea = false;
    int32_t score = 0;       // 0 off the scoring areas
    int32_t multiplier = 0;  // 1, 2 or 3; 0 off the scoring areas
};

// The landing point of a dart aimed at `aim` (a point on the board) with the gauges stopped at
// `horizontal` and `vertical` (each from the gauge's minimum to its maximum; the centre flies
// true).
engine::Vector3 landingPointOf(engine::Vector3 aim, float horizontal, float vertical);

// What a dart landing at `point` scores: the scoring area the main camera's ray through it meets.
DartLanding scoreLanding(engine::Vector3 point);

// The point on a scoring area that the ray through `screenPoint` meets; false beside the board.
bool boardPointUnder(engine::Vector3 screenPoint, engine::Vector3& boardPoint);

}  // namespace game
