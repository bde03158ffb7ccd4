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
    if (verdictDue_) return;
    playSound(dartHitSound);
    dart->transform()->setPosition(dartTarget->transform()->position());
    // The rules tell their subscribers (statistics, call-outs, looks ...) what the dart did.
    actOnLanding(scoreDart(), dart);
}

void MatchController::actOnLanding(DartOutcome outcome, Ref<GameObject> dart) {
    if (outcome == DartOutcome::Checkout) {
        winner = rules_->legWinner();
        setState(GameState::LegOver);
        // A game of one player (or a tie) ends on player 1's sound.
        playSound(winner == 2 ? playerTwoWinSound : playerOneWinSound);
        return;
    }
    if (outcome == DartOutcome::Bust) {
        turnVoided_ = true;
        setState(GameState::TurnPause);
        playSound(bustSound);
        return;
    }
    // A dart that scored nothing on the board drops off it, whatever the game made of it; the
    // turn goes on (or ends) once it has fallen.
    if (dartScore == 0) {
        setUpFall(dart);
        setState(GameState::Falling);
        return;
    }
    if (rules_->turnOver()) {
        setState(GameState::TurnPause);
        playSound(turnOverSound);
    } else {
        stageNextDart();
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
    if (dartNumber == dartsPerTurn || rules_->turnOver()) {
        setState(GameState::TurnPause);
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
