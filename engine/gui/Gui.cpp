/*
 * Runs the immediate-mode GUI one event at a time. beginEvent resets what belongs to a single
 * event, the GUI functions then act on the current GuiState, and endEvent publishes the list
 * recorded during a repaint. The active control outlives the event, since a press begins in one
 * event and completes in another. Buttons are recognised again by their call order and style name,
 * so the same buttons must be called in the same order from event to event.
 */
#include "engine/gui/Gui.h"

#include <functional>

namespace engine {

// ---- Styles and skins -------------------------------------------------------------------------

GUIStyle::GUIStyle(const char* styleName) : name_(styleName) {
    const Ref<GUISkin> current = GuiState::current().skin;
    // The pointer leads into the skin's own map. The style is copied from it below, so later
    // changes to the skin do not reach this object.
    const GUIStyle* found = current ? current->findStyle(styleName) : nullptr;
    if (!found)
        throw NullReferenceException(std::string("GUI style '") + styleName + "' is not in the current skin" +
                                     (current ? " '" + current->name() + "'" : " (no skin is set)"));
    *this = *found;
}

const GUIStyle* GUISkin::findStyle(const std::string& styleName) const {
    // std::map keeps its entries in place, so the returned pointer survives adding other styles;
    // adding the same name assigns over the style it points to.
    const auto it = styles_.find(styleName);
    return it == styles_.end() ? nullptr : &it->second;
}

// ---- Button press rule ------------------------------------------------------------------------

std::vector<bool> hiddenItems(const std::vector<DrawItem>& items) {
    // Shared edges count as inside, so an image with exactly the same rectangle covers the item.
    const auto inside = [](const Rect& a, const Rect& b) {
        return a.x >= b.x && a.y >= b.y && a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
    };
    std::vector<bool> hidden(items.size(), false);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kind == DrawItem::Kind::Text || !items[i].texture) continue;
        for (size_t j = i + 1; j < items.size() && !hidden[i]; ++j) {
            const DrawItem& over = items[j];
            // opaque() comes last because it may have to decode the image; the cheaper tests rule
            // out most need for it.
            hidden[i] = over.kind == DrawItem::Kind::Texture && over.texture &&
                        inside(items[i].screenRect, over.screenRect) && over.texture->opaque();
        }
    }
    return hidden;
}

bool coversScreen(const std::vector<DrawItem>& items, int width, int height) {
    // Half a pixel either way: a rectangle scaled to the screen lands within it of the edges.
    constexpr float slack = 0.5f;
    for (const DrawItem& item : items) {
        const Rect& r = item.screenRect;
        // With the slack, an image from 0.4 to 799.6 still spans a screen 800 wide.
        if (item.kind == DrawItem::Kind::Texture && item.texture && r.x <= slack && r.y <= slack &&
            r.x + r.width >= static_cast<float>(width) - slack &&
            r.y + r.height >= static_cast<float>(height) - slack && item.texture->opaque())
            return true;
    }
    return false;
}

bool buttonBehavior(int controlId, bool mouseInside, EventType event, int& activeControl) {
    if (event == EventType::MouseDown && mouseInside) {
        // Where buttons overlap, each one containing the touch overwrites this, so the last one
        // called keeps it.
        activeControl = controlId;
        return false;
    }
    if (event == EventType::MouseUp && activeControl == controlId) {
        // Cleared even when the touch ends outside, so sliding off a button cancels the press. 0
        // means no control; Button's ids start above it.
        activeControl = 0;
        return mouseInside;
    }
    return false;
}

// ---- GuiState ---------------------------------------------------------------------------------

void GuiState::beginEvent(const GuiEvent& event, int screenWidth, int screenHeight, bool touchHeld) {
    event_ = event;
    screenWidth_ = screenWidth;
    screenHeight_ = screenHeight;
    touchHeld_ = touchHeld;
    resetSkinAndMatrix();
    // Restarting the count gives the same sequence of calls the same ids in each event.
    controlCounter_ = 0;
    if (event.type == EventType::Repaint) drawList_.clear();
}

void GuiState::endEvent() {
    // Copied only once the repaint is over, so drawList() does not show a half-recorded frame.
    if (event_.type == EventType::Repaint) lastRepaint_ = drawList_;
    // A touch that ended on no button (or on one that was not drawn again) frees the control.
    if (event_.type == EventType::MouseUp) activeControl_ = 0;
}

Vector3 GuiState::toGuiPoint(const Vector3& screenPoint) const {
    // Flips y, then undoes the matrix: on a screen 600 high, y 590 becomes 10, and under a scale
    // of 2 it becomes 5 GUI units.
    const Vector3 topLeft{screenPoint.x, double(screenHeight_) - screenPoint.y, 0};
    return matrix.inverse().MultiplyPoint3x4(topLeft);
}

Rect GuiState::toScreenRect(const Rect& r) const {
    // Two opposite corners are enough for a matrix that scales and moves: scale 2 with a shift of
    // 10 takes {5, 5, 20, 10} to {20, 20, 40, 20}.
    const Vector3 a = matrix.MultiplyPoint3x4({r.x, r.y, 0});
    const Vector3 b = matrix.MultiplyPoint3x4({r.xMax(), r.yMax(), 0});
    return {a.x, a.y, double(b.x) - a.x, double(b.y) - a.y};
}

// ---- GUI functions ----------------------------------------------------------------------------

namespace GUI {

namespace {
GuiState& state() { return GuiState::current(); }
}  // namespace

void skin(Ref<GUISkin> s) { state().skin = s; }
Ref<GUISkin> skin() { return state().skin; }
void matrix(const Matrix4x4& m) { state().matrix = m; }
Matrix4x4 matrix() { return state().matrix; }

void DrawTexture(const Rect& position, Ref<Texture> image, ScaleMode scaleMode, bool alphaBlend, float imageAspect) {
    GuiState& gui = state();
    // Returns before the image is touched, so a null image raises its error only in a repaint.
    if (gui.event().type != EventType::Repaint) return;
    const Texture& texture = *image;  // a missing texture is a null-reference error

    // The cast avoids integer division: 300 by 200 gives 1.5, not 1.
    const double aspect = imageAspect != 0 ? double(imageAspect) : double(texture.width()) / texture.height();
    const double rectAspect = double(position.width) / position.height;
    Rect placed = position;
    Rect uv{0, 0, 1, 1};
    if (scaleMode == ScaleMode::ScaleToFit) {
        // The rectangle is wider than the image, so height decides: a square image in 200 by 100
        // becomes 100 wide, moved in by 50.
        if (rectAspect > aspect) {
            const double w = position.height * aspect;
            placed = {position.x + (position.width - w) / 2, position.y, w, position.height};
        } else {
            const double h = position.width / aspect;
            placed = {position.x, position.y + (position.height - h) / 2, position.width, h};
        }
    } else if (scaleMode == ScaleMode::ScaleAndCrop) {
        // Here the rectangle stays whole and the texture is cut: a square image in 200 by 100
        // shows the middle half of its height, uv {0, 0.25, 1, 0.5}.
        if (rectAspect > aspect) {
            const double shown = aspect / rectAspect;  // share of the texture's height shown
            uv = {0, (1 - shown) / 2, 1, shown};
        } else {
            const double shown = rectAspect / aspect;
            uv = {(1 - shown) / 2, 0, shown, 1};
        }
    }
    // The item keeps the rectangle as passed, while its screen rectangle is that of the fitted
    // image.
    gui.record(
        {DrawItem::Kind::Texture, texture.name(), position, gui.toScreenRect(placed), uv, image, alphaBlend, {}});
}

bool Button(const Rect& position, const std::string& /*text*/, const GUIStyle& style) {
    return Button(position, position, style);
}

bool Button(const Rect& position, const Rect& touchArea, const GUIStyle& style) {
    GuiState& gui = state();
    // The counter must advance in every event, drawn or not, or the ids of later buttons would
    // shift between touch and release. The third button gets 93 plus the low 16 bits of its style
    // name's hash.
    const int id = gui.nextControlId() * 31 + static_cast<int>(std::hash<std::string>{}(style.name()) & 0xffff);
    const Vector3 p = gui.toGuiPoint(gui.event().screenPosition);
    const bool inside = touchArea.Contains(p.x, p.y);
    const bool pressed = buttonBehavior(id, inside, gui.event().type, gui.activeControl());
    if (gui.event().type == EventType::Repaint) {
        // A held touch that slides off shows the idle image again, matching the release there,
        // which would not count as a press.
        const bool looksPressed = gui.activeControl() == id && gui.touchHeld() && inside;
        const Ref<Texture> image = looksPressed && style.active() ? style.active() : style.normal();
        gui.record({DrawItem::Kind::Button,
                    style.name(),
                    position,
                    gui.toScreenRect(position),
                    {0, 0, 1, 1},
                    image,
                    true,
                    {},
                    touchArea == position ? Rect{0, 0, 0, 0} : touchArea});
    }
    return pressed;
}

}  // namespace GUI

}  // namespace engine
