#include "game/Match.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace game {

Match::Match(const MatchSetup& setup) { start(setup); }

void Match::start(const MatchSetup& setup) {
    setup_ = setup;
    for (PlayerState& p : players_) p.legs = 0;
    startLeg(setup.firstThrower == 2 ? 2 : 1);
    publish({.kind = MatchEvent::Kind::MatchStarted, .player = legStarter_});
}

void Match::startNextLeg() {
    startLeg(legStarter_ == 1 ? 2 : 1);  // the throw goes to the other player, as in real darts
    publish({.kind = MatchEvent::Kind::LegStarted, .player = legStarter_});
}

void Match::startLeg(int32_t firstThrower) {
    for (PlayerState& p : players_) {
        p.count = p.turnStart = setup_.startCount;
        p.darts = 0;
    }
    legStarter_ = firstThrower;
    setTurn(firstThrower, 1);
}

const PlayerState& Match::player(int32_t number) const {
    if (number != 1 && number != 2)
        throw std::out_of_range("a match has players 1 and 2, not " + std::to_string(number));
    return players_[static_cast<size_t>(number - 1)];
}

PlayerState& Match::player(int32_t number) { return const_cast<PlayerState&>(std::as_const(*this).player(number)); }

int32_t Match::legWinner() const {
    for (int32_t p = 1; p <= 2; ++p)
        if (player(p).count == 0) return p;
    return 0;
}

int32_t Match::matchWinner() const {
    for (int32_t p = 1; p <= 2; ++p)
        if (player(p).legs >= setup_.legsToWin) return p;
    return 0;
}

void Match::setTurn(int32_t current, int32_t dartNumber, bool turnOver) {
    current_ = current == 2 ? 2 : 1;
    dartNumber_ = dartNumber < 1 ? 1 : dartNumber > dartsPerTurn ? dartsPerTurn : dartNumber;
    turnOver_ = turnOver;
}

namespace {
// The count's arithmetic is checked: a count written near either end of the 32-bit range (a scene
// or the driver can write any) raises rather than wraps. The controller raises it on as the
// engine's OverflowException.
int32_t checkedDifference(int32_t a, int32_t b) {
    const int64_t difference = int64_t{a} - b;
    if (difference < INT32_MIN || difference > INT32_MAX)
        throw std::overflow_error("Arithmetic operation resulted in an overflow (subtraction)");
    return static_cast<int32_t>(difference);
}

// The points of a turn, for its subscribers: its start less where it ended, held at the ends of
// the 32-bit range. A turn start written far from the count (the driver can write any) tells a
// turn of nonsense points, but the game plays on, as it does with any count it can subtract from.
int32_t turnPointsOf(int32_t turnBegan, int32_t after) {
    const int64_t points = int64_t{turnBegan} - after;
    return static_cast<int32_t>(std::clamp<int64_t>(points, INT32_MIN, INT32_MAX));
}
}  // namespace

DartOutcome Match::apply(const Dart& dart) { return score(dart, dart.points(), dart.multiplier); }

DartOutcome Match::applyScore(int32_t points, int32_t multiplier) {
    return score(Dart::fromScore(points, multiplier), points, multiplier);
}

DartOutcome Match::score(const Dart& dart, int32_t points, int32_t multiplier) {
    if (legOver()) throw std::logic_error("the leg is over: no more darts until the next leg");
    PlayerState& thrower = player(current_);
    const int32_t before = thrower.count;
    const int32_t left = checkedDifference(before, points);

    DartOutcome outcome;
    int32_t after;
    if (left > 1) {
        after = left;
        outcome = points == 0 ? DartOutcome::Missed : DartOutcome::Counted;
    } else if (left == 0 && multiplier == 2) {
        after = 0;
        outcome = DartOutcome::Checkout;
    } else {
        // Below zero, exactly one left, or zero without a double: the whole turn is void.
        after = thrower.turnStart;
        outcome = DartOutcome::Bust;
    }
    const bool turnOver =
        outcome == DartOutcome::Bust || outcome == DartOutcome::Checkout || dartNumber_ >= dartsPerTurn;
    const int32_t turnBegan = thrower.turnStart;
    const int32_t turnPoints = turnOver && outcome != DartOutcome::Bust ? turnPointsOf(turnBegan, after) : 0;

    // Nothing has changed before this point, so an overflow above leaves the match as it was.
    thrower.count = after;
    ++thrower.darts;
    turnOver_ = turnOver;
    if (turnOver_ && (outcome == DartOutcome::Counted || outcome == DartOutcome::Missed)) {
        // Three darts that count: both players' next turns begin from where they stand now.
        for (PlayerState& p : players_) p.turnStart = p.count;
    }
    if (outcome == DartOutcome::Checkout && thrower.legs < INT32_MAX) ++thrower.legs;  // a driver may set any count

    const int32_t who = current_;
    publish({.kind = MatchEvent::Kind::DartLanded,
             .player = who,
             .dartNumber = dartNumber_,
             .dart = dart,
             .points = points,
             .outcome = outcome,
             .countBefore = before,
             .countAfter = thrower.count});
    if (turnOver_)
        publish({.kind = MatchEvent::Kind::TurnOver,
                 .player = who,
                 .dartNumber = dartNumber_,
                 .points = turnPoints,
                 .outcome = outcome,
                 .countBefore = turnBegan,
                 .countAfter = thrower.count});
    if (outcome == DartOutcome::Checkout) {
        publish({.kind = MatchEvent::Kind::LegWon, .player = who, .dartNumber = dartNumber_});
        if (matchOver()) publish({.kind = MatchEvent::Kind::MatchOver, .player = matchWinner()});
    }
    return outcome;
}

void Match::nextDart() {
    if (dartNumber_ < dartsPerTurn) ++dartNumber_;
}

void Match::nextTurn() { setTurn(current_ == 1 ? 2 : 1, 1); }

PlayerView Match::view(int32_t number) const {
    const PlayerState& p = player(number);
    return {.figure = p.count, .figureName = "LEFT", .legs = p.legs};
}

}  // namespace game
