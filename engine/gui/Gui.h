// The immediate-mode GUI. Game code calls these functions from OnGUI, once per GUI event; the
// runtime sends the touch events of a frame, then a layout event, then a repaint event.
// Images are recorded into the draw list only during repaint; a button reports a press only in
// the touch-release event that completes it.
//
// GUI coordinates have their origin at the top left, y downwards; screen coordinates (input,
// camera) have it at the bottom left. GuiState::toGuiPoint takes a screen point into the GUI's
// coordinates; a draw item keeps both its GUI rectangle and where it lands on screen.
#pragma once

#include "engine/core/Current.h"
#include "engine/core/Handles.h"
#include "engine/core/Math.h"
#include "engine/core/Texture.h"

#include <map>
#include <string>
#include <vector>

namespace engine {

enum class EventType { MouseDown, MouseUp, Layout, Repaint };

struct GuiEvent {
    EventType type;
    Vector3 screenPosition;  // pixels, origin bottom left
};

enum class ScaleMode {
    StretchToFill = 0,  // the texture fills the rectangle
    ScaleAndCrop = 1,   // the texture covers the rectangle, keeping its aspect; the rest is cut off
    ScaleToFit = 2,     // the whole texture, keeping its aspect, centred in the rectangle
};

// How a button looks: its image when idle and while pressed.
class GUIStyle {
public:
    GUIStyle(std::string name, Ref<Texture> normal, Ref<Texture> active)
        : name_(std::move(name)), normal_(normal), active_(active) {}
    // The style of this name in the current skin; raises NullReferenceException when the skin
    // has none (or no skin is set).
    GUIStyle(const char* styleName);

    const std::string& name() const { return name_; }
    Ref<Texture> normal() const { return normal_; }
    Ref<Texture> active() const { return active_; }

private:
    std::string name_;
    Ref<Texture> normal_;
    Ref<Texture> active_;
};

class GUISkin final : public Object {
public:
    explicit GUISkin(std::string name) : name_(std::move(name)) {}
    const std::string& name() const override { return name_; }

    void addStyle(GUIStyle style) { styles_.insert_or_assign(style.name(), std::move(style)); }
    const GUIStyle* findStyle(const std::string& styleName) const;
    const std::map<std::string, GUIStyle>& styles() const { return styles_; }

private:
    std::string name_;
    std::map<std::string, GUIStyle> styles_;
};

// One character of a line of text: where it lands on screen and the part of the atlas it shows.
struct Glyph {
    Rect screenRect;
    Rect uv;
};

// One recorded image of a repaint, in drawing order.
struct DrawItem {
    enum class Kind { Texture, Button, Text };
    Kind kind;
    std::string name;      // texture asset name, the button's style name, or the line of text
    Rect rect;             // as passed, in GUI units
    Rect screenRect;       // where the image lands on screen: pixels, origin top left
    Rect uv{0, 0, 1, 1};   // part of the texture shown (scale-and-crop shows a part)
    Ref<Texture> texture;  // may be null for a button style without an image
    bool alphaBlend = true;
    std::vector<Glyph> glyphs;  // text only: a quad per character, drawn from `texture`
    Rect touch{0, 0, 0, 0};     // a button whose touch area is larger than its picture: that area (GUI units)
};

// Which items of a repaint are hidden: an image or a button wholly under a later image whose
// every pixel is opaque (the scoreboard under the start screen's picture) need be neither decoded
// nor drawn. Asks only the images that cover another item whether they are opaque.
std::vector<bool> hiddenItems(const std::vector<DrawItem>& items);
// Whether an opaque image covers the whole screen of `width` x `height` pixels (the start
// screen's picture): the scene behind the GUI need then be neither drawn nor decoded.
bool coversScreen(const std::vector<DrawItem>& items, int width, int height);

// Press rule of a button, for one GUI event:
//   touch begins inside the button       -> it becomes the active control; no press yet
//   touch ends, the button is active     -> active cleared; a press when the end lies inside
//   anything else                        -> nothing
// Returns true for the event that completes a press.
bool buttonBehavior(int controlId, bool mouseInside, EventType event, int& activeControl);

// The current one is what the GUI functions work on: the running frame's.
class GuiState : public CurrentInstance<GuiState> {
public:
    void beginEvent(const GuiEvent& event, int screenWidth, int screenHeight, bool touchHeld);
    void endEvent();
    void resetSkinAndMatrix() {
        skin = nullptr;
        matrix = Matrix4x4::identity();
    }

    const GuiEvent& event() const { return event_; }
    // The touch position of this event in GUI units under the current matrix.
    Vector3 toGuiPoint(const Vector3& screenPoint) const;
    Rect toScreenRect(const Rect& guiRect) const;

    Ref<GUISkin> skin;
    Matrix4x4 matrix = Matrix4x4::identity();

    int nextControlId() { return ++controlCounter_; }
    int& activeControl() { return activeControl_; }
    bool touchHeld() const { return touchHeld_; }

    void record(DrawItem item) { drawList_.push_back(std::move(item)); }
    // The items of the last complete repaint.
    const std::vector<DrawItem>& drawList() const { return lastRepaint_; }

private:
    GuiEvent event_{EventType::Layout, {}};
    int screenWidth_ = 800;
    int screenHeight_ = 600;
    bool touchHeld_ = false;
    int controlCounter_ = 0;
    int activeControl_ = 0;
    std::vector<DrawItem> drawList_;
    std::vector<DrawItem> lastRepaint_;
};

namespace GUI {

void skin(Ref<GUISkin> skin);
Ref<GUISkin> skin();
void matrix(const Matrix4x4& m);
Matrix4x4 matrix();

// Draws a texture in a rectangle (GUI units). `imageAspect` 0 uses the texture's own
// width-to-height ratio. Only the repaint event records anything.
void DrawTexture(const Rect& position, Ref<Texture> image, ScaleMode scaleMode = ScaleMode::StretchToFill,
                 bool alphaBlend = true, float imageAspect = 0);
// A button drawn by its style; true in the event that completes a press on it.
bool Button(const Rect& position, const std::string& text, const GUIStyle& style);
// A button whose picture fills `position` while a touch anywhere in `touchArea` presses it: a
// picture smaller than a fingertip with a fingertip's room round it.
bool Button(const Rect& position, const Rect& touchArea, const GUIStyle& style);

}  // namespace GUI

}  // namespace engine
