#include "game/MatchController.h"

#include "engine/core/Services.h"
#include "game/Layout.h"
#include "game/ScreenLayer.h"

#include <string>
#include <vector>

namespace game {

using namespace engine;

namespace {
constexpr double singlePrecision1_6 = 1.6f;  // the marker travel factor, as the float 1.6
using screen::draw;
}  // namespace

void MatchController::OnGUI() {
    GUI::skin(scoreboardSkin);
    screen::useReferenceScreen();

    // The counts and the turn's points are the match's panels; another game's board draws its own.
    if (playingMatch()) {
        draw(layout::playerOnePanel, panelOf(1));
        draw(layout::playerTwoPanel, panelOf(2));
        draw(layout::turnPanel, turnPanel);

        for (int place = 0; place < 3; ++place)
            draw(layout::playerOneDigits[place], playerOneDigits[digitOf(playerOneRemaining, place + 1)]);
        for (int place = 0; place < 3; ++place)
            draw(layout::playerTwoDigits[place], playerTwoDigits[digitOf(playerTwoRemaining, place + 1)]);
        // A bust voids the turn: the panel reads 0 until the other player is up, while the rules'
        // turnTotal keeps the darts thrown.
        const int32_t turnShown = turnVoided_ ? 0 : turnTotal;
        for (int place = 0; place < 3; ++place)
            draw(layout::turnDigits[place], turnDigits[digitOf(turnShown, place + 1)]);
        drawLegsWon();
    }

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

    // The buttons of this call answer with commands, applied once the screen is drawn.
    std::vector<Command> tapped;
    if (state() == GameState::Selecting) {
        draw(layout::startScreen, startScreen);
        // With Cricket chosen its board puts its own buttons where 301 and 501 stand.
        if (!options.cricket) {
            tapped.push_back(screen::button(layout::play301Button, play301Style, Command::Play301));
            tapped.push_back(screen::button(layout::play501Button, play501Style, Command::Play501));
        }
        drawMatchOptions(tapped);
    }

    // Another game's end is its own board's.
    if (state() == GameState::LegOver && playingMatch() && !drawMatchLegOver(tapped)) {
        if (winner == 1) draw(layout::playerOneWinsBanner, playerOneWinsBanner);
        if (winner == 2) draw(layout::playerTwoWinsBanner, playerTwoWinsBanner);
        tapped.push_back(screen::button(layout::playAgainButton, playAgainStyle, Command::PlayAgain));
    }
    for (const Command command : tapped) apply(command);
}

void MatchController::apply(Command command) {
    switch (command) {
        case Command::None:
            break;
        case Command::Play301:
            startMatch(301);
            break;
        case Command::Play501:
            startMatch(501);
            break;
        case Command::NextLeg:
            startNextLeg();
            break;
        case Command::PlayAgain:
            newGame();
            break;
        case Command::ToggleOpponent:
            options.playerTwoHuman = !options.playerTwoHuman;
            break;
        case Command::NextLevel:
            options.computerLevel = nextLevel(options.computerLevel);
            break;
        case Command::NextLegChoice:
            options.matchLegs = nextLegChoice(options.matchLegs);
            break;
        case Command::ToggleSound:
            options.soundOn = !options.soundOn;
            break;
        case Command::ToggleHints:
            options.hintsOn = !options.hintsOn;
            break;
        case Command::ToggleGame:
            options.cricket = !options.cricket;
            break;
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
