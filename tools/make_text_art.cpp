// make_text_art: draws the images behind the text the game writes while it runs (checkout hints,
// statistics): the glyph atlas, the dark plates the text sits on and the small buttons of the
// statistics.
//
//   usage: make_text_art OUTPUT_DIR [FONT_DIR]
//
// FONT_DIR must hold DejaVuSansMono-Bold.ttf and DejaVuSans-Bold.ttf (Debian's fonts-dejavu-core);
// it defaults to /usr/share/fonts/truetype/dejavu. The atlas holds the characters from space to
// '~' of the monospaced font in 16 columns and 6 rows of 3:5 cells (engine/gui/Text.h reads it
// that way), once per colour, the colours one grid below the other. Every run writes the same bytes.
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

#include "game/Layout.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "art/DrawnImages.h"
#include "art/PlainPainting.h"
#include "tools/DrawnImageFiles.h"

namespace {

using namespace art::plain;

void save(const Image& image, const std::filesystem::path& file) {
    const std::vector<unsigned char> out = to_rgba(image);
    if (!stbi_write_png(file.string().c_str(), image.w, image.h, 4, out.data(), image.w * 4))
        throw std::runtime_error("cannot write " + file.string());
    std::printf("wrote %s (%dx%d)\n", file.string().c_str(), image.w, image.h);
}

struct Font {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    explicit Font(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot open the font " + file.string());
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
            throw std::runtime_error(file.string() + " is not a usable TrueType font");
    }
};

// Coverage (0..1) of one line of text, pen starting at (x, baseline) in pixels.
std::vector<float> coverage(const Font& font, const std::string& text, float em, float x, float baseline, int w,
                            int h) {
    std::vector<float> mask(size_t(w) * size_t(h), 0.0f);
    const float scale = stbtt_ScaleForMappingEmToPixels(&font.info, em);
    float pen = x;
    for (const char ch : text) {
        const int cp = static_cast<unsigned char>(ch);
        const int ix = static_cast<int>(std::floor(pen)), iy = static_cast<int>(std::floor(baseline));
        const float fx = pen - float(ix), fy = baseline - float(iy);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&font.info, cp, scale, scale, fx, fy, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        if (gw > 0 && gh > 0) {
            std::vector<unsigned char> glyph(size_t(gw) * size_t(gh));
            stbtt_MakeCodepointBitmapSubpixel(&font.info, glyph.data(), gw, gh, gw, scale, scale, fx, fy, cp);
            for (int yy = 0; yy < gh; ++yy)
                for (int xx = 0; xx < gw; ++xx) {
                    const int tx = ix + x0 + xx, ty = iy + y0 + yy;
                    if (tx < 0 || ty < 0 || tx >= w || ty >= h) continue;
                    float& m = mask[size_t(ty) * size_t(w) + size_t(tx)];
                    m = std::max(m, float(glyph[size_t(yy) * size_t(gw) + size_t(xx)]) / 255.0f);
                }
        }
        int advance, bearing;
        stbtt_GetCodepointHMetrics(&font.info, cp, &advance, &bearing);
        pen += float(advance) * scale;
    }
    return mask;
}

float textWidth(const Font& font, const std::string& text, float em) {
    const float scale = stbtt_ScaleForMappingEmToPixels(&font.info, em);
    float width = 0;
    for (const char ch : text) {
        int advance, bearing;
        stbtt_GetCodepointHMetrics(&font.info, static_cast<unsigned char>(ch), &advance, &bearing);
        width += float(advance) * scale;
    }
    return width;
}

// ---- The glyph atlas ------------------------------------------------------------------------

constexpr int columns = 16, rows = 6, cellW = 30, cellH = 50;

void makeAtlas(const Font& mono, const std::filesystem::path& dir) {
    // Cream for values, gold for hints and headings, a muted blue-grey for labels.
    const Colour colours[] = {hex(0xF4EAD0), hex(0xF2C14E), hex(0xA9B6D3)};
    const int sets = static_cast<int>(std::size(colours));
    Image atlas(columns * cellW, rows * cellH * sets);
    const float em = 39.0f, baseline = 38.5f;
    for (int set = 0; set < sets; ++set)
        for (int code = 1; code < columns * rows; ++code) {
            const std::string glyph(1, static_cast<char>(' ' + code));
            if (glyph[0] == 127) continue;
            Image cell(cellW, cellH);
            const float x = (float(cellW) - textWidth(mono, glyph, em)) / 2;
            paintText(cell, coverage(mono, glyph, em, x, baseline, cellW, cellH), colours[set], 2.2f);
            const int ox = code % columns * cellW, oy = (set * rows + code / columns) * cellH;
            for (int y = 0; y < cellH; ++y)
                for (int xx = 0; xx < cellW; ++xx) std::copy_n(cell.at(xx, y), 4, atlas.at(ox + xx, oy + y));
        }
    save(atlas, dir / "font_atlas.png");
}

// ---- Plates and buttons ---------------------------------------------------------------------

// A dark plate with a thin gold rim, for text over the board; `opacity` of its body.
void makePlate(const std::filesystem::path& dir, const std::string& name, int w, int h, float radius, float opacity) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float d = roundedBox(float(x) + 0.5f, float(y) + 0.5f, 1, 1, float(w) - 1, float(h) - 1, radius);
            const float body = std::clamp(0.5f - d, 0.0f, 1.0f);
            const float rim = std::clamp(1.0f - std::fabs(d + 1.5f), 0.0f, 1.0f);
            const float t = float(y) / float(h);
            image.blend(x, y, Colour{0.05f + 0.04f * (1 - t), 0.07f + 0.05f * (1 - t), 0.13f + 0.07f * (1 - t)},
                        opacity * body);
            image.blend(x, y, hex(0xC9A040), 0.9f * rim);
        }
    save(image, dir / name);
}

// One leg's bar in the statistics' chart: gold, lighter at the top, stretched to its height.
void makeChartBar(const std::filesystem::path& dir, const std::string& name) {
    const int w = 16, h = 64;
    Image image(w, h);
    const Colour top = hex(0xF8D777), bottom = hex(0xB07A16);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float t = float(y) / float(h - 1);
            const float edge = (x == 0 || x == w - 1) ? 0.6f : 1.0f;
            image.blend(
                x, y,
                Colour{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t},
                edge);
        }
    save(image, dir / name);
}

// The slate buttons (art/DrawnImages.h): their labels set here, kept as grey coverage images
// under lettering/, and each button drawn over its label as the browser draws it.
void makeButtons(const Font& bold, const std::filesystem::path& dir) {
    art::LetteringBytes labels;
    for (const art::Lettering& l : art::letterings()) {
        if (l.setting != art::Lettering::Setting::SlateButton) continue;
        // Capitals at least the layout's button capitals tall (the art has 2 pixels a unit), and
        // on a fingertip-tall button no taller than they need to be.
        const float capPerEm = 0.729f;  // DejaVu Sans Bold
        const float least = 2 * game::layout::buttonCapHeight / capPerEm + 2;
        const float em = std::max(least, std::min(float(l.height) * 0.5f, 46.0f));
        const float x = (float(l.width) - textWidth(bold, l.text, em)) / 2;
        const float baseline = float(l.height) * 0.5f + em * 0.36f;
        art::appendCoverage(labels[l.file], coverage(bold, l.text, em, x, baseline, l.width, l.height));
        art::writeLettering(dir, l.file, l.width, labels[l.file]);
    }
    art::writeDrawnImages(dir, labels);
}

// The practice games' and the tour's buttons and plates, at twice their size on the 800x600
// screen. A button without a label gets its text from the game as it runs (a game's name and
// personal best, the hundred darts' area).
void makePracticeArt(const Font& bold, const std::filesystem::path& dir) {
    namespace layout = game::layout;
    const auto twice = [](double units) { return static_cast<int>(2 * units); };
    makePlate(dir, "practice_plate.png", twice(layout::practicePlate.width), twice(layout::practicePlate.height), 24,
              1.0f);
    makePlate(dir, "practice_panel.png", 250, 202, 16, 1.0f);
    makePlate(dir, "practice_summary.png", 1040, 420, 24, 1.0f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_text_art OUTPUT_DIR [FONT_DIR]\n");
        return 2;
    }
    try {
        const std::filesystem::path out = argv[1];
        const std::filesystem::path fonts = argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu";
        std::filesystem::create_directories(out);
        const Font mono(fonts / "DejaVuSansMono-Bold.ttf");
        const Font bold(fonts / "DejaVuSans-Bold.ttf");
        makeAtlas(mono, out);
        // Drawn at twice the size they take on the 800x600 screen.
        makePlate(out, "hint_plate.png", 360, 56, 12, 0.92f);
        makePlate(out, "stats_panel.png", 1040, 480, 24, 1.0f);  // the board must not show through the numbers
        makeChartBar(out, "stats_chart_bar.png");
        makeButtons(bold, out);
        makePracticeArt(bold, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_text_art: %s\n", e.what());
        return 1;
    }
    return 0;
}
