// The web app's icons and favicon: a dartboard on the game's dark slate, drawn by the art tool
// (make_art --icons DIR). The small icon and the favicon are a rounded tile with transparent
// corners; the large one fills its square and keeps the board inside the central circle of 80%
// that every launcher's mask leaves whole, so it serves as the maskable icon too.
#include "tools/AppIcons.h"

#include "board/BoardGeometry.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace art {

namespace {

struct Rgba {
    float r, g, b, a;
};

constexpr Rgba slate{0x1a / 255.f, 0x1f / 255.f, 0x26 / 255.f, 1};
constexpr Rgba rim{0x0e / 255.f, 0x10 / 255.f, 0x13 / 255.f, 1};
constexpr Rgba black{0x1c / 255.f, 0x1c / 255.f, 0x1c / 255.f, 1};
constexpr Rgba cream{0xf2 / 255.f, 0xe4 / 255.f, 0xc4 / 255.f, 1};
constexpr Rgba red{0xd0 / 255.f, 0x34 / 255.f, 0x3c / 255.f, 1};
constexpr Rgba green{0x2f / 255.f, 0x9e / 255.f, 0x57 / 255.f, 1};
constexpr Rgba gold{0xe9 / 255.f, 0xa4 / 255.f, 0x14 / 255.f, 1};
constexpr Rgba clear{0, 0, 0, 0};

// The colour at a point of the icon, in units of the icon's size with the origin at its centre.
// `doubleEdge` is the radius of the double ring's outer edge; the other rings are the regulation
// board's at that scale.
Rgba colourAt(double x, double y, double doubleEdge, bool maskable) {
    const double r = std::hypot(x, y);
    if (!maskable) {
        // A tile with rounded corners, radius 0.2 of the icon.
        const double half = 0.5, corner = 0.2;
        const double qx = std::max(std::fabs(x) - (half - corner), 0.0),
                     qy = std::max(std::fabs(y) - (half - corner), 0.0);
        if (std::hypot(qx, qy) > corner) return clear;
    }
    if (r > doubleEdge * 1.22) return slate;
    if (r > doubleEdge * 1.16) return gold;
    if (r > doubleEdge) return rim;  // the number ring, left plain at icon sizes
    const double mm = board::toMm(r / doubleEdge);
    if (mm < board::bullRadiusMm) return red;
    if (mm < board::outerBullRadiusMm) return green;
    // Twenty sectors of 18 degrees, the 20 at the top; the 20's sector is black with red beds.
    const double degrees = std::atan2(x, -y) * 180.0 / M_PI + 9.0;
    const int sector = static_cast<int>(std::floor((degrees < 0 ? degrees + 360.0 : degrees) / 18.0)) % 20;
    const bool dark = sector % 2 == 0;
    if ((mm > board::trebleInnerMm && mm < board::trebleOuterMm) || mm > board::doubleInnerMm)
        return dark ? red : green;
    return dark ? black : cream;
}

void writeIcon(const std::filesystem::path& file, int size, bool maskable) {
    // 4x4 samples a pixel for smooth edges.
    constexpr int samples = 4;
    const double doubleEdge = maskable ? 0.30 : 0.33;
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < samples; ++sy) {
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = (px + (sx + 0.5) / samples) / size - 0.5;
                    const double y = (py + (sy + 0.5) / samples) / size - 0.5;
                    const Rgba c = colourAt(x, y, doubleEdge, maskable);
                    sum[0] += c.r * c.a;
                    sum[1] += c.g * c.a;
                    sum[2] += c.b * c.a;
                    sum[3] += c.a;
                }
            }
            uint8_t* out = &rgba[(size_t(py) * size_t(size) + size_t(px)) * 4];
            const float alpha = sum[3] / (samples * samples);
            for (int i = 0; i < 3; ++i)
                out[i] = static_cast<uint8_t>(std::lround(sum[3] > 0 ? 255.0f * sum[i] / sum[3] : 0.0f));
            out[3] = static_cast<uint8_t>(std::lround(255.0f * alpha));
        }
    }
    if (!stbi_write_png(file.string().c_str(), size, size, 4, rgba.data(), size * 4))
        throw std::runtime_error(file.string() + ": cannot be written");
}

}  // namespace

void writeAppIcons(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    writeIcon(dir / "icon-192.png", 192, false);
    writeIcon(dir / "icon-maskable-512.png", 512, true);
    writeIcon(dir / "favicon-32.png", 32, false);
}

}  // namespace art
