// Each profile's Cricket over every leg played on this phone, kept between runs as a small text
// record through the platform's store (game::RecordStore):
//
//     darts cricket records 1
//     profile PLAYER 1
//     legs 12 7 darts 240 rounds 81 marks 190 best 350
//
// legs played and won, the darts, rounds and marks of them all (marks per round over every
// leg is marks over rounds), and the best leg's marks per round in hundredths.
#pragma once

#include "game/modes/CricketStatistics.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game {

inline constexpr const char* cricketRecordName = "cricket-records.txt";

struct CricketFigures {
    int32_t legsPlayed = 0;
    int32_t legsWon = 0;
    int32_t darts = 0;
    int32_t rounds = 0;
    int32_t marks = 0;
    int32_t bestLeg = 0;  // the best leg's marks per round, in hundredths

    double marksPerRound() const { return rounds ? double(marks) / rounds : 0.0; }
    // Adds one finished leg: the player's figures in it and whether they won it.
    void addLeg(const CricketStats& leg, bool won);
    friend bool operator==(const CricketFigures&, const CricketFigures&) = default;
};

class CricketBook {
public:
    const CricketFigures& of(const std::string& profile) const;
    CricketFigures& of(const std::string& profile) { return profiles_[profile]; }
    std::vector<std::string> profiles() const;

    std::string toText() const;
    // Reads a record written by toText, as a careful reader would (either line end, spaces round
    // the words). A record that is not one (another first line, a profile without figures, a
    // number that is not a whole number of 0 or more) gives nothing and says why.
    static std::optional<CricketBook> fromText(const std::string& text, std::string& error);

    friend bool operator==(const CricketBook&, const CricketBook&) = default;

private:
    std::map<std::string, CricketFigures> profiles_;
};

}  // namespace game
