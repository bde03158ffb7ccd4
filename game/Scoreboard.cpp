#include "game/MatchController.h"

#include "engine/core/Runtime.h"

#include <string>

namespace game {

using namespace engine;

namespace {
// Images keep their own shape, centred in their rectangles, blended by their alpha.
void draw(const Rect& where, Ref<Texture> image) {
    GUI::DrawTexture(where, image, ScaleMode::ScaleToFit, true, 0);
}
constexpr double singlePrecision1_6 = 1.6f;  // the marker travel factor, as the float 1.6
}  // namespace

void MatchController::OnGUI() {
    // Laid out on an 800x600 screen, top-left origin, stretched to the real one.
    GUI::skin(scoreboardSkin);
    GUI::matrix(Matrix4x4::Scale({double(Screen::width()) / 800, double(Screen::height()) / 600, 1}));

    draw({30, 30, 125, 101}, panelOf(1));
    draw({645, 30, 125, 101}, panelOf(2));
    draw({340, 380, 117, 70}, turnPanel);

    draw({42, 68, 31, 53}, playerOneDigits[digitOf(playerOneRemaining, 1)]);
    draw({78, 68, 31, 53}, playerOneDigits[digitOf(playerOneRemaining, 2)]);
    draw({114, 68, 31, 53}, playerOneDigits[digitOf(playerOneRemaining, 3)]);
    draw({657, 68, 31, 53}, playerTwoDigits[digitOf(playerTwoRemaining, 1)]);
    draw({693, 68, 31, 53}, playerTwoDigits[digitOf(playerTwoRemaining, 2)]);
    draw({729, 68, 31, 53}, playerTwoDigits[digitOf(playerTwoRemaining, 3)]);
    draw({348, 390, 31, 53}, turnDigits[digitOf(turnTotal, 1)]);
    draw({384, 390, 31, 53}, turnDigits[digitOf(turnTotal, 2)]);
    draw({419, 390, 31, 53}, turnDigits[digitOf(turnTotal, 3)]);
    drawLegsWon();

    if ((gameState == HorizontalGauge || gameState == VerticalGauge) && humanTurn()) {
        draw({301, 425, 200, 30}, horizontalGaugeBar);
        draw({386, 300, 30, 125}, verticalGaugeBar);
        const auto gx = static_cast<float>(311 + double(horizontalAim) / 0.5 * 100 * singlePrecision1_6);
        const auto gy = static_cast<float>(310 + double(verticalAim) / 0.5 * 100 * 1);
        draw({381, gy, 40, 20}, verticalGaugeMarker);
        draw({gx, 420, 20, 40}, horizontalGaugeMarker);
    }

    if (gameState == Selecting) {
        draw({0, 0, 800, 600}, startScreen);
        // Both buttons are handled in this call even when the first has just started a leg.
        if (GUI::Button({270, 420, 275, 52}, "", play301Style)) {
            playerOneRemaining = playerOneTurnStart = playerTwoRemaining = playerTwoTurnStart = 301;
            gameState = Aiming;
            beginMatch(301);
            playSound(startSound);
        }
        if (GUI::Button({270, 500, 275, 52}, "", play501Style)) {
            playerOneRemaining = playerOneTurnStart = playerTwoRemaining = playerTwoTurnStart = 501;
            gameState = Aiming;
            beginMatch(501);
            playSound(startSound);
        }
        drawMatchOptions();
    }

    if (gameState == LegOver && !drawMatchLegOver()) {
        if (winner == 1) draw({193, 173, 414, 81}, playerOneWinsBanner);
        if (winner == 2) draw({180, 173, 440, 78}, playerTwoWinsBanner);
        if (GUI::Button({247, 500, 305, 46}, "", playAgainStyle)) newGame();
    }
}

int32_t MatchController::digitOf(int32_t number, int32_t position) {
    if (number < 0 || number >= 1000) return 0;
    // Read the decimal text from its right end; places it does not reach are 0.
    const std::string text = std::to_string(number);
    const int fromRight = 3 - position;  // ones 0, tens 1, hundreds 2
    if (position < 1 || position > 3 || fromRight >= static_cast<int>(text.size())) return 0;
    return text[text.size() - 1 - static_cast<size_t>(fromRight)] - '0';
}

}  // namespace game
