#include "game/MatchController.h"

#include "game/Layout.h"

namespace game {

using namespace engine;

void MatchController::stageAt(Ref<GameObject> dart, Ref<Transform> marker) {
    dart->transform()->setPosition(marker->position());
    dart->transform()->setRotation(marker->rotation());
}

void MatchController::stageNextDart() {
    flight_.flightProgress = 0.0f;
    throwing_.gaugeRising = true;
    throwing_.horizontalAim = static_cast<float>(layout::gaugeCentre);
    throwing_.verticalAim = static_cast<float>(layout::gaugeCentre);
    setState(GameState::Aiming);
    pullMatch();
    const int32_t before = rules_->dartNumber();
    rules_->nextDart();
    pushMatch();
    if (standing_.dartNumber == before) return;  // the third dart was the last
    const Array<Ref<GameObject>>& darts = standing_.currentPlayer == 1 ? rig_.playerOneDarts : rig_.playerTwoDarts;
    rig_.currentDart = darts[standing_.dartNumber - 1];
    stageAt(rig_.currentDart, rig_.throwPoint);
}

void MatchController::changeTurn() {
    // The darts of the player whose turn is over go back to their homes.
    if (standing_.currentPlayer == 1) {
        stageAt(rig_.playerOneDarts[0], rig_.playerOneHome1);
        stageAt(rig_.playerOneDarts[1], rig_.playerOneHome2);
        stageAt(rig_.playerOneDarts[2], rig_.playerOneHome3);
    } else {
        stageAt(rig_.playerTwoDarts[0], rig_.playerTwoHome1);
        stageAt(rig_.playerTwoDarts[1], rig_.playerTwoHome2);
        stageAt(rig_.playerTwoDarts[2], rig_.playerTwoHome3);
    }
    pullMatch();
    rules_->nextTurn();  // the other player in a match; in another game whoever its rules say
    pushMatch();
    rig_.currentDart = (standing_.currentPlayer == 1 ? rig_.playerOneDarts : rig_.playerTwoDarts)[0];
    stageAt(rig_.currentDart, rig_.throwPoint);
    flight_.flightProgress = 0.0f;
    setState(GameState::Aiming);
    standing_.turnTotal = 0;
    turnVoided_ = false;
}

void MatchController::newGame() {
    standing_.currentPlayer = 1;
    changeTurn();  // player 1's darts home, player 2 up
    changeTurn();  // player 2's darts home, player 1's first dart in hand
    setState(GameState::Selecting);
}

}  // namespace game
