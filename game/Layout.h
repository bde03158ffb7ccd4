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

// ---- Fingers and eyes ----
// The page shows the 4:3 game as large as fits: on a phone held sideways as tall as the screen,
// 0.65 CSS px a unit at 390 CSS px, 0.6 at 360 and 0.53 at 320. The game's own buttons are at
// least 68 units (44 CSS px at 390, 36 at 320) tall. A line of text is at least 28 units tall,
// its capitals (0.57 of the line in the glyph atlas) 16: over 9 CSS px at 360 and over 8 at 320.
// The capitals drawn into the buttons' own pictures are 15 units. The 301, 501 and restart buttons
// keep theirs.
inline constexpr float touchTargetHeight = 68;
inline constexpr float buttonCapHeight = 15;
inline constexpr float readableLine = 28;

// ---- The start screen's own buttons ----
// How to play, in a card under the title, above the row of choices.
inline constexpr Rect howToPlayCard{120, 162, 560, 132};
// Practice and the tour left of the 301 and 501 buttons, level with them.
inline constexpr Rect practiceButton{30, 412, 220, 68};
inline constexpr Rect tourButton{30, 492, 220, 68};

// ---- Practice games and the tour ----
// The menu of practice games, the tour's ladder and the lifetime statistics take the plate over
// the how-to-play card and the choices row (which is not drawn while one is open), clear of the
// buttons below it: three rows of buttons in three columns.
inline constexpr Rect practicePlate{20, 148, 760, 240};
inline constexpr float plateRowY[3] = {160, 234, 308};
inline constexpr float plateColumnX[3] = {30, 288, 546};
inline constexpr float plateColumnWidth[3] = {250, 250, 224};
inline constexpr Rect plateCell(size_t column, size_t row) {
    return {plateColumnX[column], plateRowY[row], plateColumnWidth[column], touchTargetHeight};
}
inline constexpr Rect practiceGameButtons[5] = {plateCell(0, 0), plateCell(1, 0), plateCell(0, 1), plateCell(1, 1),
                                                plateCell(0, 2)};
inline constexpr Rect practicePlayersButton = plateCell(2, 0);
inline constexpr Rect practiceAreaButton = plateCell(2, 1);
inline constexpr Rect practiceRuleLine = plateCell(1, 2);
inline constexpr Rect practiceBackButton = plateCell(2, 2);
inline constexpr Rect tourFaces[8] = {{62, 158, 56, 56},  {150, 158, 56, 56}, {238, 158, 56, 56}, {326, 158, 56, 56},
                                      {414, 158, 56, 56}, {502, 158, 56, 56}, {590, 158, 56, 56}, {678, 158, 56, 56}};
inline constexpr float tourFaceNameHeight = readableLine;  // each name under its face
inline constexpr Rect tourNextLines{30, 246, 500, 130};
inline constexpr Rect tourPlayButton{546, 242, 224, 68};
inline constexpr Rect tourBackButton{546, 314, 224, 68};
// In a practice game: each player's progress over their panel, and the summary at the end.
inline constexpr Rect practicePanels[2] = {{10, 20, 170, 216}, {620, 20, 170, 216}};
inline constexpr Rect practiceSummaryPlate{130, 96, 540, 290};
inline constexpr Rect practiceAgainButton{200, 392, 190, 68};
inline constexpr Rect practiceMenuButton{410, 392, 190, 68};
// Cricket: each player's marks board beside the dartboard, and the leg's end over it.
inline constexpr Rect cricketPanels[2] = {{10, 20, 170, 340}, {620, 20, 170, 340}};
inline constexpr Rect cricketSummaryPlate{130, 150, 540, 230};
// Leaving a practice game halfway: under player 1's darts, clear of the board and the gauges,
// with the question above it once it has been tapped.
inline constexpr Rect practiceLeaveButton{17, 516, 150, touchTargetHeight};
inline constexpr Rect practiceLeaveQuestion{7, 486, 170, readableLine};
// In a tour match: the opponent's face beside the computer's panel.
inline constexpr Rect tourMatchFace{583, 32, 54, 54};

// ---- Match options on the start screen ----
// The row of choices between the how-to-play card and the 301 button: who player 2 is, the
// computer's level (not shown in a game of two), the legs, the sound, the game (x01 or Cricket).
inline constexpr float optionsRowY = 302, optionButtonWidth = 131, optionButtonHeight = touchTargetHeight;
inline constexpr std::array<float, 5> optionButtonX = {48, 191, 334, 477, 620};
inline constexpr Rect optionButton(size_t slot) {
    return {optionButtonX[slot], optionsRowY, optionButtonWidth, optionButtonHeight};
}

// ---- A match of several legs ----
// The legs as marks above each player's panel, one per leg needed, filled when won.
inline constexpr float legMarkY = 8, legMarkSize = 16, legMarkStep = 22;
inline constexpr std::array<float, 2> panelCentreX = {92.5f, 707.5f};
inline constexpr Rect matchBanner{170, 173, 460, 80};
// Next leg, or Play again once the match is over, where Play again stands but a fingertip tall.
inline constexpr Rect legOverButton{247, 500, 305, touchTargetHeight};

// ---- Call-outs, clear of the count panels ----
inline constexpr Rect bustCallout{220, 142, 360, 96};  // "BUST", and "180!" in the same place
inline constexpr Rect gameShotCallout{165, 64, 360, 96};
inline constexpr Rect finishingDouble{530, 80, 100, 62};   // beside "GAME SHOT"
inline constexpr float popupWidth = 90, popupHeight = 72;  // the area labels' own size
inline constexpr float popupLift = 42, popupRise = 14;     // above the dart, rising as it shows

// ---- Statistics board ----
inline constexpr Rect hintPlates[2] = {{17, 135, 150, 36}, {633, 135, 150, 36}};  // under each count
// The leg's statistics on the leg-over screen: two panels, left and right of the turn panel and
// below the banner, so that the counts, the turn panel, the banner and the button stay in view.
inline constexpr Rect legStatsPanels[2] = {{30, 262, 300, 232}, {470, 262, 300, 232}};
// Right of the 301 button, across from Practice.
inline constexpr Rect statsButton{570, 412, 200, 68};
// The lifetime statistics over the start screen's title, the how-to-play card and the choices
// row (not drawn while it is open), clear of the buttons below: the title, the figures, the
// rates at the doubles thrown at most and the latest legs' averages as a chart on the left; the
// profile and the game shown (each a button moving it on) above the hints, reset and close
// buttons in the plate's right-hand column.
inline constexpr Rect lifetimePanel{20, 4, 760, 384};
inline constexpr Rect lifetimeProfileButton{plateColumnX[2], 12, plateColumnWidth[2], touchTargetHeight};
inline constexpr Rect lifetimeGameButton{plateColumnX[2], 86, plateColumnWidth[2], touchTargetHeight};
inline constexpr Rect hintsButton = plateCell(2, 0);
inline constexpr Rect resetButton = plateCell(2, 1);
inline constexpr Rect closeButton = plateCell(2, 2);
inline constexpr Rect lifetimeTitle{30, 12, 500, readableLine};
inline constexpr Rect lifetimeFigures{30, 42, 500, 224};  // eight rows
inline constexpr Rect lifetimeDoubles{30, 268, 500, readableLine};
inline constexpr Rect lifetimeChart{30, 300, 500, 84};
// Where the page puts its button for a match with a friend: under Stats, across from Tour.
inline constexpr Rect friendButton{570, 492, 200, 68};

}  // namespace game::layout
