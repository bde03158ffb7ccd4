// Text in the immediate-mode GUI, from a glyph atlas: one image holding the printable ASCII
// characters (space to '~') of a monospaced font in a grid of 16 columns and 6 rows, drawn once
// per colour, the colours stacked one grid below the other. tools/make_text_art.cpp draws the
// game's atlas. A line of text is recorded as one draw item that carries a quad per glyph.
#pragma once

#include <string>

#include "engine/core/Handles.h"
#include "engine/core/Math.h"
#include "engine/core/Texture.h"

namespace engine {

inline constexpr int glyphColumns = 16;
inline constexpr int glyphRows = 6;
inline constexpr char firstGlyph = ' ';
// A cell is 3 wide by 5 tall; the number of colours follows from the atlas's height. The pen
// moves on by less than a cell (the font's own advance), so the cells' clear edges overlap.
inline constexpr double glyphCellAspect = 0.6;
inline constexpr double glyphAdvance = 0.46;  // of the line's height

enum class TextAlign { Left, Centre, Right };

namespace GUI {

// Draws one line of `text` in `position` (GUI units): the glyphs are as tall as the rectangle,
// placed at its left, centre or right, and narrowed to fit when the line is wider than it.
// `colour` picks one of the atlas's colours (0 first). Characters outside the atlas draw as '?'.
// Only the repaint event records anything. Returns the width the line takes, in GUI units.
double DrawText(const Rect& position, const std::string& text, Ref<Texture> atlas, TextAlign align = TextAlign::Left,
                int colour = 0);

// The width of `text` drawn `height` GUI units tall with that atlas, before any narrowing.
double TextWidth(const std::string& text, double height, const Texture& atlas);

}  // namespace GUI

}  // namespace engine
