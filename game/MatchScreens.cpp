#include "game/MatchScreens.h"

#include "engine/gui/Text.h"
#include "game/MatchController.h"
#include "game/ScreenLayer.h"

namespace game {

using namespace engine;

namespace {
using screen::draw;
}  // namespace

void MatchController::startMatch(int32_t startCount) {
    options_.opponentAsked = true;  // a new player who plays without answering keeps the champion
    useRules(match_);               // a match's darts are the match's, whatever came before
    seatsGiven_ = false;            // and its seats the options'
    pullMatch();
    const int32_t up = standing_.currentPlayer,
                  inHand = standing_.dartNumber;  // the buttons set the counts, not the turn
    match_.start({.startCount = startCount, .legsToWin = options_.matchLegs, .firstThrower = 1});
    pushMatch();
    standing_.currentPlayer = up, standing_.dartNumber = inHand;
    setState(GameState::Aiming);
    playSound(sounds_.startSound);
}

bool MatchController::matchOver() { return match().matchOver(); }

void MatchController::startNextLeg() {
    pullMatch();
    rules_->startNextLeg();  // the throw goes to the other player, as in real darts
    pushMatch();
    const int32_t starter = standing_.legStarter;
    newGame();                       // every dart home, player 1's first dart in hand
    if (starter == 2) changeTurn();  // player 2's first dart in hand instead
    setState(GameState::Aiming);
    playSound(sounds_.startSound);
}

Ref<Texture> MatchController::panelOf(int32_t player) {
    if (options_.playerTwoHuman) return art_.twoPlayerPanels[player - 1];
    return player == 1 ? art_.playerOnePanel : art_.playerTwoPanel;
}

void MatchController::drawLegsWon() {
    // The marks are the match's: another game's screen shows its own.
    if (options_.matchLegs <= 1 || state() == GameState::Selecting || !playingMatch()) return;
    const int32_t won[] = {standing_.playerOneLegs, standing_.playerTwoLegs};
    for (size_t p = 0; p < 2; ++p) {
        const double left =
            layout::panelCentreX[p] - (double(options_.matchLegs - 1) * layout::legMarkStep + layout::legMarkSize) / 2;
        for (int32_t leg = 0; leg < options_.matchLegs; ++leg)
            draw({left + leg * double(layout::legMarkStep), layout::legMarkY, layout::legMarkSize, layout::legMarkSize},
                 leg < won[p] ? art_.legWonMark : art_.legToWinMark);
    }
}

void MatchController::drawMatchOptions(std::vector<Command>& tapped) {
    // Each choice is one button showing its value; a tap moves it on to the next value.
    if (choicesCovered()) return;
    // What it sets in gold over its value in cream, each line readable on a phone (game/Layout.h).
    const auto choice = [&](size_t slot, const std::string& style, const ChoiceLabel& label, Command command) {
        const Rect where = layout::optionButton(slot);
        tapped.push_back(screen::button(where, style.c_str(), command));
        constexpr double line = layout::readableLine;
        constexpr int cream = 0, gold = 1;  // the atlas's colours
        GUI::DrawText({where.x + 6, where.y + 5, where.width - 12, line}, label.caption, art_.choiceFont,
                      TextAlign::Centre, gold);
        GUI::DrawText({where.x + 6, where.y + 35, where.width - 12, line}, label.value, art_.choiceFont,
                      TextAlign::Centre, cream);
    };
    choice(0, opponentStyle(options_.playerTwoHuman), opponentLabel(options_.playerTwoHuman), Command::ToggleOpponent);
    if (!options_.playerTwoHuman) {
        const int32_t level = isLevel(options_.computerLevel) ? options_.computerLevel : strongestLevel;
        choice(1, levelStyle(level), levelLabel(level), Command::NextLevel);
    }
    const int32_t legs = isLegChoice(options_.matchLegs) ? options_.matchLegs : 1;
    choice(2, legsStyle(legs), legsLabel(legs), Command::NextLegChoice);
    choice(3, soundStyle(options_.soundOn), soundLabel(options_.soundOn), Command::ToggleSound);
    choice(4, gameStyle(options_.cricket), gameLabel(options_.cricket), Command::ToggleGame);
}

bool MatchController::drawMatchLegOver(std::vector<Command>& tapped) {
    // One leg against the computer keeps the game's own leg-over screen.
    if (options_.matchLegs <= 1 && !options_.playerTwoHuman) return false;
    if (standing_.winner == 1 || standing_.winner == 2) {
        int32_t banner;
        if (options_.matchLegs <= 1) {
            banner = gameOfTwoBanner(standing_.winner);
        } else {
            const Winner who = options_.playerTwoHuman ? (standing_.winner == 1 ? Winner::PlayerOne : Winner::PlayerTwo)
                                                       : (standing_.winner == 1 ? Winner::You : Winner::Computer);
            banner = matchOver() ? matchWonBanner(who) : legWonBanner(who);
        }
        draw(layout::matchBanner, art_.legOverBanners[banner]);
    }
    if (matchOver())
        tapped.push_back(screen::button(layout::legOverButton, matchAgainStyle, Command::PlayAgain));
    else
        tapped.push_back(screen::button(layout::legOverButton, nextLegStyle, Command::NextLeg));
    return true;
}

}  // namespace game
