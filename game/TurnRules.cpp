#include "game/MatchController.h"

#include "board/BoardConstants.h"
#include "engine/core/Camera.h"
#include "engine/core/Checked.h"
#include "engine/core/Errors.h"
#include "engine/core/Services.h"
#include "game/ComputerLevels.h"
#include "game/Layout.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace game {

using namespace engine;

DartOutcome MatchController::scoreDart() {
    pullMatch();
    // A leg already over (a count of 0 a scene or the driver can write) was won before this
    // dart: the dart scores nothing, and the leg ends as a checkout ends it, with the player on 0
    // its winner. Scoring it would raise, and the dart would land again every frame.
    if (rules_->legOver()) return DartOutcome::Checkout;
    DartOutcome outcome;
    try {
        // The score and ring as the landing (or the driver) wrote them, not an area made of them.
        outcome = rules_->applyScore(standing_.dartScore, standing_.dartMultiplier);
    } catch (const std::overflow_error& e) {
        throw OverflowException(e.what());
    }
    pushMatch();
    return outcome;
}

Vector3 MatchController::chooseComputerTarget() {
    if (computerAim_) return aimPointOf(computerAim_(standing_.currentPlayer));
    const int32_t dartsInHand = dartsPerTurn + 1 - std::clamp(standing_.dartNumber, 1, dartsPerTurn);
    return aimPointOf(computerAim(options_.computerLevel, standing_.playerTwoRemaining, dartsInHand));
}

Vector3 MatchController::aimPointOf(const board::AreaHit& area) {
    if (area.number == bullNumber) {
        // The bulls are not in the aim table: they sit at the board's centre, the world origin.
        Vector3 centre = Camera::main()->WorldToScreenPoint({0, 0, 0});
        centre.z = 0;
        return centre;
    }
    const std::string_view letter = area.multiplier == 3   ? board::tripleLetter
                                    : area.multiplier == 2 ? board::doubleLetter
                                                           : board::singleLetter;
    const float x = lookUpAimCoordinate(area.number, letter, 1);
    const float y = lookUpAimCoordinate(area.number, letter, 2);
    // The table is laid out on the reference screen; stretch it to this one.
    return layout::aimTableToScreen(x, y, Screen::width(), Screen::height());
}

float MatchController::lookUpAimCoordinate(int32_t number, std::string_view areaLetter, int32_t axis) {
    // Each entry is six three-digit numbers: single x, y; double x, y; treble x, y.
    int32_t at = 0;
    if (areaLetter == board::singleLetter)
        at = axis == 1 ? 0 : 3;
    else if (areaLetter == board::doubleLetter)
        at = axis == 1 ? 6 : 9;
    else if (areaLetter == board::tripleLetter)
        at = axis == 1 ? 12 : 15;
    const String& entry = throwing_.computerAimTable[number];
    const std::string digits = toUtf8({entry[at], entry[at + 1], entry[at + 2]});
    return static_cast<float>(parseInt(digits));
}

}  // namespace game
