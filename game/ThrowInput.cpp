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
    if (rig_.aimMarker && rig_.aimMarker->transform()->localScale().x != reticuleScale)
        rig_.aimMarker->transform()->setLocalScale({reticuleScale, reticuleScale, 1});
    if (keyed && state() == GameState::Aiming) aimAt(Input::mousePosition());

    // Each step sees the state the steps before it left, so a state entered here is served in
    // this same frame: the aiming tap already makes the first gauge step, the release the first
    // flight step.
    if (humanTurn() && Input::GetMouseButtonUp(0)) {
        if (state() == GameState::Aiming) {
            startAim(Input::mousePosition());
        } else if (state() == GameState::HorizontalGauge) {
            setState(GameState::VerticalGauge);
            throwing_.verticalAim = static_cast<float>(gaugeCentre);
            throwing_.gaugeRising = true;
        } else if (state() == GameState::VerticalGauge) {
            releaseDart(true);
        }
    }
    if (seatUp() == Seat::Computer && state() == GameState::Aiming) computerTurnStep();
    if (state() == GameState::HorizontalGauge) gaugeStep(throwing_.horizontalAim, throwing_.horizontalGaugeSpeed);
    if (state() == GameState::VerticalGauge) gaugeStep(throwing_.verticalAim, throwing_.verticalGaugeSpeed);
    if (state() == GameState::Flight) flyDart(rig_.currentDart);
    if (state() == GameState::TurnPause) turnPauseStep();
    if (state() == GameState::Falling) dropDart(flight_.fallStart, flight_.fallEnd, rig_.currentDart);
}

void MatchController::startAim(Vector3 screenPoint) {
    Vector3 aim;
    if (!boardPointUnder(screenPoint, aim)) return;  // a tap beside the board is ignored
    rig_.aimMarker->transform()->setPosition(aim);
    setState(GameState::HorizontalGauge);
    throwing_.horizontalAim = static_cast<float>(gaugeCentre);
    throwing_.gaugeRising = true;
}

void MatchController::gaugeStep(float& value, float speed) {
    // The value may overshoot a turning point by one frame's step; the next step puts it back
    // on the turning point and reverses.
    const double step = double(speed) * Time::deltaTime();
    if (throwing_.gaugeRising) {
        if (value < gaugeHigh) {
            value = static_cast<float>(value + step);
        } else {
            value = static_cast<float>(gaugeHigh);
            throwing_.gaugeRising = false;
        }
    } else {
        if (value > gaugeLow) {
            value = static_cast<float>(value - step);
        } else {
            value = static_cast<float>(gaugeLow);
            throwing_.gaugeRising = true;
        }
    }
}

void MatchController::computerTurnStep() {
    if (throwing_.computerDelayTimer < throwing_.computerDelay) {
        throwing_.horizontalAim = static_cast<float>(gaugeCentre);
        throwing_.verticalAim = static_cast<float>(gaugeCentre);
        throwing_.computerDelayTimer = static_cast<float>(throwing_.computerDelayTimer + 1.0 * Time::deltaTime());
        return;
    }
    throwing_.computerDelayTimer = 0;
    if (options_.computerLevel != strongestLevel && isLevel(options_.computerLevel)) {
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
    if (boardPointUnder(screenPoint, aim)) rig_.aimMarker->transform()->setPosition(aim);
}

void MatchController::randomizeAim() {
    throwing_.horizontalAim = Random::Range(computerAimLow, computerAimHigh);
    throwing_.verticalAim = Random::Range(computerAimLow, computerAimHigh);
}

void MatchController::releaseDart(bool touchPlayer) {
    const Vector3 p =
        landingPointOf(rig_.aimMarker->transform()->position(), throwing_.horizontalAim, throwing_.verticalAim);
    // A dart scored elsewhere: told as it leaves the hand, then held at the board for its verdict.
    if (touchPlayer && releaseListener_) {
        const Vector3 aim = rig_.aimMarker->transform()->position();
        verdictDue_ = true;
        releaseListener_({standing_.currentPlayer, aim.x, aim.y, throwing_.horizontalAim, throwing_.verticalAim});
    }
    // From here on the gauge values hold the deviation of this throw.
    throwing_.horizontalAim = static_cast<float>(throwing_.horizontalAim - gaugeCentre);
    throwing_.verticalAim = static_cast<float>(throwing_.verticalAim - gaugeCentre);
    // How far this dart lands from its aim, in millimetres on the board.
    if (standing_.currentPlayer == 1 || standing_.currentPlayer == 2) {
        const Vector3 aim = rig_.aimMarker->transform()->position();
        const board::PointMm aimMm = board::mmFromWorld(aim.x, aim.y), landingMm = board::mmFromWorld(p.x, p.y);
        // Only a person's own darts tell their accuracy: never the computer's in their seat.
        if (touchPlayer) accuracy_[size_t(standing_.currentPlayer - 1)].add(aimMm.x, aimMm.y, landingMm.x, landingMm.y);
        // And what it was aimed at, for the darts at a double.
        statistics_.aimed(standing_.currentPlayer, board::areaAt(aimMm));
    }
    rig_.dartTarget->transform()->setPosition(p);
    if (touchPlayer) setState(GameState::Flight);
    hitTest(p);
    if (!touchPlayer) setState(GameState::Flight);

    // The dart flies a little into the board.
    Vector3 target = rig_.dartTarget->transform()->position();
    target.z = static_cast<float>(target.z - targetDepth);
    rig_.dartTarget->transform()->setPosition(target);
}

void MatchController::showLandedDart(int32_t number, double landingX, double landingY) {
    const Array<Ref<GameObject>>& darts = standing_.currentPlayer == 1 ? rig_.playerOneDarts : rig_.playerTwoDarts;
    if (number < 1 || number > darts.Length() || !rig_.aimMarker || !rig_.throwPoint) return;
    const Vector3 board = rig_.aimMarker->transform()->position();
    const Vector3 at{static_cast<float>(landingX), static_cast<float>(landingY),
                     static_cast<float>(double(board.z) - targetDepth)};
    // A flight is a straight line from the throw point: the dart points along it.
    const Ref<Transform> dart = darts[number - 1]->transform();
    dart->setPosition(rig_.throwPoint->position());
    dart->LookAt(at);
    dart->setPosition(at);
}

void MatchController::hitTest(Vector3 landingPoint) {
    // The dart scores what the camera sees at its landing point.
    const DartLanding landing = scoreLanding(landingPoint);
    if (landing.onScoringArea) {
        standing_.dartScore = landing.score;
        standing_.dartMultiplier = landing.multiplier;
        standing_.turnTotal = checkedAdd(standing_.turnTotal, standing_.dartScore);
    } else {
        standing_.dartScore = 0;
    }
}

}  // namespace game
