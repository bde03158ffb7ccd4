// One scoring area of the dartboard. At start-up it tags its object as a scoring area and reads
// its score from its own name: a ring letter, then the area's number in one or two digits
// ("T20" is the treble 20, "D25" the bull). Only the first three characters count, so names
// like "S05_inner" and "S05_outer" both score a single 5.
#pragma once

#include "engine/core/Fields.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <vector>

namespace board {

class BoardSegment : public engine::MonoBehaviour {
public:
    const char* typeName() const override { return "BoardSegment"; }
    static std::vector<engine::FieldInfo> serializedFields();

    int32_t score = 0;       // points of a dart landing here: number times multiplier
    int32_t multiplier = 0;  // 1 single, 2 double, 3 treble

    void Awake() override;
};

}  // namespace board
