/*
 * Paints the game's panels, digits, buttons, banners and pop-ups from code, with only the shapes
 * of their text coming from outside. A catalogue built on first use holds the letterings to be
 * supplied, the recipes that paint over them, and a description of each resulting image. A caller
 * reads letterings() and drawnImages() to learn what is needed, then hands drawImage() one image
 * with its lettering as bytes; that finds the recipe by name, checks the byte count and returns
 * the painted pixels. Images refer to letterings by file name, so several images can share one.
 */
#include "art/DrawnImages.h"

#include "art/Painting.h"
#include "art/PlainPainting.h"
#include "game/Layout.h"

#include <functional>
#include <stdexcept>

namespace art {

namespace {

// ---------------------------------------------------------------------------
// Score panels

// Plain dark body with an accent rim; the body's top strip carries the label
// and a dark "display window" leaves room for the score digits.
struct PanelLayout {
    // Measures are in layout units, multiplied by kScale for pixels; u runs right and v down from
    // the panel's top left corner.
    float w, h, radius;
    float strip_h;                 // height of the label strip
    // Corners, not a size: the player panels' window runs from x 7 to 120 and y 37.5 to 95, so it
    // is 113 x 57.5 units and starts 1.5 below the 36-unit strip.
    float wx0, wy0, wx1, wy1, wr;  // display window
    float label_cap, label_tracking;
    Col label_colour;
};

const PanelLayout playerPanel{game::layout::playerOnePanel.width,
                              game::layout::playerOnePanel.height,
                              9,
                              36,
                              7,
                              37.5f,
                              120,
                              95,
                              4.5f,
                              17,
                              1.5f,
                              kCream};
const PanelLayout turnPanel{game::layout::turnPanel.width,
                            game::layout::turnPanel.height,
                            7,
                            9,
                            4,
                            9,
                            113,
                            66,
                            3.5f,
                            5.2f,
                            1.6f,
                            hex(0x1A1408)};

Lettering panelLettering(const std::string& file, const std::string& text, const PanelLayout& L) {
    return {file,
            text,
            int(L.w * kScale),
            int(L.h * kScale),
            Lettering::Setting::Fitted,
            L.label_cap,
            L.w - 2.0f * (L.radius + 2.0f),
            L.label_tracking,
            L.w * 0.5f,
            L.strip_h * 0.5f + 0.3f};
}

// Works back to front, each paint covering the ones before, so the order of the layers is part of
// the picture: the outer rim goes over the strip's edges, and the label over everything. The
// shapes are signed distances, negative inside, so std::max of two keeps only their overlap, and
// adding a number to one shrinks it by that much.
void draw_panel(Canvas& c, const PanelLayout& L, const Mask& label, Col accent) {
    const float rim = 1.5f;
    auto body_sdf = [&](float u, float v) { return sd_rrect(u, v, 0, 0, L.w, L.h, L.radius); };
    Mask body = distance_shape(c, body_sdf);
    paint(c, body, vgrad(kNavyTop, kNavyBottom, 0, L.h));

    // Label strip in the accent colour, with a gloss on its upper half.
    Mask strip = distance_shape(c, [&](float u, float v) { return std::max(body_sdf(u, v), v - L.strip_h); });
    paint(c, strip, vgrad(mix(accent, hex(0xFFFFFF), 0.15f), darker(accent, 0.35f), 0, L.strip_h));
    Mask gloss = distance_shape(c, [&](float u, float v) {
        return std::max(sd_rrect(u, v, rim + 1, rim + 0.5f, L.w - rim - 1, L.strip_h * 0.5f, L.radius - rim),
                        body_sdf(u, v));
    });
    paint(c, gloss, [&](float, float v) { return hex(0xFFFFFF, 0.22f * (1.0f - v / (L.strip_h * 0.5f))); });
    Mask edge = distance_shape(
        c, [&](float u, float v) { return std::max(body_sdf(u, v), std::fabs(v - L.strip_h + 0.5f) - 0.5f); });
    paint(c, edge, darker(accent, 0.6f));

    // Display window: flat and dark where the digits go, with a soft inner
    // shadow along the rim only.
    auto win_sdf = [&](float u, float v) { return sd_rrect(u, v, L.wx0, L.wy0, L.wx1, L.wy1, L.wr); };
    Mask win = distance_shape(c, win_sdf);
    paint(c, win, vgrad(kWindowTop, kWindowBottom, L.wy0, L.wy1));
    // The window moved down 0.8 and shrunk by 1.6 on all sides, so its top edge ends 2.4 inside
    // and its bottom edge only 0.8. Inverted, blurred and held to the window by multiply(), it
    // makes a shadow that is heaviest at the top.
    Mask inner = distance_shape(c, [&](float u, float v) { return win_sdf(u, v - 0.8f) + 1.6f; });
    paint(c, multiply(win, invert(blur(inner, 0.9f))), hex(0x000000, 0.75f));
    Mask win_rim = distance_shape(c, [&](float u, float v) { return sd_inner_ring(win_sdf(u, v), 0.6f); });
    paint(c, win_rim, with_alpha(accent, 0.45f));
    // The window grown by 0.6 and moved up 0.6, so its top edge lies 1.2 above the real one while
    // the bottom edges meet. The second term cuts it off where the lower corners start to round,
    // leaving the light line on the top and the sides.
    Mask lip = distance_shape(c, [&](float u, float v) {
        return std::max(sd_inner_ring(win_sdf(u, v + 0.6f) - 0.6f, 0.6f), v - (L.wy1 - L.wr));
    });
    paint(c, lip, hex(0xFFFFFF, 0.12f));

    // Outer rim.
    Mask ring = distance_shape(c, [&](float u, float v) { return sd_inner_ring(body_sdf(u, v), rim); });
    paint(c, ring, vgrad(mix(accent, hex(0xFFFFFF), 0.35f), darker(accent, 0.3f), 0, L.h));

    // Label.
    TextLook look;
    look.shadow = hex(0x000000, 0.55f);
    look.shadow_blur = 0.6f;
    look.shadow_dy = 0.8f;
    draw_text(c, label, look, L.label_colour);
}

// ---------------------------------------------------------------------------
// Score digits

constexpr float digitWidth = 31, digitHeight = 53, digitOutline = 1.6f;

struct DigitLook {
    Col top, bottom, outline, shadow;
};

// The gradient runs between fixed rows rather than the glyph's own ink, so the colours sit at the
// same heights in every digit of a score.
void draw_digit(Canvas& c, const DigitLook& d, const Mask& glyph) {
    TextLook look;
    look.shadow = d.shadow;
    look.shadow_blur = 1.2f;
    look.shadow_dx = 0.8f;
    look.shadow_dy = 1.8f;
    look.outline = d.outline;
    look.outline_width = digitOutline;
    const float y0 = digitInkTop, y1 = digitInkBottom;
    draw_text(c, glyph, look, [&](float, float v) {
        float t = clamp01((v - y0) / (y1 - y0));
        Col k = mix(d.top, d.bottom, smooth(0.0f, 1.0f, t));
        // A faint band of light just above the middle, like a lit display.
        float band = std::exp(-std::pow((t - 0.42f) / 0.07f, 2.0f));
        // At t = 0.42 the band adds 18% white; 0.07 away it is down to 1/e of that, about 6.6%, so
        // it fades out without an edge.
        return mix(k, hex(0xFFFFFF), 0.18f * band);
    });
}

// ---------------------------------------------------------------------------
// Buttons

struct ButtonLook {
    Col top, bottom, lip, text, text_shadow;
};

// Also the distance the pressed face and label sink, and the height left out when the label is
// centred, so the three must stay the same number.
constexpr float buttonLip = 4.0f;

// Laid out for the normal button's face, which ends one lip above the bottom; draw_button() moves
// the same lettering down for the pressed one. Capitals take 45% of the face up to 22 units: a
// 44-unit button has a 40-unit face and gets 18, and anything taller than about 53 gets 22.
Lettering buttonLettering(const std::string& file, const std::string& text, const engine::Rect& size) {
    const float W = size.width, H = size.height;
    return {file,
            text,
            int(W * kScale),
            int(H * kScale),
            Lettering::Setting::Fitted,
            std::min((H - buttonLip) * 0.45f, 22.0f),
            W - 40.0f,
            1.5f,
            W * 0.5f,
            (H - buttonLip) * 0.5f};
}

// The normal button stands on a darker lip; the pressed one has sunk onto it,
// so its face, and its label, move down by the lip's height and get darker.
void draw_button(Canvas& c, const ButtonLook& b, bool pressed, const Mask& label) {
    const float W = static_cast<float>(c.w) / kScale, H = static_cast<float>(c.h) / kScale;
    const float lip = buttonLip, R = 12.0f;
    // Both faces are equally tall. Normal is 0 to H - 4, pressed 4 to H, which leaves the top four
    // units of a pressed button unpainted.
    const float fy0 = pressed ? lip : 0.0f, fy1 = pressed ? H : H - lip;
    auto face = [&](float u, float v) { return sd_rrect(u, v, 0, fy0, W, fy1, R); };
    if (!pressed) paint(c, distance_shape(c, [&](float u, float v) { return sd_rrect(u, v, 0, lip, W, H, R); }), b.lip);

    // Pressed faces darken towards the lip colour so they keep their hue.
    Col top = pressed ? mix(b.bottom, b.lip, 0.2f) : b.top;
    Col bottom = pressed ? mix(b.bottom, b.top, 0.25f) : b.bottom;
    Mask fm = distance_shape(c, face);
    paint(c, fm, vgrad(top, bottom, fy0, fy1));
    if (pressed) {
        // Sunk in: shadow along the top inside edge.
        Mask in = distance_shape(c, [&](float u, float v) { return face(u, v - 2.0f) + 2.0f; });
        paint(c, multiply(fm, invert(blur(in, 1.6f))), hex(0x000000, 0.5f));
    } else {
        float gh = (fy1 - fy0) * 0.5f;
        Mask gloss = distance_shape(
            c, [&](float u, float v) { return std::max(sd_rrect(u, v, 3, 2, W - 3, gh, R - 3), face(u, v)); });
        paint(c, gloss, [&](float, float v) { return hex(0xFFFFFF, 0.32f * (1.0f - clamp01((v - 2) / (gh - 2)))); });
    }
    paint(c, distance_shape(c, [&](float u, float v) { return sd_inner_ring(face(u, v), 1.2f); }),
          with_alpha(darker(b.lip, 0.2f), 0.9f));
    if (!pressed)
        paint(c, distance_shape(c, [&](float u, float v) { return sd_inner_ring(face(u, v) + 1.2f, 0.7f); }),
              hex(0xFFFFFF, 0.18f));

    TextLook look;
    look.shadow = b.text_shadow;
    look.shadow_blur = 0.7f;
    look.shadow_dy = 1.3f;
    Col tc = pressed ? mix(b.text, hex(0x808080), 0.12f) : b.text;
    draw_text(c, pressed ? shifted(label, 0, lip) : label, look, tc);
}

// ---------------------------------------------------------------------------
// Banners: who won, in a framed plate with stars (a person) or rivets (the computer) at the
// sides; the words' gradient runs over their ink.

struct BannerLook {
    Col frame_top, frame_bottom, top, bottom, outline;
    bool stars;
};

// Used both for fitting the words and for placing the ornaments, so the two keep clear of each
// other: a star centred at 0.55 x 64 = 35.2 with radius 17 ends at 52.2, and the words start no
// nearer than 64 + 4 = 68.
float bannerSide(const BannerLook& b) { return b.stars ? 64.0f : 48.0f; }

Lettering bannerLettering(const std::string& file, const std::string& text, float W, float H, const BannerLook& b) {
    return {file,
            text,
            int(W * kScale),
            int(H * kScale),
            Lettering::Setting::Fitted,
            H * 0.46f,
            W - 2.0f * bannerSide(b) - 8.0f,
            1.5f,
            W * 0.5f,
            H * 0.5f};
}

// The frame is simply the part of the outer shape that the inner one, inset by 4.5 units, does not
// cover. The words go on last, over the ornaments and every shade. The size comes from the canvas,
// so one function serves all the banner rectangles.
void draw_banner(Canvas& c, const BannerLook& b, const Mask& text) {
    const float W = static_cast<float>(c.w) / kScale, H = static_cast<float>(c.h) / kScale;
    const Col frame_top = b.frame_top, frame_bottom = b.frame_bottom;
    auto outer = [&](float u, float v) { return sd_rrect(u, v, 0, 0, W, H, 16); };
    auto inner = [&](float u, float v) { return sd_rrect(u, v, 4.5f, 4.5f, W - 4.5f, H - 4.5f, 12); };
    paint(c, distance_shape(c, outer), vgrad(frame_top, frame_bottom, 0, H));
    Mask in = distance_shape(c, inner);
    paint(c, in, vgrad(b.top, b.bottom, 4.5f, H - 4.5f));
    paint(c, multiply(in, distance_shape(c, [&](float, float v) { return v - H * 0.48f; })),
          [&](float, float v) { return hex(0xFFFFFF, 0.2f * (1.0f - v / (H * 0.48f))); });
    paint(c,
          multiply(in,
                   invert(blur(distance_shape(c, [&](float u, float v) { return inner(u, v - 1.0f) + 2.5f; }), 1.5f))),
          hex(0x000000, 0.45f));
    paint(c, distance_shape(c, [&](float u, float v) { return sd_inner_ring(inner(u, v) + 3.0f, 0.8f); }),
          hex(0xFFF6DC, 0.45f));
    paint(c, distance_shape(c, [&](float u, float v) { return sd_inner_ring(outer(u, v), 1.0f); }),
          darker(frame_bottom, 0.4f));

    const float side = bannerSide(b);
    for (int s = 0; s < 2; ++s) {
        float cx = s == 0 ? side * 0.55f : W - side * 0.55f;
        float cy = H * 0.5f;
        if (b.stars) {
            std::vector<Pt> p = star(cx, cy, 17, 7, 5);
            auto sd = [&](float u, float v) { return sd_polygon(u, v, p); };
            paint(c, blur(distance_shape(c, [&](float u, float v) { return sd(u, v - 1.5f); }), 1.0f),
                  hex(0x000000, 0.5f));
            paint(c, distance_shape(c, sd), darker(frame_bottom, 0.5f));
            // The same star shrunk by 1.3 over the dark one, which stays visible as an outline of
            // that width.
            paint(c, distance_shape(c, [&](float u, float v) { return sd(u, v) + 1.3f; }),
                  vgrad(hex(0xFFF3B0), frame_top, cy - 17, cy + 14));
        } else {
            // Rivets for the machine.
            auto sd = [&](float u, float v) { return sd_circle(u, v, cx, cy, 9); };
            paint(c, blur(distance_shape(c, [&](float u, float v) { return sd(u, v - 1.5f); }), 1.0f),
                  hex(0x000000, 0.5f));
            paint(c, distance_shape(c, sd), vgrad(frame_top, frame_bottom, cy - 9, cy + 9));
            paint(c, distance_shape(c, [&](float u, float v) { return sd_inner_ring(sd(u, v), 1.0f); }),
                  darker(frame_bottom, 0.5f));
            Mask slot = distance_shape(c, [&](float u, float v) {
                // Turns the offset from the rivet's centre by 45 degrees, so that a runs along the
                // slot and bb across it. The slot is 10 units long and 2.2 wide: the offset (3,
                // -3) gives a = 4.24 and bb = 0, inside, while (3, 3) gives bb = 4.24, outside.
                float du = u - cx, dv = v - cy;
                float a = (du - dv) * 0.7071f, bb = (du + dv) * 0.7071f;
                return std::max(std::fabs(a) - 5.0f, std::fabs(bb) - 1.1f);
            });
            paint(c, slot, darker(frame_bottom, 0.6f));
        }
    }

    TextLook look;
    look.shadow = hex(0x000000, 0.6f);
    look.shadow_blur = 1.5f;
    look.shadow_dy = 2.5f;
    look.outline = b.outline;
    look.outline_width = 2.2f;
    const auto [y0, y1] = ink_rows(text);
    draw_text(c, text, look, vgrad(hex(0xFFFFFF), kCream, y0, y1));
}

// ---------------------------------------------------------------------------
// Pop-ups: what a dart scored, on a dark rounded tag, the area on top and its points below
// when they differ, in a light tint of the area's accent colour (the accent itself stands too
// close to the dark tag to read). Drawn at their size on the 800x600 screen, the points with
// capitals of 19 units: over 9 CSS px on a phone 360 px tall.

constexpr float popUpWidth = 90, popUpHeight = 72;

// Both masks cover the whole canvas, each with its line already in place, so nothing is positioned
// here. A null points means there is only the area to show, as for a single 20.
void draw_popup(Canvas& c, Col accent, const Mask& area, const Mask* points) {
    const float W = popUpWidth, H = popUpHeight;
    auto tag = [&](float u, float v) { return sd_rrect(u, v, 3, 3, W - 3, H - 3, 10); };
    paint(c, blur(distance_shape(c, [&](float u, float v) { return tag(u, v - 2.0f); }), 2.0f), hex(0x000000, 0.55f));
    paint(c, distance_shape(c, tag), vgrad(hex(0x1C2436, 0.92f), hex(0x0A0E18, 0.92f), 3, H - 3));
    paint(c, distance_shape(c, [&](float u, float v) { return sd_inner_ring(tag(u, v), 1.6f); }), accent);
    TextLook look;
    look.shadow = hex(0x000000, 0.7f);
    look.shadow_blur = 1.0f;
    look.shadow_dy = 1.5f;
    draw_text(c, area, look, hex(0xFFFFFF));
    if (points) draw_text(c, *points, look, mix(accent, hex(0xFFFFFF), 0.55f));
}

// ---------------------------------------------------------------------------
// Slate buttons: the statistics', the practice games' and the tour's, a slate face with a gold
// rim, drawn pixel by pixel (art/PlainPainting.h) at twice their size on the 800x600 screen. The
// pressed face is darker, its label a pixel lower.

std::vector<uint8_t> draw_slate_button(int w, int h, bool pressed, const std::vector<float>& label) {
    using namespace plain;
    Image image(w, h);
    const Colour top = pressed ? plain::hex(0x1F2A44) : plain::hex(0x3A4A70);
    const Colour bottom = pressed ? plain::hex(0x2C3A5C) : plain::hex(0x1C253C);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Measured at the pixel's centre, hence the halves, from a box one pixel inside the
            // image with corners of radius 10 pixels; d is negative inside.
            const float d = roundedBox(float(x) + 0.5f, float(y) + 0.5f, 1, 1, float(w) - 1, float(h) - 1, 10);
            const float t = float(y) / float(h);
            const Colour c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                           top.b + (bottom.b - top.b) * t};
            // Full cover from half a pixel inside the edge, none from half a pixel outside, and
            // 50% on it, which smooths the outline.
            image.blend(x, y, c, std::clamp(0.5f - d, 0.0f, 1.0f));
            // The rim is centred 1.5 pixels inside the edge: strongest, at 90%, within 0.2 of d =
            // -1.5 and gone at d = -0.3 and d = -2.7.
            image.blend(x, y, plain::hex(0xC9A040), 0.9f * std::clamp(1.2f - std::fabs(d + 1.5f), 0.0f, 1.0f));
        }
    std::vector<float> mask(label.size(), 0.0f);
    // One row of the flat mask is w values, so copying from w places back moves the label down one
    // pixel: with w = 200, the value at index 450 (x 50, row 2) lands at 650 (row 3). The top row
    // stays empty and the label's last row is lost.
    const size_t drop = pressed ? size_t(w) : 0;
    for (size_t i = drop; i < mask.size(); ++i) mask[i] = label[i - drop];
    paintText(image, mask, plain::hex(0xF4EAD0), 1.5f);
    return to_rgba(image);
}

// ---------------------------------------------------------------------------
// The catalogue

// Draws the image over its lettering's coverage, one value from 0 to 1 a pixel.
struct Recipe {
    DrawnImage image;
    std::function<std::vector<uint8_t>(const std::vector<float>&)> draw;
};

// Images and recipes run in the same order, the former being copies of the latter's descriptions,
// so callers can be shown the list without the painters. Nothing changes after construction, which
// is what lets references and pointers into it be handed out.
struct Catalogue {
    std::vector<Lettering> letterings;
    std::vector<Recipe> recipes;
    std::vector<DrawnImage> images;

    Catalogue() {
        // An image of the art tool's, w x h units, drawn on its canvas.
        const auto add = [this](const std::string& name, float w, float h, const std::string& lettering,
                                std::function<void(Canvas&, const Mask&)> draw) {
            const int pw = Canvas::pixels(static_cast<int>(w)), ph = Canvas::pixels(static_cast<int>(h));
            recipes.push_back(
                {{name, pw, ph, lettering, ph}, [w, h, draw = std::move(draw)](const std::vector<float>& coverage) {
                     Canvas c(static_cast<int>(w), static_cast<int>(h));
                     Mask mask = c.blank();
                     // Replaces the blank mask's values wholesale, so the coverage must have
                     // exactly as many as the canvas has pixels, row by row.
                     mask.v = coverage;
                     draw(c, mask);
                     return to_rgba(c);
                 }});
        };
        struct Panel {
            const char* name;
            const char* label;
            Col accent;
            const PanelLayout& layout;
        };
        for (const Panel& p : {Panel{"panel_player1.png", "YOU", hex(0x3D8FE0), playerPanel},
                               Panel{"panel_player2.png", "COMPUTER", hex(0xD0343C), playerPanel},
                               Panel{"panel_turn.png", "TURN", kGold, turnPanel},
                               Panel{"panel_two_player1.png", "PLAYER 1", hex(0x3D8FE0), playerPanel},
                               Panel{"panel_two_player2.png", "PLAYER 2", hex(0xD0343C), playerPanel}}) {
            letterings.push_back(panelLettering(p.name, p.label, p.layout));
            const PanelLayout& layout = p.layout;
            const Col accent = p.accent;
            add(p.name, layout.w, layout.h, p.name,
                [&layout, accent](Canvas& c, const Mask& label) { draw_panel(c, layout, label, accent); });
        }

        // Ten letterings serve thirty images: the three colour sets below all paint over the same
        // digit shapes, so digit_p1_7.png and digit_turn_7.png both use digit_7.png.
        for (int n = 0; n <= 9; ++n) {
            letterings.push_back({"digit_" + std::to_string(n) + ".png", std::to_string(n), int(digitWidth * kScale),
                                  int(digitHeight * kScale), Lettering::Setting::Digit});
        }
        struct Digits {
            const char* prefix;
            DigitLook look;
        };
        for (const Digits& d :
             {Digits{"digit_p1_", {hex(0xFFFFFF), hex(0x6FB8FF), hex(0x0A2248), hex(0x000000, 0.7f)}},
              Digits{"digit_p2_", {hex(0xFFE39A), hex(0xFF5A24), hex(0x3A0A06), hex(0x000000, 0.7f)}},
              Digits{"digit_turn_", {hex(0xFFF8CF), hex(0xE9A414), hex(0x3A2804), hex(0x000000, 0.7f)}}})
            for (int n = 0; n <= 9; ++n) {
                // Copied, because d lives only as long as the loop while the recipe is kept.
                const DigitLook look = d.look;
                add(d.prefix + std::to_string(n) + ".png", digitWidth, digitHeight,
                    "digit_" + std::to_string(n) + ".png",
                    [look](Canvas& c, const Mask& glyph) { draw_digit(c, look, glyph); });
            }

        namespace layout = game::layout;
        const ButtonLook green{hex(0x46C672), hex(0x1F7D43), hex(0x11502A), hex(0xFFF8E8), hex(0x0B2E18, 0.8f)};
        const ButtonLook red{hex(0xEA5D52), hex(0xA8262A), hex(0x661317), hex(0xFFF8E8), hex(0x3A0A0C, 0.8f)};
        const ButtonLook gold{hex(0xF8D777), hex(0xC58D1F), hex(0x7A530E), hex(0x1B2030), hex(0xFFF2C4, 0.55f)};
        struct Button {
            const char* stem;
            engine::Rect size;
            const char* label;
            ButtonLook look;
        };
        for (const Button& b : {Button{"button_301", layout::play301Button, "301", green},
                                Button{"button_501", layout::play501Button, "501", red},
                                Button{"button_play_again", layout::playAgainButton, "PLAY AGAIN", gold},
                                Button{"button_next_leg", layout::legOverButton, "NEXT LEG", gold},
                                Button{"button_match_again", layout::legOverButton, "PLAY AGAIN", gold}}) {
            const std::string file = std::string(b.stem) + ".png";
            // The lettering is sized from the rectangle as it is, the image from its whole units.
            // A rectangle with a fractional width or height could make the two pixel counts
            // differ, and drawImage() would then refuse the lettering.
            letterings.push_back(buttonLettering(file, b.label, b.size));
            // The art is drawn to whole units, as the buttons' rectangles are.
            const float w = static_cast<float>(static_cast<int>(b.size.width));
            const float h = static_cast<float>(static_cast<int>(b.size.height));
            for (const bool pressed : {false, true}) {
                const ButtonLook look = b.look;
                add(std::string(b.stem) + (pressed ? "_pressed.png" : ".png"), w, h, file,
                    [look, pressed](Canvas& c, const Mask& label) { draw_button(c, look, pressed, label); });
            }
        }

        const BannerLook person{hex(0xF8D870), hex(0xB07A16), hex(0x41C46C), hex(0x186636), hex(0x0C2A16), true};
        const BannerLook machine{hex(0xE6EBF1), hex(0x7D8896), hex(0xE24B3F), hex(0x7E1A1A), hex(0x2E0707), false};
        struct Banner {
            const char* file;
            engine::Rect size;
            const char* text;
            const BannerLook& look;
        };
        for (const Banner& b :
             {Banner{"banner_player1_wins.png", layout::playerOneWinsBanner, "YOU WIN!", person},
              Banner{"banner_player2_wins.png", layout::playerTwoWinsBanner, "COMPUTER WINS", machine},
              Banner{"banner_game_player1.png", layout::matchBanner, "PLAYER 1 WINS!", person},
              Banner{"banner_game_player2.png", layout::matchBanner, "PLAYER 2 WINS!", person},
              Banner{"banner_leg_you.png", layout::matchBanner, "YOU WIN THE LEG", person},
              Banner{"banner_leg_computer.png", layout::matchBanner, "COMPUTER WINS THE LEG", machine},
              Banner{"banner_leg_player1.png", layout::matchBanner, "PLAYER 1 WINS THE LEG", person},
              Banner{"banner_leg_player2.png", layout::matchBanner, "PLAYER 2 WINS THE LEG", person},
              Banner{"banner_match_you.png", layout::matchBanner, "YOU WIN THE MATCH!", person},
              Banner{"banner_match_computer.png", layout::matchBanner, "COMPUTER WINS THE MATCH", machine},
              Banner{"banner_match_player1.png", layout::matchBanner, "PLAYER 1 WINS THE MATCH!", person},
              Banner{"banner_match_player2.png", layout::matchBanner, "PLAYER 2 WINS THE MATCH!", person}}) {
            // The art is drawn to whole units, as the banners' rectangles are.
            const float w = static_cast<float>(static_cast<int>(b.size.width));
            const float h = static_cast<float>(static_cast<int>(b.size.height));
            letterings.push_back(bannerLettering(b.file, b.text, w, h, b.look));
            // person and machine are locals of the constructor, so the recipe must own a copy; a
            // reference would dangle by the time it draws.
            const BannerLook look = b.look;
            add(b.file, w, h, b.file, [look](Canvas& c, const Mask& text) { draw_banner(c, look, text); });
        }

        // With points, the coverage is two full-size layers one after the other, area first;
        // without, a single layer. The lettering, the image's description and the painter must
        // agree on which it is, so each goes by twoLines.
        const auto popUp = [&](const std::string& name, const std::string& area, const std::string& points,
                               Col accent) {
            const bool twoLines = !points.empty();
            Lettering l{name,
                        area,
                        int(popUpWidth * kScale),
                        int(popUpHeight * kScale),
                        Lettering::Setting::Fitted,
                        twoLines ? 24.0f : 30.0f,
                        popUpWidth - 16.0f,
                        0.0f,
                        popUpWidth * 0.5f,
                        twoLines ? 25.0f : popUpHeight * 0.5f};
            // Two lines fit the tag at their full size: capitals of 24 centred at 25 span 13 to
            // 37, those of 19 centred at 54 span 44.5 to 63.5, and the tag ends at 69.
            if (twoLines) {
                l.secondText = points;
                l.secondCap = 19.0f;
                l.secondMaxWidth = popUpWidth - 20.0f;
                l.secondCentreY = 54.0f;
            }
            letterings.push_back(l);
            const int pw = Canvas::pixels(static_cast<int>(popUpWidth)),
                      ph = Canvas::pixels(static_cast<int>(popUpHeight));
            const auto draw = [accent, twoLines](const std::vector<float>& coverage) {
                Canvas c(static_cast<int>(popUpWidth), static_cast<int>(popUpHeight));
                // The number of values in one layer. For two lines the second layer starts here
                // and must be just as long, since the copy below runs to the end of the coverage
                // and second has no room for more.
                const auto half = static_cast<std::ptrdiff_t>(c.w) * c.h;
                Mask first = c.blank(), second = c.blank();
                std::copy(coverage.begin(), coverage.begin() + half, first.v.begin());
                if (twoLines) std::copy(coverage.begin() + half, coverage.end(), second.v.begin());
                draw_popup(c, accent, first, twoLines ? &second : nullptr);
                return to_rgba(c);
            };
            // Doubling only the lettering's height tells callers, and the check in drawImage(),
            // that two layers are expected; the image itself stays ph tall.
            recipes.push_back({{name, pw, ph, name, twoLines ? 2 * ph : ph}, draw});
        };
        popUp("popup_miss.png", "MISS", "", hex(0x8A93A6));
        for (int n = 1; n <= 20; ++n) {
            const std::string number = std::to_string(n);
            popUp("popup_s" + number + ".png", number, "", hex(0xE8E0C8));
            // Doubles and triples score something other than their number, so they show both: D20
            // over 40, T20 over 60. A single's number is its score, so it has one line.
            popUp("popup_d" + number + ".png", "D" + number, std::to_string(2 * n), kGreen);
            popUp("popup_t" + number + ".png", "T" + number, std::to_string(3 * n), kRed);
        }
        popUp("popup_25.png", "25", "", kGreen);
        popUp("popup_bull.png", "BULL", "50", kRed);

        struct Slate {
            const char* stem;
            engine::Rect size;
            const char* label;
        };
        // Only the width and height of each rectangle count here, not its place. The entries with
        // no label still get a lettering, because drawImage() wants w x h values for them as for
        // the rest.
        for (const Slate& b : {Slate{"button_stats", layout::statsButton, "STATS"},
                               Slate{"button_stats_reset", layout::resetButton, "RESET"},
                               Slate{"button_stats_close", layout::closeButton, "CLOSE"},
                               Slate{"button_hints_on", layout::hintsButton, "HINTS ON"},
                               Slate{"button_hints_off", layout::hintsButton, "HINTS OFF"},
                               Slate{"button_practice", layout::practiceButton, "PRACTICE"},
                               Slate{"button_tour", layout::tourButton, "TOUR"},
                               // Without a label: the game writes a game's name and best on it.
                               Slate{"button_practice_item", layout::practiceGameButtons[0], ""},
                               Slate{"button_practice_small", layout::practicePlayersButton, ""},
                               Slate{"button_practice_back", layout::practiceBackButton, "BACK"},
                               Slate{"button_practice_again", layout::practiceAgainButton, "AGAIN"},
                               Slate{"button_practice_menu", layout::practiceMenuButton, "MENU"},
                               Slate{"button_tour_play", layout::tourPlayButton, "PLAY"}}) {
            const std::string file = std::string(b.stem) + ".png";
            // These are drawn at two pixels a unit whatever kScale is, so they bypass add(), which
            // would size them for a Canvas.
            const int w = static_cast<int>(2 * b.size.width), h = static_cast<int>(2 * b.size.height);
            letterings.push_back({file, b.label, w, h, Lettering::Setting::SlateButton});
            for (const bool pressed : {false, true})
                recipes.push_back({{std::string(b.stem) + (pressed ? "_pressed.png" : ".png"), w, h, file, h},
                                   [w, h, pressed](const std::vector<float>& coverage) {
                                       return draw_slate_button(w, h, pressed, coverage);
                                   }});
        }
        // Last, when the recipes are complete; an image added to recipes after this would be
        // drawable but missing from drawnImages() and findDrawnImage().
        for (const Recipe& r : recipes) images.push_back(r.image);
    }
};

// Built on the first call and kept for the rest of the run; the language makes that happen once
// even with several threads. The panel layouts it reads are set up at program start, so the first
// call belongs in main() or later.
const Catalogue& catalogue() {
    static const Catalogue c;
    return c;
}

}  // namespace

const std::vector<Lettering>& letterings() { return catalogue().letterings; }
const std::vector<DrawnImage>& drawnImages() { return catalogue().images; }

// Compares whole names, extension included, and gives null for an unknown one. The pointer is into
// the catalogue, so it stays valid and must not be freed.
const DrawnImage* findDrawnImage(const std::string& name) {
    for (const DrawnImage& image : catalogue().images)
        if (image.name == name) return &image;
    return nullptr;
}

// Each lettering byte is the coverage of one pixel, 0 to 255. Throws std::runtime_error when the
// byte count is wrong or the name is unknown, where findDrawnImage() would return null.
std::vector<uint8_t> drawImage(const DrawnImage& image, const std::vector<uint8_t>& lettering) {
    for (const Recipe& r : catalogue().recipes) {
        if (r.image.name != image.name) continue;
        // The painters take the values without a check of their own, so a wrong count has to stop
        // here. A two-line pop-up needs twice its pixel count.
        if (lettering.size() != size_t(r.image.width) * size_t(r.image.letteringHeight))
            throw std::runtime_error(image.name + ": its lettering " + r.image.lettering + " is not " +
                                     std::to_string(r.image.width) + "x" + std::to_string(r.image.letteringHeight) +
                                     " pixels");
        std::vector<float> coverage(lettering.size());
        for (size_t i = 0; i < lettering.size(); ++i) coverage[i] = lettering[i] / 255.0f;
        return r.draw(coverage);
    }
    throw std::runtime_error(image.name + ": not an image drawn by code");
}

}  // namespace art
