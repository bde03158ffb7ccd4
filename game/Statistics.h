// Statistics of the leg and the match, worked out from the darts as they land. They only listen:
// the match's events tell them each dart's outcome once the rules have scored it, and when a
// match or a leg starts; nothing in the match reads them back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "game/Match.h"

namespace game {

// Darts at one double with a one-dart finish on, and how many of them landed in it.
struct DoubleRate {
    int32_t darts = 0;
    int32_t hits = 0;
    friend bool operator==(const DoubleRate&, const DoubleRate&) = default;
};
// The doubles a player can finish on: D1 to D20 at 0 to 19, the bull at 20.
inline constexpr size_t doubleCount = 21;
inline constexpr size_t bullIndex = 20;
// The place of a double's board number (1 to 20, 25 the bull) among them; doubleCount for any other.
inline size_t doubleIndex(int32_t segment) {
    if (segment == bullNumber) return bullIndex;
    return segment >= 1 && segment <= 20 ? size_t(segment - 1) : doubleCount;
}

// One player's numbers over a leg, or over every leg of a match.
struct PlayerStats {
    int32_t darts = 0;           // darts thrown, those of bust turns too
    int32_t points = 0;          // points scored; a bust turn scores nothing
    int32_t firstNineDarts = 0;  // darts of the first three turns of each leg
    int32_t firstNinePoints = 0;
    int32_t turns = 0;  // turns finished
    int32_t highestTurn = 0;
    int32_t tons = 0;              // turns of 100 to 139
    int32_t tonForties = 0;        // turns of 140 to 179
    int32_t oneEighties = 0;       // turns of 180
    int32_t checkoutAttempts = 0;  // darts at a double: aimed at the double (or bull) that finishes
    int32_t checkouts = 0;
    int32_t finishingTurn = 0;    // the turn of the leg that checked out; 0 while it has not
    int32_t highestCheckout = 0;  // the count a finishing turn took out
    int32_t legsPlayed = 0;
    int32_t legsWon = 0;
    // Each dart at a double, under the double it was aimed at (the one that finishes when
    // nobody said the aim), and whether it landed there.
    std::array<DoubleRate, doubleCount> doubles{};

    double average() const { return darts ? 3.0 * points / darts : 0.0; }
    double firstNineAverage() const { return firstNineDarts ? 3.0 * firstNinePoints / firstNineDarts : 0.0; }
    double checkoutRate() const { return checkoutAttempts ? double(checkouts) / checkoutAttempts : 0.0; }
};

// True when `count` can be taken out with one dart: an even count up to 40 (a double) or 50 (the bull).
bool isOneDartFinish(int32_t count);

class Statistics {
public:
    // One of the match's events: a match starting afresh, or a dart landed (the first dart after
    // a checkout starts the next leg's figures, so the last leg's stay in view until then).
    void take(const MatchEvent& event);

    // A dart of `player` (1 or 2) has been scored. `dartNumber` is its place in the turn (1 to 3),
    // `countBefore` the thrower's count before it, `points` what it was worth. The first dart after
    // a checkout, or after matchOver(), starts a new leg. `hit` is the area the dart landed in; a
    // dart given none that checked out hit the double it was at.
    void dartLanded(int32_t player, int32_t dartNumber, int32_t countBefore, int32_t points, DartOutcome outcome,
                    std::optional<Dart> hit = std::nullopt);
    // Where `player`'s next dart is aimed (the board's area under the aim point): a dart aimed at
    // a double or the bull with a one-dart finish on is a dart at a double, whatever it hits. A
    // dart nobody said the aim of counts as one whenever a one-dart finish is on.
    void aimed(int32_t player, Dart area) {
        aimPlayer_ = player;
        aim_ = area;
    }
    // The match is over: the next dart starts a new match.
    void matchOver() { matchOver_ = true; }
    // Fresh figures for a new match and its first leg.
    void matchStarted();

    // Player 1 or 2 in the leg being played (or just finished) and in the match so far.
    const PlayerStats& leg(int32_t player) const { return leg_[index(player)]; }
    const PlayerStats& match(int32_t player) const { return match_[index(player)]; }
    // True once a leg has been checked out; it stays so until the next leg's first dart.
    bool legFinished() const { return legFinished_; }
    // How many legs have been finished since the game started; a watcher can tell a new one.
    int32_t legsFinished() const { return legsFinished_; }
    int32_t legWinner() const { return legWinner_; }

private:
    static int index(int32_t player) { return player == 2 ? 1 : 0; }
    void startLeg();
    void endTurn(int32_t player, bool bust);

    PlayerStats leg_[2];
    PlayerStats match_[2];
    bool legStarted_ = false;
    bool legFinished_ = false;
    bool matchOver_ = true;
    int32_t legsFinished_ = 0;
    int32_t legWinner_ = 0;
    // The turn in progress: its points and darts so far, kept apart until it ends.
    int32_t turnPlayer_ = 0;
    int32_t turnPoints_ = 0;
    int32_t turnDarts_ = 0;
    // The aim of the next dart, as the thrower said it; player 0 when nobody did.
    int32_t aimPlayer_ = 0;
    Dart aim_;
};

}  // namespace game
