/*
 * Turns what a practice session says of each dart into the outcome and events of the common rules
 * interface. A dart goes through apply, which scores it and publishes; nextDart or nextTurn then
 * moves the count on. Until nextTurn, thrower_ still names who threw, though the session may
 * already have the other player up.
 */
#include "game/practice/PracticeRules.h"

#include <algorithm>
#include <stdexcept>

namespace game::practice {

game::DartOutcome PracticeRules::apply(const Dart& dart) {
    if (session_.finished()) throw std::logic_error("the practice game is over: no more darts");
    const int32_t thrower = thrower_;
    last_ = session_.apply(dart);
    turnOver_ = last_.turnOver || dartNumber_ >= dartsPerTurn;
    // The order decides: the dart that finishes the whole session is a Checkout even if it missed.
    // With two players, ending only one card is not enough, and that dart falls to the cases
    // below.
    const game::DartOutcome outcome = session_.finished()    ? game::DartOutcome::Checkout
                                      : last_.call == "BUST" ? game::DartOutcome::Bust
                                      : last_.hit            ? game::DartOutcome::Counted
                                                             : game::DartOutcome::Missed;
    const int32_t score = session_.game(thrower).progress().score;
    const auto event = [&](MatchEvent::Kind kind, int32_t player) {
        MatchEvent e;
        e.kind = kind;
        e.mode = GameMode::Practice;
        e.player = player;
        e.outcome = outcome;
        e.countAfter = score;  // the thrower's score so far
        return e;
    };
    MatchEvent landed = event(MatchEvent::Kind::DartLanded, thrower);
    landed.dartNumber = dartNumber_;
    landed.dart = dart;
    landed.points = dart.points();
    landed.call = last_.call;
    publish(landed);
    if (turnOver_) {
        MatchEvent over = event(MatchEvent::Kind::TurnOver, thrower);
        over.dartNumber = dartNumber_;
        publish(over);
    }
    if (session_.finished()) {
        // The winner is 0 after a tie or a one-player game, so both events can name no player.
        publish(event(MatchEvent::Kind::LegWon, session_.winner()));
        publish(event(MatchEvent::Kind::MatchOver, session_.winner()));
    }
    return outcome;
}

void PracticeRules::nextDart() {
    if (dartNumber_ < dartsPerTurn) ++dartNumber_;
}

void PracticeRules::nextTurn() {
    // The same player again when alone or when the other's card is finished.
    thrower_ = session_.currentPlayer();
    dartNumber_ = 1;
    turnOver_ = false;
}

void PracticeRules::setTurn(int32_t, int32_t dartNumber, bool turnOver) {
    dartNumber_ = std::clamp(dartNumber, 1, dartsPerTurn);
    turnOver_ = turnOver;
}

PlayerView PracticeRules::view(int32_t player) const {
    if (player < 1 || player > session_.players()) return {};
    const Progress progress = session_.game(player).progress();
    return {.figure = progress.score, .figureName = progress.scoreName, .legs = 0};
}

}  // namespace game::practice
