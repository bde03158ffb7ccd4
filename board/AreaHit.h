// What a dart hit on the board: the one form every part of the game passes around, from the
// board's scoring areas to the rules, the computer's aim, the advice, the match server and the
// records. A number (1 to 20, 25 for the bulls, 0 off the scoring areas) and the ring's
// multiplier (1 a single or the outer bull, 2 a double or the bull, 3 a treble, 0 a miss).
//
// Written as the board names its areas ("T20", "D16", "S5", "S25" the outer bull, "D25" the
// bull) and shown as a player reads them ("T20", "D16", "5", "25", "BULL").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

inline constexpr int32_t bullNumber = 25;

struct AreaHit {
    int32_t number = 0;
    int32_t multiplier = 0;

    constexpr int32_t points() const { return number * multiplier; }
    constexpr bool missed() const { return points() == 0; }
    constexpr bool isDouble() const { return multiplier == 2 && number != 0; }
    constexpr bool isTreble() const { return multiplier == 3 && number != 0; }
    constexpr bool isBull() const { return number == bullNumber && multiplier == 2; }
    // An area the board has: a miss, 1-20 in any ring, the outer bull or the bull.
    constexpr bool valid() const {
        if (number == 0) return true;
        if (number == bullNumber) return multiplier == 1 || multiplier == 2;
        return number >= 1 && number <= 20 && multiplier >= 1 && multiplier <= 3;
    }
    // The area that scores `points` in a ring of `multiplier`, as a scoring area of the board
    // reports it (a treble 20 scores 60 with multiplier 3).
    static constexpr AreaHit fromScore(int32_t points, int32_t multiplier) {
        if (points <= 0 || multiplier <= 0) return {};
        if (points % multiplier != 0) return {points, 1};
        return {points / multiplier, multiplier};
    }
    // As a player reads it: "T20", "D16", "5", "25", "BULL"; "MISS" off the scoring areas.
    std::string label() const;
    // As the board names it: "T20", "D16", "S5", "S25", "D25".
    std::string name() const;
    constexpr bool operator==(const AreaHit&) const = default;
};

// Reads an area as the board or a player names it ("T20", "s5", "D25", "BULL"); nothing when it
// names no area of the board (T25 and D0 are not areas).
std::optional<AreaHit> parseArea(std::string_view text);

}  // namespace board
