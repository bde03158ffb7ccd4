// A player's practice records: for each game, how often it was played to the end, the personal
// best and the latest results; and every profile's, kept between runs as one small text record
// through the platform's store (game::RecordStore).
#pragma once

#include "game/practice/PracticeGame.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game::practice {

struct GameRecord {
    int32_t played = 0;
    std::optional<int32_t> best;
    std::vector<int32_t> recent;  // newest first, at most PracticeRecords::recentResults

    friend bool operator==(const GameRecord&, const GameRecord&) = default;
};

class PracticeRecords {
public:
    static constexpr size_t recentResults = 10;

    // The key of a game's records: its id, and for the hundred darts the area too, since a best
    // at treble 20 says nothing of one at double 16 ("hundred-darts:T20").
    static std::string key(const GameSetup& setup);

    const GameRecord* find(const std::string& key) const;
    std::vector<std::string> keys() const;  // the games with a record, in the record's order
    // Adds a finished game's score; true when it is a new personal best (the first game is one).
    bool add(const GameSetup& setup, int32_t score);

    std::string toText() const;
    // Reads a record written by toText, or by a newer version of the game (a higher layout
    // number, games this one does not know: their lines are kept and written back as they were).
    // A record that is not one (another first line, a game's line that does not add up) gives
    // nothing and says why.
    static std::optional<PracticeRecords> fromText(const std::string& text, std::string& error);

    friend bool operator==(const PracticeRecords&, const PracticeRecords&) = default;

private:
    friend class PracticeBook;
    std::map<std::string, GameRecord> games_;
    int32_t layout_ = 1;
    std::vector<std::string> otherLines_;
};

// Every profile's practice records. The record holds a line "profile NAME" before each
// profile's games; games before the first such line (all of them, in a record from before
// profiles) are the first profile's, "PLAYER 1".
class PracticeBook {
public:
    const PracticeRecords& of(const std::string& profile) const;
    PracticeRecords& of(const std::string& profile);
    std::vector<std::string> profiles() const;

    std::string toText() const;
    static std::optional<PracticeBook> fromText(const std::string& text, std::string& error);

    friend bool operator==(const PracticeBook&, const PracticeBook&) = default;

private:
    std::map<std::string, PracticeRecords> profiles_;
    int32_t layout_ = 2;
};

}  // namespace game::practice
