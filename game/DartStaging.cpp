#include "game/MatchController.h"

#include "game/Layout.h"

namespace game {

using namespace engine;

void MatchController::stageAt(Ref<GameObject> dart, Ref<Transform> marker) {
    dart->transform()->setPosition(marker->position());
    dart->transform()->setRotation(marker->rotation());
}

void MatchController::stageNextDart() {
    flightProgress = 0.0f;
    gaugeRising = true;
    horizontalAim = static_cast<float>(layout::gaugeCentre);
    verticalAim = static_cast<float>(layout::gaugeCentre);
    setState(GameState::Aiming);
    pullMatch();
    const int32_t before = rules_->dartNumber();
    rules_->nextDart();
    pushMatch();
    if (dartNumber == before) return;  // the third dart was the last
    const Array<Ref<GameObject>>& darts = currentPlayer == 1 ? playerOneDarts : playerTwoDarts;
    currentDart = darts[dartNumber - 1];
    stageAt(currentDart, throwPoint);
}

void MatchController::changeTurn() {
    // The darts of the player whose turn is over go back to their homes.
    if (currentPlayer == 1) {
        stageAt(playerOneDarts[0], playerOneHome1);
        stageAt(playerOneDarts[1], playerOneHome2);
        stageAt(playerOneDarts[2], playerOneHome3);
    } else {
        stageAt(playerTwoDarts[0], playerTwoHome1);
        stageAt(playerTwoDarts[1], playerTwoHome2);
        stageAt(playerTwoDarts[2], playerTwoHome3);
    }
    pullMatch();
    rules_->nextTurn();  // the other player in a match; in another game whoever its rules say
    pushMatch();
    currentDart = (currentPlayer == 1 ? playerOneDarts : playerTwoDarts)[0];
    stageAt(currentDart, throwPoint);
    flightProgress = 0.0f;
    setState(GameState::Aiming);
    turnTotal = 0;
    turnVoided_ = false;
}

void MatchController::newGame() {
    currentPlayer = 1;
    changeTurn();  // player 1's darts home, player 2 up
    changeTurn();  // player 2's darts home, player 1's first dart in hand
    setState(GameState::Selecting);
}

}  // namespace game
