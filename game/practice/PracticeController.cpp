// The match controller in a practice game: the throw, the flight and the staging are the same as
// in a match; the practice session scores each dart and decides the turns.
#include "game/MatchController.h"
#include "game/practice/PracticeSession.h"

namespace game {

using namespace engine;

void MatchController::beginPractice(practice::PracticeSession* session) {
    practice_ = session;
    newGame();  // every dart home, player 1's first dart in hand
    turnTotal = 0;
    setState(GameState::Aiming);
    playSound(startSound);
}

void MatchController::endPractice() {
    practice_ = nullptr;
    newGame();
}

int32_t MatchController::practiceUp() const { return practice_ ? practice_->currentPlayer() : currentPlayer; }

void MatchController::landPracticeDart(Ref<GameObject> dart) {
    const Dart scored = Dart::fromScore(dartScore, dartMultiplier);
    const practice::DartOutcome outcome = practice_->apply(scored);
    if (practice_->finished()) {
        // The summary is the practice board's; the controller waits on its leg-over state.
        winner = 0;
        setState(GameState::LegOver);
        playSound(playerOneWinSound);
        return;
    }
    const bool lastOfTurn = outcome.turnOver || dartNumber == dartsPerTurn;
    if (scored.missed() && (!lastOfTurn || dartNumber == dartsPerTurn)) {
        // Off the board: it drops, then the next dart or the end of the turn.
        setUpFall(dart);
        setState(GameState::Falling);
        return;
    }
    if (!lastOfTurn) {
        stageNextDart();
        return;
    }
    setState(GameState::TurnPause);
    playSound(outcome.call == "BUST" ? bustSound : turnOverSound);
}

}  // namespace game
