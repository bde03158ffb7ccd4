/*
 * Lays out a line of monospaced text as one draw item with a quad for each visible character. The
 * line is measured in GUI units and squeezed if too wide, then aligned, and its rectangles are
 * turned into screen pixels as they are recorded. Characters are single bytes here, both in
 * measuring and in drawing.
 */
#include "engine/gui/Text.h"

#include <algorithm>

#include "engine/gui/Gui.h"

namespace engine {

namespace GUI {

// Three characters at height 10 take (2 * 0.46 + 0.6) * 10 = 15.2 units.
double TextWidth(const std::string& text, double height, const Texture& /*atlas*/) {
    // The last glyph's cell reaches past its advance.
    return text.empty() ? 0.0 : (double(text.size() - 1) * glyphAdvance + glyphCellAspect) * height;
}

double DrawText(const Rect& position, const std::string& text, Ref<Texture> atlas, TextAlign align, int colour) {
    GuiState& gui = GuiState::current();
    const Texture& texture = *atlas;  // a missing atlas is a null-reference error
    const double height = position.height;
    double advance = height * glyphAdvance;
    double cellWidth = height * glyphCellAspect;
    double width = TextWidth(text, height, texture);
    // Advance and cell shrink by one factor while the height stays: 15.2 units in a width of 7.6
    // halves both.
    if (width > position.width && !text.empty()) {
        const double narrower = position.width / width;
        advance *= narrower;
        cellWidth *= narrower;
        width = position.width;
    }
    // Placed after the measuring so that every event returns the same width.
    if (gui.event().type != EventType::Repaint) return width;

    double x = position.x;
    if (align == TextAlign::Centre) x += (position.width - width) / 2;
    if (align == TextAlign::Right) x += position.width - width;

    // Cells in the atlas, as parts of its width and height.
    const double cellW = 1.0 / glyphColumns;
    // Cell height follows from the width: an atlas 960 by 1200 has cells 60 by 100, so six rows
    // take 600 and it holds two colours.
    const double cellHPixels = texture.width() / double(glyphColumns) / glyphCellAspect;
    const int colours = std::max(1, static_cast<int>(texture.height() / (cellHPixels * glyphRows) + 0.5));
    const double cellH = 1.0 / (glyphRows * colours);
    const int set = std::clamp(colour, 0, colours - 1);

    DrawItem item{DrawItem::Kind::Text, text,  position, gui.toScreenRect({x, position.y, width, height}),
                  {0, 0, 1, 1},         atlas, true,     {}};
    item.glyphs.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        int code = static_cast<unsigned char>(text[i]) - firstGlyph;
        if (code < 0 || code > '~' - firstGlyph) code = '?' - firstGlyph;
        if (code == 0) continue;  // a space draws nothing
        const Rect cell{x + advance * double(i), position.y, cellWidth, height};
        // 'A' has code 33, so column 1, row 2; in colour 1 that is row 8 of the whole atlas.
        const Rect uv{cellW * (code % glyphColumns), cellH * (set * glyphRows + code / glyphColumns), cellW, cellH};
        item.glyphs.push_back({gui.toScreenRect(cell), uv});
    }
    gui.record(std::move(item));
    return width;
}

}  // namespace GUI

}  // namespace engine
