// The touch player's numbers over every leg played on this device, kept between runs as a small
// text record ("name value" lines) through whatever store the platform gives the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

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

    std::string toText() const;
    // Reads a record written by toText. A record that is not one (a wrong line, a missing or
    // doubled name, a number out of range) gives nothing and says why in `error`.
    static std::optional<LifetimeStats> fromText(const std::string& text, std::string& error);

    friend bool operator==(const LifetimeStats&, const LifetimeStats&) = default;
};

// Where the platform keeps records: a file in the user's data folder on the desktop, the page's
// local storage in the browser. The game holds none of its own.
class RecordStore {
public:
    virtual ~RecordStore() = default;
    // The record's text, or nothing when there is none; `warning` gets one line when the record
    // exists but cannot be read.
    virtual std::optional<std::string> read(const std::string& name, std::string& warning) = 0;
    // Replaces the record whole; returns an empty string or a one-line warning.
    virtual std::string write(const std::string& name, const std::string& text) = 0;
    // Tells the player about a record that could not be used.
    virtual void warn(const std::string& message) = 0;
};

}  // namespace game
