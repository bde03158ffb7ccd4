// The server's own clock of each throw. A phone says where its player stopped the two gauges
// and how long each gauge had swept when it was stopped (the gauges' own time, as the game steps
// them frame by frame). The server knows how the gauges sweep (from the centre, rising, at the
// scene's speeds, turning at each end) and when the dart could first have been thrown (when it
// told the phone that the dart was the player's), so it can tell a stop a hand made from one
// only a message can make: stopped sooner after the last tap than a finger can tap again, at a
// place the gauge was not at the time given, or after more sweeping than the server's clock and
// the connection's round trip leave room for. Such a stop is taken where the gauge was at the
// time the server allows; a throw that comes too soon for two taps at all is refused.
#pragma once

#include "server/MatchRecord.h"

#include <array>
#include <optional>
#include <string>

namespace server {

// How the gauges move: each sweeps between 0 and 0.5, starting from the centre (0.25) rising,
// at its speed in gauge units a second (the scene's horizontalGaugeSpeed and verticalGaugeSpeed).
struct GaugeSweep {
    double horizontalSpeed = 0.6;
    double verticalSpeed = 0.7;
};

// Where a gauge of `speed` stands `seconds` after it started, and how many times it has turned.
double gaugeAt(double speed, double seconds);
int gaugeTurns(double speed, double seconds);

struct ThrowTimes {
    double horizontalMs = 0;  // from the aiming tap to the tap that stopped the sideways gauge
    double verticalMs = 0;    // from that tap to the one that stopped the up-and-down gauge
};

// What the server knows of the moment: how long ago (ms) the dart became the player's to throw,
// the connection's smallest round trip and its spread (ms; a spread below zero: not measured).
struct ThrowClock {
    double sinceAvailableMs = 0;
    double roundTripMs = 0;
    double roundTripSpreadMs = -1;
};

struct JudgeRules {
    double quickestTapMs = 80;        // a finger's quickest tap after the one before
    double slackMs = 60;              // how far a phone's times may run ahead of the clock beyond the spread
    double unmeasuredSpreadMs = 100;  // the spread taken for a connection not measured yet
    double largestSpreadMs = 400;     // a spread measured larger counts as this much
};

struct Judgement {
    enum class Verdict { Kept, Corrected, TooSoon };
    Verdict verdict = Verdict::Kept;
    double horizontal = 0, vertical = 0;  // the stops that count
    std::string why;                      // for a correction or a refusal: what was wrong
};

// Judges a throw's stops (`horizontal`, `vertical`) and times against the server's clock.
Judgement judgeThrow(double horizontal, double vertical, const ThrowTimes& times, const ThrowClock& clock,
                     const GaugeSweep& sweep, const JudgeRules& rules = {});

// ---- The plausibility record ----
// A person's stops scatter about the centre by their timing: tens of milliseconds of the gauge's
// sweep. A player whose last `plausibleWindow` darts' stops lie closer to the centre than
// `plausibleSpreadMs` (the root mean square of all their stops' distances from it, in ms of
// sweep) throws darts no person throws. The record is worked out from the match's darts, so it
// is kept wherever the match is.
inline constexpr int plausibleWindow = 9;
inline constexpr double plausibleSpreadMs = 5;

// The spread (ms of sweep, root mean square) of a player's last `window` darts in the match;
// nothing while they have thrown fewer.
std::optional<double> stopSpreadMs(const MatchRecord& record, int player, const GaugeSweep& sweep,
                                   int window = plausibleWindow);
// Whether a player has, at any point of the match, thrown `plausibleWindow` darts in a row that
// no person throws.
bool implausiblePlayer(const MatchRecord& record, int player, const GaugeSweep& sweep);

}  // namespace server
