// The names that tie the board's scene objects to the scoring rules: the tag every scoring area
// carries, and the ring letters that start each area's name (the letter, then the number).
// The scene generator, the ray casts and the computer's target choice all use these.
#pragma once

#include <string_view>

namespace board {

inline constexpr std::string_view segmentTag = "ScoreField";
inline constexpr std::string_view singleLetter = "S";
inline constexpr std::string_view doubleLetter = "D";
inline constexpr std::string_view tripleLetter = "T";

}  // namespace board
