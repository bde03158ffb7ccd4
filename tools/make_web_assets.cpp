// make_web_assets: the browser's copy of the game's assets, small enough for a phone's first visit
// and sharp on its screen.
//
//   usage: make_web_assets ASSETS_DIR OUTPUT_DIR [--no-quantise]
//
// The desktop keeps the full assets. The browser gets the same textures under the same names, so
// the scene file is the very same, each made by the first rule of `rules` its name matches: the
// art is drawn at 2 pixels per unit of the 800x600 layout, which a phone held sideways at pixel
// ratio 3 needs (1.95 device pixels a unit); what a player reads and watches (the scoreboard's
// digits, panels, gauges, the text) keeps it, the rest is scaled to 1 and the pictures are
// reduced to a palette by pngquant. The sounds are not copied: the browser makes them at start-up
// (app/SoundSynth.cpp), and the images drawn in code (the scoreboard's panels and digits, the
// buttons, banners and pop-ups) too, over their lettering (art/DrawnImages.h), which is copied
// cut to its ink. Everything else is copied as it is. The output depends only on the input, so
// every run writes the same bytes.

#include <sys/wait.h>

#include "art/DrawnImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb/stb_image_resize.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace fs = std::filesystem;

namespace {

struct Options {
    fs::path input, output;
    bool quantise = true;
};

// How a texture travels. Colours 0 keeps every colour (an RGBA PNG, squeezed by zopflipng); -1
// is a picture, whose palette has as many colours as its look needs.
struct Rule {
    const char* prefix;
    double scale;
    int colours;
};

// The first rule whose prefix starts the name wins; measured with bench/web-quality.mjs and
// web/size.mjs (README, the phone web app). The gauges' ramps keep every colour: a palette of
// even 256 gives a third of the colours along a row, the bands a player sees. The glyph atlas is
// white with 16 levels of coverage, as many as its edges need. The start screen's choices share
// one face (the game writes their words on it), which keeps its every colour for a few
// kilobytes. The start screen's picture keeps 256 colours at one texel a unit: its dark
// gradient shows steps with fewer.
constexpr Rule rules[] = {
    {"gauge_bar_", 1.0, 0},  {"gauge_marker_", 1.0, 256}, {"font_atlas", 1.0, 16},
    {"hint_plate", 1.0, 32}, {"stats_panel", 1.0, 32},    {"leg_mark_", 1.0, 32},
    {"button_", 0.5, 32},    {"option_", 1.0, 256},       {"start_screen", 0.5, 256},
    {"", 0.5, 16},
};

const Rule& ruleFor(const std::string& name) {
    for (const Rule& rule : rules)
        if (name.rfind(rule.prefix, 0) == 0) return rule;
    return rules[std::size(rules) - 1];
}

std::vector<uint8_t> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(file.string() + ": cannot be opened");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(file.string() + ": cannot be written");
}

// Scales a PNG with an sRGB-aware filter that keeps transparent edges clean.
void scaleTexture(const fs::path& from, const fs::path& to, double scale) {
    int w = 0, h = 0, channels = 0;
    if (scale == 1.0) {
        // The art as it is: a resampling filter at 1:1 still moves colours by a step.
        if (!stbi_info(from.string().c_str(), &w, &h, &channels))
            throw std::runtime_error(from.string() + ": not a PNG image (" + stbi_failure_reason() + ")");
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return;
    }
    uint8_t* pixels = stbi_load(from.string().c_str(), &w, &h, &channels, 4);
    if (!pixels) throw std::runtime_error(from.string() + ": not a PNG image (" + stbi_failure_reason() + ")");
    const int sw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int sh = std::max(1, static_cast<int>(std::lround(h * scale)));
    std::vector<uint8_t> scaled(size_t(sw) * size_t(sh) * 4);
    stbir_resize_uint8_srgb(pixels, w, h, 0, scaled.data(), sw, sh, 0, 4, 3, 0);
    stbi_image_free(pixels);
    if (!stbi_write_png(to.string().c_str(), sw, sh, 4, scaled.data(), sw * 4))
        throw std::runtime_error(to.string() + ": cannot be written");
}

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// pngquant leaves the file alone when the palette would not pay (exit 98) or look too poor (99).
// No dithering: on the smooth gradients of the art it costs a third more bytes for a difference
// that is hard to see once the palette has 32 colours.
void quantise(const fs::path& png, int colours) {
    const std::string count = colours < 0 ? "--quality 50-80" : std::to_string(colours);
    const int code = run("pngquant " + count + " --force --skip-if-larger --speed 1 --strip --nofs --output '" +
                         png.string() + "' -- '" + png.string() + "'");
    if (code == 127) throw std::runtime_error("pngquant is not installed (Debian package pngquant)");
    if (code != 0 && code != 98 && code != 99) throw std::runtime_error(png.string() + ": pngquant failed");
}

// Every colour kept: zopflipng (Debian package zopfli) finds the smallest lossless PNG.
void squeeze(const fs::path& png) {
    const int code =
        run("zopflipng -y -q --lossy_transparent '" + png.string() + "' '" + png.string() + "' >/dev/null");
    if (code == 127) throw std::runtime_error("zopflipng is not installed (Debian package zopfli)");
    if (code != 0) throw std::runtime_error(png.string() + ": zopflipng failed");
}

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
void putBe32(std::vector<uint8_t>& v, uint32_t x) {
    for (int shift = 24; shift >= 0; shift -= 8) v.push_back(static_cast<uint8_t>(x >> shift));
}

uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// The PNG's pixel data stored rather than deflated (zlib's stored blocks, the same pixels). The
// site is served brotli-compressed, and brotli over the game's whole data file finds what is
// alike across all the textures, which each file's own deflate cannot: a sixth fewer bytes to
// download, for a larger file in memory (2.6 MB).
void storePixels(const fs::path& png) {
    const std::vector<uint8_t> b = readBytes(png);
    const auto fail = [&](const char* what) { return std::runtime_error(png.string() + ": " + what); };
    if (b.size() < 8) throw fail("not a PNG image");
    std::vector<uint8_t> deflated, out(b.begin(), b.begin() + 8);
    const auto chunk = [&out](const char* type, const uint8_t* data, size_t size) {
        putBe32(out, static_cast<uint32_t>(size));
        const size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), data, data + size);
        putBe32(out, crc32(out.data() + start, size + 4));
    };
    for (size_t at = 8; at + 12 <= b.size();) {
        const uint32_t size = be32(&b[at]);
        if (at + 12 + size > b.size()) throw fail("a chunk runs past the end of the file");
        const char* type = reinterpret_cast<const char*>(&b[at + 4]);
        if (std::memcmp(type, "IDAT", 4) == 0) {
            deflated.insert(deflated.end(), &b[at + 8], &b[at + 8] + size);
        } else {
            if (std::memcmp(type, "IEND", 4) == 0) {
                int length = 0;
                char* raw = stbi_zlib_decode_malloc(reinterpret_cast<const char*>(deflated.data()),
                                                    static_cast<int>(deflated.size()), &length);
                if (!raw) throw fail("its pixel data does not inflate");
                std::vector<uint8_t> z = {0x78, 0x01};
                uint32_t a = 1, d = 0;  // Adler-32
                for (size_t i = 0, n = size_t(length); i < n || i == 0; i += 65535) {
                    const size_t block = std::min<size_t>(65535, n - i);
                    z.push_back(i + block >= n ? 1 : 0);
                    z.push_back(static_cast<uint8_t>(block & 0xff));
                    z.push_back(static_cast<uint8_t>(block >> 8));
                    z.push_back(static_cast<uint8_t>(~block & 0xff));
                    z.push_back(static_cast<uint8_t>((~block >> 8) & 0xff));
                    for (size_t j = i; j < i + block; ++j) {
                        const uint8_t byte = static_cast<uint8_t>(raw[j]);
                        z.push_back(byte);
                        a = (a + byte) % 65521;
                        d = (d + a) % 65521;
                    }
                    if (n == 0) break;
                }
                std::free(raw);
                putBe32(z, (d << 16) | a);
                chunk("IDAT", z.data(), z.size());
            }
            chunk(type, &b[at + 8], size);
        }
        at += 12 + size;
    }
    writeBytes(png, out);
}

// A lettering cut to its ink: most of a button's or a banner's lettering is the empty margin
// around its words (4 of the 5 MB that the browser's lettering took whole). Where the cut piece
// sits in the whole is kept in the PNG's standard oFFs chunk, in pixels, which the browser reads
// back when it draws the image (app/DrawnArt.cpp); a lettering with ink at every edge is copied
// as it is. Answers whether it was cut.
struct Cut {
    int x = 0, y = 0;
    bool cut = false;
};
Cut cropToInk(const fs::path& from, const fs::path& to) {
    int w = 0, h = 0, channels = 0;
    uint8_t* grey = stbi_load(from.string().c_str(), &w, &h, &channels, 1);
    if (!grey) throw std::runtime_error(from.string() + ": not a PNG image (" + stbi_failure_reason() + ")");
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (grey[size_t(y) * w + x]) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0) x0 = y0 = x1 = y1 = 0;  // no ink: one empty pixel stands for it
    Cut cut{x0, y0, x0 != 0 || y0 != 0 || x1 != w - 1 || y1 != h - 1};
    if (!cut.cut) {
        stbi_image_free(grey);
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return cut;
    }
    const int cw = x1 - x0 + 1, ch = y1 - y0 + 1;
    std::vector<uint8_t> piece(size_t(cw) * ch);
    for (int y = 0; y < ch; ++y) std::memcpy(&piece[size_t(y) * cw], &grey[size_t(y + y0) * w + x0], size_t(cw));
    stbi_image_free(grey);
    if (!stbi_write_png(to.string().c_str(), cw, ch, 1, piece.data(), cw))
        throw std::runtime_error(to.string() + ": cannot be written");
    return cut;
}

// Puts an oFFs chunk (the image's place, in pixels) right after the PNG's header.
void addOffset(const fs::path& png, int x, int y) {
    std::vector<uint8_t> b = readBytes(png);
    constexpr size_t afterHeader = 8 + 12 + 13;  // the signature, then IHDR's 13 bytes
    if (b.size() < afterHeader || std::memcmp(&b[12], "IHDR", 4) != 0)
        throw std::runtime_error(png.string() + ": not a PNG image");
    std::vector<uint8_t> chunk;
    putBe32(chunk, 9);
    for (const char c : {'o', 'F', 'F', 's'}) chunk.push_back(static_cast<uint8_t>(c));
    putBe32(chunk, static_cast<uint32_t>(x));
    putBe32(chunk, static_cast<uint32_t>(y));
    chunk.push_back(0);  // the unit: pixels
    putBe32(chunk, crc32(chunk.data() + 4, chunk.size() - 4));
    b.insert(b.begin() + afterHeader, chunk.begin(), chunk.end());
    writeBytes(png, b);
}

Options parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> paths;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--no-quantise") {
            o.quantise = false;
        } else if (args[i].rfind("--", 0) == 0) {
            throw std::invalid_argument("unknown option " + args[i]);
        } else {
            paths.push_back(args[i]);
        }
    }
    if (paths.size() != 2) throw std::invalid_argument("expected ASSETS_DIR and OUTPUT_DIR");
    o.input = paths[0];
    o.output = paths[1];
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_web_assets: %s\nusage: %s ASSETS_DIR OUTPUT_DIR [--no-quantise]\n", e.what(),
                     argv[0]);
        return 2;
    }
    try {
        if (!fs::is_directory(options.input)) throw std::runtime_error(options.input.string() + ": not a folder");
        // Files that left the assets must not linger in the browser's copy.
        fs::remove_all(options.output);
        std::vector<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(options.input))
            if (entry.is_regular_file()) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& from : files) {
            const fs::path to = options.output / fs::relative(from, options.input);
            fs::create_directories(to.parent_path());
            const std::string ext = from.extension().string();
            const bool lettering = from.parent_path().filename() == "lettering";
            if (ext == ".png" && !lettering && art::findDrawnImage(from.filename().string())) {
                // drawn by the browser at start-up, over its lettering
            } else if (ext == ".png" && lettering) {
                // Every level of coverage kept: the browser draws the very pixels of the desktop.
                // zopflipng drops the place of a cut one, so that goes in after it.
                const Cut cut = cropToInk(from, to);
                if (options.quantise) squeeze(to);
                if (cut.cut) addOffset(to, cut.x, cut.y);
                storePixels(to);
            } else if (ext == ".png") {
                const Rule& rule = ruleFor(from.stem().string());
                scaleTexture(from, to, rule.scale);
                if (options.quantise && rule.colours != 0) quantise(to, rule.colours);
                if (options.quantise && rule.colours == 0) squeeze(to);
                storePixels(to);
            } else if (ext == ".wav") {
                // made by the browser at start-up
            } else {
                fs::copy_file(from, to, fs::copy_options::overwrite_existing);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_web_assets: %s\n", e.what());
        return 1;
    }
    return 0;
}
