#include "game/Match.h"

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

DartOutcome Match::apply(const Dart& dart) {
    if (legOver()) throw std::logic_error("the leg is over: no more darts until the next leg");
    PlayerState& thrower = player(current_);
    const int32_t before = thrower.count;
    const int32_t points = dart.points();
    // Wide enough for any count a driver may have written.
    const int64_t left = int64_t{before} - points;
    ++thrower.darts;

    DartOutcome outcome;
    if (left > 1) {
        thrower.count = static_cast<int32_t>(left);
        outcome = points == 0 ? DartOutcome::Missed : DartOutcome::Counted;
    } else if (left == 0 && dart.multiplier == 2 && points > 0) {
        thrower.count = 0;
        outcome = DartOutcome::Checkout;
    } else {
        // Below zero, exactly one left, or zero without a double: the whole turn is void.
        thrower.count = thrower.turnStart;
        outcome = DartOutcome::Bust;
    }
    turnOver_ = outcome == DartOutcome::Bust || outcome == DartOutcome::Checkout || dartNumber_ >= dartsPerTurn;

    const int32_t turnBegan = thrower.turnStart;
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
                 .points = outcome == DartOutcome::Bust ? 0 : turnBegan - thrower.count,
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
