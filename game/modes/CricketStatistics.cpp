/*
 * Adds up each player's Cricket figures from published events, in two sets: leg_, cleared as a leg
 * or match starts, and match_, cleared only as a match starts. listen() subscribes take(), which
 * does the clearing and counting.
 */
#include "game/modes/CricketStatistics.h"

#include <algorithm>

namespace game {

// The callback captures this, so the object must stay at its address for as long as the
// subscription can call it.
MatchSubscription CricketStatistics::listen(Cricket& cricket) {
    return cricket.subscribe([this](const MatchEvent& event) { take(event); });
}

void CricketStatistics::take(const MatchEvent& event) {
    if (event.mode != GameMode::Cricket) return;
    using Kind = MatchEvent::Kind;
    switch (event.kind) {
        case Kind::MatchStarted:
            match_ = {};
            leg_ = {};
            return;
        case Kind::LegStarted:
            leg_ = {};
            return;
        default:
            break;
    }
    if (event.player != 1 && event.player != 2) return;
    const size_t i = index(event.player);
    for (CricketStats* s : {&leg_[i], &match_[i]}) {
        switch (event.kind) {
            case Kind::DartLanded:
                ++s->darts;
                s->marks += event.marks;
                s->points += event.points;
                break;
            case Kind::TurnOver:
                ++s->turns;
                s->highestTurnMarks = std::max(s->highestTurnMarks, event.marks);
                break;
            case Kind::LegWon:
                ++s->legsWon;
                break;
            default:
                break;
        }
    }
    // A leg won counts as played for both players; legsWon went only to the winner above.
    if (event.kind == Kind::LegWon)
        for (std::array<CricketStats, 2>* figures : {&leg_, &match_})
            for (CricketStats& s : *figures) ++s.legsPlayed;
}

}  // namespace game
