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
    GUI::skin(art_.scoreboardSkin);
    screen::useReferenceScreen();

    // The counts and the turn's points are the match's panels; another game's board draws its own.
    if (playingMatch()) {
        draw(layout::playerOnePanel, panelOf(1));
        draw(layout::playerTwoPanel, panelOf(2));
        draw(layout::turnPanel, art_.turnPanel);

        for (int place = 0; place < 3; ++place)
            draw(layout::playerOneDigits[place],
                 art_.playerOneDigits[digitOf(standing_.playerOneRemaining, place + 1)]);
        for (int place = 0; place < 3; ++place)
            draw(layout::playerTwoDigits[place],
                 art_.playerTwoDigits[digitOf(standing_.playerTwoRemaining, place + 1)]);
        // A bust voids the turn: the panel reads 0 until the other player is up, while the rules'
        // turnTotal keeps the darts thrown.
        const int32_t turnShown = turnVoided_ ? 0 : standing_.turnTotal;
        for (int place = 0; place < 3; ++place)
            draw(layout::turnDigits[place], art_.turnDigits[digitOf(turnShown, place + 1)]);
        drawLegsWon();
    }

    if ((state() == GameState::HorizontalGauge || state() == GameState::VerticalGauge) && humanTurn()) {
        draw(layout::horizontalGaugeBar, art_.horizontalGaugeBar);
        draw(layout::verticalGaugeBar, art_.verticalGaugeBar);
        // A marker travels the bar's 100 units (160 sideways) as its gauge goes from 0 to 0.5.
        const auto gx =
            static_cast<float>(layout::horizontalMarkerLeftAtMinimum +
                               double(throwing_.horizontalAim) / layout::gaugeMaximum * 100 * singlePrecision1_6);
        const auto gy = static_cast<float>(layout::verticalMarkerTopAtMinimum +
                                           double(throwing_.verticalAim) / layout::gaugeMaximum * 100 * 1);
        draw({layout::verticalMarkerLeft, gy, layout::verticalMarkerWidth, layout::verticalMarkerHeight},
             art_.verticalGaugeMarker);
        draw({gx, layout::horizontalMarkerTop, layout::horizontalMarkerWidth, layout::horizontalMarkerHeight},
             art_.horizontalGaugeMarker);
    }

    // The buttons of this call answer with commands, applied once the screen is drawn.
    std::vector<Command> tapped;
    if (state() == GameState::Selecting) {
        draw(layout::startScreen, art_.startScreen);
        // With Cricket chosen its board puts its own buttons where 301 and 501 stand.
        if (!options_.cricket) {
            tapped.push_back(screen::fingertipButton(layout::play301Button, play301Style, Command::Play301));
            tapped.push_back(screen::fingertipButton(layout::play501Button, play501Style, Command::Play501));
        }
        drawMatchOptions(tapped);
    }

    // Another game's end is its own board's.
    if (state() == GameState::LegOver && playingMatch() && !drawMatchLegOver(tapped)) {
        if (standing_.winner == 1) draw(layout::playerOneWinsBanner, art_.playerOneWinsBanner);
        if (standing_.winner == 2) draw(layout::playerTwoWinsBanner, art_.playerTwoWinsBanner);
        tapped.push_back(screen::fingertipButton(layout::playAgainButton, playAgainStyle, Command::PlayAgain));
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
            options_.playerTwoHuman = !options_.playerTwoHuman;
            break;
        case Command::NextLevel:
            options_.computerLevel = nextLevel(options_.computerLevel);
            break;
        case Command::NextLegChoice:
            options_.matchLegs = nextLegChoice(options_.matchLegs);
            break;
        case Command::ToggleSound:
            options_.soundOn = !options_.soundOn;
            break;
        case Command::ToggleHints:
            options_.hintsOn = !options_.hintsOn;
            break;
        case Command::ToggleGame:
            options_.cricket = !options_.cricket;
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
