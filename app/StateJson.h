// The game as one JSON line: what the headless driver's `state` and `ray` print, and what the
// browser page reads through darts_state().
#pragma once

#include "app/Game.h"

#include <string>

namespace app {

// `frame`, every controller field, the darts and markers (`objects`), the sounds started and the
// runtime errors since the last call (both are taken), the screen's last repaint (`gui`: each
// image, button and line of text with its rectangle, a button by its style's name), the leg and
// match statistics (`stats`), the checkout hint (`checkout`, `hint`), the lifetime statistics
// (`lifetime`) and the practice board's games and tour (`practice`, `tour`).
std::string stateJson(Game& game);

// What the ray from the main camera through screen point (x, y) meets: `hit`, and on a hit
// `name`, `tag`, `point`, and on a scoring area `score` and `multiplier`.
std::string rayJson(Game& game, double x, double y);

}  // namespace app
