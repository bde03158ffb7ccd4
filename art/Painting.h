// Drawing in code, for the art tools and for the browser, which draws some of the game's images
// at start-up rather than downloading them: shapes described by signed distance functions in the
// units of the 800x600 layout, turned into anti-aliased coverage masks and painted onto a
// premultiplied canvas of kScale pixels a unit. Nothing depends on time or randomness, so the
// same drawing gives the same bytes everywhere.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace art {

constexpr float kScale = 2.0f;  // pixels per reference unit
constexpr float kPi = 3.14159265358979323846f;

// ---------------------------------------------------------------------------
// Colours and small maths helpers

struct Col {
    float r, g, b, a;
};

constexpr Col hex(uint32_t rgb, float a = 1.0f) {
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}

inline float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }

inline float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

inline Col mix(Col a, Col b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

inline Col with_alpha(Col c, float a) { return {c.r, c.g, c.b, a}; }

inline Col darker(Col c, float k) { return mix(c, hex(0x000000, c.a), k); }

// Vertical two-colour gradient between reference y0 and y1.
inline auto vgrad(Col top, Col bottom, float y0, float y1) {
    return [=](float, float v) { return mix(top, bottom, clamp01((v - y0) / (y1 - y0))); };
}

// ---------------------------------------------------------------------------
// Signed distance functions, all in reference units, negative inside.

inline float sd_rrect(float u, float v, float x0, float y0, float x1, float y1, float r) {
    float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
    float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f;
    r = std::min({r, hx, hy});
    float qx = std::fabs(u - cx) - (hx - r);
    float qy = std::fabs(v - cy) - (hy - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

inline float sd_circle(float u, float v, float cx, float cy, float r) { return std::hypot(u - cx, v - cy) - r; }

struct Pt {
    float x, y;
};

// Exact distance to a simple polygon (convex or not).
inline float sd_polygon(float u, float v, const std::vector<Pt>& p) {
    float d = (u - p[0].x) * (u - p[0].x) + (v - p[0].y) * (v - p[0].y);
    float s = 1.0f;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i, ++i) {
        float ex = p[j].x - p[i].x, ey = p[j].y - p[i].y;
        float wx = u - p[i].x, wy = v - p[i].y;
        float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        float bx = wx - ex * t, by = wy - ey * t;
        d = std::min(d, bx * bx + by * by);
        bool c1 = v >= p[i].y, c2 = v<p[j].y, c3 = ex * wy> ey * wx;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

// A ring of the given width whose outer edge follows the shape's outline.
inline float sd_inner_ring(float d, float width) { return std::fabs(d + width * 0.5f) - width * 0.5f; }

inline std::vector<Pt> star(float cx, float cy, float r_out, float r_in, int points) {
    std::vector<Pt> p;
    for (int i = 0; i < points * 2; ++i) {
        float a = kPi * i / points - kPi / 2.0f;
        float r = (i % 2 == 0) ? r_out : r_in;
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return p;
}

// ---------------------------------------------------------------------------
// Coverage masks and the canvas

struct Mask {
    int w = 0, h = 0;
    std::vector<float> v;
    // Every pixel outside this box (inclusive) is clear, so painting skips it: the whole mask
    // unless the mask was made knowing better (distance_shape, multiply).
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    Mask(int w_, int h_) : w(w_), h(h_), v(static_cast<size_t>(w_) * h_, 0.0f), x1(w_ - 1), y1(h_ - 1) {}
    float get(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
        return v[static_cast<size_t>(y) * w + x];
    }
    float& at(int x, int y) { return v[static_cast<size_t>(y) * w + x]; }
};

struct Canvas {
    int w, h;
    std::vector<float> p;  // premultiplied RGBA
    Canvas(int wref, int href) : w(pixels(wref)), h(pixels(href)), p(static_cast<size_t>(w) * h * 4, 0.0f) {}
    // A canvas's pixels across `units` reference units, known without making one.
    static int pixels(int units) { return static_cast<int>(units * kScale); }
    Mask blank() const { return Mask(w, h); }
};

inline float ref(int px) { return (px + 0.5f) / kScale; }

template <class F>
Mask shape(const Canvas& c, F sdf) {
    Mask m = c.blank();
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) m.at(x, y) = clamp01(0.5f - sdf(ref(x), ref(y)) * kScale);
    return m;
}

// shape() for a signed distance that changes by at most one unit per unit moved (an exact
// distance, and the max, min, absolute value or offset of such): blocks of 8x8 pixels that lie
// wholly inside or outside the edge's smoothing are filled at once, with the very values their
// pixels would get, and only the blocks along the edge are worked out pixel by pixel. The browser
// draws its images so at start-up.
template <class F>
Mask distance_shape(const Canvas& c, F sdf) {
    constexpr int block = 8;
    // From a block's centre to its farthest pixel centre, in pixels, and a little for rounding.
    const float reach = (block / 2 - 0.5f) * 1.41421356f + 0.01f;
    Mask m = c.blank();
    int x0 = c.w, y0 = c.h, x1 = -1, y1 = -1;
    for (int by = 0; by < c.h; by += block)
        for (int bx = 0; bx < c.w; bx += block) {
            const int ex = std::min(bx + block, c.w), ey = std::min(by + block, c.h);
            const float centre = sdf((bx + block / 2) / kScale, (by + block / 2) / kScale) * kScale;
            if (centre - reach >= 0.5f) continue;  // clear
            x0 = std::min(x0, bx);
            y0 = std::min(y0, by);
            x1 = std::max(x1, ex - 1);
            y1 = std::max(y1, ey - 1);
            if (centre + reach <= -0.5f) {  // covered
                for (int y = by; y < ey; ++y)
                    for (int x = bx; x < ex; ++x) m.at(x, y) = 1.0f;
                continue;
            }
            for (int y = by; y < ey; ++y)
                for (int x = bx; x < ex; ++x) m.at(x, y) = clamp01(0.5f - sdf(ref(x), ref(y)) * kScale);
        }
    m.x0 = x0, m.y0 = y0, m.x1 = x1, m.y1 = y1;
    return m;
}

template <class F>
void paint(Canvas& c, const Mask& m, F colour_at, float opacity = 1.0f) {
    for (int y = std::max(0, m.y0); y <= std::min(c.h - 1, m.y1); ++y)
        for (int x = std::max(0, m.x0); x <= std::min(c.w - 1, m.x1); ++x) {
            float cov = m.get(x, y);
            if (cov <= 0.0f) continue;
            Col k = colour_at(ref(x), ref(y));
            float a = clamp01(cov * k.a * opacity);
            float* px = &c.p[(static_cast<size_t>(y) * c.w + x) * 4];
            px[0] = k.r * a + px[0] * (1.0f - a);
            px[1] = k.g * a + px[1] * (1.0f - a);
            px[2] = k.b * a + px[2] * (1.0f - a);
            px[3] = a + px[3] * (1.0f - a);
        }
}

inline void paint(Canvas& c, const Mask& m, Col k, float opacity = 1.0f) {
    paint(
        c, m, [k](float, float) { return k; }, opacity);
}

inline Mask multiply(const Mask& a, const Mask& b) {
    Mask m(a.w, a.h);
    for (size_t i = 0; i < m.v.size(); ++i) m.v[i] = a.v[i] * b.v[i];
    m.x0 = std::max(a.x0, b.x0), m.y0 = std::max(a.y0, b.y0);
    m.x1 = std::min(a.x1, b.x1), m.y1 = std::min(a.y1, b.y1);
    return m;
}

inline Mask invert(const Mask& a) {
    Mask m(a.w, a.h);
    for (size_t i = 0; i < m.v.size(); ++i) m.v[i] = 1.0f - a.v[i];
    return m;
}

// Separable Gaussian blur; sigma in reference units.
inline Mask blur(const Mask& src, float sigma_ref) {
    float sigma = sigma_ref * kScale;
    int r = static_cast<int>(std::ceil(sigma * 3.0f));
    std::vector<float> k(2 * r + 1);
    float sum = 0.0f;
    for (int i = -r; i <= r; ++i) sum += k[i + r] = std::exp(-0.5f * i * i / (sigma * sigma));
    for (float& x : k) x /= sum;
    Mask tmp(src.w, src.h), out(src.w, src.h);
    // Only what lies within reach of the mask's ink can be other than clear (text's shadow is a
    // small part of its image); the browser draws these at start-up, so the rest is skipped.
    int x0 = src.w, y0 = src.h, x1 = -1, y1 = -1;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            if (src.v[static_cast<size_t>(y) * src.w + x] != 0.0f) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) return out;
    const int left = std::max(0, x0 - r), right = std::min(src.w - 1, x1 + r);
    // Away from the image's edges the taps are read directly, in the same order.
    for (int y = y0; y <= y1; ++y)
        for (int x = left; x <= right; ++x) {
            float s = 0.0f;
            if (x >= r && x + r < src.w) {
                const float* row = &src.v[static_cast<size_t>(y) * src.w + x - r];
                for (int i = 0; i <= 2 * r; ++i) s += k[i] * row[i];
            } else {
                for (int i = -r; i <= r; ++i) s += k[i + r] * src.get(x + i, y);
            }
            tmp.at(x, y) = s;
        }
    for (int y = std::max(0, y0 - r); y <= std::min(src.h - 1, y1 + r); ++y)
        for (int x = left; x <= right; ++x) {
            float s = 0.0f;
            if (y >= r && y + r < src.h) {
                const float* column = &tmp.v[static_cast<size_t>(y - r) * tmp.w + x];
                for (int i = 0; i <= 2 * r; ++i) s += k[i] * column[static_cast<size_t>(i) * tmp.w];
            } else {
                for (int i = -r; i <= r; ++i) s += k[i + r] * tmp.get(x, y + i);
            }
            out.at(x, y) = s;
        }
    return out;
}

// Moves a mask by a whole number of pixels (offset given in reference units).
inline Mask shifted(const Mask& src, float dx_ref, float dy_ref) {
    int dx = static_cast<int>(std::lround(dx_ref * kScale));
    int dy = static_cast<int>(std::lround(dy_ref * kScale));
    Mask out(src.w, src.h);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x) out.at(x, y) = src.get(x - dx, y - dy);
    return out;
}

// Grows a mask by r reference units with a soft edge; used for text outlines.
inline Mask dilate(const Mask& src, float r_ref) {
    float r = r_ref * kScale;
    int ir = static_cast<int>(std::ceil(r + 0.5f));
    struct Tap {
        int dx, dy;
        float w;
    };
    std::vector<Tap> taps;
    for (int dy = -ir; dy <= ir; ++dy)
        for (int dx = -ir; dx <= ir; ++dx) {
            float w = clamp01(r + 0.5f - std::hypot(static_cast<float>(dx), static_cast<float>(dy)));
            if (w > 0.0f) taps.push_back({dx, dy, w});
        }
    int x0 = src.w, y0 = src.h, x1 = -1, y1 = -1;
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            if (src.get(x, y) > 0.0f) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    Mask out(src.w, src.h);
    if (x1 < 0) return out;
    for (int y = std::max(0, y0 - ir); y <= std::min(src.h - 1, y1 + ir); ++y)
        for (int x = std::max(0, x0 - ir); x <= std::min(src.w - 1, x1 + ir); ++x) {
            float m = 0.0f;
            for (const Tap& t : taps) m = std::max(m, src.get(x + t.dx, y + t.dy) * t.w);
            out.at(x, y) = m;
        }
    return out;
}

// Text with an optional soft drop shadow and outline under a fill.
struct TextLook {
    Col shadow = hex(0x000000, 0.0f);
    float shadow_blur = 1.0f, shadow_dx = 0.0f, shadow_dy = 1.0f;
    Col outline = hex(0x000000, 0.0f);
    float outline_width = 0.0f;
};

template <class F>
void draw_text(Canvas& c, const Mask& glyphs, const TextLook& look, F fill) {
    Mask body = glyphs;
    if (look.outline_width > 0.0f && look.outline.a > 0.0f) body = dilate(glyphs, look.outline_width);
    if (look.shadow.a > 0.0f)
        paint(c, blur(shifted(body, look.shadow_dx, look.shadow_dy), look.shadow_blur), look.shadow);
    if (look.outline_width > 0.0f && look.outline.a > 0.0f) paint(c, body, look.outline);
    paint(c, glyphs, fill);
}

inline void draw_text(Canvas& c, const Mask& glyphs, const TextLook& look, Col fill) {
    draw_text(c, glyphs, look, [fill](float, float) { return fill; });
}

// The rows of a mask that hold ink, in reference units from the top: from the top of the first
// to the foot of the last (0, 0 for a clear mask).
inline std::pair<float, float> ink_rows(const Mask& m) {
    int first = -1, last = -1;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.v[static_cast<size_t>(y) * m.w + x] > 0.0f) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    if (first < 0) return {0.0f, 0.0f};
    return {static_cast<float>(first) / kScale, static_cast<float>(last + 1) / kScale};
}

// ---------------------------------------------------------------------------
// Palette

inline constexpr Col kNavyTop = hex(0x27314A);
inline constexpr Col kNavyBottom = hex(0x131A2A);
inline constexpr Col kWindowTop = hex(0x04070D);
inline constexpr Col kWindowBottom = hex(0x0B1222);
inline constexpr Col kCream = hex(0xF4EAD0);
inline constexpr Col kInk = hex(0x0A0D16);
inline constexpr Col kRed = hex(0xD0343C);
inline constexpr Col kGreen = hex(0x2F9E57);
inline constexpr Col kGold = hex(0xE8B43A);
inline constexpr Col kBoardBlack = hex(0x161616);
inline constexpr Col kBoardCream = hex(0xEFE3C4);

// ---------------------------------------------------------------------------
// Output

// std::lround of a value from 0 to 255: half away from zero, exactly (the sum is exact in double).
inline unsigned char to_byte(float v) { return static_cast<unsigned char>(static_cast<int>(double(v) + 0.5)); }

// The canvas as 8-bit RGBA rows from the top, straight (not premultiplied) alpha.
inline std::vector<unsigned char> to_rgba(const Canvas& c) {
    const size_t n = static_cast<size_t>(c.w) * c.h;
    std::vector<unsigned char> out(n * 4, 0);
    for (size_t i = 0; i < n; ++i) {
        float a = clamp01(c.p[i * 4 + 3]);
        unsigned char a8 = to_byte(a * 255.0f);
        out[i * 4 + 3] = a8;
        if (a8 == 0) continue;
        for (int k = 0; k < 3; ++k) out[i * 4 + k] = to_byte(clamp01(c.p[i * 4 + k] / a) * 255.0f);
    }
    // Fully transparent pixels next to opaque ones take their neighbours'
    // colour, so scaled-down textures do not get dark fringes at the edges.
    std::vector<unsigned char> known(n);
    for (size_t i = 0; i < n; ++i) known[i] = out[i * 4 + 3] != 0;
    for (int pass = 0; pass < 4; ++pass) {
        std::vector<unsigned char> next = known;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                size_t i = static_cast<size_t>(y) * c.w + x;
                if (known[i]) continue;
                int sum[3] = {0, 0, 0}, cnt = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        int xx = x + dx, yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= c.w || yy >= c.h) continue;
                        size_t j = static_cast<size_t>(yy) * c.w + xx;
                        if (!known[j]) continue;
                        for (int k = 0; k < 3; ++k) sum[k] += out[j * 4 + k];
                        ++cnt;
                    }
                if (cnt == 0) continue;
                for (int k = 0; k < 3; ++k) out[i * 4 + k] = static_cast<unsigned char>((sum[k] + cnt / 2) / cnt);
                next[i] = 1;
            }
        known.swap(next);
    }
    return out;
}

}  // namespace art
