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
    useRules(match_);     // a match's darts are the match's, whatever came before
    seatsGiven_ = false;  // and its seats the options'
    pullMatch();
    const int32_t up = currentPlayer, inHand = dartNumber;  // the buttons set the counts, not the turn
    match_.start({.startCount = startCount, .legsToWin = options.matchLegs, .firstThrower = 1});
    pushMatch();
    currentPlayer = up, dartNumber = inHand;
    setState(GameState::Aiming);
    playSound(startSound);
}

bool MatchController::matchOver() { return match().matchOver(); }

void MatchController::startNextLeg() {
    pullMatch();
    rules_->startNextLeg();  // the throw goes to the other player, as in real darts
    pushMatch();
    const int32_t starter = legStarter;
    newGame();                       // every dart home, player 1's first dart in hand
    if (starter == 2) changeTurn();  // player 2's first dart in hand instead
    setState(GameState::Aiming);
    playSound(startSound);
}

Ref<Texture> MatchController::panelOf(int32_t player) {
    if (options.playerTwoHuman) return twoPlayerPanels[player - 1];
    return player == 1 ? playerOnePanel : playerTwoPanel;
}

void MatchController::drawLegsWon() {
    // The marks are the match's: another game's screen shows its own.
    if (options.matchLegs <= 1 || state() == GameState::Selecting || !playingMatch()) return;
    const int32_t won[] = {playerOneLegs, playerTwoLegs};
    for (size_t p = 0; p < 2; ++p) {
        const double left =
            layout::panelCentreX[p] - (double(options.matchLegs - 1) * layout::legMarkStep + layout::legMarkSize) / 2;
        for (int32_t leg = 0; leg < options.matchLegs; ++leg)
            draw({left + leg * double(layout::legMarkStep), layout::legMarkY, layout::legMarkSize, layout::legMarkSize},
                 leg < won[p] ? legWonMark : legToWinMark);
    }
}

void MatchController::drawMatchOptions(std::vector<Command>& tapped) {
    // Each choice is one button showing its value; a tap moves it on to the next value.
    if (choicesCovered()) return;
    // What it sets in gold over its value in cream, each line 26 units tall: capitals of 15, as
    // a phone held sideways needs (game/Layout.h).
    const auto choice = [&](size_t slot, const std::string& style, const ChoiceLabel& label, Command command) {
        const Rect where = layout::optionButton(slot);
        tapped.push_back(screen::button(where, style.c_str(), command));
        constexpr double line = 26;
        constexpr int cream = 0, gold = 1;  // the atlas's colours
        GUI::DrawText({where.x + 6, where.y + 6, where.width - 12, line}, label.caption, choiceFont, TextAlign::Centre,
                      gold);
        GUI::DrawText({where.x + 6, where.y + 34, where.width - 12, line}, label.value, choiceFont, TextAlign::Centre,
                      cream);
    };
    choice(0, opponentStyle(options.playerTwoHuman), opponentLabel(options.playerTwoHuman), Command::ToggleOpponent);
    if (!options.playerTwoHuman) {
        const int32_t level = isLevel(options.computerLevel) ? options.computerLevel : strongestLevel;
        choice(1, levelStyle(level), levelLabel(level), Command::NextLevel);
    }
    const int32_t legs = isLegChoice(options.matchLegs) ? options.matchLegs : 1;
    choice(2, legsStyle(legs), legsLabel(legs), Command::NextLegChoice);
    choice(3, soundStyle(options.soundOn), soundLabel(options.soundOn), Command::ToggleSound);
    choice(4, gameStyle(options.cricket), gameLabel(options.cricket), Command::ToggleGame);
}

bool MatchController::drawMatchLegOver(std::vector<Command>& tapped) {
    // One leg against the computer keeps the game's own leg-over screen.
    if (options.matchLegs <= 1 && !options.playerTwoHuman) return false;
    if (winner == 1 || winner == 2) {
        int32_t banner;
        if (options.matchLegs <= 1) {
            banner = gameOfTwoBanner(winner);
        } else {
            const Winner who = options.playerTwoHuman ? (winner == 1 ? Winner::PlayerOne : Winner::PlayerTwo)
                                                      : (winner == 1 ? Winner::You : Winner::Computer);
            banner = matchOver() ? matchWonBanner(who) : legWonBanner(who);
        }
        draw(layout::matchBanner, legOverBanners[banner]);
    }
    if (matchOver())
        tapped.push_back(screen::button(layout::legOverButton, matchAgainStyle, Command::PlayAgain));
    else
        tapped.push_back(screen::button(layout::legOverButton, nextLegStyle, Command::NextLeg));
    return true;
}

}  // namespace game
