// The touch player's numbers over every leg played on this device, kept between runs as a small
// text record ("name value" lines) through whatever store the platform gives the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/RecordStore.h"
#include "game/Statistics.h"

namespace game {

struct LifetimeStats {
    int32_t legsPlayed = 0;
    int32_t legsWon = 0;
    int32_t bestLeg = 0;  // fewest darts in a leg won; 0 before the first win
    int32_t darts = 0;    // over every leg, for the average
    int32_t points = 0;
    int32_t highestCheckout = 0;
    int32_t oneEighties = 0;

    double average() const { return darts ? 3.0 * points / darts : 0.0; }
    // Adds one finished leg: the touch player's numbers in it and whether they won it.
    void addLeg(const PlayerStats& leg, bool won);

    // What a newer version of the game wrote that this one does not know: its layout number
    // and its lines, written back as they were.
    int32_t layout = 1;
    std::vector<std::string> otherLines;

    std::string toText() const;
    // Reads a record written by toText, or by a newer version (a higher layout number, names
    // this one does not know), as a careful reader would: either line end, a byte-order mark,
    // spaces around names and numbers, "+5". A record that is not one (another first line, a
    // missing or doubled name, a number that is not a whole number of 0 or more that fits)
    // gives nothing and says why in `error`.
    static std::optional<LifetimeStats> fromText(const std::string& text, std::string& error);

    friend bool operator==(const LifetimeStats&, const LifetimeStats&) = default;
};

}  // namespace game
