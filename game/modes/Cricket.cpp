/*
 * Plays a two-player Cricket leg dart by dart: apply() turns a dart into marks and points, decides
 * whether it wins the leg, and publishes the result. It never passes the throw on; the caller does
 * that with nextDart() or nextTurn() between darts. Winners are worked out from marks, points and
 * legs on every call, not stored, so a position written through player(n) is judged like one
 * played to.
 */
#include "game/modes/Cricket.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace game {

Cricket::Cricket(const CricketSetup& setup) { start(setup); }

void Cricket::start(const CricketSetup& setup) {
    setup_ = setup;
    // Only the legs need zeroing here: startLeg() clears the rest but carries the legs over.
    for (CricketPlayer& p : players_) p.legs = 0;
    startLeg(setup.firstThrower == 2 ? 2 : 1);
    publish({.kind = MatchEvent::Kind::MatchStarted, .mode = GameMode::Cricket, .player = legStarter_});
}

void Cricket::startNextLeg() {
    startLeg(legStarter_ == 1 ? 2 : 1);  // the throw goes to the other player, as in x01
    publish({.kind = MatchEvent::Kind::LegStarted, .mode = GameMode::Cricket, .player = legStarter_});
}

void Cricket::startLeg(int32_t firstThrower) {
    for (CricketPlayer& p : players_) {
        const int32_t legs = p.legs;
        // Replacing the whole struct restarts every field with the leg; one that must last the
        // match has to be carried over as legs is.
        p = CricketPlayer{};
        p.legs = legs;
    }
    legStarter_ = firstThrower;
    setTurn(firstThrower, 1);
}

const CricketPlayer& Cricket::player(int32_t number) const {
    if (number != 1 && number != 2)
        throw std::out_of_range("a match has players 1 and 2, not " + std::to_string(number));
    return players_[static_cast<size_t>(number - 1)];
}

CricketPlayer& Cricket::player(int32_t number) {
    // as_const picks the const overload, which holds the range check; without it this would call
    // itself endlessly.
    return const_cast<CricketPlayer&>(std::as_const(*this).player(number));
}

int32_t Cricket::marks(int32_t who, int32_t number) const {
    const int32_t i = cricketIndex(number);
    // Clamped on reading because the writable player(n) can store counts outside 0 to 3.
    return i < 0 ? 0 : std::clamp(player(who).marks[static_cast<size_t>(i)], 0, marksToClose);
}

bool Cricket::closedAll(int32_t who) const {
    for (const int32_t number : cricketTargets)
        if (!closed(who, number)) return false;
    return true;
}

bool Cricket::scores(int32_t who, int32_t number) const {
    return cricketIndex(number) >= 0 && closed(who, number) && !closed(3 - who, number);
}

bool Cricket::wins(int32_t who) const {
    if (!closedAll(who)) return false;
    const int32_t mine = points(who), theirs = points(3 - who);
    // Level points are enough: closing the last number at 40 to 40 wins. A player who has closed
    // all seven but trails plays on.
    return setup_.cutThroat ? mine <= theirs : mine >= theirs;
}

int32_t Cricket::legWinner() const {
    if (wins(current_)) return current_;
    const int32_t other = current_ == 1 ? 2 : 1;
    return wins(other) ? other : 0;
}

int32_t Cricket::matchWinner() const {
    for (int32_t p = 1; p <= 2; ++p)
        if (player(p).legs >= setup_.legsToWin) return p;
    return 0;
}

void Cricket::setTurn(int32_t current, int32_t dartNumber, bool turnOver) {
    current_ = current == 2 ? 2 : 1;
    dartNumber_ = dartNumber < 1 ? 1 : dartNumber > dartsPerTurn ? dartsPerTurn : dartNumber;
    turnOver_ = turnOver;
}

DartOutcome Cricket::apply(const Dart& dart) {
    if (legOver()) throw std::logic_error("the leg is over: no more darts until the next leg");
    const int32_t who = current_;
    CricketPlayer& thrower = player(who);
    CricketPlayer& opponent = player(3 - who);
    // Cleared at the first dart, not when the turn passes, so the last turn's figures stay
    // readable while the opponent throws.
    if (dartNumber_ == 1) thrower.turnMarks = thrower.turnPoints = 0;  // a turn begins
    ++thrower.darts;

    // An area the board does not have (a driver may write one) falls as a miss.
    const int32_t index = dart.valid() ? cricketIndex(dart.number) : -1;
    int32_t marks = 0, points = 0;
    if (index >= 0) {
        const auto i = static_cast<size_t>(index);
        int32_t& mine = thrower.marks[i];
        mine = std::clamp(mine, 0, marksToClose);  // as shown, whatever was set up
        // A treble 20 on one mark closes with 2 and has 1 left over: 3 marks and 20 points while
        // the opponent has the 20 open, otherwise 2 marks and no points.
        const int32_t closing = std::min(dart.multiplier, marksToClose - mine);
        mine += closing;
        // Marks past three score while the opponent has the number open; on a dead number they
        // do nothing, and do not count as marks.
        const int32_t scoring = opponent.marks[i] < marksToClose ? dart.multiplier - closing : 0;
        marks = closing + scoring;
        points = scoring * dart.number;
        (setup_.cutThroat ? opponent : thrower).points += points;
    }
    thrower.turnMarks += marks;
    thrower.turnPoints += points;

    // Checking the thrower is enough: points go to the thrower in the standard game and to the
    // opponent in cut-throat, and neither brings the opponent closer to winning.
    const DartOutcome outcome = wins(who)   ? DartOutcome::Checkout
                                : marks > 0 ? DartOutcome::Counted
                                            : DartOutcome::Missed;
    turnOver_ = outcome == DartOutcome::Checkout || dartNumber_ >= dartsPerTurn;
    // The leg is added before anything is published, so subscribers and the match-over check below
    // see it. The limit keeps the count from overflowing.
    if (outcome == DartOutcome::Checkout && thrower.legs < INT32_MAX) ++thrower.legs;

    publish({.kind = MatchEvent::Kind::DartLanded,
             .mode = GameMode::Cricket,
             .player = who,
             .dartNumber = dartNumber_,
             .dart = dart,
             .points = points,
             .outcome = outcome,
             .marks = marks});
    if (turnOver_)
        publish({.kind = MatchEvent::Kind::TurnOver,
                 .mode = GameMode::Cricket,
                 .player = who,
                 .dartNumber = dartNumber_,
                 .points = thrower.turnPoints,
                 .outcome = outcome,
                 .marks = thrower.turnMarks});
    if (outcome == DartOutcome::Checkout) {
        publish(
            {.kind = MatchEvent::Kind::LegWon, .mode = GameMode::Cricket, .player = who, .dartNumber = dartNumber_});
        if (matchOver())
            publish({.kind = MatchEvent::Kind::MatchOver, .mode = GameMode::Cricket, .player = matchWinner()});
    }
    return outcome;
}

void Cricket::nextDart() {
    if (dartNumber_ < dartsPerTurn) ++dartNumber_;
}

// setTurn() also clears turnOver_ through its default argument.
void Cricket::nextTurn() { setTurn(current_ == 1 ? 2 : 1, 1); }

PlayerView Cricket::view(int32_t number) const {
    const CricketPlayer& p = player(number);
    return {.figure = p.points, .figureName = "POINTS", .legs = p.legs};
}

}  // namespace game
