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
    if (flight_.flightProgress < flightEnd) {
        flight_.flightProgress =
            static_cast<float>(flight_.flightProgress + double(flight_.flightSpeed) * Time::deltaTime());
        // Lerp clamps, so the frame that reaches the end puts the dart exactly on its target.
        dart->transform()->setPosition(Vector3::Lerp(rig_.throwPoint->position(),
                                                     rig_.dartTarget->transform()->position(), flight_.flightProgress));
        dart->transform()->LookAt(rig_.dartTarget->transform()->position());
        return;
    }
    // Arrived: the dart has shown at its target for one frame; now it is scored, unless the
    // match server has still to say what it scored.
    if (verdictDue_) return;
    playSound(sounds_.dartHitSound);
    dart->transform()->setPosition(rig_.dartTarget->transform()->position());
    // The rules tell their subscribers (statistics, call-outs, looks ...) what the dart did.
    actOnLanding(scoreDart(), dart);
}

void MatchController::actOnLanding(DartOutcome outcome, Ref<GameObject> dart) {
    if (outcome == DartOutcome::Checkout) {
        standing_.winner = rules_->legWinner();
        setState(GameState::LegOver);
        // A game of one player (or a tie) ends on player 1's sound.
        playSound(standing_.winner == 2 ? sounds_.playerTwoWinSound : sounds_.playerOneWinSound);
        return;
    }
    if (outcome == DartOutcome::Bust) {
        turnVoided_ = true;
        setState(GameState::TurnPause);
        playSound(sounds_.bustSound);
        return;
    }
    // A dart that scored nothing on the board drops off it, whatever the game made of it; the
    // turn goes on (or ends) once it has fallen.
    if (standing_.dartScore == 0) {
        setUpFall(dart);
        setState(GameState::Falling);
        return;
    }
    if (rules_->turnOver()) {
        setState(GameState::TurnPause);
        playSound(sounds_.turnOverSound);
    } else {
        stageNextDart();
    }
}

void MatchController::setUpFall(Ref<GameObject> dart) {
    const Vector3 landed = dart->transform()->position();
    flight_.fallEnd = landed + fallEndOffset;
    flight_.fallStart = landed + fallStartOffset;
}

void MatchController::dropDart(Vector3 from, Vector3 to, Ref<GameObject> dart) {
    if (flight_.fallProgress < flightEnd) {
        const double dt = Time::deltaTime();
        flight_.fallProgress = static_cast<float>(flight_.fallProgress + double(flight_.fallSpeed) * dt);
        dart->transform()->setPosition(Vector3::Lerp(from, to, flight_.fallProgress));
        dart->transform()->Rotate({flight_.fallSpin.x * dt, flight_.fallSpin.y * dt, flight_.fallSpin.z * dt});
        return;
    }
    dart->transform()->setPosition(to);
    flight_.fallProgress = 0;
    if (standing_.dartNumber == dartsPerTurn || rules_->turnOver()) {
        setState(GameState::TurnPause);
        playSound(sounds_.turnOverSound);
    } else {
        stageNextDart();
    }
}

void MatchController::turnPauseStep() {
    if (flight_.turnPauseTimer < flight_.turnPauseDuration) {
        flight_.turnPauseTimer = static_cast<float>(flight_.turnPauseTimer + 1.0 * Time::deltaTime());
        return;
    }
    flight_.turnPauseTimer = 0;
    changeTurn();
}

}  // namespace game
