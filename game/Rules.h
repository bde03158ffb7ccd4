// The rules of a darts game, whichever game it is: x01 (game/Match.h), Cricket
// (game/modes/Cricket.h) or a practice game (game/practice/PracticeRules.h). The controller on
// screen, a match server and a simulation drive any of them the same way:
//
//     const game::DartOutcome outcome = rules.apply({20, 3});  // a treble 20 for whoever is up
//     if (!rules.legOver()) rules.advance();                    // next dart, or the next turn
//
// A game has one or two players, turns of up to three darts, legs and a match of legs. Everything
// a dart changes is published once, from apply(), to the rules' subscribers; each game publishes
// what it has (an x01 count, Cricket's marks, a practice game's score), and a subscriber takes
// what it knows of the game named in the event.
#pragma once

#include "board/AreaHit.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace game {

inline constexpr int32_t dartsPerTurn = 3;

// What a dart hit (board/AreaHit.h).
using Dart = board::AreaHit;
using board::bullNumber;

// Which game the rules play.
enum class GameMode : int32_t { X01, Cricket, Practice };
const char* nameOf(GameMode mode);

// How the rules took a dart.
enum class DartOutcome : int32_t {
    Counted,   // it counted for the thrower (points off an x01 count, marks in Cricket, a practice hit or score)
    Bust,      // the turn is void and over (x01's count goes back to where the turn began)
    Checkout,  // it won the leg (x01's double to zero, Cricket's last closing, a practice game's end)
    Missed,    // it did nothing for the thrower; the turn goes on unless it was the last dart
};
const char* nameOf(DartOutcome outcome);
inline std::ostream& operator<<(std::ostream& out, DartOutcome outcome) { return out << nameOf(outcome); }

// What the rules tell their subscribers, in the order it happens: a dart lands; when it ends the
// turn, the turn is over; when it wins the leg, the leg is won; when that wins the match, the
// match is over. A match and each later leg publish their start.
struct MatchEvent {
    enum class Kind { MatchStarted, LegStarted, DartLanded, TurnOver, LegWon, MatchOver };
    Kind kind = Kind::DartLanded;
    GameMode mode = GameMode::X01;  // the game whose rules speak
    int32_t player = 0;             // the thrower; the winner of a leg or the match; who throws first in a new one
    int32_t dartNumber = 0;         // DartLanded: the dart's place in the turn (1 to 3); TurnOver: darts thrown in it
    Dart dart;                      // DartLanded
    int32_t points = 0;             // DartLanded: the points the dart scored for its player (x01, Cricket; a practice
                                    // game's points for the dart); TurnOver: the turn's, 0 after a bust
    DartOutcome outcome = DartOutcome::Counted;  // DartLanded; TurnOver: its last dart's
    int32_t countBefore = 0;  // x01, DartLanded: the thrower's count before it; TurnOver: at its start
    int32_t countAfter = 0;   // and after it
    int32_t marks = 0;        // Cricket: the marks the dart (DartLanded) or the turn (TurnOver) made
    std::string call;         // a word for the landing where the game has one: "HIT", "SKIP 1", "BUST"
};

// A subscriber's place in a game's list; the subscriber leaves the list when this is destroyed
// or reset, and a subscription outliving its game does nothing.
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
    friend class EventHub;
    struct Hub;
    MatchSubscription(std::weak_ptr<Hub> hub, int id) : hub_(std::move(hub)), id_(id) {}
    std::weak_ptr<Hub> hub_;
    int id_ = 0;
};

// A list of subscribers to a game's events. A copy starts with none of its own.
class EventHub {
public:
    using Listener = std::function<void(const MatchEvent&)>;
    EventHub() = default;
    EventHub(const EventHub&) {}
    EventHub& operator=(const EventHub&) { return *this; }
    EventHub(EventHub&&) noexcept = default;
    EventHub& operator=(EventHub&&) noexcept = default;

    // Every event from here on goes to `listener` until the subscription is dropped.
    [[nodiscard]] MatchSubscription subscribe(Listener listener);
    void publish(const MatchEvent& event) const;

private:
    std::shared_ptr<MatchSubscription::Hub> hub_;
};

// What the scoreboard shows of a player, whatever the game: the figure the game is played by
// (an x01 count, Cricket's points, a practice game's score) and what it is called.
struct PlayerView {
    int32_t figure = 0;
    std::string figureName;  // "LEFT", "POINTS", "DARTS"
    int32_t legs = 0;        // legs won in this match
};

class Rules {
public:
    using Listener = EventHub::Listener;
    virtual ~Rules() = default;

    virtual GameMode mode() const = 0;
    virtual int32_t players() const = 0;     // 1 or 2
    virtual int32_t current() const = 0;     // who is up: 1 or 2
    virtual int32_t dartNumber() const = 0;  // the dart in hand: 1 to 3

    // Scores a dart of the player who is up. Raises std::logic_error once the leg is over.
    virtual DartOutcome apply(const Dart& dart) = 0;
    // Scores a dart as a scoring area of the board (or the driver) wrote its points and ring; a
    // game whose rules take the points as they stand says so, the others score the area they make.
    virtual DartOutcome applyScore(int32_t points, int32_t multiplier) {
        return apply(Dart::fromScore(points, multiplier));
    }
    // After a dart: the next dart of the turn, or, once the turn is over, the next player's first.
    void advance() {
        if (turnOver())
            nextTurn();
        else
            nextDart();
    }
    virtual void nextDart() = 0;        // the thrower's next dart (no further than the third)
    virtual void nextTurn() = 0;        // the first dart of the player the rules say is up next
    virtual bool turnOver() const = 0;  // the last dart ended the turn
    // Puts the turn at a given point without playing to it: a scene, the driver or a match held
    // elsewhere may say who is up and with which dart.
    virtual void setTurn(int32_t current, int32_t dartNumber, bool turnOver) = 0;
    virtual int32_t legWinner() const = 0;  // 0 while the leg is in play, or when it ended with no winner
    virtual bool legOver() const { return legWinner() != 0; }
    virtual int32_t matchWinner() const = 0;  // 0 until a player has the legs the match asks for
    virtual bool matchOver() const { return matchWinner() != 0; }
    // The next leg of the match: its first throw goes to the player who did not start the last.
    virtual void startNextLeg() = 0;
    virtual int32_t legStarter() const = 0;  // who threw first in this leg

    virtual PlayerView view(int32_t player) const = 0;

    // Every event from here on goes to `listener` until the subscription is dropped.
    [[nodiscard]] MatchSubscription subscribe(Listener listener) { return events_.subscribe(std::move(listener)); }

protected:
    void publish(const MatchEvent& event) const { events_.publish(event); }

private:
    EventHub events_;
};

}  // namespace game
