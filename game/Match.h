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

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace game {

inline constexpr int32_t dartsPerTurn = 3;
inline constexpr int32_t bullNumber = 25;

// What a dart hit: the board number (1 to 20, 25 for the bulls; 0 a miss) and the ring's
// multiplier (1 a single or the outer bull, 2 a double or the bull, 3 a treble).
struct Dart {
    int32_t segment = 0;
    int32_t multiplier = 0;

    constexpr int32_t points() const { return segment * multiplier; }
    constexpr bool missed() const { return points() == 0; }
    // An area the board has: a miss, 1-20 in any ring, the outer bull or the bull.
    constexpr bool valid() const {
        if (segment == 0) return true;
        if (segment == bullNumber) return multiplier == 1 || multiplier == 2;
        return segment >= 1 && segment <= 20 && multiplier >= 1 && multiplier <= 3;
    }
    // The dart that scores `points` in a ring of `multiplier`, as a scoring area of the board
    // reports it (a treble 20 scores 60 with multiplier 3).
    static constexpr Dart fromScore(int32_t points, int32_t multiplier) {
        if (points <= 0 || multiplier <= 0) return {};
        if (points % multiplier != 0) return {points, 1};
        return {points / multiplier, multiplier};
    }
    constexpr bool operator==(const Dart&) const = default;
};

// How the rules took a dart.
enum class DartOutcome : int32_t {
    Counted,   // its points came off the thrower's count
    Bust,      // the count goes back to where the turn began, and the turn is over
    Checkout,  // a double to zero: the thrower wins the leg
    Missed,    // it scored nothing (off the board); the turn goes on
};
const char* nameOf(DartOutcome outcome);
inline std::ostream& operator<<(std::ostream& out, DartOutcome outcome) { return out << nameOf(outcome); }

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

// What the match tells its subscribers, in the order it happens: a dart lands; when it ends the
// turn, the turn is over; when it checks out, the leg is won; when that wins the match, the
// match is over. A match and each later leg publish their start.
struct MatchEvent {
    enum class Kind { MatchStarted, LegStarted, DartLanded, TurnOver, LegWon, MatchOver };
    Kind kind = Kind::DartLanded;
    int32_t player = 0;      // the thrower; the winner of a leg or the match; who throws first in a new one
    int32_t dartNumber = 0;  // DartLanded: the dart's place in the turn (1 to 3); TurnOver: darts thrown in it
    Dart dart;               // DartLanded
    int32_t points = 0;      // DartLanded: the dart's points; TurnOver: the turn's, 0 after a bust
    DartOutcome outcome = DartOutcome::Counted;  // DartLanded; TurnOver: its last dart's
    int32_t countBefore = 0;                     // DartLanded: the thrower's count before it; TurnOver: at its start
    int32_t countAfter = 0;                      // and after it
};

// A subscriber's place in a match's list; the subscriber leaves the list when this is destroyed
// or reset, and a subscription outliving its match does nothing.
class MatchSubscription {
public:
    MatchSubscription() = default;
    MatchSubscription(MatchSubscription&&) noexcept = default;
    MatchSubscription& operator=(MatchSubscription&& other) noexcept;
    MatchSubscription(const MatchSubscription&) = delete;
    MatchSubscription& operator=(const MatchSubscription&) = delete;
    ~MatchSubscription() { reset(); }
    void reset();

private:
    friend class Match;
    struct Hub;
    MatchSubscription(std::weak_ptr<Hub> hub, int id) : hub_(std::move(hub)), id_(id) {}
    std::weak_ptr<Hub> hub_;
    int id_ = 0;
};

class Match {
public:
    using Listener = std::function<void(const MatchEvent&)>;

    // A match set up as `setup` says, its first leg ready for the first thrower's first dart.
    explicit Match(const MatchSetup& setup = {});

    // A new match: no legs won, both counts at the start count, the first thrower up.
    void start(const MatchSetup& setup);
    // The next leg: both counts back to the start count, the other player throws first.
    void startNextLeg();

    // Scores a dart of the player who is up. The one place the turn rules are decided.
    // Raises std::logic_error once the leg is over.
    DartOutcome apply(const Dart& dart);
    // After a dart: the next dart of the turn, or, once the turn is over, the other player's first.
    void advance();
    void nextDart();  // the thrower's next dart (no further than the third)
    void nextTurn();  // the other player's first dart

    const MatchSetup& setup() const { return setup_; }
    // Player 1 or 2; raises std::out_of_range for any other number.
    const PlayerState& player(int32_t number) const;
    PlayerState& player(int32_t number);
    int32_t current() const { return current_; }        // who is up: 1 or 2
    int32_t dartNumber() const { return dartNumber_; }  // the dart in hand: 1 to 3
    int32_t legStarter() const { return legStarter_; }  // who threw first in this leg
    bool turnOver() const { return turnOver_; }         // the last dart ended the turn
    bool legOver() const { return legWinner() != 0; }
    int32_t legWinner() const;  // the player on zero; 0 while the leg is in play
    bool matchOver() const { return matchWinner() != 0; }
    int32_t matchWinner() const;  // the player with the legs the match asks for; 0 before

    // Puts the match at a given point without playing to it: the controller does this with the
    // fields a scene or the driver may have written, a saved game or a test likewise.
    void setUp(const MatchSetup& setup) { setup_ = setup; }
    void setTurn(int32_t current, int32_t dartNumber, bool turnOver = false);
    void setLegStarter(int32_t player) { legStarter_ = player == 2 ? 2 : 1; }

    // Every event from here on goes to `listener` until the subscription is dropped.
    [[nodiscard]] MatchSubscription subscribe(Listener listener);

private:
    void startLeg(int32_t firstThrower);
    void publish(const MatchEvent& event);

    MatchSetup setup_;
    std::array<PlayerState, 2> players_{};
    int32_t current_ = 1;
    int32_t dartNumber_ = 1;
    int32_t legStarter_ = 1;
    bool turnOver_ = false;
    // The subscribers; a copy of a match starts with none of its own.
    struct Subscribers {
        Subscribers() = default;
        Subscribers(const Subscribers&) {}
        Subscribers& operator=(const Subscribers&) { return *this; }
        std::shared_ptr<MatchSubscription::Hub> hub;
    } subscribers_;
};

}  // namespace game
