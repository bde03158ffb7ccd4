// The immediate-mode GUI the scoreboard and the start buttons are drawn with: the button press
// rule, where scaled images land, and the mapping between GUI units and screen pixels.
#include "engine/gui/Gui.h"
#include "engine/gui/Text.h"
#include "engine/runtime/Runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::DrawItem;
using engine::EventType;
using engine::GameObject;
using engine::GUISkin;
using engine::GUIStyle;
using engine::InputEvent;
using engine::Matrix4x4;
using engine::Rect;
using engine::Ref;
using engine::Runtime;
using engine::ScaleMode;
using engine::Texture;
using engine::Vector3;

std::string str(const Rect& r) {
    return "[" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.width) + ", " +
           std::to_string(r.height) + "]";
}

void expectRect(const Rect& actual, const Rect& expected, double tolerance = 1e-3) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << str(actual) << " expected " << str(expected);
    EXPECT_NEAR(actual.y, expected.y, tolerance) << str(actual) << " expected " << str(expected);
    EXPECT_NEAR(actual.width, expected.width, tolerance) << str(actual) << " expected " << str(expected);
    EXPECT_NEAR(actual.height, expected.height, tolerance) << str(actual) << " expected " << str(expected);
}

// ---- The press rule ---------------------------------------------------------------------------

TEST(ButtonBehavior, PressOnlyWhenATouchBeginsAndEndsInside) {
    struct Step {
        int control;
        bool inside;
        EventType event;
        bool press;
    };
    struct Row {
        const char* label;
        std::vector<Step> steps;
    };
    const int A = 7, B = 9;
    const std::vector<Row> rows = {
        {"press inside, release inside", {{A, true, EventType::MouseDown, false}, {A, true, EventType::MouseUp, true}}},
        {"press inside, release outside",
         {{A, true, EventType::MouseDown, false}, {A, false, EventType::MouseUp, false}}},
        {"press outside, release inside",
         {{A, false, EventType::MouseDown, false}, {A, true, EventType::MouseUp, false}}},
        {"release with no press", {{A, true, EventType::MouseUp, false}}},
        {"layout and repaint between press and release",
         {{A, true, EventType::MouseDown, false},
          {A, true, EventType::Layout, false},
          {A, true, EventType::Repaint, false},
          {A, true, EventType::MouseUp, true}}},
        {"one press, one release, a second release",
         {{A, true, EventType::MouseDown, false},
          {A, true, EventType::MouseUp, true},
          {A, true, EventType::MouseUp, false}}},
        {"pressed on one button, released on another",
         {{A, true, EventType::MouseDown, false},
          {B, false, EventType::MouseDown, false},
          {A, false, EventType::MouseUp, false},
          {B, true, EventType::MouseUp, false}}},
        {"slid off and back on before the release",
         {{A, true, EventType::MouseDown, false},
          {A, false, EventType::Repaint, false},
          {A, true, EventType::MouseUp, true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        int active = 0;
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const Step& s = row.steps[i];
            EXPECT_EQ(engine::buttonBehavior(s.control, s.inside, s.event, active), s.press) << "step " << i;
        }
        // A touch that has ended leaves no control active.
        EXPECT_EQ(active, 0);
    }
}

// ---- Through the runtime ----------------------------------------------------------------------

// Runs a test's GUI code as a behaviour's OnGUI.
class GuiScript : public engine::MonoBehaviour {
public:
    const char* typeName() const override { return "GuiScript"; }
    std::function<void()> draw;
    void OnGUI() override {
        if (draw) draw();
    }
};

struct GuiRig {
    Runtime runtime;
    GuiScript* script = nullptr;

    explicit GuiRig(int width = 800, int height = 600) {
        runtime.setErrorStream(nullptr);
        runtime.setScreenSize(width, height);
        script = &runtime.scene().createObject("Hud").AddComponent<GuiScript>();
    }
    Ref<Texture> texture(const std::string& name, int width, int height) {
        return &runtime.adopt(
            std::make_unique<Texture>(name, width, height, std::vector<uint8_t>(size_t(width) * height * 4, 255)));
    }
    void frame(const std::vector<InputEvent>& events = {}) { runtime.frame(1.0f / 60, events); }
};

TEST(DrawTexture, ScaleModesPlaceTheImageInItsRectangle) {
    struct Case {
        const char* label;
        int textureWidth, textureHeight;
        Rect rect;
        ScaleMode mode;
        Rect placed;
        Rect uv;
    };
    const std::vector<Case> cases = {
        // Fit: a 2:1 image in a 100 x 100 square is 100 x 50, centred vertically.
        {"wide, fit", 200, 100, {10, 20, 100, 100}, ScaleMode::ScaleToFit, {10, 45, 100, 50}, {0, 0, 1, 1}},
        // Fit: a 1:4 image in an 80 x 80 square is 20 x 80, centred horizontally.
        {"tall, fit", 50, 200, {0, 0, 80, 80}, ScaleMode::ScaleToFit, {30, 0, 20, 80}, {0, 0, 1, 1}},
        // A wide rectangle and a wider image: full width, centred vertically.
        {"wider than a wide rect, fit",
         400,
         100,
         {0, 0, 200, 100},
         ScaleMode::ScaleToFit,
         {0, 25, 200, 50},
         {0, 0, 1, 1}},
        {"same aspect, fit", 64, 32, {5, 5, 128, 64}, ScaleMode::ScaleToFit, {5, 5, 128, 64}, {0, 0, 1, 1}},
        {"stretch", 200, 100, {10, 20, 100, 100}, ScaleMode::StretchToFill, {10, 20, 100, 100}, {0, 0, 1, 1}},
        // Crop: the square shows the middle half of the 2:1 image's width.
        {"wide, crop", 200, 100, {10, 20, 100, 100}, ScaleMode::ScaleAndCrop, {10, 20, 100, 100}, {0.25, 0, 0.5, 1}},
        {"tall, crop", 50, 200, {0, 0, 80, 80}, ScaleMode::ScaleAndCrop, {0, 0, 80, 80}, {0, 0.375, 1, 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GuiRig rig;
        const Ref<Texture> image = rig.texture("textures/test.png", c.textureWidth, c.textureHeight);
        rig.script->draw = [&] { engine::GUI::DrawTexture(c.rect, image, c.mode); };
        rig.runtime.start();
        // A tap in the same frame: touch events and layout record nothing, only the repaint.
        rig.frame({{InputEvent::Type::Press, 50, 50}, {InputEvent::Type::Release, 50, 50}});
        const std::vector<DrawItem>& items = rig.runtime.gui().drawList();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].kind, DrawItem::Kind::Texture);
        EXPECT_EQ(items[0].name, "textures/test.png");
        EXPECT_EQ(items[0].texture.get(), image.get());
        expectRect(items[0].rect, c.rect);
        expectRect(items[0].screenRect, c.placed);  // identity matrix: GUI units are pixels
        expectRect(items[0].uv, c.uv);
    }
}

TEST(DrawTexture, FittedImageIsScaledByTheGuiMatrix) {
    GuiRig rig(480, 320);
    const Ref<Texture> wide = rig.texture("textures/wide.png", 200, 100);
    const Ref<Texture> tall = rig.texture("textures/tall.png", 50, 200);
    rig.script->draw = [&] {
        engine::GUI::matrix(Matrix4x4::Scale({0.6, 320.0 / 600.0, 1}));
        engine::GUI::DrawTexture({100, 200, 100, 100}, wide, ScaleMode::ScaleToFit);
        engine::GUI::DrawTexture({0, 0, 80, 80}, tall, ScaleMode::ScaleToFit);
    };
    rig.runtime.start();
    rig.frame();
    const std::vector<DrawItem>& items = rig.runtime.gui().drawList();
    ASSERT_EQ(items.size(), 2u);
    // Placed in GUI units (100, 225, 100, 50) and (30, 0, 20, 80), then scaled to the screen.
    const double sy = 320.0 / 600.0;
    expectRect(items[0].screenRect, {60, 225 * sy, 60, 50 * sy});
    expectRect(items[1].screenRect, {18, 0, 12, 80 * sy});
}

TEST(GuiMatrix, MapsRectsToTheScreenAndTouchesBack) {
    // The 800 x 600 reference layout on a 480 x 320 screen.
    const double sx = 480.0 / 800.0, sy = 320.0 / 600.0;
    engine::GuiState gui;
    gui.beginEvent({EventType::Repaint, {}}, 480, 320, false);
    gui.matrix = Matrix4x4::Scale({sx, sy, 1});
    expectRect(gui.toScreenRect({100, 200, 50, 40}), {100 * sx, 200 * sy, 50 * sx, 40 * sy});
    expectRect(gui.toScreenRect({0, 0, 800, 600}), {0, 0, 480, 320});

    struct Point {
        double guiX, guiY;
    };
    for (const Point& p : {Point{0, 0}, Point{400, 300}, Point{100, 200}, Point{800, 600}, Point{725, 30}}) {
        SCOPED_TRACE("GUI point (" + std::to_string(p.guiX) + ", " + std::to_string(p.guiY) + ")");
        // The pixel of that GUI point counted from the top, then as the screen counts it (from the bottom).
        const double pixelX = p.guiX * sx, pixelFromTop = p.guiY * sy;
        const Vector3 back = gui.toGuiPoint({pixelX, 320 - pixelFromTop, 0});
        EXPECT_NEAR(back.x, p.guiX, 1e-3);
        EXPECT_NEAR(back.y, p.guiY, 1e-3);
    }
    // The bottom-left screen corner is the GUI's bottom-left: x 0, y at the full reference height.
    const Vector3 corner = gui.toGuiPoint({0, 0, 0});
    EXPECT_NEAR(corner.x, 0, 1e-3);
    EXPECT_NEAR(corner.y, 600, 1e-3);
}

struct ButtonRig : GuiRig {
    Ref<Texture> idle, pressed;
    Ref<GUISkin> skin;
    int presses = 0;
    std::vector<int> pressFrames;

    ButtonRig() : GuiRig(480, 320) {
        idle = texture("textures/go.png", 200, 100);
        pressed = texture("textures/go_pressed.png", 200, 100);
        GUISkin& s = runtime.adopt(std::make_unique<GUISkin>("skins/test.json"));
        s.addStyle(GUIStyle("Go", idle, pressed));
        skin = &s;
        script->draw = [this] {
            engine::GUI::skin(skin);
            engine::GUI::matrix(Matrix4x4::Scale({480.0 / 800.0, 320.0 / 600.0, 1}));
            // The button at (300..500, 400..500) in reference units.
            if (engine::GUI::Button({300, 400, 200, 100}, "", "Go")) {
                ++presses;
                pressFrames.push_back(runtime.frameCount());
            }
        };
        runtime.start();
    }
    const DrawItem& button() {
        const std::vector<DrawItem>& items = runtime.gui().drawList();
        EXPECT_EQ(items.size(), 1u);
        return items.at(0);
    }
};

TEST(GuiButton, ATouchOnTheScaledButtonPressesItOnRelease) {
    ButtonRig rig;
    // The button's middle, (400, 450) in reference units, is pixel (240, 240) from the top left of
    // the 480 x 320 screen, which the screen counts as (240, 80) from the bottom left.
    const InputEvent press{InputEvent::Type::Press, 240, 80}, release{InputEvent::Type::Release, 240, 80};

    rig.frame();
    expectRect(rig.button().screenRect, {180, 400 * 320.0 / 600.0, 120, 100 * 320.0 / 600.0});
    EXPECT_EQ(rig.button().name, "Go");
    EXPECT_EQ(rig.button().texture.get(), rig.idle.get());

    rig.frame({press});
    EXPECT_EQ(rig.presses, 0);
    EXPECT_EQ(rig.button().texture.get(), rig.pressed.get());  // held down on it
    rig.frame();
    EXPECT_EQ(rig.presses, 0);
    rig.frame({release});
    EXPECT_EQ(rig.presses, 1);
    EXPECT_EQ(rig.pressFrames, std::vector<int>{3});  // the release frame, counted from 0
    EXPECT_EQ(rig.button().texture.get(), rig.idle.get());
    rig.frame();
    EXPECT_EQ(rig.presses, 1);

    // The same pixel read without the flip to the top-left origin is (240, 80) from the top:
    // reference (400, 150), above the button. A touch there must not press it.
    rig.frame({{InputEvent::Type::Press, 240, 240}});
    rig.frame({{InputEvent::Type::Release, 240, 240}});
    EXPECT_EQ(rig.presses, 1);

    // Pressed on the button, released off it: no press; and a press that began off it does not
    // count when released on it.
    rig.frame({press});
    rig.frame({{InputEvent::Type::Release, 10, 10}});
    rig.frame({{InputEvent::Type::Press, 10, 10}});
    rig.frame({release});
    EXPECT_EQ(rig.presses, 1);

    // A tap within one frame still presses once.
    rig.frame({press, release});
    EXPECT_EQ(rig.presses, 2);
}

TEST(GuiButton, AStyleMissingFromTheSkinIsANullReference) {
    struct Case {
        const char* label;
        bool setSkin;
    };
    for (const Case& c : {Case{"skin without the style", true}, Case{"no skin set", false}}) {
        SCOPED_TRACE(c.label);
        GuiRig rig;
        GUISkin& skin = rig.runtime.adopt(std::make_unique<GUISkin>("skins/test.json"));
        skin.addStyle(GUIStyle("Go", rig.texture("textures/go.png", 10, 10), nullptr));
        bool afterButton = false;
        rig.script->draw = [&] {
            if (c.setSkin) engine::GUI::skin(&skin);
            engine::GUI::Button({0, 0, 100, 50}, "", "Play999");
            afterButton = true;
        };
        rig.runtime.start();
        rig.frame();
        const std::vector<engine::ErrorReport> errors = rig.runtime.takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].type, "NullReferenceException");
        EXPECT_EQ(errors[0].component, "GuiScript");
        EXPECT_EQ(errors[0].messageName, "OnGUI");
        EXPECT_NE(errors[0].message.find("Play999"), std::string::npos) << errors[0].message;
        EXPECT_EQ(errors[0].count, 2);  // the layout and the repaint event of the frame
        EXPECT_FALSE(afterButton);
        EXPECT_TRUE(rig.runtime.gui().drawList().empty());
    }
}

}  // namespace

// ---- Text from a glyph atlas --------------------------------------------------------------------

namespace {

// An atlas of three colours: 16 x 6 cells of 30 x 50 pixels each, stacked.
struct TextRig : GuiRig {
    Ref<Texture> atlas = texture("atlas.png", 480, 900);
    TextRig() { runtime.start(); }
    std::vector<DrawItem> draw(const Rect& at, const std::string& text, engine::TextAlign align, int colour) {
        script->draw = [=, this] { engine::GUI::DrawText(at, text, atlas, align, colour); };
        frame();
        return runtime.gui().drawList();
    }
};

}  // namespace

TEST(DrawText, OneItemWithAGlyphPerCharacterFromTheColoursCells) {
    TextRig rig;
    const std::vector<DrawItem> list = rig.draw({10, 20, 200, 20}, "T2 0", engine::TextAlign::Left, 1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, DrawItem::Kind::Text);
    EXPECT_EQ(list[0].name, "T2 0");
    ASSERT_EQ(list[0].glyphs.size(), 3u) << "a space draws nothing";
    // Cells 12 wide (3:5 of 20), the pen moving on 0.46 of the height, 9.2.
    expectRect(list[0].glyphs[0].screenRect, {10, 20, 12, 20});
    expectRect(list[0].glyphs[1].screenRect, {19.2, 20, 12, 20});
    expectRect(list[0].glyphs[2].screenRect, {37.6, 20, 12, 20});
    // 'T' is code 84: column 4, row 3 of the second colour's grid (rows 6 to 11 of 18).
    expectRect(list[0].glyphs[0].uv, {4.0 / 16, 9.0 / 18, 1.0 / 16, 1.0 / 18}, 1e-6);
    // '0' is code 48: column 0, row 1.
    expectRect(list[0].glyphs[2].uv, {0, 7.0 / 18, 1.0 / 16, 1.0 / 18}, 1e-6);
}

TEST(DrawText, AlignsInItsRectangleAndNarrowsALineThatIsTooWide) {
    TextRig rig;
    // "AB" is 9.2 + 12 = 21.2 wide at a height of 20.
    std::vector<DrawItem> list = rig.draw({10, 0, 100, 20}, "AB", engine::TextAlign::Centre, 0);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_NEAR(list[0].glyphs[0].screenRect.x, 10 + (100 - 21.2) / 2, 1e-3);
    list = rig.draw({10, 0, 100, 20}, "AB", engine::TextAlign::Right, 0);
    EXPECT_NEAR(list[0].glyphs[1].screenRect.xMax(), 110, 1e-3);
    // Ten characters, 94.8 wide, in 47.4: everything at half width, ending at the right edge.
    list = rig.draw({0, 0, 47.4, 20}, "ABCDEFGHIJ", engine::TextAlign::Left, 0);
    ASSERT_EQ(list[0].glyphs.size(), 10u);
    expectRect(list[0].glyphs[0].screenRect, {0, 0, 6, 20});
    EXPECT_NEAR(list[0].glyphs[9].screenRect.xMax(), 47.4, 1e-3);
    // A colour the atlas does not have is its last; a character it does not have is '?'.
    list = rig.draw({0, 0, 100, 20}, "\x7f", engine::TextAlign::Left, 7);
    ASSERT_EQ(list[0].glyphs.size(), 1u);
    // '?' is code 63: column 15, row 1 of the third grid (rows 12 to 17).
    expectRect(list[0].glyphs[0].uv, {15.0 / 16, 13.0 / 18, 1.0 / 16, 1.0 / 18}, 1e-6);
}

// An image or a button wholly under a later opaque image is hidden; one peeking out, under an
// image with clear pixels, drawn over it or drawn as text is not. Opacity is asked only of the
// images that cover something.
TEST(HiddenItems, OnlyWhatALaterOpaqueImageCoversWhole) {
    using engine::DrawItem;
    engine::Texture opaqueImage("opaque", 2, 1, std::vector<uint8_t>{9, 9, 9, 255, 9, 9, 9, 255});
    engine::Texture clearPixel("clear pixel", 2, 1, std::vector<uint8_t>{9, 9, 9, 255, 9, 9, 9, 254});
    const auto item = [](DrawItem::Kind kind, engine::Rect at, engine::Ref<engine::Texture> texture) {
        DrawItem d{};
        d.kind = kind;
        d.name = "item";
        d.rect = d.screenRect = at;
        d.texture = std::move(texture);
        return d;
    };
    const engine::Ref<engine::Texture> opaque = &opaqueImage, seeThrough = &clearPixel;
    const engine::Rect screen{0, 0, 800, 600}, inside{30, 30, 125, 101}, across{700, 500, 200, 200};
    struct Case {
        const char* what;
        std::vector<DrawItem> items;
        std::vector<bool> hidden;
    };
    const Case cases[] = {
        {"a panel under the start screen",
         {item(DrawItem::Kind::Texture, inside, opaque), item(DrawItem::Kind::Button, inside, opaque),
          item(DrawItem::Kind::Texture, screen, opaque)},
         {true, true, false}},
        {"an image with a clear pixel hides nothing",
         {item(DrawItem::Kind::Texture, inside, opaque), item(DrawItem::Kind::Texture, screen, seeThrough)},
         {false, false}},
        {"a panel peeking out",
         {item(DrawItem::Kind::Texture, across, opaque), item(DrawItem::Kind::Texture, screen, opaque)},
         {false, false}},
        {"drawn over the picture",
         {item(DrawItem::Kind::Texture, screen, opaque), item(DrawItem::Kind::Texture, inside, opaque)},
         {false, false}},
        {"text",
         {item(DrawItem::Kind::Text, inside, opaque), item(DrawItem::Kind::Texture, screen, opaque)},
         {false, false}},
        {"a button under a button",
         {item(DrawItem::Kind::Texture, inside, opaque), item(DrawItem::Kind::Button, screen, opaque)},
         {false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::hiddenItems(c.items), c.hidden) << c.what;
}

TEST(CoversScreen, OnlyAnOpaqueImageOverTheWholeScreen) {
    using engine::DrawItem;
    engine::Texture opaqueImage("opaque", 2, 1, std::vector<uint8_t>{9, 9, 9, 255, 9, 9, 9, 255});
    engine::Texture clearPixel("clear pixel", 2, 1, std::vector<uint8_t>{9, 9, 9, 255, 9, 9, 9, 254});
    const auto item = [](DrawItem::Kind kind, engine::Rect at, engine::Texture* texture) {
        DrawItem d{};
        d.kind = kind;
        d.name = "item";
        d.rect = d.screenRect = at;
        d.texture = texture;
        return d;
    };
    struct Case {
        const char* what;
        DrawItem item;
        bool covers;
    };
    const Case cases[] = {
        {"the start screen's picture", item(DrawItem::Kind::Texture, {0, 0, 800, 600}, &opaqueImage), true},
        {"scaled to the screen within half a pixel",
         item(DrawItem::Kind::Texture, {0.3f, 0, 799.4f, 600.2f}, &opaqueImage), true},
        {"a clear pixel", item(DrawItem::Kind::Texture, {0, 0, 800, 600}, &clearPixel), false},
        {"a pixel short", item(DrawItem::Kind::Texture, {0, 0, 800, 599}, &opaqueImage), false},
        {"moved off the edge", item(DrawItem::Kind::Texture, {1, 0, 800, 600}, &opaqueImage), false},
        {"a button", item(DrawItem::Kind::Button, {0, 0, 800, 600}, &opaqueImage), false},
        {"no image", item(DrawItem::Kind::Texture, {0, 0, 800, 600}, nullptr), false},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::coversScreen({c.item}, 800, 600), c.covers) << c.what;
    EXPECT_FALSE(engine::coversScreen({}, 800, 600));
}
