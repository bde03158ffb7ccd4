// A practice game for one or two players on one phone: each plays the same game on their own
// card, turn about (three darts, or fewer when the game ends a turn early), and a player whose
// game is over sits out the other's remaining turns.
#pragma once

#include "game/practice/PracticeGame.h"

#include <array>
#include <memory>

namespace game::practice {

class PracticeSession {
public:
    PracticeSession(const GameSetup& setup, int32_t players);

    const GameSetup& setup() const { return setup_; }
    int32_t players() const { return players_; }
    int32_t currentPlayer() const { return current_; }  // 1 or 2
    const PracticeGame& game(int32_t player) const { return *games_[static_cast<size_t>(player - 1)]; }
    // The current player's dart; after a turn is over the other player is up, if still playing.
    DartOutcome apply(Dart dart);
    bool finished() const;
    // With two players: the better score's player, or 0 for a tie (and with one player).
    int32_t winner() const;

private:
    GameSetup setup_;
    int32_t players_;
    int32_t current_ = 1;
    std::array<std::unique_ptr<PracticeGame>, 2> games_;
};

}  // namespace game::practice
