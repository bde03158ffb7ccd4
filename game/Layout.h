// Where every screen puts things, and the reference screen everything on screen is laid out on:
// the scoreboard, the match screens, the call-outs and the statistics board. The computer's aim
// table, the driver's `gui-tap`, the art and scene tools and the tests all read these, so a
// panel moved here moves everywhere.
#pragma once

#include <array>
#include <cstddef>

#include "engine/core/Math.h"

namespace game::layout {

using engine::Rect;
using engine::Vector3;

// ---- Reference screen ----
// The scoreboard and the computer's aim table are laid out on an 800x600 screen and stretched
// to the real one.
inline constexpr double referenceWidth = 800;
inline constexpr double referenceHeight = 600;

// A point of the reference screen (origin top left) as a real screen point (pixels, origin
// bottom left), z 0.
inline Vector3 referenceToScreen(double x, double y, int screenWidth, int screenHeight) {
    return {x * screenWidth / referenceWidth, screenHeight - y * screenHeight / referenceHeight, 0};
}

// A point of the computer's aim table (reference screen, origin bottom left) on a real screen.
// Written as x / 8 * (width / 100) so that it rounds as the table was measured.
inline Vector3 aimTableToScreen(float x, float y, int screenWidth, int screenHeight) {
    return {double(x) / 8 * (double(screenWidth) / 100), double(y) / 6 * (double(screenHeight) / 100), 0};
}

inline Vector3 centreOf(const Rect& r) {
    return {double(r.x) + double(r.width) / 2, double(r.y) + double(r.height) / 2, 0};
}

// ---- Aim gauges ----
// A gauge sweeps between 0 and 0.5; at 0.25 the dart flies where it was aimed.
inline constexpr double gaugeMinimum = 0;
inline constexpr double gaugeMaximum = 0.5;
inline constexpr double gaugeCentre = 0.25;

inline constexpr Rect horizontalGaugeBar{301, 425, 200, 30};
inline constexpr Rect verticalGaugeBar{386, 300, 30, 125};
// The markers' fixed edges and sizes; their moving edges follow the gauge values.
inline constexpr float horizontalMarkerTop = 420;
inline constexpr float horizontalMarkerLeftAtMinimum = 311;
inline constexpr float horizontalMarkerWidth = 20, horizontalMarkerHeight = 40;
inline constexpr float verticalMarkerLeft = 381;
inline constexpr float verticalMarkerTopAtMinimum = 310;
inline constexpr float verticalMarkerWidth = 40, verticalMarkerHeight = 20;

// ---- Panels and digits ----
inline constexpr Rect playerOnePanel{30, 30, 125, 101};
inline constexpr Rect playerTwoPanel{645, 30, 125, 101};
inline constexpr Rect turnPanel{340, 380, 117, 70};
// Hundreds, tens and ones of each count.
inline constexpr Rect playerOneDigits[3] = {{42, 68, 31, 53}, {78, 68, 31, 53}, {114, 68, 31, 53}};
inline constexpr Rect playerTwoDigits[3] = {{657, 68, 31, 53}, {693, 68, 31, 53}, {729, 68, 31, 53}};
inline constexpr Rect turnDigits[3] = {{348, 390, 31, 53}, {384, 390, 31, 53}, {419, 390, 31, 53}};

// ---- Start screen and leg over ----
inline constexpr Rect startScreen{0, 0, referenceWidth, referenceHeight};
inline constexpr Rect play301Button{270, 420, 275, 52};
inline constexpr Rect play501Button{270, 500, 275, 52};
inline constexpr Rect playerOneWinsBanner{193, 173, 414, 81};
inline constexpr Rect playerTwoWinsBanner{180, 173, 440, 78};
inline constexpr Rect playAgainButton{247, 500, 305, 46};

// ---- Practice games and the tour ----
// Beside the 301 and 501 buttons on the start screen.
inline constexpr Rect practiceButton{40, 420, 200, 52};
inline constexpr Rect tourButton{40, 500, 200, 52};
// The menu of practice games and the tour's ladder, over the start screen's how-to-play panel
// (clear of the choices and the game buttons below it).
inline constexpr Rect practicePlate{120, 160, 560, 195};
inline constexpr Rect practiceGameButtons[5] = {
    {132, 170, 320, 32}, {132, 206, 320, 32}, {132, 242, 320, 32}, {132, 278, 320, 32}, {132, 314, 320, 32}};
inline constexpr Rect practicePlayersButton{488, 170, 180, 32};
inline constexpr Rect practiceAreaButton{488, 206, 180, 32};
inline constexpr Rect practiceRuleLine{464, 252, 212, 26};
inline constexpr Rect practiceBackButton{488, 314, 180, 32};
inline constexpr Rect tourFaces[8] = {{134, 170, 56, 56}, {201, 170, 56, 56}, {268, 170, 56, 56}, {335, 170, 56, 56},
                                      {402, 170, 56, 56}, {469, 170, 56, 56}, {536, 170, 56, 56}, {603, 170, 56, 56}};
inline constexpr Rect tourNextLines{134, 248, 530, 54};
inline constexpr Rect tourPlayButton{488, 314, 180, 32};
inline constexpr Rect tourBackButton{132, 314, 180, 32};
// In a practice game: each player's progress over their panel, and the summary at the end.
inline constexpr Rect practicePanels[2] = {{17, 30, 150, 140}, {633, 30, 150, 140}};
inline constexpr Rect practiceSummaryPlate{130, 150, 540, 210};
inline constexpr Rect practiceAgainButton{200, 372, 190, 42};
inline constexpr Rect practiceMenuButton{410, 372, 190, 42};
// In a tour match: the opponent's face beside the computer's panel.
inline constexpr Rect tourMatchFace{583, 32, 54, 54};

// ---- Match options on the start screen ----
// The row of choices above the 301 and 501 buttons: who player 2 is, the computer's level (not
// shown in a game of two), the legs, the sound.
inline constexpr float optionsRowY = 362, optionButtonWidth = 131, optionButtonHeight = 42;
inline constexpr std::array<float, 4> optionButtonX = {120, 263, 406, 549};
inline constexpr Rect optionButton(size_t slot) {
    return {optionButtonX[slot], optionsRowY, optionButtonWidth, optionButtonHeight};
}

// ---- A match of several legs ----
// The legs as marks above each player's panel, one per leg needed, filled when won.
inline constexpr float legMarkY = 8, legMarkSize = 16, legMarkStep = 22;
inline constexpr std::array<float, 2> panelCentreX = {92.5f, 707.5f};
inline constexpr Rect matchBanner{170, 173, 460, 80};
// Next leg, or Play again once the match is over, where Play again always stands.
inline constexpr Rect legOverButton = playAgainButton;

// ---- Call-outs, clear of the count panels ----
inline constexpr Rect bustCallout{220, 142, 360, 96};  // "BUST", and "180!" in the same place
inline constexpr Rect gameShotCallout{165, 64, 360, 96};
inline constexpr Rect finishingDouble{530, 80, 100, 62};   // beside "GAME SHOT"
inline constexpr float popupWidth = 72, popupHeight = 45;  // the area labels' own shape, 90 by 56
inline constexpr float popupLift = 28, popupRise = 14;     // above the dart, rising as it shows

// ---- Statistics board ----
inline constexpr Rect hintPlates[2] = {{17, 135, 150, 30}, {633, 135, 150, 30}};  // under each count
// The leg's statistics on the leg-over screen: two panels, left and right of the turn panel and
// below the banner, so that the counts, the turn panel, the banner and the button stay in view.
inline constexpr Rect legStatsPanels[2] = {{30, 262, 300, 232}, {470, 262, 300, 232}};
inline constexpr Rect statsButton{655, 550, 125, 40};
// The lifetime statistics, over the start screen's title and clear of the choices below it: the
// profile and the game shown (each a button moving it on), the figures, the latest legs'
// averages as a chart, the rates at the doubles, and the panel's buttons on the right.
inline constexpr Rect lifetimePanel{60, 14, 680, 346};
inline constexpr Rect lifetimeTitle{78, 30, 220, 18};
inline constexpr Rect lifetimeProfileButton{330, 22, 240, 34};
inline constexpr Rect lifetimeGameButton{580, 22, 140, 34};
inline constexpr Rect lifetimeFigures{78, 70, 290, 280};
inline constexpr Rect lifetimeChart{388, 70, 332, 120};
inline constexpr Rect lifetimeDoubles{388, 200, 134, 150};
inline constexpr Rect hintsButton{530, 200, 125, 40};
inline constexpr Rect resetButton{530, 250, 125, 40};
inline constexpr Rect closeButton{530, 300, 125, 40};

}  // namespace game::layout
