// The scoreboard's screens for the match options: the row of choices on the start screen, the
// legs won beside the counts, and the leg-over screen of a match of several legs or of two
// players. Names and places are shared by the scoreboard, the scene generator and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "game/Layout.h"

namespace game {

// The start screen's row of choices, above the 301 and 501 buttons (reference units): who
// player 2 is, the computer's level (not shown in a game of two), the legs, the sound.
// Each button shows its current choice; a tap moves it on to the next.
inline constexpr float optionsRowY = 362, optionButtonWidth = 131, optionButtonHeight = 42;
inline constexpr std::array<float, 4> optionButtonX = {120, 263, 406, 549};
inline engine::Rect optionButtonRect(size_t slot) {
    return {optionButtonX[slot], optionsRowY, optionButtonWidth, optionButtonHeight};
}

// Skin style names of the choices.
inline std::string opponentStyle(bool human) { return human ? "VsPlayer2" : "VsComputer"; }
inline std::string levelStyle(int32_t level) { return "Level" + std::to_string(level); }
inline std::string legsStyle(int32_t legs) { return "Legs" + std::to_string(legs); }
inline std::string soundStyle(bool on) { return on ? "SoundOn" : "SoundOff"; }
inline constexpr const char* nextLegStyle = "NextLeg";

// The legs of a match as marks above each player's panel, one per leg needed, filled when won.
inline constexpr float legMarkY = 8, legMarkSize = 16, legMarkStep = 22;
inline constexpr std::array<float, 2> panelCentreX = {92.5f, 707.5f};

// legOverBanners, in this order: the winner of a one-leg game of two ("PLAYER 1 WINS!",
// "PLAYER 2 WINS!"), then the winner of a leg of a longer match and the winner of the match,
// each as you, the computer, player 1, player 2.
enum class Winner { You = 0, Computer = 1, PlayerOne = 2, PlayerTwo = 3 };
inline constexpr int32_t gameOfTwoBanner(int32_t player) { return player - 1; }
inline constexpr int32_t legWonBanner(Winner who) { return 2 + static_cast<int32_t>(who); }
inline constexpr int32_t matchWonBanner(Winner who) { return 6 + static_cast<int32_t>(who); }
inline constexpr int32_t legOverBannerCount = 10;
inline constexpr engine::Rect matchBannerRect{170, 173, 460, 80};
// Next leg, or Play again once the match is over, where Play again always stands.
inline constexpr engine::Rect legOverButtonRect = layout::playAgainButton;

}  // namespace game
