// make_art: draws every texture the darts game uses and writes them as PNG files.
//
//   usage: make_art OUTPUT_DIR [FONT_DIR]
//          make_art --icons DIR      (the web app's icons, tools/AppIcons.cpp)
//
// FONT_DIR must hold DejaVuSans-Bold.ttf and DejaVuSans.ttf (Debian package
// fonts-dejavu-core); it defaults to /usr/share/fonts/truetype/dejavu.
//
// Every image is drawn at twice its on-screen size in the 800x600 reference
// layout, so its width-to-height ratio is exactly that of the rectangle it fills.
// All drawing happens in reference units: a shape is described by a signed
// distance function in those units and turned into anti-aliased coverage per
// pixel. Nothing depends on time or randomness, so every run writes the same
// bytes.

#include "game/Layout.h"
#include "game/MatchOptions.h"
#include "game/MatchScreens.h"
#include "tools/AppIcons.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#define STB_TRUETYPE_IMPLEMENTATION
#if __has_include(<stb/stb_truetype.h>)
#include <stb/stb_truetype.h>
#else
#include "stb_truetype.h"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if __has_include(<stb/stb_image_write.h>)
#include <stb/stb_image_write.h>
#else
#include "stb_image_write.h"
#endif
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "art/DrawnImages.h"
#include "art/Painting.h"
#include "tools/DrawnImageFiles.h"

namespace {

using namespace art;

// ---------------------------------------------------------------------------
// Text

struct Font {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    float per_unit = 0.0f;  // em fraction per font unit
    float cap = 0.0f;       // cap height as a fraction of the em

    explicit Font(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open font " + path);
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
            throw std::runtime_error("not a usable TrueType font: " + path);
        per_unit = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1);
        cap = y1 * per_unit;
    }
};

// How a line of text is set: em size in reference units, horizontal squeeze
// (1 = natural width) and extra spacing between letters in reference units.
struct TextStyle {
    const Font* font;
    float em;
    float squeeze = 1.0f;
    float tracking = 0.0f;
};

struct Ink {
    float x0, y0, x1, y1;  // ink box relative to pen start and baseline (y down)
    float advance;         // total pen advance
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
};

template <class GlyphFn>
float layout(const TextStyle& st, const std::string& text, GlyphFn fn) {
    const stbtt_fontinfo* fi = &st.font->info;
    float sy = st.em * kScale * st.font->per_unit;  // font units -> pixels
    float sx = sy * st.squeeze;
    float pen = 0.0f;  // pixels
    for (size_t i = 0; i < text.size(); ++i) {
        int cp = static_cast<unsigned char>(text[i]);
        fn(cp, pen, sx, sy);
        int adv, lsb;
        stbtt_GetCodepointHMetrics(fi, cp, &adv, &lsb);
        pen += adv * sx + st.tracking * kScale;
        if (i + 1 < text.size())
            pen += stbtt_GetCodepointKernAdvance(fi, cp, static_cast<unsigned char>(text[i + 1])) * sx;
    }
    if (!text.empty()) pen -= st.tracking * kScale;
    return pen;
}

Ink measure(const TextStyle& st, const std::string& text) {
    Ink ink{1e9f, 1e9f, -1e9f, -1e9f, 0.0f};
    float adv = layout(st, text, [&](int cp, float pen, float sx, float sy) {
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&st.font->info, cp, sx, sy, 0.0f, 0.0f, &x0, &y0, &x1, &y1);
        if (x1 <= x0) return;
        ink.x0 = std::min(ink.x0, (pen + x0) / kScale);
        ink.x1 = std::max(ink.x1, (pen + x1) / kScale);
        ink.y0 = std::min(ink.y0, y0 / kScale);
        ink.y1 = std::max(ink.y1, y1 / kScale);
    });
    ink.advance = adv / kScale;
    return ink;
}

// Renders text with its pen starting at (x, baseline), reference units.
Mask text_at(const Canvas& c, const TextStyle& st, const std::string& text, float x, float baseline) {
    Mask m = c.blank();
    float bx = x * kScale, by = baseline * kScale;
    int iy = static_cast<int>(std::floor(by));
    float fy = by - iy;
    layout(st, text, [&](int cp, float pen, float sx, float sy) {
        float px = bx + pen;
        int ix = static_cast<int>(std::floor(px));
        float fx = px - ix;
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&st.font->info, cp, sx, sy, fx, fy, &x0, &y0, &x1, &y1);
        int gw = x1 - x0, gh = y1 - y0;
        if (gw <= 0 || gh <= 0) return;
        std::vector<unsigned char> g(static_cast<size_t>(gw) * gh);
        stbtt_MakeCodepointBitmapSubpixel(&st.font->info, g.data(), gw, gh, gw, sx, sy, fx, fy, cp);
        for (int yy = 0; yy < gh; ++yy)
            for (int xx = 0; xx < gw; ++xx) {
                int tx = ix + x0 + xx, ty = iy + y0 + yy;
                if (tx < 0 || ty < 0 || tx >= m.w || ty >= m.h) continue;
                float a = g[static_cast<size_t>(yy) * gw + xx] / 255.0f;
                float& d = m.at(tx, ty);
                d = d + a - d * a;
            }
    });
    return m;
}

// Renders text with its ink box centred on (cx, cy).
Mask text_centred(const Canvas& c, const TextStyle& st, const std::string& text, float cx, float cy) {
    Ink ink = measure(st, text);
    return text_at(c, st, text, cx - (ink.x0 + ink.x1) * 0.5f, cy - (ink.y0 + ink.y1) * 0.5f);
}

// Picks the em size so capitals are cap_ref tall, shrinking it if the line
// would be wider than max_width.
TextStyle fit(const Font& f, const std::string& text, float cap_ref, float max_width, float squeeze = 1.0f,
              float tracking = 0.0f) {
    TextStyle st{&f, cap_ref / f.cap, squeeze, tracking};
    for (int i = 0; i < 3; ++i) {
        float w = measure(st, text).width();
        if (w <= max_width) break;
        st.em *= max_width / w;
    }
    return st;
}

// ---------------------------------------------------------------------------
// Output

void save(const Canvas& c, const std::filesystem::path& dir, const std::string& name) {
    const std::vector<unsigned char> out = to_rgba(c);
    std::filesystem::path path = dir / name;
    if (!stbi_write_png(path.string().c_str(), c.w, c.h, 4, out.data(), c.w * 4))
        throw std::runtime_error("cannot write " + path.string());
    std::printf("wrote %s (%dx%d)\n", path.string().c_str(), c.w, c.h);
}

struct Fonts {
    Font bold;
    Font regular;
};

// ---------------------------------------------------------------------------
// Images drawn by code (art/DrawnImages.h): their lettering is set here in the bold face and
// kept as a grey coverage image, and the image is drawn over that very image, as the browser
// draws it.

// The scoreboard digits: one size for all ten, so they line up on the scoreboard, capitals 43
// units tall, squeezed sideways so the widest digit keeps a margin.
Mask digit_lettering(const Fonts& f, const Lettering& l) {
    const float W = static_cast<float>(l.width) / kScale, H = static_cast<float>(l.height) / kScale;
    const float outline = 1.6f;
    TextStyle st{&f.bold, 43.0f / f.bold.cap, 1.0f, 0.0f};
    float widest = 0.0f, top = 1e9f, bottom = -1e9f;
    for (char ch = '0'; ch <= '9'; ++ch) {
        Ink ink = measure(st, std::string(1, ch));
        widest = std::max(widest, ink.width());
        top = std::min(top, ink.y0);
        bottom = std::max(bottom, ink.y1);
    }
    st.squeeze = std::min(1.0f, (W - 2.0f * (outline + 1.4f)) / widest);
    float advance = measure(st, "0").advance;
    // Centre the ink block slightly above the middle to leave room for the shadow.
    float baseline = (H - 1.0f) * 0.5f - (top + bottom) * 0.5f;
    // The digits' colour gradient runs over this ink, whose range the drawing keeps as constants.
    if (std::fabs(baseline + top - digitInkTop) > 1e-4f || std::fabs(baseline + bottom - digitInkBottom) > 1e-4f)
        throw std::runtime_error("the digits' ink runs from " + std::to_string(baseline + top) + " to " +
                                 std::to_string(baseline + bottom) + " units: set digitInkTop and digitInkBottom " +
                                 "in art/DrawnImages.h to that");
    Canvas c(l.width / static_cast<int>(kScale), l.height / static_cast<int>(kScale));
    Ink ink = measure(st, l.text);
    // Digits share one advance; centre that advance, but never let the ink run into the edge.
    float x = (W - advance) * 0.5f;
    float lo = outline + 0.6f - ink.x0, hi = W - outline - 0.6f - ink.x1;
    x = std::clamp(x, lo, std::max(lo, hi));
    return text_at(c, st, l.text, x, baseline);
}

void make_drawn_images(const Fonts& f, const std::filesystem::path& dir) {
    LetteringBytes bytesOf;
    for (const Lettering& l : letterings()) {
        // The slate buttons' labels are the text-art tool's.
        if (l.setting == Lettering::Setting::SlateButton) continue;
        const Canvas c(l.width / static_cast<int>(kScale), l.height / static_cast<int>(kScale));
        const Mask m = l.setting == Lettering::Setting::Digit
                           ? digit_lettering(f, l)
                           : text_centred(c, fit(f.bold, l.text, l.cap, l.maxWidth, 1.0f, l.tracking), l.text,
                                          l.centreX, l.centreY);
        std::vector<uint8_t>& bytes = bytesOf[l.file];
        appendCoverage(bytes, m.v);
        // A second line of its own colour: its mask below the first.
        if (!l.secondText.empty())
            appendCoverage(bytes, text_centred(c, fit(f.bold, l.secondText, l.secondCap, l.secondMaxWidth),
                                               l.secondText, l.centreX, l.secondCentreY)
                                      .v);
        writeLettering(dir, l.file, m.w, bytes);
    }
    writeDrawnImages(dir, bytesOf);
}

// ---------------------------------------------------------------------------
// Aim gauge

// Colour along the gauge: t = 0 at the centre (a good throw), 1 at the ends.
Col gauge_colour(float t) {
    const Col green = hex(0x34C759), yellow = hex(0xF4D03F), orange = hex(0xEF8A2C), red = hex(0xD7302C);
    if (t < 0.18f) return green;
    if (t < 0.5f) return mix(green, yellow, smooth(0.18f, 0.5f, t));
    if (t < 0.75f) return mix(yellow, orange, smooth(0.5f, 0.75f, t));
    return mix(orange, red, smooth(0.75f, 1.0f, t));
}

// The bar is drawn in (along, across) coordinates and transposed for the
// vertical version, so both bars look exactly alike.
void make_gauge_bar(const std::filesystem::path& dir, bool vertical) {
    const engine::Rect bar = vertical ? game::layout::verticalGaugeBar : game::layout::horizontalGaugeBar;
    const float L = vertical ? bar.height : bar.width, T = vertical ? bar.width : bar.height;
    Canvas c(static_cast<int>(bar.width), static_cast<int>(bar.height));
    auto A = [&](float u, float v) { return vertical ? v : u; };
    auto B = [&](float u, float v) { return vertical ? u : v; };
    const float frame = 3.0f, mid = L * 0.5f, half = L * 0.5f - frame;

    auto outer = [&](float u, float v) { return sd_rrect(A(u, v), B(u, v), 0, 0, L, T, 8); };
    auto track = [&](float u, float v) { return sd_rrect(A(u, v), B(u, v), frame, frame, L - frame, T - frame, 5.5f); };

    paint(c, shape(c, outer), [&](float u, float v) { return mix(hex(0x2A3246), hex(0x0C101A), B(u, v) / T); });
    Mask tr = shape(c, track);
    paint(c, tr, [&](float u, float v) { return gauge_colour(std::fabs(A(u, v) - mid) / half); });
    // Shading: light across the upper half, darker towards the lower edge.
    paint(c, tr, [&](float u, float v) {
        float b = (B(u, v) - frame) / (T - 2 * frame);
        if (b < 0.5f) return hex(0xFFFFFF, 0.38f * (1.0f - b / 0.5f) * (1.0f - b / 0.5f));
        return hex(0x000000, 0.28f * smooth(0.5f, 1.0f, b));
    });
    // Quarter ticks, short, top and bottom.
    for (int k = -3; k <= 3; ++k) {
        if (k == 0) continue;
        float a = mid + half * k / 4.0f;
        Mask tick = shape(c, [&](float u, float v) {
            float b = B(u, v);
            float db = std::min(std::fabs(b - (frame + 2.5f)), std::fabs(b - (T - frame - 2.5f))) - 2.5f;
            return std::max(std::fabs(A(u, v) - a) - 0.6f, db);
        });
        paint(c, multiply(tick, tr), hex(0x000000, 0.45f));
    }
    // Centre tick: white with a dark edge, across the whole track.
    Mask centre_dark = shape(c, [&](float u, float v) {
        return std::max(std::fabs(A(u, v) - mid) - 2.2f, std::fabs(B(u, v) - T * 0.5f) - (T * 0.5f - frame));
    });
    Mask centre = shape(c, [&](float u, float v) {
        return std::max(std::fabs(A(u, v) - mid) - 1.0f, std::fabs(B(u, v) - T * 0.5f) - (T * 0.5f - frame - 1.0f));
    });
    paint(c, multiply(centre_dark, tr), hex(0x0A0D16, 0.85f));
    paint(c, centre, hex(0xFFFFFF));
    // Thin highlight on the frame.
    paint(c, shape(c, [&](float u, float v) { return sd_inner_ring(outer(u, v), 0.8f); }), hex(0xFFFFFF, 0.18f));
    paint(c, shape(c, [&](float u, float v) { return sd_inner_ring(track(u, v), 0.8f); }), hex(0x000000, 0.5f));
    save(c, dir, vertical ? "gauge_bar_vertical.png" : "gauge_bar_horizontal.png");
}

// The marker is a thin bright needle across the bar with arrow heads above and
// below pointing at the bar. Same (along, across) trick as the bar.
void make_gauge_marker(const std::filesystem::path& dir, bool vertical) {
    const float L = 20.0f, T = 40.0f;
    Canvas c(vertical ? 40 : 20, vertical ? 20 : 40);
    auto A = [&](float u, float v) { return vertical ? v : u; };
    auto B = [&](float u, float v) { return vertical ? u : v; };
    const std::vector<Pt> head_top = {{1.2f, 1.2f}, {L - 1.2f, 1.2f}, {L * 0.5f, 12.0f}};
    const std::vector<Pt> head_bottom = {{1.2f, T - 1.2f}, {L * 0.5f, T - 12.0f}, {L - 1.2f, T - 1.2f}};
    auto sdf = [&](float u, float v) {
        float a = A(u, v), b = B(u, v);
        float stem = sd_rrect(a, b, L * 0.5f - 3.0f, 4.0f, L * 0.5f + 3.0f, T - 4.0f, 1.5f);
        return std::min({stem, sd_polygon(a, b, head_top), sd_polygon(a, b, head_bottom)});
    };
    const float edge = 1.4f;
    paint(c, shape(c, sdf), hex(0x14161C));
    Mask fill = shape(c, [&](float u, float v) { return sdf(u, v) + edge; });
    paint(c, fill, [&](float u, float v) {
        float a = A(u, v) / L;  // lighter on the leading side
        float b = std::fabs(B(u, v) - T * 0.5f) / (T * 0.5f);
        return mix(mix(hex(0xFFFFFF), hex(0xFFE14A), smooth(0.0f, 1.0f, b)), hex(0xF2B51C), 0.35f * a);
    });
    save(c, dir, vertical ? "gauge_marker_vertical.png" : "gauge_marker_horizontal.png");
}

// ---------------------------------------------------------------------------
// Start screen

// A small dartboard for decoration, supersampled so its segment edges are smooth.
Col board_colour_at(float u, float v, float cx, float cy, float R) {
    float dx = u - cx, dy = v - cy;
    float r = std::hypot(dx, dy) / R;
    if (r < 0.045f) return kRed;
    if (r < 0.10f) return kGreen;
    float ang = std::atan2(dx, -dy) * 180.0f / static_cast<float>(M_PI);  // 0 at the top, clockwise
    int seg = static_cast<int>(std::floor((ang + 369.0f) / 18.0f)) % 20;
    bool dark = seg % 2 == 0;
    if (r > 0.80f) return kBoardBlack;  // number ring
    if ((r > 0.74f && r <= 0.80f) || (r > 0.45f && r <= 0.51f)) return dark ? kRed : kGreen;
    return dark ? kBoardBlack : kBoardCream;
}

void draw_dartboard(Canvas& c, float cx, float cy, float R) {
    paint(c, blur(shape(c, [&](float u, float v) { return sd_circle(u, v, cx, cy + 2.5f, R); }), 2.5f),
          hex(0x000000, 0.6f));
    Mask disc = shape(c, [&](float u, float v) { return sd_circle(u, v, cx, cy, R); });
    paint(c, disc, [&](float u, float v) {
        const float step = 1.0f / (3.0f * kScale);
        Col sum{0, 0, 0, 0};
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                Col k = board_colour_at(u + i * step, v + j * step, cx, cy, R);
                sum = {sum.r + k.r / 9, sum.g + k.g / 9, sum.b + k.b / 9, 1.0f};
            }
        return sum;
    });
    // Wire ring and a little shine.
    paint(c, shape(c, [&](float u, float v) { return std::fabs(sd_circle(u, v, cx, cy, R * 0.80f)) - 0.4f; }),
          hex(0xB8BCC4, 0.8f));
    paint(c, shape(c, [&](float u, float v) { return sd_inner_ring(sd_circle(u, v, cx, cy, R), 1.6f); }),
          hex(0x3A3F4A));
    paint(c, disc, [&](float u, float v) {
        float t = clamp01(((u - cx) * -0.5f + (v - cy) * -0.8f) / R);
        return hex(0xFFFFFF, 0.10f * t);
    });
}

// A thin dashed line in the board's red and green, fading at both ends.
void draw_divider(Canvas& c, float x0, float x1, float y) {
    Mask line = shape(c, [&](float u, float v) { return sd_rrect(u, v, x0, y - 1.2f, x1, y + 1.2f, 1.2f); });
    paint(c, line, [&](float u, float) {
        int seg = static_cast<int>(std::floor((u - x0) / 16.0f));
        Col k = seg % 2 == 0 ? kRed : kGreen;
        return with_alpha(k, smooth(0.0f, 70.0f, std::min(u - x0, x1 - u)));
    });
}

void make_start_screen(const Fonts& f, const std::filesystem::path& dir) {
    const auto W = static_cast<float>(game::layout::referenceWidth),
               H = static_cast<float>(game::layout::referenceHeight);
    Canvas c(800, 600);

    // Dark veil over the board, slightly lighter in the middle.
    Mask all = shape(c, [](float, float) { return -10.0f; });
    paint(c, all, [&](float u, float v) {
        float d = std::hypot((u - W * 0.5f) / W, (v - H * 0.42f) / H) * 1.6f;
        // Opaque: nothing of the board or of the last leg shows through.
        return mix(hex(0x17203A), hex(0x05070D), clamp01(d));
    });

    // Title.
    TextStyle title = fit(f.bold, "DARTS", 70, 420, 1.0f, 4.0f);
    Ink tink = measure(title, "DARTS");
    Mask ttext = text_centred(c, title, "DARTS", W * 0.5f, 62);
    TextLook tl;
    tl.shadow = hex(0x000000, 0.75f);
    tl.shadow_blur = 3.0f;
    tl.shadow_dy = 4.0f;
    tl.outline = kInk;
    tl.outline_width = 3.0f;
    float ttop = 62 - tink.height() * 0.5f, tbot = 62 + tink.height() * 0.5f;
    draw_text(c, ttext, tl, [&](float, float v) {
        float t = clamp01((v - ttop) / (tbot - ttop));
        Col k = mix(hex(0xFFF9EA), hex(0xE6C98A), t);
        return mix(k, hex(0xFFFFFF), 0.3f * (1.0f - smooth(0.0f, 0.45f, t)));
    });
    float board_r = 40.0f;
    float gap = 36.0f;
    draw_dartboard(c, W * 0.5f - tink.width() * 0.5f - gap - board_r, 62, board_r);
    draw_dartboard(c, W * 0.5f + tink.width() * 0.5f + gap + board_r, 62, board_r);

    TextStyle sub = fit(f.bold, "301  /  501", 22, 400, 1.0f, 3.0f);
    TextLook sl;
    sl.shadow = hex(0x000000, 0.7f);
    sl.shadow_blur = 1.5f;
    sl.shadow_dy = 2.0f;
    sl.outline = kInk;
    sl.outline_width = 1.6f;
    draw_text(c, text_centred(c, sub, "301  /  501", W * 0.5f, 128), sl, vgrad(hex(0xFFE08A), kGold, 117, 139));

    draw_divider(c, 140, 660, 156);

    // How to play, in a faint card above the choices row.
    const engine::Rect& card_rect = game::layout::howToPlayCard;
    const float cx0 = float(card_rect.x), cy0 = float(card_rect.y), cx1 = float(card_rect.x + card_rect.width),
                cy1 = float(card_rect.y + card_rect.height);
    auto card = [&](float u, float v) { return sd_rrect(u, v, cx0, cy0, cx1, cy1, 14); };
    paint(c, shape(c, card), hex(0xFFFFFF, 0.05f));
    paint(c, shape(c, [&](float u, float v) { return sd_inner_ring(card(u, v), 1.0f); }), hex(0xF4EAD0, 0.16f));

    // Capitals at least 14 units tall: 9 CSS px on a phone held sideways.
    TextStyle head = fit(f.bold, "HOW TO PLAY", 14, 400, 1.0f, 3.0f);
    TextLook hl;
    hl.shadow = hex(0x000000, 0.6f);
    hl.shadow_blur = 1.0f;
    hl.shadow_dy = 1.5f;
    draw_text(c, text_centred(c, head, "HOW TO PLAY", W * 0.5f, cy0 + 18), hl, kGold);

    const std::vector<std::string> steps = {
        "Tap the board to aim",
        "Tap to stop the sideways gauge",
        "Tap to stop the up-and-down gauge and throw",
        "First to exactly zero on a double wins",
    };
    const float num_x = 168, text_x = 194, right = cx1 - 24;
    float cap = 14.5f;
    for (const std::string& s : steps) {
        TextStyle t = fit(f.regular, s, cap, right - text_x);
        cap = std::min(cap, t.em * f.regular.cap);
    }
    TextStyle body{&f.regular, cap / f.regular.cap, 1.0f, 0.0f};
    TextStyle num_style = fit(f.bold, "0", 11, 100);
    TextLook bl;
    bl.shadow = hex(0x000000, 0.6f);
    bl.shadow_blur = 0.8f;
    bl.shadow_dy = 1.2f;
    const float badge_r = 10.0f;
    for (size_t i = 0; i < steps.size(); ++i) {
        float baseline = cy0 + 50 + 25.0f * i;
        float mid = baseline - cap * 0.5f;
        Col badge = i % 2 == 0 ? kRed : kGreen;
        paint(c, blur(shape(c, [&](float u, float v) { return sd_circle(u, v, num_x, mid + 1.2f, badge_r); }), 1.0f),
              hex(0x000000, 0.5f));
        paint(c, shape(c, [&](float u, float v) { return sd_circle(u, v, num_x, mid, badge_r); }),
              vgrad(mix(badge, hex(0xFFFFFF), 0.2f), darker(badge, 0.25f), mid - badge_r, mid + badge_r));
        paint(c, shape(c, [&](float u, float v) { return sd_inner_ring(sd_circle(u, v, num_x, mid, badge_r), 1.0f); }),
              hex(0xF4EAD0, 0.55f));
        std::string n = std::to_string(i + 1);
        draw_text(c, text_centred(c, num_style, n, num_x, mid), bl, kCream);
        draw_text(c, text_at(c, body, steps[i], text_x, baseline), bl, kCream);
    }

    draw_divider(c, 140, 660, 580);
    save(c, dir, "start_screen.png");
}

// ---------------------------------------------------------------------------
// The start screen's choices

// The face of a choice of the start screen's options row: a slate face with a gold rim that
// sinks onto its lip while pressed. What the choice sets and its value the game writes on it
// as it runs (game/MatchScreens.cpp), so one face serves every choice.
void make_option_face(const std::filesystem::path& dir) {
    const int w = static_cast<int>(game::layout::optionButtonWidth),
              h = static_cast<int>(game::layout::optionButtonHeight);
    for (const bool pressed : {false, true}) {
        Canvas c(w, h);
        const float W = static_cast<float>(w), H = static_cast<float>(h);
        const float lip = 3.0f, R = 9.0f;
        const float fy0 = pressed ? lip : 0.0f, fy1 = pressed ? H : H - lip;
        auto face = [&](float u, float v) { return sd_rrect(u, v, 0, fy0, W, fy1, R); };
        if (!pressed)
            paint(c, shape(c, [&](float u, float v) { return sd_rrect(u, v, 0, lip, W, H, R); }), hex(0x0B0F1C));
        Mask fm = shape(c, face);
        paint(c, fm, vgrad(pressed ? hex(0x2A3350) : hex(0x3E4A6E), pressed ? hex(0x222A44) : hex(0x262F4C), fy0, fy1));
        paint(c, shape(c, [&](float u, float v) { return sd_inner_ring(face(u, v), 1.2f); }), with_alpha(kGold, 0.75f));
        if (pressed) {
            Mask in = shape(c, [&](float u, float v) { return face(u, v - 2.0f) + 2.0f; });
            paint(c, multiply(fm, invert(blur(in, 1.4f))), hex(0x000000, 0.5f));
        }
        save(c, dir, pressed ? "option_face_pressed.png" : "option_face.png");
    }
}

// A leg of a match: a gold disc when won, a dark ring when still to win.
void make_leg_mark(const std::filesystem::path& dir, const std::string& name, bool won) {
    Canvas c(16, 16);
    auto disc = [](float u, float v) { return sd_circle(u, v, 8, 8, 6.5f); };
    paint(c, blur(shape(c, [&](float u, float v) { return disc(u, v - 0.8f); }), 0.8f), hex(0x000000, 0.6f));
    if (won) {
        paint(c, shape(c, disc), vgrad(hex(0xFFE08A), darker(kGold, 0.2f), 1.5f, 14.5f));
        paint(c, shape(c, [&](float u, float v) { return sd_inner_ring(disc(u, v), 1.0f); }), darker(kGold, 0.5f));
    } else {
        paint(c, shape(c, disc), hex(0x10131F, 0.85f));
        paint(c, shape(c, [&](float u, float v) { return sd_inner_ring(disc(u, v), 1.2f); }), with_alpha(kCream, 0.7f));
    }
    save(c, dir, name);
}

// ---------------------------------------------------------------------------
// The tour's opponents: a face each, drawn from a few parts (hair, glasses, beard, mouth) over
// a plate in the opponent's colour. 80x80 in the reference layout.

struct FaceLook {
    Col plate, skin, hair, shirt;
    enum Hair { Bald, Short, Long, Bun, Spiky, Curly, Slick } hairStyle;
    enum Chin { Clean, Moustache, Beard, Stubble } chin;
    enum Mouth { Smile, Grin, Flat, Smirk } mouth;
    bool glasses;
    bool earrings;
    bool goldFrame;
};

float sd_ellipse(float u, float v, float cx, float cy, float rx, float ry) {
    return (std::hypot((u - cx) / rx, (v - cy) / ry) - 1.0f) * std::min(rx, ry);
}

void draw_face_hair_back(Canvas& c, const FaceLook& f) {
    if (f.hairStyle == FaceLook::Long)
        paint(c, shape(c, [](float u, float v) { return std::max(sd_ellipse(u, v, 40, 40, 23, 28), v - 62.0f); }),
              f.hair);
    if (f.hairStyle == FaceLook::Bun)
        paint(c, shape(c, [](float u, float v) { return sd_circle(u, v, 40, 11, 8); }), f.hair);
}

void draw_face_hair_front(Canvas& c, const FaceLook& f) {
    const auto cap = [](float u, float v, float low) {  // the hair over the top of the head
        return std::max(sd_ellipse(u, v, 40, 31, 19, 17), v - low);
    };
    switch (f.hairStyle) {
        case FaceLook::Bald:
            // A fringe of hair round the sides, and the light on the top of the head.
            paint(c,
                  shape(c,
                        [](float u, float v) {
                            return std::min(sd_ellipse(u, v, 23.5f, 34, 3.5f, 7), sd_ellipse(u, v, 56.5f, 34, 3.5f, 7));
                        }),
                  f.hair);
            paint(c, blur(shape(c, [](float u, float v) { return sd_ellipse(u, v, 34, 20, 6, 3); }), 1.2f),
                  hex(0xFFFFFF, 0.35f));
            break;
        case FaceLook::Short:
        case FaceLook::Bun:
            paint(c,
                  shape(c, [&](float u, float v) { return std::max(cap(u, v, 27), -sd_ellipse(u, v, 44, 31, 12, 5)); }),
                  f.hair);
            break;
        case FaceLook::Long:
            paint(c,
                  shape(c, [&](float u, float v) { return std::max(cap(u, v, 26), -sd_ellipse(u, v, 46, 30, 14, 5)); }),
                  f.hair);
            break;
        case FaceLook::Spiky: {
            std::vector<Pt> spikes = {{21, 32}};
            for (int i = 0; i <= 6; ++i) {
                const float x = 22.0f + 6.0f * static_cast<float>(i);
                spikes.push_back({x, i % 2 ? 16.0f : 7.0f});
            }
            spikes.push_back({59, 32});
            spikes.push_back({52, 24});
            spikes.push_back({28, 24});
            paint(c, shape(c, [&](float u, float v) { return std::min(sd_polygon(u, v, spikes), cap(u, v, 24)); }),
                  f.hair);
            break;
        }
        case FaceLook::Curly:
            paint(c,
                  shape(c,
                        [](float u, float v) {
                            float d = 1e9f;
                            for (int i = 0; i < 9; ++i) {
                                const float a =
                                    static_cast<float>(M_PI) * (0.95f + 1.1f * static_cast<float>(i) / 8.0f);
                                d = std::min(d, sd_circle(u, v, 40 + 19 * std::cos(a), 33 + 19 * std::sin(a), 6));
                            }
                            return d;
                        }),
                  f.hair);
            break;
        case FaceLook::Slick:
            paint(c,
                  shape(c, [&](float u, float v) { return std::max(cap(u, v, 25), -sd_ellipse(u, v, 30, 27, 10, 3)); }),
                  f.hair);
            paint(c,
                  shape(c,
                        [](float u, float v) {
                            return sd_inner_ring(sd_ellipse(u, v, 42, 30, 15, 12), 0.8f) + std::max(0.0f, v - 22.0f);
                        }),
                  hex(0xFFFFFF, 0.25f));
            break;
    }
}

void draw_face_mouth(Canvas& c, const FaceLook& f) {
    const Col lips = hex(0x7A2222);
    switch (f.mouth) {
        case FaceLook::Smile:
            paint(c,
                  shape(c,
                        [](float u, float v) {
                            return std::max(sd_ellipse(u, v, 40, 48, 7, 4.5f), -sd_ellipse(u, v, 40, 45.5f, 8, 4));
                        }),
                  lips);
            break;
        case FaceLook::Grin:
            paint(c, shape(c, [](float u, float v) { return std::max(sd_ellipse(u, v, 40, 47, 7.5f, 5), 47.0f - v); }),
                  lips);
            paint(c,
                  shape(c, [](float u,
                              float v) { return std::max(sd_ellipse(u, v, 40, 47, 6.2f, 3.8f), 47.0f - v) + 0.0f; }),
                  hex(0xFFFFFF));
            paint(c,
                  shape(c, [](float u, float v) { return std::max(sd_ellipse(u, v, 40, 47, 6.2f, 3.8f), 49.0f - v); }),
                  lips);
            break;
        case FaceLook::Flat:
            paint(c, shape(c, [](float u, float v) { return sd_rrect(u, v, 35, 48, 45, 49.6f, 0.8f); }), lips);
            break;
        case FaceLook::Smirk:
            paint(c,
                  shape(c,
                        [](float u, float v) {
                            return std::max(sd_ellipse(u, v, 42, 47, 6, 3.5f), -sd_ellipse(u, v, 40.5f, 45, 7, 3.3f));
                        }),
                  lips);
            break;
    }
}

void draw_face(const std::filesystem::path& dir, const std::string& name, const FaceLook& f) {
    Canvas c(80, 80);
    const auto plate = [](float u, float v) { return sd_rrect(u, v, 1, 1, 79, 79, 10); };
    paint(c, shape(c, plate), vgrad(mix(f.plate, hex(0xFFFFFF), 0.25f), darker(f.plate, 0.45f), 0, 80));
    const Mask inside = shape(c, [&](float u, float v) { return plate(u, v) + 1.0f; });
    Canvas figure(80, 80);

    draw_face_hair_back(figure, f);
    // Shoulders and neck, with the head's shadow on the neck.
    paint(figure, shape(figure, [](float u, float v) { return sd_ellipse(u, v, 40, 86, 34, 24); }),
          vgrad(f.shirt, darker(f.shirt, 0.35f), 62, 80));
    paint(figure, shape(figure, [](float u, float v) { return sd_rrect(u, v, 33, 48, 47, 66, 5); }),
          darker(f.skin, 0.12f));
    paint(figure, shape(figure, [](float u, float v) { return sd_ellipse(u, v, 40, 66, 8, 3.5f); }),
          darker(f.skin, 0.12f));
    paint(figure, blur(shape(figure, [](float u, float v) { return sd_ellipse(u, v, 40, 55, 13, 4); }), 1.5f),
          hex(0x000000, 0.25f));
    // Ears, head and a little shade down the right side.
    for (const float x : {22.5f, 57.5f})
        paint(figure, shape(figure, [x](float u, float v) { return sd_ellipse(u, v, x, 39, 3.6f, 5.5f); }), f.skin);
    const auto head = [](float u, float v) { return sd_ellipse(u, v, 40, 37, 17, 21); };
    paint(figure, shape(figure, head), f.skin);
    paint(figure,
          multiply(shape(figure, head),
                   blur(shape(figure, [](float u, float v) { return sd_ellipse(u, v, 58, 40, 7, 22); }), 3)),
          darker(f.skin, 0.3f), 0.5f);
    if (f.earrings)
        for (const float x : {22.5f, 57.5f})
            paint(figure, shape(figure, [x](float u, float v) { return sd_circle(u, v, x, 46, 1.6f); }), kGold);
    // The chin's hair goes under the eyes and nose.
    const auto jaw = [&](float u, float v) { return std::max(head(u, v), 42.0f - v); };
    if (f.chin == FaceLook::Beard)
        paint(figure,
              shape(figure,
                    [&](float u, float v) {
                        return std::max(std::min(jaw(u, v), sd_ellipse(u, v, 40, 52, 16, 8)),
                                        -sd_ellipse(u, v, 40, 48, 7, 3.5f));
                    }),
              f.hair);
    if (f.chin == FaceLook::Stubble) paint(figure, shape(figure, jaw), f.hair, 0.3f);
    // Eyes, brows and nose.
    for (const float x : {33.0f, 47.0f}) {
        paint(figure, shape(figure, [x](float u, float v) { return sd_ellipse(u, v, x, 35, 3.6f, 2.6f); }),
              hex(0xFFFFFF));
        paint(figure, shape(figure, [x](float u, float v) { return sd_circle(u, v, x + 0.4f, 35.3f, 1.8f); }),
              hex(0x2A1E14));
        paint(figure, shape(figure, [x](float u, float v) { return sd_circle(u, v, x + 1.0f, 34.6f, 0.55f); }),
              hex(0xFFFFFF));
        paint(figure, shape(figure, [x](float u, float v) { return sd_rrect(u, v, x - 4, 29.3f, x + 4, 31, 0.9f); }),
              darker(f.hair, 0.15f));
    }
    paint(figure, shape(figure, [](float u, float v) { return sd_ellipse(u, v, 40.6f, 42, 2.2f, 3.4f); }),
          darker(f.skin, 0.22f), 0.7f);
    if (f.chin == FaceLook::Moustache)
        paint(figure, shape(figure, [](float u, float v) { return sd_ellipse(u, v, 40, 45.6f, 7, 2.2f); }), f.hair);
    draw_face_mouth(figure, f);
    if (f.glasses)
        for (const float x : {33.0f, 47.0f}) {
            paint(figure,
                  shape(figure, [x](float u, float v) { return sd_inner_ring(sd_circle(u, v, x, 35, 5.4f), 1.1f); }),
                  hex(0x1A1A1A));
            paint(figure, shape(figure, [](float u, float v) { return sd_rrect(u, v, 38, 34, 42, 35, 0.4f); }),
                  hex(0x1A1A1A));
        }
    draw_face_hair_front(figure, f);

    // The figure stays inside the plate; the plate gets a frame (gold for the champion).
    for (size_t i = 0; i < figure.p.size(); ++i) figure.p[i] *= inside.v[i / 4];
    for (size_t i = 0; i < c.p.size(); i += 4) {
        const float a = figure.p[i + 3];
        for (size_t k = 0; k < 4; ++k) c.p[i + k] = figure.p[i + k] + c.p[i + k] * (1.0f - a);
    }
    paint(c, shape(c, [&](float u, float v) { return sd_inner_ring(plate(u, v), f.goldFrame ? 3.0f : 2.0f); }),
          f.goldFrame ? kGold : hex(0x0A0D16, 0.85f));
    save(c, dir, name);
}

// The eight faces in the tour's order, from the pub beginner to the champion.
void make_tour_faces(const Fonts& f, const std::filesystem::path& dir) {
    using F = FaceLook;
    const FaceLook faces[] = {
        {hex(0x4E8A5A), hex(0xF1C7A5), hex(0x9A948C), hex(0x3F6E3A), F::Bald, F::Clean, F::Smile, true, false, false},
        {hex(0x8A5AA8), hex(0xF5D0B5), hex(0xA8452A), hex(0x6B3E8E), F::Long, F::Clean, F::Smile, false, true, false},
        {hex(0xB8483E), hex(0xE3AE8A), hex(0x3A2A1E), hex(0xA02828), F::Bald, F::Beard, F::Grin, false, false, false},
        {hex(0x2F8C8C), hex(0xB07A52), hex(0x15110F), hex(0x1F6F74), F::Bun, F::Clean, F::Smirk, false, true, false},
        {hex(0x3A5A9A), hex(0xEEC2A0), hex(0xD8B860), hex(0x23386A), F::Short, F::Moustache, F::Flat, false, false,
         false},
        {hex(0xC8702E), hex(0xF7D6BE), hex(0xC0522A), hex(0xA85A1E), F::Curly, F::Clean, F::Smirk, true, false, false},
        {hex(0x4A4A58), hex(0xC28A60), hex(0x181414), hex(0x1C1C22), F::Spiky, F::Stubble, F::Grin, false, false,
         false},
        {hex(0xB08A28), hex(0xD8A07A), hex(0x2C2420), hex(0x1A1A1A), F::Slick, F::Beard, F::Smirk, false, false, true},
    };
    int n = 1;
    for (const FaceLook& face : faces) draw_face(dir, "tour_face_" + std::to_string(n++) + ".png", face);
    // Over the faces of those not yet met: dimmed, with a question mark.
    Canvas shade(80, 80);
    const auto plate = [](float u, float v) { return sd_rrect(u, v, 1, 1, 79, 79, 10); };
    paint(shade, shape(shade, plate), hex(0x0A0D16, 0.72f));
    const TextStyle mark = fit(f.bold, "?", 34.0f, 60.0f);
    draw_text(shade, text_centred(shade, mark, "?", 40, 40), TextLook{}, with_alpha(kCream, 0.75f));
    save(shade, dir, "tour_face_shade.png");
}

}  // namespace

// ---------------------------------------------------------------------------
// Numbers of the board's number ring

// The board's numbers in one image, five across and four down from 1 to 20, so the whole number
// ring is drawn in one go: light metal figures on a clear background for the dark ring.
void make_board_numbers(const Fonts& f, const std::filesystem::path& dir) {
    const float W = 40, H = 30;
    const TextStyle st = fit(f.bold, "20", 20.0f, W - 4.0f);
    Canvas c(static_cast<int>(W * 5), static_cast<int>(H * 4));
    for (int n = 1; n <= 20; ++n) {
        const float cx = W * (static_cast<float>((n - 1) % 5) + 0.5f),
                    cy = H * (static_cast<float>((n - 1) / 5) + 0.5f);
        const std::string text = std::to_string(n);
        const Mask glyphs = text_centred(c, st, text, cx, cy);
        draw_text(c, glyphs, TextLook{}, [&](float, float v) {
            // Brushed metal: lighter at the top of each figure, darker below.
            const float t = clamp01((v - (cy - 10.0f)) / 20.0f);
            return mix(hex(0xFFFFFF), hex(0xA8AEB8), t);
        });
    }
    save(c, dir, "board_numbers.png");
}

// ---------------------------------------------------------------------------
// Call-outs

// Big slanted words with a bright outline, for the moments of a leg.
void make_callout(const Fonts& f, const std::filesystem::path& dir, const std::string& name, const std::string& text,
                  Col top, Col bottom, Col outline) {
    const float W = 360, H = 96;
    Canvas c(static_cast<int>(W), static_cast<int>(H));
    const TextStyle st = fit(f.bold, text, 58.0f, W - 24.0f, 1.0f, 2.0f);
    TextLook look;
    look.shadow = hex(0x000000, 0.8f);
    look.shadow_blur = 3.0f;
    look.shadow_dy = 4.0f;
    look.outline = outline;
    look.outline_width = 4.0f;
    const Ink ink = measure(st, text);
    const float y0 = H * 0.5f - ink.height() * 0.5f, y1 = H * 0.5f + ink.height() * 0.5f;
    draw_text(c, text_centred(c, st, text, W * 0.5f, H * 0.5f), look, vgrad(top, bottom, y0, y1));
    save(c, dir, name);
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--icons") {
        try {
            art::writeAppIcons(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "make_art: %s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [FONT_DIR]\n", argv[0]);
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        const std::filesystem::path fonts = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
        std::filesystem::create_directories(out);
        const Fonts f{Font((fonts / "DejaVuSans-Bold.ttf").string()), Font((fonts / "DejaVuSans.ttf").string())};

        make_drawn_images(f, out);

        make_gauge_bar(out, false);
        make_gauge_bar(out, true);
        make_gauge_marker(out, false);
        make_gauge_marker(out, true);

        make_start_screen(f, out);
        make_board_numbers(f, out);
        make_callout(f, out, "callout_bust.png", "BUST", hex(0xFFD0C8), hex(0xE02A2A), hex(0x2A0505));
        make_callout(f, out, "callout_180.png", "180!", hex(0xFFF6C8), hex(0xF0A818), hex(0x2A1A02));
        make_callout(f, out, "callout_game_shot.png", "GAME SHOT", hex(0xFFFFFF), hex(0x5FD68A), hex(0x0A2A14));

        // Matches of several legs and games of two.
        make_leg_mark(out, "leg_mark_won.png", true);
        make_leg_mark(out, "leg_mark_open.png", false);
        // The start screen's choices.
        make_option_face(out);

        make_tour_faces(f, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_art: %s\n", e.what());
        return 1;
    }
    return 0;
}
