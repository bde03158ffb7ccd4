// The game on screen and its seats: which rules take the darts (the x01 match of the scene, or
// another game's), and who throws for each player.
#include "game/MatchController.h"

namespace game {

using namespace engine;

const char* nameOf(Seat seat) {
    switch (seat) {
        case Seat::Touch:
            return "touch";
        case Seat::Computer:
            return "computer";
        case Seat::Remote:
            return "remote";
    }
    return "?";
}

void MatchController::useRules(Rules& rules) {
    rules_ = &rules;
    computerAim_ = nullptr;
    // A game of one player shows no opponent: player 2's darts rest unseen at their homes.
    if (!playerTwoDarts.isNull()) {
        const float scale = rules.players() >= 2 ? 1.0f : 0.0f;
        for (const Ref<GameObject>& dart : playerTwoDarts.items())
            if (dart && dart->transform()->localScale().x != scale)
                dart->transform()->setLocalScale({scale, scale, scale});
    }
    // The fields first, so that every listener reads a turn and counts that agree with the event.
    relay_ = rules.subscribe([this](const MatchEvent& event) {
        pushMatch();
        events_.publish(event);
    });
}

void MatchController::playGame(Rules& rules, std::array<Seat, 2> seats, ComputerAim computerAim) {
    useRules(rules);
    seats_ = seats;
    computerAim_ = std::move(computerAim);
    newGame();  // every dart home, the first dart of the player the rules put up in hand
    turnTotal = 0;
    setState(GameState::Aiming);
    playSound(startSound);
}

void MatchController::endGame() {
    useRules(match_);
    newGame();
}

Rules& MatchController::rules() {
    pullMatch();
    return *rules_;
}

Seat MatchController::seatOf(int32_t player) const {
    if (remoteSeat != 0 && player == remoteSeat) return Seat::Remote;  // thrown on the other phone
    // Nobody on this phone throws for a player the game does not have (a game whose start-up
    // failed has player 0 up).
    if (player != 1 && player != 2) return Seat::Remote;
    if (!playingMatch()) return player == 2 ? seats_[1] : seats_[0];
    // The match's seats are the options': player 2 is the computer unless a second person plays.
    return player == 2 && !options.playerTwoHuman ? Seat::Computer : Seat::Touch;
}

bool MatchController::humanTurn() const { return seatUp() == Seat::Touch; }

}  // namespace game
