// make_web_assets: the browser's copy of the game's assets, small enough for a phone's first visit.
//
//   usage: make_web_assets ASSETS_DIR OUTPUT_DIR [--scale S] [--rate HZ] [--no-quantise]
//
// The desktop keeps the full assets. The browser gets the same files under the same names, so the
// scene file is the very same: textures scaled by S (default 0.5: the art is drawn at 2 pixels per
// reference unit, the browser gets 1, a little under the 1.3 a phone held sideways shows at the
// page's 2x cap) and quantised to a palette by pngquant, and sounds as 4-bit IMA ADPCM at HZ
// (default 11025). Everything else is copied as it is. The output depends only on the input, so every run writes the
// same bytes.

#include <sys/wait.h>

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
    double scale = 0.5;
    int rate = 11025;
    bool quantise = true;
};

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

constexpr long smallSprite = 200000;  // pixels: every image but a full-screen one

// Scales a PNG with an sRGB-aware filter that keeps transparent edges clean; returns its pixels.
long scaleTexture(const fs::path& from, const fs::path& to, double scale) {
    int w = 0, h = 0, channels = 0;
    uint8_t* pixels = stbi_load(from.string().c_str(), &w, &h, &channels, 4);
    if (!pixels) throw std::runtime_error(from.string() + ": not a PNG image (" + stbi_failure_reason() + ")");
    const int sw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int sh = std::max(1, static_cast<int>(std::lround(h * scale)));
    std::vector<uint8_t> scaled(size_t(sw) * size_t(sh) * 4);
    stbir_resize_uint8_srgb(pixels, w, h, 0, scaled.data(), sw, sh, 0, 4, 3, 0);
    stbi_image_free(pixels);
    if (!stbi_write_png(to.string().c_str(), sw, sh, 4, scaled.data(), sw * 4))
        throw std::runtime_error(to.string() + ": cannot be written");
    return long(sw) * sh;
}

// pngquant leaves the file alone when the palette would not pay (exit 98) or look too poor (99).
// No dithering: on the smooth dark gradients of the art it costs a third more bytes for a
// difference that is hard to see. Sprites (a score on a plate, a banner, a digit, the font) keep
// their look with 16 colours, and their 4-bit pixels take half the bytes; only a full-screen
// picture with its smooth gradients needs more.
void quantise(const fs::path& png, long pixels) {
    const std::string colours = pixels < smallSprite ? "16" : "--quality 50-80";
    const std::string command = "pngquant " + colours +
                                " --force --skip-if-larger --speed 1 --strip --nofs --output '" + png.string() +
                                "' -- '" + png.string() + "'";
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 127) throw std::runtime_error("pngquant is not installed (Debian package pngquant)");
    if (code != 0 && code != 98 && code != 99) throw std::runtime_error(png.string() + ": pngquant failed");
}

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void put16(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 2; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// IMA ADPCM, the standard tables: a nibble's effect on the step index, and the steps.
constexpr int indexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr int stepTable[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                               25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                               88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                               307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                               1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                               3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                               12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr size_t adpcmBlock = 256;  // bytes: a 4-byte header and 504 samples after the first

// The nibble that brings `predicted` closest to `target`, and the sample and index it leaves,
// exactly as a decoder will compute them.
int encodeNibble(int target, int& predicted, int& index) {
    const int step = stepTable[index];
    int diff = target - predicted;
    int nibble = 0;
    if (diff < 0) {
        nibble = 8;
        diff = -diff;
    }
    if (diff >= step) {
        nibble |= 4;
        diff -= step;
    }
    if (diff >= step >> 1) {
        nibble |= 2;
        diff -= step >> 1;
    }
    if (diff >= step >> 2) nibble |= 1;
    int delta = step >> 3;
    if (nibble & 4) delta += step;
    if (nibble & 2) delta += step >> 1;
    if (nibble & 1) delta += step >> 2;
    predicted = std::clamp(nibble & 8 ? predicted - delta : predicted + delta, -32768, 32767);
    index = std::clamp(index + indexTable[nibble], 0, 88);
    return nibble;
}

// A 16-bit PCM WAV to mono 4-bit IMA ADPCM at `rate`: a quarter of the bytes of 16-bit samples,
// and cleaner than 8-bit ones. Each output sample is the mean of the input samples it covers (a
// box filter, enough against aliasing for these short synthesised sounds).
void shrinkSound(const fs::path& from, const fs::path& to, int rate) {
    const std::vector<uint8_t> b = readBytes(from);
    const auto fail = [&](const char* what) { return std::runtime_error(from.string() + ": " + what); };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        throw fail("not a RIFF/WAVE file");
    int channels = 0, inRate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(&b[at + 4]);
        if (at + 8 + size > b.size()) throw fail("a chunk runs past the end of the file");
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16) {
            channels = le16(&b[at + 10]);
            inRate = static_cast<int>(le32(&b[at + 12]));
            bits = le16(&b[at + 22]);
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            data = &b[at + 8];
            dataSize = size;
        }
        at += 8 + size + (size & 1);
    }
    if (bits != 16 || channels < 1 || inRate <= 0 || !data) throw fail("expected 16-bit PCM samples");
    const size_t frames = dataSize / (2 * size_t(channels));
    const auto sample = [&](size_t i) {
        double sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += static_cast<int16_t>(le16(data + 2 * (i * size_t(channels) + size_t(c))));
        return sum / channels;
    };
    const int outRate = std::min(rate, inRate);
    const double step = double(inRate) / outRate;
    const size_t outFrames = static_cast<size_t>(double(frames) / step);
    std::vector<int> pcm(outFrames);
    for (size_t o = 0; o < outFrames; ++o) {
        const size_t first = static_cast<size_t>(double(o) * step);
        const size_t last = std::min(frames, std::max(first + 1, static_cast<size_t>(double(o + 1) * step)));
        double sum = 0;
        for (size_t i = first; i < last; ++i) sum += sample(i);
        pcm[o] = static_cast<int>(std::clamp(std::lround(sum / double(last - first)), -32768L, 32767L));
    }

    constexpr size_t perBlock = 1 + (adpcmBlock - 4) * 2;
    std::vector<uint8_t> adpcm;
    int index = 0;
    for (size_t at = 0; at < pcm.size(); at += perBlock) {
        int predicted = pcm[at];
        adpcm.push_back(static_cast<uint8_t>(predicted & 0xff));
        adpcm.push_back(static_cast<uint8_t>((predicted >> 8) & 0xff));
        adpcm.push_back(static_cast<uint8_t>(index));
        adpcm.push_back(0);
        const size_t end = std::min(pcm.size(), at + perBlock);
        for (size_t i = at + 1; i < end; i += 2) {
            const int low = encodeNibble(pcm[i], predicted, index);
            const int high = i + 1 < end ? encodeNibble(pcm[i + 1], predicted, index) : 0;
            adpcm.push_back(static_cast<uint8_t>(low | (high << 4)));
        }
    }

    std::vector<uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(out, static_cast<uint32_t>(4 + 28 + 12 + 8 + adpcm.size() + (adpcm.size() & 1)));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(out, 20);
    put16(out, 0x11);  // IMA ADPCM
    put16(out, 1);     // mono
    put32(out, static_cast<uint32_t>(outRate));
    put32(out, static_cast<uint32_t>(double(outRate) * adpcmBlock / perBlock));  // bytes a second
    put16(out, adpcmBlock);
    put16(out, 4);  // bits a sample
    put16(out, 2);  // extra format bytes:
    put16(out, perBlock);
    out.insert(out.end(), {'f', 'a', 'c', 't'});
    put32(out, 4);
    put32(out, static_cast<uint32_t>(pcm.size()));
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(out, static_cast<uint32_t>(adpcm.size()));
    out.insert(out.end(), adpcm.begin(), adpcm.end());
    if (adpcm.size() & 1) out.push_back(0);
    writeBytes(to, out);
}

Options parse(int argc, char** argv) {
    Options o;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> paths;
    for (size_t i = 0; i < args.size(); ++i) {
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
            return args[++i];
        };
        if (args[i] == "--scale") {
            o.scale = std::stod(value());
            if (!(o.scale > 0 && o.scale <= 1)) throw std::invalid_argument("--scale must be above 0 and at most 1");
        } else if (args[i] == "--rate") {
            o.rate = std::stoi(value());
            if (o.rate < 4000) throw std::invalid_argument("--rate must be at least 4000");
        } else if (args[i] == "--no-quantise") {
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
        std::fprintf(stderr,
                     "make_web_assets: %s\nusage: %s ASSETS_DIR OUTPUT_DIR [--scale S] [--rate HZ] [--no-quantise]\n",
                     e.what(), argv[0]);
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
            if (ext == ".png") {
                const long pixels = scaleTexture(from, to, options.scale);
                if (options.quantise) quantise(to, pixels);
            } else if (ext == ".wav") {
                shrinkSound(from, to, options.rate);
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
