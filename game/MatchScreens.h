// The scoreboard's screens for the match options: the row of choices on the start screen, the
// legs won beside the counts, and the leg-over screen of a match of several legs or of two
// players. Names are shared by the scoreboard, the scene generator and the tests; places are in
// game/Layout.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "game/Layout.h"
#include "game/MatchOptions.h"

namespace game {

// The start screen's row of choices (game/Layout.h places it). Each button shows its current
// choice; a tap moves it on to the next.
inline constexpr engine::Rect optionButtonRect(size_t slot) { return layout::optionButton(slot); }

// Skin style names of the choices.
inline std::string opponentStyle(bool human) { return human ? "VsPlayer2" : "VsComputer"; }
inline std::string levelStyle(int32_t level) { return "Level" + std::to_string(level); }
inline std::string legsStyle(int32_t legs) { return "Legs" + std::to_string(legs); }
inline std::string soundStyle(bool on) { return on ? "SoundOn" : "SoundOff"; }
inline std::string gameStyle(bool cricket) { return cricket ? "GameCricket" : "GameX01"; }
// What a choice's button says: what it sets, and its value.
struct ChoiceLabel {
    std::string caption, value;
};
inline ChoiceLabel opponentLabel(bool human) { return {"OPPONENT", human ? "PLAYER 2" : "COMPUTER"}; }
// Each level named by its three-dart average; the champion by what it is.
inline ChoiceLabel levelLabel(int32_t level) {
    return {"LEVEL " + std::to_string(level),
            level == strongestLevel ? std::string("CHAMPION") : "AVERAGE " + std::to_string(levelAverage(level))};
}
inline ChoiceLabel legsLabel(int32_t legs) {
    return {"MATCH", legs <= 1 ? std::string("ONE LEG") : "FIRST TO " + std::to_string(legs)};
}
inline ChoiceLabel soundLabel(bool on) { return {"SOUND", on ? "ON" : "OFF"}; }
inline ChoiceLabel gameLabel(bool cricket) { return {"GAME", cricket ? "CRICKET" : "X01"}; }
inline constexpr const char* nextLegStyle = "NextLeg";
// Play again once a match (or a game of two) is over: the restart's label, a fingertip tall.
inline constexpr const char* matchAgainStyle = "MatchAgain";

// legOverBanners, in this order: the winner of a one-leg game of two ("PLAYER 1 WINS!",
// "PLAYER 2 WINS!"), then the winner of a leg of a longer match and the winner of the match,
// each as you, the computer, player 1, player 2.
enum class Winner { You = 0, Computer = 1, PlayerOne = 2, PlayerTwo = 3 };
inline constexpr int32_t gameOfTwoBanner(int32_t player) { return player - 1; }
inline constexpr int32_t legWonBanner(Winner who) { return 2 + static_cast<int32_t>(who); }
inline constexpr int32_t matchWonBanner(Winner who) { return 6 + static_cast<int32_t>(who); }
inline constexpr int32_t legOverBannerCount = 10;
inline constexpr engine::Rect matchBannerRect = layout::matchBanner;
inline constexpr engine::Rect legOverButtonRect = layout::legOverButton;

}  // namespace game
