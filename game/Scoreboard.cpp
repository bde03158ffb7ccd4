#include "game/MatchController.h"

#include "engine/core/Services.h"
#include "game/Layout.h"

#include <string>

namespace game {

using namespace engine;

namespace {
// Images keep their own shape, centred in their rectangles, blended by their alpha.
void draw(const Rect& where, Ref<Texture> image) { GUI::DrawTexture(where, image, ScaleMode::ScaleToFit, true, 0); }
constexpr double singlePrecision1_6 = 1.6f;  // the marker travel factor, as the float 1.6
}  // namespace

void MatchController::OnGUI() {
    // Laid out on the reference screen, top-left origin, stretched to the real one.
    GUI::skin(scoreboardSkin);
    GUI::matrix(Matrix4x4::Scale(
        {double(Screen::width()) / layout::referenceWidth, double(Screen::height()) / layout::referenceHeight, 1}));

    draw(layout::playerOnePanel, panelOf(1));
    draw(layout::playerTwoPanel, panelOf(2));
    draw(layout::turnPanel, turnPanel);

    for (int place = 0; place < 3; ++place)
        draw(layout::playerOneDigits[place], playerOneDigits[digitOf(playerOneRemaining, place + 1)]);
    for (int place = 0; place < 3; ++place)
        draw(layout::playerTwoDigits[place], playerTwoDigits[digitOf(playerTwoRemaining, place + 1)]);
    for (int place = 0; place < 3; ++place) draw(layout::turnDigits[place], turnDigits[digitOf(turnTotal, place + 1)]);
    drawLegsWon();

    if ((state() == GameState::HorizontalGauge || state() == GameState::VerticalGauge) && humanTurn()) {
        draw(layout::horizontalGaugeBar, horizontalGaugeBar);
        draw(layout::verticalGaugeBar, verticalGaugeBar);
        // A marker travels the bar's 100 units (160 sideways) as its gauge goes from 0 to 0.5.
        const auto gx = static_cast<float>(layout::horizontalMarkerLeftAtMinimum +
                                           double(horizontalAim) / layout::gaugeMaximum * 100 * singlePrecision1_6);
        const auto gy = static_cast<float>(layout::verticalMarkerTopAtMinimum +
                                           double(verticalAim) / layout::gaugeMaximum * 100 * 1);
        draw({layout::verticalMarkerLeft, gy, layout::verticalMarkerWidth, layout::verticalMarkerHeight},
             verticalGaugeMarker);
        draw({gx, layout::horizontalMarkerTop, layout::horizontalMarkerWidth, layout::horizontalMarkerHeight},
             horizontalGaugeMarker);
    }

    if (state() == GameState::Selecting) {
        draw(layout::startScreen, startScreen);
        // Both buttons are handled in this call even when the first has just started a leg.
        if (GUI::Button(layout::play301Button, "", play301Style)) startMatch(301);
        if (GUI::Button(layout::play501Button, "", play501Style)) startMatch(501);
        drawMatchOptions();
    }

    // A practice game's end is the practice board's summary.
    if (state() == GameState::LegOver && !practice_ && !drawMatchLegOver()) {
        if (winner == 1) draw(layout::playerOneWinsBanner, playerOneWinsBanner);
        if (winner == 2) draw(layout::playerTwoWinsBanner, playerTwoWinsBanner);
        if (GUI::Button(layout::playAgainButton, "", playAgainStyle)) newGame();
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
