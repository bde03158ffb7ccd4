#include "game/MatchController.h"

#include "board/BoardConstants.h"
#include "engine/core/Checked.h"
#include "engine/core/Services.h"
#include "game/Layout.h"

#include <string>

namespace game {

using namespace engine;

DartOutcome MatchController::scoreDart() {
    pullMatch();
    const DartOutcome outcome = match_.apply(Dart::fromScore(dartScore, dartMultiplier));
    pushMatch();
    return outcome;
}

Vector3 MatchController::chooseComputerTarget() {
    const int32_t remaining = playerTwoRemaining;
    int32_t number;
    std::string_view letter;
    if (remaining > 61) {
        number = 20;
        letter = board::tripleLetter;
    } else if (remaining > 41) {
        number = 20;
        letter = board::doubleLetter;
    } else if (remaining > 21) {
        number = 20;
        letter = board::singleLetter;
    } else if (remaining % 2 == 0) {
        number = remaining / 2;
        letter = board::doubleLetter;
    } else {
        number = 1;
        letter = board::singleLetter;
    }
    const float x = lookUpAimCoordinate(number, letter, 1);
    const float y = lookUpAimCoordinate(number, letter, 2);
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
    const String& entry = computerAimTable[number];
    const std::string digits = toUtf8({entry[at], entry[at + 1], entry[at + 2]});
    return static_cast<float>(parseInt(digits));
}

}  // namespace game
