// The screen layer's few tools, shared by every screen (the scoreboard, the match screens, the
// call-outs, the statistics board): the reference screen, images in their rectangles from
// game/Layout.h, and buttons that answer with the command they stand for instead of changing
// anything themselves.
#pragma once

#include <algorithm>

#include "engine/core/Services.h"
#include "engine/gui/Gui.h"
#include "game/Layout.h"

namespace game {

// What a button asks for; the match controller applies it (MatchController::apply).
enum class Command {
    None,
    Play301,         // a match of legs from 301
    Play501,         // ... from 501
    NextLeg,         // the next leg of a match
    PlayAgain,       // back to the start screen
    ToggleOpponent,  // the computer or a second person as player 2
    NextLevel,       // the computer's next level
    NextLegChoice,   // the next choice of legs to win
    ToggleSound,
    ToggleHints,  // the checkout hint for the player who is up
    ToggleGame,   // x01 or Cricket from the start screen
};

namespace screen {

// Lays out the rest of this OnGUI call on the 800x600 reference screen (origin top left),
// stretched to the real one.
inline void useReferenceScreen() {
    engine::GUI::matrix(engine::Matrix4x4::Scale({double(engine::Screen::width()) / layout::referenceWidth,
                                                  double(engine::Screen::height()) / layout::referenceHeight, 1}));
}

// An image keeping its own shape, centred in its rectangle, blended by its alpha.
inline void draw(const engine::Rect& where, engine::Ref<engine::Texture> image) {
    engine::GUI::DrawTexture(where, image, engine::ScaleMode::ScaleToFit, true, 0);
}

// A button of the skin's `style`: `command` when it was tapped in this call, Command::None otherwise.
inline Command button(const engine::Rect& where, const char* style, Command command) {
    return engine::GUI::Button(where, "", style) ? command : Command::None;
}

// A picture smaller than a fingertip (the 301, 501 and restart buttons keep the size they have on
// the reference screen) with a fingertip's room round it: the area a touch presses, the picture's
// own width and at least a fingertip tall about its middle (game/Layout.h).
inline engine::Rect fingertipArea(const engine::Rect& picture) {
    const float tall = std::max(picture.height, layout::touchTargetHeight);
    return {picture.x, picture.y + (picture.height - tall) / 2, picture.width, tall};
}

// A button of the skin's `style` drawn in `where`, pressed anywhere in its fingertip area.
inline Command fingertipButton(const engine::Rect& where, const char* style, Command command) {
    return engine::GUI::Button(where, fingertipArea(where), style) ? command : Command::None;
}

}  // namespace screen

}  // namespace game
