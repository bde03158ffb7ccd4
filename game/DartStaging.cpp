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
    gameState = Aiming;
    const Array<Ref<GameObject>>& darts = currentPlayer == 1 ? playerOneDarts : playerTwoDarts;
    if (dartNumber == 1) {
        currentDart = darts[1];
        stageAt(currentDart, throwPoint);
        dartNumber = 2;
    } else if (dartNumber == 2) {
        currentDart = darts[2];
        stageAt(currentDart, throwPoint);
        dartNumber = 3;
    }
}

void MatchController::changeTurn() {
    if (currentPlayer == 1) {
        stageAt(playerOneDarts[0], playerOneHome1);
        stageAt(playerOneDarts[1], playerOneHome2);
        stageAt(playerOneDarts[2], playerOneHome3);
        currentDart = playerTwoDarts[0];
        stageAt(currentDart, throwPoint);
        dartNumber = 1;
        currentPlayer = 2;
    } else if (currentPlayer == 2) {
        stageAt(playerTwoDarts[0], playerTwoHome1);
        stageAt(playerTwoDarts[1], playerTwoHome2);
        stageAt(playerTwoDarts[2], playerTwoHome3);
        currentDart = playerOneDarts[0];
        stageAt(currentDart, throwPoint);
        dartNumber = 1;
        currentPlayer = 1;
    }
    flightProgress = 0.0f;
    gameState = Aiming;
    turnTotal = 0;
}

void MatchController::newGame() {
    currentPlayer = 1;
    changeTurn();  // player 1's darts home, player 2 up
    changeTurn();  // player 2's darts home, player 1's first dart in hand
    gameState = Selecting;
}

}  // namespace game
