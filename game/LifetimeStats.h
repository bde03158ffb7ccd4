// Each player's numbers over every leg played on this device, kept between runs as a small text
// record through whatever store the platform gives the game: for each profile (a player's name)
// and each game (301 and 501 apart), the legs, averages, best leg, checkouts and doubles, and
// the averages of the latest legs.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/RecordStore.h"
#include "game/Statistics.h"

namespace game {

// The record of the first layout: one player's numbers over every leg, 301 and 501 together.
// A record of this layout is read into the first profile's 501 figures.
struct LifetimeStats {
    int32_t legsPlayed = 0;
    int32_t legsWon = 0;
    int32_t bestLeg = 0;  // fewest darts in a leg won; 0 before the first win
    int32_t darts = 0;    // over every leg, for the average
    int32_t points = 0;
    int32_t highestCheckout = 0;
    int32_t oneEighties = 0;

    double average() const { return darts ? 3.0 * points / darts : 0.0; }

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

// The profile every game starts with, whose figures the first layout's numbers become.
inline constexpr const char* firstProfileName = "PLAYER 1";
// The profile of the second person on the phone in a game of two.
inline constexpr const char* secondProfileName = "PLAYER 2";

// One profile's figures over every leg of one game.
struct GameFigures {
    static constexpr size_t recentLegs = 20;

    int32_t legsPlayed = 0;
    int32_t legsWon = 0;
    int32_t bestLeg = 0;  // fewest darts in a leg won; 0 before the first win
    int32_t darts = 0;
    int32_t points = 0;
    int32_t firstNineDarts = 0;
    int32_t firstNinePoints = 0;
    int32_t highestCheckout = 0;
    int32_t oneEighties = 0;
    int32_t doubleDarts = 0;  // darts at a double with a one-dart finish on
    int32_t doublesHit = 0;   // of them, those that finished the leg
    std::array<DoubleRate, doubleCount> doubles{};
    // The three-dart averages of the latest legs in hundredths, the oldest first.
    std::vector<int32_t> recent;
    std::vector<std::string> otherLines;  // what a newer version keeps here, written back as it was

    double average() const { return darts ? 3.0 * points / darts : 0.0; }
    double firstNineAverage() const { return firstNineDarts ? 3.0 * firstNinePoints / firstNineDarts : 0.0; }
    double checkoutRate() const { return doubleDarts ? double(doublesHit) / doubleDarts : 0.0; }
    // Adds one finished leg: the player's numbers in it and whether they won it.
    void addLeg(const PlayerStats& leg, bool won);

    friend bool operator==(const GameFigures&, const GameFigures&) = default;
};

// Every profile's figures in every game, as one record ("darts lifetime statistics 2").
class LifetimeRecord {
public:
    using Key = std::pair<std::string, int32_t>;  // the profile's name and the game's start count

    // The figures of a profile in a game; empty ones when it has none yet.
    const GameFigures& figures(const std::string& profile, int32_t game) const;
    GameFigures& figures(const std::string& profile, int32_t game);
    // Back to fresh figures for a profile in a game; a newer version's lines stay.
    void reset(const std::string& profile, int32_t game);
    std::vector<Key> keys() const;

    std::string toText() const;
    // Reads a record written by toText, one of the first layout (its numbers become the first
    // profile's 501 figures), or one of a newer version (read as far as this one knows it, the
    // rest kept), as a careful reader would. A record that is not one gives nothing and says why.
    static std::optional<LifetimeRecord> fromText(const std::string& text, std::string& error);

    friend bool operator==(const LifetimeRecord&, const LifetimeRecord&) = default;

private:
    std::map<Key, GameFigures> figures_;
    int32_t layout_ = 2;
    std::vector<std::string> otherLines_;  // before the first profile, a newer version's
};

}  // namespace game
