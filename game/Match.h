// A match of x01 legs between two players, as the rules of darts have it and nothing more: no
// scene, no screen, no sound. Each leg starts both players on the same count (301 or 501); the
// players take turns of three darts; a dart that would leave the thrower below zero, on exactly
// one, or on zero without a double is a bust and voids the whole turn; a double that leaves zero
// wins the leg; the first to win the legs the match asks for wins the match.
//
// The match controller drives one of these for the game on screen; a practice game, a match
// server or a simulation can drive one just the same:
//
//     game::Match match({.startCount = 501, .legsToWin = 3});
//     const game::DartOutcome outcome = match.apply({20, 3});   // a treble 20
//     match.advance();                                           // next dart, or the next turn
//
// Everything a dart changes is published once, from apply(), to the match's subscribers.
#pragma once

#include "game/Rules.h"

#include <array>
#include <cstdint>

namespace game {

// How a match is played: the count each leg starts from, the legs that win it, and who throws
// first in its first leg (after that the first throw alternates, leg by leg).
struct MatchSetup {
    int32_t startCount = 501;
    int32_t legsToWin = 1;
    int32_t firstThrower = 1;
    bool operator==(const MatchSetup&) const = default;
};

// One player in the match.
struct PlayerState {
    int32_t count = 0;      // what is left to score in this leg
    int32_t turnStart = 0;  // the count when the player's turn (the current or last one) began
    int32_t darts = 0;      // darts thrown in this leg
    int32_t legs = 0;       // legs won in this match
    bool operator==(const PlayerState&) const = default;
};

class Match : public Rules {
public:
    // A match set up as `setup` says, its first leg ready for the first thrower's first dart.
    explicit Match(const MatchSetup& setup = {});

    // A new match: no legs won, both counts at the start count, the first thrower up.
    void start(const MatchSetup& setup);
    // The next leg: both counts back to the start count, the other player throws first.
    void startNextLeg() override;

    // Scores a dart of the player who is up. The one place the turn rules are decided.
    // Raises std::logic_error once the leg is over, std::overflow_error when the count's
    // arithmetic leaves the 32-bit range (a count written near its ends).
    DartOutcome apply(const Dart& dart) override;
    // Scores a dart as a scoring area of the board reports it: `points` come off the count as
    // they are, whatever the area's name makes them (a segment named T-7 scores -21, which puts
    // 21 back on the count), and only a `multiplier` of 2 wins the leg on reaching zero. The
    // event's dart is the area that scores those points, where there is one.
    DartOutcome applyScore(int32_t points, int32_t multiplier) override;
    void nextDart() override;  // the thrower's next dart (no further than the third)
    void nextTurn() override;  // the other player's first dart

    const MatchSetup& setup() const { return setup_; }
    // Player 1 or 2; raises std::out_of_range for any other number.
    const PlayerState& player(int32_t number) const;
    PlayerState& player(int32_t number);
    GameMode mode() const override { return GameMode::X01; }
    int32_t players() const override { return 2; }
    int32_t current() const override { return current_; }        // who is up: 1 or 2
    int32_t dartNumber() const override { return dartNumber_; }  // the dart in hand: 1 to 3
    int32_t legStarter() const override { return legStarter_; }  // who threw first in this leg
    bool turnOver() const override { return turnOver_; }         // the last dart ended the turn
    int32_t legWinner() const override;                          // the player on zero; 0 while the leg is in play
    int32_t matchWinner() const override;  // the player with the legs the match asks for; 0 before
    // A player's count, by the name the scoreboard gives it.
    PlayerView view(int32_t player) const override;

    // Puts the match at a given point without playing to it: the controller does this with the
    // fields a scene or the driver may have written, a saved game or a test likewise.
    void setUp(const MatchSetup& setup) { setup_ = setup; }
    void setTurn(int32_t current, int32_t dartNumber, bool turnOver = false) override;
    void setLegStarter(int32_t player) { legStarter_ = player == 2 ? 2 : 1; }

private:
    void startLeg(int32_t firstThrower);
    DartOutcome score(const Dart& dart, int32_t points, int32_t multiplier);

    MatchSetup setup_;
    std::array<PlayerState, 2> players_{};
    int32_t current_ = 1;
    int32_t dartNumber_ = 1;
    int32_t legStarter_ = 1;
    bool turnOver_ = false;
};

}  // namespace game
