#include "game/MatchController.h"

#include "engine/core/Services.h"

namespace game {

using namespace engine;

namespace {
constexpr double flightEnd = 1;
const Vector3 fallStartOffset{0, 0, 0.3};
const Vector3 fallEndOffset{0, -2.5, 0.5};
}  // namespace

void MatchController::flyDart(Ref<GameObject> dart) {
    if (flightProgress < flightEnd) {
        flightProgress = static_cast<float>(flightProgress + double(flightSpeed) * Time::deltaTime());
        // Lerp clamps, so the frame that reaches the end puts the dart exactly on its target.
        dart->transform()->setPosition(
            Vector3::Lerp(throwPoint->position(), dartTarget->transform()->position(), flightProgress));
        dart->transform()->LookAt(dartTarget->transform()->position());
        return;
    }
    // Arrived: the dart has shown at its target for one frame; now it is scored, unless the
    // match server has still to say what it scored.
    if (holdLanding) return;
    playSound(dartHitSound);
    dart->transform()->setPosition(dartTarget->transform()->position());
    const int32_t countBefore = currentPlayer == 1 ? playerOneRemaining : playerTwoRemaining;
    const int32_t result = applyDartScore();
    statistics.dartLanded(currentPlayer, dartNumber, countBefore, dartScore, static_cast<DartResult>(result));
    actOnLanding(result, dart);
}

void MatchController::actOnLanding(int32_t result, Ref<GameObject> dart) {
    if (result == 1) {
        if (dartNumber == 3) {
            if (dartScore == 0) {
                setUpFall(dart);
                playerTwoTurnStart = playerTwoRemaining;
                playerOneTurnStart = playerOneRemaining;
                gameState = Falling;
            } else {
                gameState = TurnPause;
                playerTwoTurnStart = playerTwoRemaining;
                playerOneTurnStart = playerOneRemaining;
                playSound(turnOverSound);
            }
        } else if (dartScore == 0) {
            setUpFall(dart);
            gameState = Falling;
        } else {
            stageNextDart();
        }
    } else if (result == 2) {
        gameState = LegOver;  // the scoring has already played the winner's sound
    } else {
        gameState = TurnPause;
        playSound(bustSound);
    }
}

void MatchController::setUpFall(Ref<GameObject> dart) {
    const Vector3 landed = dart->transform()->position();
    fallEnd = landed + fallEndOffset;
    fallStart = landed + fallStartOffset;
}

void MatchController::dropDart(Vector3 from, Vector3 to, Ref<GameObject> dart) {
    if (fallProgress < flightEnd) {
        const double dt = Time::deltaTime();
        fallProgress = static_cast<float>(fallProgress + double(fallSpeed) * dt);
        dart->transform()->setPosition(Vector3::Lerp(from, to, fallProgress));
        dart->transform()->Rotate({fallSpin.x * dt, fallSpin.y * dt, fallSpin.z * dt});
        return;
    }
    dart->transform()->setPosition(to);
    fallProgress = 0;
    if (dartNumber == 3) {
        gameState = TurnPause;
        playSound(turnOverSound);
    } else {
        stageNextDart();
    }
}

void MatchController::turnPauseStep() {
    if (turnPauseTimer < turnPauseDuration) {
        turnPauseTimer = static_cast<float>(turnPauseTimer + 1.0 * Time::deltaTime());
        return;
    }
    turnPauseTimer = 0;
    changeTurn();
}

}  // namespace game
