// Statistics of a Cricket leg and match, worked out from the Cricket rules' events as they come:
// marks per round, darts, points and legs. They only listen; nothing in the game reads them back.
//
//     game::CricketStatistics stats;
//     const game::MatchSubscription listening = stats.listen(cricket);
//
// A mark is one that counted (game/modes/Cricket.h): a closing mark, or a mark past three on a
// number the opponent has open. A round is a turn, the short one that won a leg included.
#pragma once

#include "game/Rules.h"
#include "game/modes/Cricket.h"

#include <array>
#include <cstdint>

namespace game {

// One player's numbers over a leg, or over every leg of a match.
struct CricketStats {
    int32_t darts = 0;
    int32_t turns = 0;             // turns finished
    int32_t marks = 0;             // marks that counted
    int32_t points = 0;            // points the darts scored (given to the opponent in cut-throat)
    int32_t highestTurnMarks = 0;  // the most marks in one turn (nine at most)
    int32_t legsPlayed = 0;        // legs finished
    int32_t legsWon = 0;

    // Marks per round: the marks over the turns thrown.
    double marksPerRound() const { return turns ? double(marks) / turns : 0.0; }
    bool operator==(const CricketStats&) const = default;
};

class CricketStatistics {
public:
    // Takes the events of `cricket` from here on, until the subscription is dropped.
    [[nodiscard]] MatchSubscription listen(Cricket& cricket);
    // One event of a Cricket match; events of any other game are left alone. A match starting
    // clears everything, a leg starting the leg's figures (so a finished leg's stay in view until
    // the next one starts).
    void take(const MatchEvent& event);

    // Player 1 or 2 in the leg being played (or just finished) and in the match so far.
    const CricketStats& leg(int32_t player) const { return leg_[index(player)]; }
    const CricketStats& match(int32_t player) const { return match_[index(player)]; }

private:
    static size_t index(int32_t player) { return player == 2 ? 1 : 0; }

    std::array<CricketStats, 2> leg_{};
    std::array<CricketStats, 2> match_{};
};

}  // namespace game
