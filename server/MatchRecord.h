// A match as the server keeps it: how it was set up, who holds which seat, and every dart thrown,
// in order. Everything else (counts, legs, whose turn) follows from replaying the darts through
// the match rules, so what is written to the state file or to Redis is this record and nothing
// that could disagree with it.
#pragma once

#include "game/Match.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace server {

inline constexpr int protocolVersion = 1;

struct Seat {
    std::string name;
    std::string token;      // empty: the seat is still open
    int connections = 0;    // the player's open connections, over every server process
    int64_t awaySince = 0;  // when the player's last connection closed (seconds since the epoch)
    // The same connections by the server process holding them, so that those of a process that
    // died without closing them can be let go.
    std::map<std::string, int> processes;
};

// One dart as thrown and as scored.
struct ThrownDart {
    int player = 0;                       // 1 or 2
    double aimX = 0, aimY = 0;            // the aim point on the board (world units)
    double horizontal = 0, vertical = 0;  // the two gauge stops
    double landingX = 0, landingY = 0;    // where it landed
    int score = 0;
    int multiplier = 0;
};

struct MatchRecord {
    std::string code;
    int startCount = 501;  // 301 or 501
    int legsToWin = 1;     // 1, 2, 3 or 5
    int firstThrower = 1;  // who throws first in the first leg, drawn when the match was made
    int64_t created = 0;   // seconds since the epoch
    int64_t updated = 0;
    std::string hostAddress;  // the address that made the match (for the per-address limit)
    std::array<Seat, 2> seats;
    std::vector<ThrownDart> darts;
    int claimedBy = 0;  // a player who claimed the match after the other stayed away

    bool full() const { return !seats[1].token.empty(); }
};

// How a dart came out.
enum class DartOutcome { Counted, TurnOver, Bust, LegWon, MatchWon };
const char* outcomeName(DartOutcome outcome);

// The match as it stands after replaying its darts through the game's match model.
struct MatchView {
    explicit MatchView(const MatchRecord& record);
    game::Match model;
    std::array<int, 2> count{};      // points left in the leg
    std::array<int, 2> turnStart{};  // each player's count when their turn began
    std::array<int, 2> legs{};       // legs won
    int turn = 1;                    // the player up
    int dartInTurn = 1;              // 1 to 3
    int legStarter = 1;
    int leg = 1;
    int winner = 0;  // of the match, once it is over
    bool over = false;
    std::vector<int> turnScores;  // the scores of the darts thrown so far in this turn
};

// Replays the record's darts. `last` (when given) receives the outcome of the last dart.
MatchView replay(const MatchRecord& record, DartOutcome* last = nullptr);
// The view after one more dart by the player up.
DartOutcome applyDart(MatchView& view, const MatchRecord& record, int score, int multiplier);

nlohmann::json toJson(const MatchRecord& record);
// Raises std::runtime_error on a record that is not well formed.
MatchRecord recordFromJson(const nlohmann::json& j);

// What a player's phone is told: the match as it stands, without anyone's token.
nlohmann::json stateJson(const MatchRecord& record, const MatchView& view, int you);

}  // namespace server
