/*
 * Plays one game per player side by side: each dart goes to the current player's card, a finished
 * turn passes play on, and the scores are compared once both cards are finished.
 */
#include "game/practice/PracticeSession.h"

#include <algorithm>

namespace game::practice {

PracticeSession::PracticeSession(const GameSetup& setup, int32_t players)
    : setup_(setup), players_(std::clamp(players, 1, 2)) {
    // With one player the second slot stays null, so game(2) must not be asked for.
    for (int32_t p = 0; p < players_; ++p) games_[static_cast<size_t>(p)] = makeGame(setup_);
}

DartOutcome PracticeSession::apply(Dart dart) {
    PracticeGame& game = *games_[static_cast<size_t>(current_ - 1)];
    DartOutcome outcome = game.apply(dart);
    if (outcome.turnOver && players_ == 2) {
        // 3 - 1 is 2 and 3 - 2 is 1.
        const int32_t other = 3 - current_;
        if (!this->game(other).finished()) current_ = other;
    }
    return outcome;
}

bool PracticeSession::finished() const {
    for (int32_t p = 1; p <= players_; ++p)
        if (!game(p).finished()) return false;
    return true;
}

int32_t PracticeSession::winner() const {
    if (players_ < 2 || !finished()) return 0;
    const int32_t one = game(1).summary().score;
    const int32_t two = game(2).summary().score;
    if (isBetter(setup_.kind, one, two)) return 1;
    if (isBetter(setup_.kind, two, one)) return 2;
    return 0;
}

}  // namespace game::practice
