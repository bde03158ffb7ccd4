#include "game/MatchController.h"

#include "board/BoardConstants.h"
#include "board/BoardGeometry.h"
#include "board/BoardSegment.h"
#include "engine/core/Camera.h"
#include "engine/core/Checked.h"
#include "engine/core/Services.h"
#include "engine/physics/Physics.h"
#include "game/Landing.h"
#include "game/Layout.h"

namespace game {

using namespace engine;

namespace {
constexpr double gaugeCentre = layout::gaugeCentre;
constexpr double gaugeLow = layout::gaugeMinimum;
constexpr double gaugeHigh = layout::gaugeMaximum;
constexpr float computerAimLow = 0.22f;
constexpr float computerAimHigh = 0.28f;
constexpr double targetDepth = 0.025;
constexpr float keyboardReticuleScale = 2.5f;
}  // namespace

void MatchController::Update() {
    // A keyboard player's pointer shows as the aim reticule, drawn larger, while it moves over
    // the board.
    const bool keyed = humanTurn() && Input::pointerFromKeys();
    const float reticuleScale = keyed ? keyboardReticuleScale : 1.0f;
    if (aimMarker && aimMarker->transform()->localScale().x != reticuleScale)
        aimMarker->transform()->setLocalScale({reticuleScale, reticuleScale, 1});
    if (keyed && state() == GameState::Aiming) aimAt(Input::mousePosition());

    // Each step sees the state the steps before it left, so a state entered here is served in
    // this same frame: the aiming tap already makes the first gauge step, the release the first
    // flight step.
    if (humanTurn() && Input::GetMouseButtonUp(0)) {
        if (state() == GameState::Aiming) {
            startAim(Input::mousePosition());
        } else if (state() == GameState::HorizontalGauge) {
            setState(GameState::VerticalGauge);
            verticalAim = static_cast<float>(gaugeCentre);
            gaugeRising = true;
        } else if (state() == GameState::VerticalGauge) {
            releaseDart(true);
        }
    }
    if (seatUp() == Seat::Computer && state() == GameState::Aiming) computerTurnStep();
    if (state() == GameState::HorizontalGauge) gaugeStep(horizontalAim, horizontalGaugeSpeed);
    if (state() == GameState::VerticalGauge) gaugeStep(verticalAim, verticalGaugeSpeed);
    if (state() == GameState::Flight) flyDart(currentDart);
    if (state() == GameState::TurnPause) turnPauseStep();
    if (state() == GameState::Falling) dropDart(fallStart, fallEnd, currentDart);
}

void MatchController::startAim(Vector3 screenPoint) {
    Vector3 aim;
    if (!boardPointUnder(screenPoint, aim)) return;  // a tap beside the board is ignored
    aimMarker->transform()->setPosition(aim);
    setState(GameState::HorizontalGauge);
    horizontalAim = static_cast<float>(gaugeCentre);
    gaugeRising = true;
}

void MatchController::gaugeStep(float& value, float speed) {
    // The value may overshoot a turning point by one frame's step; the next step puts it back
    // on the turning point and reverses.
    const double step = double(speed) * Time::deltaTime();
    if (gaugeRising) {
        if (value < gaugeHigh) {
            value = static_cast<float>(value + step);
        } else {
            value = static_cast<float>(gaugeHigh);
            gaugeRising = false;
        }
    } else {
        if (value > gaugeLow) {
            value = static_cast<float>(value - step);
        } else {
            value = static_cast<float>(gaugeLow);
            gaugeRising = true;
        }
    }
}

void MatchController::computerTurnStep() {
    if (computerDelayTimer < computerDelay) {
        horizontalAim = static_cast<float>(gaugeCentre);
        verticalAim = static_cast<float>(gaugeCentre);
        computerDelayTimer = static_cast<float>(computerDelayTimer + 1.0 * Time::deltaTime());
        return;
    }
    computerDelayTimer = 0;
    if (options.computerLevel != strongestLevel && isLevel(options.computerLevel)) {
        throwAtLevel();
        return;
    }
    const Vector3 target = chooseComputerTarget();
    aimAt(target);
    randomizeAim();
    releaseDart(false);
}

void MatchController::aimAt(Vector3 screenPoint) {
    Vector3 aim;
    // Off the board the marker stays where the last throw aimed, and the throw goes on from there.
    if (boardPointUnder(screenPoint, aim)) aimMarker->transform()->setPosition(aim);
}

void MatchController::randomizeAim() {
    horizontalAim = Random::Range(computerAimLow, computerAimHigh);
    verticalAim = Random::Range(computerAimLow, computerAimHigh);
}

void MatchController::releaseDart(bool touchPlayer) {
    const Vector3 p = landingPointOf(aimMarker->transform()->position(), horizontalAim, verticalAim);
    // A dart scored elsewhere: told as it leaves the hand, then held at the board for its verdict.
    if (touchPlayer && releaseListener_) {
        const Vector3 aim = aimMarker->transform()->position();
        verdictDue_ = true;
        releaseListener_({currentPlayer, aim.x, aim.y, horizontalAim, verticalAim});
    }
    // From here on the gauge values hold the deviation of this throw.
    horizontalAim = static_cast<float>(horizontalAim - gaugeCentre);
    verticalAim = static_cast<float>(verticalAim - gaugeCentre);
    // How far this dart lands from its aim, in millimetres on the board.
    if (currentPlayer == 1 || currentPlayer == 2) {
        const Vector3 aim = aimMarker->transform()->position();
        const board::PointMm aimMm = board::mmFromWorld(aim.x, aim.y), landingMm = board::mmFromWorld(p.x, p.y);
        // Only a person's own darts tell their accuracy: never the computer's in their seat.
        if (touchPlayer) accuracy[size_t(currentPlayer - 1)].add(aimMm.x, aimMm.y, landingMm.x, landingMm.y);
        // And what it was aimed at, for the darts at a double.
        statistics.aimed(currentPlayer, board::areaAt(aimMm));
    }
    dartTarget->transform()->setPosition(p);
    if (touchPlayer) setState(GameState::Flight);
    hitTest(p);
    if (!touchPlayer) setState(GameState::Flight);

    // The dart flies a little into the board.
    Vector3 target = dartTarget->transform()->position();
    target.z = static_cast<float>(target.z - targetDepth);
    dartTarget->transform()->setPosition(target);
}

void MatchController::showLandedDart(int32_t number, double landingX, double landingY) {
    const Array<Ref<GameObject>>& darts = currentPlayer == 1 ? playerOneDarts : playerTwoDarts;
    if (number < 1 || number > darts.Length() || !aimMarker || !throwPoint) return;
    const Vector3 board = aimMarker->transform()->position();
    const Vector3 at{static_cast<float>(landingX), static_cast<float>(landingY),
                     static_cast<float>(double(board.z) - targetDepth)};
    // A flight is a straight line from the throw point: the dart points along it.
    const Ref<Transform> dart = darts[number - 1]->transform();
    dart->setPosition(throwPoint->position());
    dart->LookAt(at);
    dart->setPosition(at);
}

void MatchController::hitTest(Vector3 landingPoint) {
    // The dart scores what the camera sees at its landing point.
    const DartLanding landing = scoreLanding(landingPoint);
    if (landing.onScoringArea) {
        dartScore = landing.score;
        dartMultiplier = landing.multiplier;
        turnTotal = checkedAdd(turnTotal, dartScore);
    } else {
        dartScore = 0;
    }
}

}  // namespace game
