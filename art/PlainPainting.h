// Drawing in straight (not premultiplied) alpha, pixel by pixel: the look of the text the game
// writes as it runs, of the plates it sits on and of the slate buttons of the statistics, the
// practice games and the tour. The text-art tool draws with it, and so does the browser, which
// draws the slate buttons at start-up (art/DrawnImages.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace art::plain {

struct Colour {
    float r, g, b;
};
inline Colour hex(uint32_t rgb) {
    return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f};
}

// Straight (not premultiplied) RGBA in floats.
struct Image {
    int w, h;
    std::vector<float> p;
    Image(int width, int height) : w(width), h(height), p(size_t(width) * size_t(height) * 4, 0.0f) {}
    float* at(int x, int y) { return &p[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
    // Lays `colour` at `alpha` over what is there.
    void blend(int x, int y, Colour c, float alpha) {
        if (x < 0 || y < 0 || x >= w || y >= h || alpha <= 0) return;
        float* d = at(x, y);
        const float a = alpha + d[3] * (1 - alpha);
        if (a <= 0) return;
        const float k = alpha / a;
        d[0] = d[0] + (c.r - d[0]) * k;
        d[1] = d[1] + (c.g - d[1]) * k;
        d[2] = d[2] + (c.b - d[2]) * k;
        d[3] = a;
    }
};

// The image as 8-bit RGBA rows from the top.
inline std::vector<unsigned char> to_rgba(const Image& image) {
    std::vector<unsigned char> out(image.p.size());
    // std::lround of a value from 0 to 255, exactly (the sum is exact in double), without the
    // library call, which costs the browser more than the rest of the loop.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] =
            static_cast<unsigned char>(static_cast<int>(double(std::clamp(image.p[i], 0.0f, 1.0f) * 255.0f) + 0.5));
    // Clear pixels take the colour of the nearest ink, so scaled text gets no dark fringe from them.
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<unsigned char> next = out;
        for (int y = 0; y < image.h; ++y)
            for (int x = 0; x < image.w; ++x) {
                const size_t i = (size_t(y) * size_t(image.w) + size_t(x)) * 4;
                if (out[i + 3] != 0 || (out[i] | out[i + 1] | out[i + 2]) != 0) continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= image.w || yy >= image.h) continue;
                        const size_t j = (size_t(yy) * size_t(image.w) + size_t(xx)) * 4;
                        if (out[j + 3] == 0) continue;
                        for (int k = 0; k < 3; ++k) next[i + size_t(k)] = out[j + size_t(k)];
                    }
            }
        out.swap(next);
    }
    return out;
}

// Signed distance from (x, y) to a box with rounded corners: negative inside.
inline float roundedBox(float x, float y, float x0, float y0, float x1, float y1, float radius) {
    const float qx = std::fabs(x - (x0 + x1) / 2) - ((x1 - x0) / 2 - radius);
    const float qy = std::fabs(y - (y0 + y1) / 2) - ((y1 - y0) / 2 - radius);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// The mask grown by `radius` pixels: the dark rim that keeps text readable on any background.
inline std::vector<float> grown(const std::vector<float>& mask, int w, int h, float radius) {
    std::vector<float> out(mask.size(), 0.0f);
    const int r = static_cast<int>(std::ceil(radius));
    struct Tap {
        int dx, dy;
        float weight;
    };
    std::vector<Tap> taps;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            taps.push_back({dx, dy, std::clamp(radius + 0.5f - std::hypot(float(dx), float(dy)), 0.0f, 1.0f)});
    // Only what lies within reach of the ink can grow.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (mask[size_t(y) * size_t(w) + size_t(x)] != 0.0f) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    for (int y = std::max(0, y0 - r); y <= std::min(h - 1, y1 + r); ++y)
        for (int x = std::max(0, x0 - r); x <= std::min(w - 1, x1 + r); ++x) {
            float m = 0;
            for (const Tap& t : taps) {
                const int xx = x + t.dx, yy = y + t.dy;
                if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                m = std::max(m, mask[size_t(yy) * size_t(w) + size_t(xx)] * t.weight);
            }
            out[size_t(y) * size_t(w) + size_t(x)] = m;
        }
    return out;
}

inline void paintText(Image& image, const std::vector<float>& mask, Colour fill, float rim) {
    const std::vector<float> edge = grown(mask, image.w, image.h, rim);
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x)
            image.blend(x, y, hex(0x06080E), 0.85f * edge[size_t(y) * size_t(image.w) + size_t(x)]);
    for (int y = 0; y < image.h; ++y)
        for (int x = 0; x < image.w; ++x) image.blend(x, y, fill, mask[size_t(y) * size_t(image.w) + size_t(x)]);
}

}  // namespace art::plain
