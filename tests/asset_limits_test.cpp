// What a hostile asset may make the game hold: images checked against the memory their decoding
// takes before anything is inflated, data that inflates to more than the header says refused on
// the way, sounds by their length, scenes by their objects and the assets of a store in all.
// Each error names the file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TestGame.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const engine::LoadError& e) {
        return e.what();
    }
    return "";
}

void put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xffffffffu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return ~c;
}

// A zlib stream that inflates to `n` zero bytes: one fixed-Huffman block of a literal 0, then
// copies of 258 bytes from one back (13 bits each), the rest as literals. About 160 to 1.
Bytes zeros(size_t n) {
    Bytes out{0x78, 0x01};
    uint32_t bits = 0;
    int count = 0;
    const auto put = [&](uint32_t value, int length) {  // LSB first
        bits |= value << count;
        count += length;
        while (count >= 8) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    // Huffman codes go most significant bit first.
    const auto code = [&](uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) put((value >> i) & 1, 1);
    };
    put(1, 1);  // the last block
    put(1, 2);  // fixed codes
    size_t left = n;
    if (left > 0) {
        code(0x30, 8);  // literal 0
        --left;
    }
    for (; left >= 258; left -= 258) {
        code(0xc5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    for (; left > 0; --left) code(0x30, 8);
    code(0, 7);  // end of block
    if (count > 0) put(0, 8 - count);
    // Adler-32 of n zeros: a = 1, b = n.
    put32(out, uint32_t(n % 65521) << 16 | 1);
    return out;
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
    put32(png, uint32_t(data.size()));
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    put32(png, crc32(&png[start], png.size() - start));
}

// A PNG of that header whose pixel data is `idat`.
Bytes png(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, bool interlaced, const Bytes& idat) {
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {depth, colourType, 0, 0, uint8_t(interlaced ? 1 : 0)});
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", idat);
    chunk(out, "IEND", {});
    return out;
}

TEST(AssetLimits, AnImageIsCheckedAgainstItsDecodingBeforeAnythingIsInflated) {
    struct Case {
        uint32_t side;
        uint8_t depth, colourType;
        bool interlaced;
        const char* said;  // empty: decoded
    };
    // Worked out by hand for 4096x4096 RGBA: 8-bit, rows 64 MB and pixels 64 MB (128 MB); 16-bit,
    // rows 128, pixels 128, the 8-bit result 64 (320 MB); 8-bit interlaced, the rows' room
    // doubled to 128 (the passes' rows come to a little more than one image's), pixels 64 and a
    // pass of 32 beside them (224 MB); 16-bit interlaced, 256 + 128 + 64 + 64 (512 MB). 2048x2048
    // 16-bit interlaced: 64 + 32 + 16 + 16 (128 MB).
    for (const Case& c : {Case{4096, 16, 6, true, "would take 512 MB, more than the limit of 160 MB"},
                          Case{4096, 16, 6, false, "would take 320 MB, more than the limit of 160 MB"},
                          Case{4096, 8, 6, true, "would take 224 MB, more than the limit of 160 MB"},
                          Case{4096, 8, 6, false, ""}, Case{2048, 16, 6, true, ""}}) {
        SCOPED_TRACE(std::to_string(c.side) + " " + std::to_string(c.depth) + " bits" +
                     (c.interlaced ? " interlaced" : ""));
        // The data is one byte: a header's claim is all the check looks at.
        const Bytes file = png(c.side, c.side, c.depth, c.colourType, c.interlaced, zeros(1));
        std::unique_ptr<engine::Texture> texture;
        const std::string message = errorOf([&] { texture = engine::readTexture(file, "big", "big.png"); });
        if (*c.said) {
            EXPECT_EQ(message.rfind("big.png: decoding the " + std::to_string(c.side) + "x", 0), 0u) << message;
            EXPECT_NE(message.find(c.said), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, "");
            ASSERT_TRUE(texture);
            EXPECT_EQ(texture->width(), int(c.side));
        }
    }
}

TEST(AssetLimits, DataThatInflatesPastWhatTheHeaderSaysIsRefused) {
    // A 1x1 grey image takes two bytes of rows (the filter byte and the pixel).
    const Bytes right = png(1, 1, 8, 0, false, zeros(2));
    const auto texture = engine::decodeTexture(right, "dot", "dot.png");
    EXPECT_EQ(texture->rgba(), (Bytes{0, 0, 0, 255}));
    // The same header over data that inflates to 256 MB (1.6 MB of file; before: 256 MB and more
    // taken to read it), and a 64x64 image's header over 64 MB.
    for (const auto& [side, inflated] : {std::pair<uint32_t, size_t>{1, size_t{256} << 20}, {64, size_t{64} << 20}}) {
        SCOPED_TRACE(side);
        const Bytes bomb = png(side, side, 8, 0, false, zeros(inflated));
        const std::string message = errorOf([&] { (void)engine::decodeTexture(bomb, "bomb", "bomb.png"); });
        EXPECT_EQ(message, "bomb.png: not a PNG image (its data inflates to more than " + std::to_string(side) + "x" +
                               std::to_string(side) + " pixels need)");
    }
}

Bytes wav(int rate, size_t samples) {
    Bytes out;
    const auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    le(uint32_t(36 + samples), 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    le(16, 4);
    le(1, 2);  // PCM
    le(1, 2);  // mono
    le(uint32_t(rate), 4);
    le(uint32_t(rate), 4);
    le(1, 2);
    le(8, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    le(uint32_t(samples), 4);
    out.resize(out.size() + samples, 128);
    return out;
}

TEST(AssetLimits, ASoundIsCheckedByItsLengthBeforeItIsDecoded) {
    struct Case {
        int rate;
        size_t samples;
        bool loads;
    };
    // 30 s and 1,440,000 samples are the most.
    for (const Case& c : {Case{1000, 30000, true}, Case{1000, 30001, false}, Case{1, 31, false},
                          Case{48000, 1440000, true}, Case{96000, 1440001, false}}) {
        SCOPED_TRACE(std::to_string(c.samples) + " at " + std::to_string(c.rate));
        const std::string message =
            errorOf([&] { (void)engine::decodeAudioClip(wav(c.rate, c.samples), "s", "s.wav"); });
        if (c.loads)
            EXPECT_EQ(message, "");
        else
            EXPECT_EQ(message, "s.wav: the sound is " + std::to_string(c.samples) + " samples at " +
                                   std::to_string(c.rate) +
                                   " a second, more than the limit of 30 s and 1440000 samples");
    }
}

// A scene of `count` bare objects, or of quads drawn with the given images.
std::string sceneOf(size_t count, const std::vector<std::string>& images = {}) {
    nlohmann::json objects = nlohmann::json::array();
    for (size_t i = 0; i < count; ++i) objects.push_back({{"name", "o" + std::to_string(i)}});
    for (size_t i = 0; i < images.size(); ++i)
        objects.push_back({{"name", "q" + std::to_string(i)},
                           {"mesh", {{"primitive", "quad"}, {"width", 1}, {"height", 1}}},
                           {"material", {{"texture", images[i]}}}});
    return nlohmann::json{{"objects", objects}}.dump();
}

TEST(AssetLimits, AScenesObjectsAreCountedBeforeTheyAreParsed) {
    const fs::path folder = testing_support::scratchDir("asset-limits-objects");
    const engine::ComponentRegistry registry = engine::ComponentRegistry::withEngineTypes();
    for (const size_t count : {size_t{65536}, size_t{65537}, size_t{600000}}) {
        SCOPED_TRACE(count);
        const fs::path file = folder / ("scene-" + std::to_string(count) + ".json");
        std::ofstream(file) << sceneOf(count);
        const std::string expected = count > 65536 ? file.string() + ": the scene has " + std::to_string(count) +
                                                         " objects, more than the limit of 65536"
                                                   : "";
        EXPECT_EQ(errorOf([&] { (void)engine::parseSceneFile(file); }), expected);
        EXPECT_EQ(errorOf([&] {
                      engine::SceneParse parse(file);
                      while (!parse.step(std::chrono::milliseconds(50))) {
                      }
                  }),
                  expected);
        engine::Runtime runtime;
        EXPECT_EQ(errorOf([&] { engine::loadScene(runtime, registry, file); }), expected);
    }
}

TEST(AssetLimits, AStoresAssetsComeToAtMost256MegabytesAndTheFileThatPassesItIsNamed) {
    const fs::path folder = testing_support::scratchDir("asset-limits-store");
    // 4096x4096 RGBA, all zeros: 64 MB decoded from 420 KB of file.
    const Bytes image = png(4096, 4096, 8, 6, false, zeros(size_t(4096) * (1 + 4096 * 4)));
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) {
        names.push_back("big" + std::to_string(i) + ".png");
        std::ofstream(folder / names.back(), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    std::ofstream(folder / "scene.json") << sceneOf(0, names);
    const engine::ComponentRegistry registry = engine::ComponentRegistry::withEngineTypes();
    engine::Runtime runtime;
    const std::string message = errorOf([&] { engine::loadScene(runtime, registry, folder / "scene.json"); });
    // Four of them are 256 MB: the fifth is one too many.
    EXPECT_NE(message.find((folder / "big4.png").string() +
                           ": with its 64 MB the scene's assets would come to more than the limit of 256 MB"),
              std::string::npos)
        << message;
    // Four load.
    std::ofstream(folder / "four.json") << sceneOf(0, {names.begin(), names.begin() + 4});
    engine::Runtime four;
    EXPECT_EQ(errorOf([&] { engine::loadScene(four, registry, folder / "four.json"); }), "");
    EXPECT_EQ(four.assetStore().bytes(), size_t{256} << 20);
}

}  // namespace
