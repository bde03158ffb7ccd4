// A match as the server keeps it: which game, how it was set up, who holds which seat, and every
// dart thrown, in order. Everything else (counts or marks and points, legs, whose turn) follows
// from replaying the darts through the game's own rules (x01's game::Match, game::Cricket), so
// what is written to the state file or to Redis is this record and nothing that could disagree
// with it.
#pragma once

#include "game/Match.h"
#include "game/modes/Cricket.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server {

// The protocol's versions the server speaks: 1 plays x01 only; 2 names the game (x01 or
// Cricket) in create and join; 3 says with each throw how long its gauges swept, and hears
// each player's plausibility in the state.
inline constexpr int oldestProtocolVersion = 1;
inline constexpr int protocolVersion = 3;
// A match record's own version: 1 for an x01 match (as records were before Cricket, so a server
// of before still reads them), 2 for a Cricket match (which a server of before refuses rather
// than playing as x01). A record without a game is x01.
inline constexpr int x01RecordVersion = 1;
inline constexpr int cricketRecordVersion = 2;
// How many darts a leg may take before the match ends drawn (a record made before the limit
// existed gets this one).
inline constexpr int defaultLegDartLimit = 200;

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
    game::GameMode game = game::GameMode::X01;  // X01 or Cricket
    int startCount = 501;                       // x01: 301 or 501
    bool cutThroat = false;                     // Cricket: points go to the opponent
    int legsToWin = 1;                          // 1, 2, 3 or 5
    int firstThrower = 1;                       // who throws first in the first leg, drawn when the match was made
    int64_t created = 0;                        // seconds since the epoch
    int64_t updated = 0;
    std::string hostAddress;  // the address that made the match (for the per-address limit)
    std::array<Seat, 2> seats;
    std::vector<ThrownDart> darts;
    int claimedBy = 0;  // a player who claimed the match after the other stayed away
    // When the match ended (seconds since the epoch; 0 while it is open or playing), so that
    // finished matches can be let go after a while without replaying each one.
    int64_t finished = 0;
    // A leg that reaches this many darts without a winner ends the match drawn (0: no limit).
    int legDartLimit = defaultLegDartLimit;

    bool full() const { return !seats[1].token.empty(); }
};

// How a dart came out.
enum class DartOutcome { Counted, TurnOver, Bust, LegWon, MatchWon, MatchDrawn };
const char* outcomeName(DartOutcome outcome);

// The match as it stands after replaying its darts through the game's rules.
struct MatchView {
    explicit MatchView(const MatchRecord& record);
    game::GameMode game = game::GameMode::X01;
    game::Match model;      // an x01 match's rules
    game::Cricket cricket;  // a Cricket match's
    game::Rules& rules() { return game == game::GameMode::Cricket ? static_cast<game::Rules&>(cricket) : model; }
    std::array<int, 2> count{};                                        // x01: points left in the leg
    std::array<int, 2> turnStart{};                                    // x01: each player's count when their turn began
    std::array<int, 2> points{};                                       // Cricket: each player's points in the leg
    std::array<std::array<int, game::cricketTargetCount>, 2> marks{};  // Cricket: as game::cricketTargets lists them
    std::array<int, 2> legs{};                                         // legs won
    int turn = 1;                                                      // the player up
    int dartInTurn = 1;                                                // 1 to 3
    int legStarter = 1;
    int leg = 1;
    int winner = 0;  // of the match, once it is over
    bool over = false;
    bool drawn = false;           // over without a winner: a leg reached the record's dart limit
    int legDarts = 0;             // darts thrown in this leg so far
    std::vector<int> turnScores;  // the scores of the darts thrown so far in this turn
    std::vector<int> turnMarks;   // Cricket: the marks each of them made
    // What the rules told of the last dart applied: the points it scored (Cricket: for its
    // thrower, or given to the opponent in cut-throat) and the marks it made (Cricket).
    int lastPoints = 0;
    int lastMarks = 0;
};

// Replays the record's darts. `last` (when given) receives the outcome of the last dart.
MatchView replay(const MatchRecord& record, DartOutcome* last = nullptr);
// The view after one more dart by the player up.
DartOutcome applyDart(MatchView& view, const MatchRecord& record, int score, int multiplier);

// The game a protocol message or a record names ("x01", "cricket"); nothing for any other name.
std::optional<game::GameMode> gameNamed(const std::string& name);

// The record as the state file and Redis keep it; with `firstDart`, only the darts from that one
// on (the rest are kept already), so that a dart adds one dart to what is written, not the match.
nlohmann::json toJson(const MatchRecord& record, size_t firstDart = 0);
// Raises std::runtime_error on a record that is not well formed.
MatchRecord recordFromJson(const nlohmann::json& j);
nlohmann::json dartJson(const ThrownDart& dart);
ThrownDart dartFromJson(const nlohmann::json& j);  // raises nlohmann::json::exception

// What a player's phone is told: the match as it stands, without anyone's token. A phone that
// speaks version 1 is told an x01 match exactly as before version 2 (no game named); one that
// speaks version 2 is told the game too, and a Cricket match's marks and points.
nlohmann::json stateJson(const MatchRecord& record, const MatchView& view, int you, int version = protocolVersion);

}  // namespace server
