// The browser's copy of the assets (make_web_assets, as the web build makes it) is the same game
// in fewer bytes: every texture under its own name but those the browser draws itself at start-up
// (art/DrawnImages.h), the scene file untouched, what a player reads
// and watches at the art's full size (as many texels as a phone's pixel ratio 3 shows), the rest
// at half; the sounds are left to the browser, which makes them at start-up with the same
// synthesis that wrote the desktop's files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/DrawnArt.h"
#include "app/SoundSynth.h"
#include "art/DrawnImages.h"
#include "engine/io/Assets.h"
#include "engine/runtime/AssetStore.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WebAssets : public ::testing::Test {
protected:
    // A folder of its own for each test, which may run beside the others; the palettes are left
    // out (--no-quantise): pngquant changes colours, not sizes or names.
    void SetUp() override {
        out_ = fs::path(DARTS_BINARY_DIR) /
               ("web_assets_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        const std::string command = std::string("\"") + MAKE_WEB_ASSETS_EXECUTABLE + "\" \"" + DARTS_SOURCE_DIR +
                                    "/assets\" \"" + out_.string() + "\" --no-quantise > \"" + out_.string() +
                                    ".log\" 2>&1";
        status_ = std::system(command.c_str());
    }
    static fs::path assets() { return fs::path(DARTS_SOURCE_DIR) / "assets"; }
    fs::path out_;
    int status_ = -1;
};

TEST_F(WebAssets, HoldEveryTextureUnderItsOwnNameAndTheSameScene) {
    ASSERT_EQ(status_, 0) << readAll(out_.string() + ".log");
    for (const auto& entry : fs::recursive_directory_iterator(assets())) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), assets());
        if (entry.path().extension() == ".wav")
            EXPECT_FALSE(fs::exists(out_ / relative)) << relative << ": the browser makes its sounds itself";
        else if (relative.parent_path() == "textures" && art::findDrawnImage(relative.filename().string()))
            EXPECT_FALSE(fs::exists(out_ / relative)) << relative << ": the browser draws it itself";
        else
            EXPECT_TRUE(fs::exists(out_ / relative)) << relative;
    }
    EXPECT_EQ(readAll(out_ / "scene.json"), readAll(assets() / "scene.json"));
}

// A phone held sideways shows a unit of the 800x600 layout on 0.65 CSS px, 1.95 device pixels at
// pixel ratio 3: the scoreboard's digits, its panels, the gauges and the glyphs of the text keep
// the art's 2 texels a unit (the panels and digits are drawn by the browser at that size);
// everything else has at least 1.
TEST_F(WebAssets, WhatAPlayerReadsKeepsTheArtsSize) {
    ASSERT_EQ(status_, 0);
    const auto sharp = [](const std::string& name) {
        for (const char* prefix : {"digit_", "panel_", "gauge_", "font_atlas"})
            if (name.rfind(prefix, 0) == 0) return true;
        return false;
    };
    int full = 0;
    for (const auto& entry : fs::directory_iterator(assets() / "textures")) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        const auto desktop = engine::loadTexture(entry.path(), "art");
        if (const art::DrawnImage* drawn = art::findDrawnImage(name)) {
            // Drawn in the browser as the art tool draws it: at the art's size.
            EXPECT_EQ(drawn->width, desktop->width()) << name;
            EXPECT_EQ(drawn->height, desktop->height()) << name;
            if (sharp(name)) ++full;
            continue;
        }
        const auto web = engine::loadTexture(out_ / "textures" / name, "web");
        if (sharp(name)) {
            EXPECT_EQ(web->width(), desktop->width()) << name;
            EXPECT_EQ(web->height(), desktop->height()) << name;
            ++full;
        } else {
            EXPECT_GE(web->width(), std::max(1L, std::lround(desktop->width() * 0.5))) << name;
            EXPECT_GE(web->height(), std::max(1L, std::lround(desktop->height() * 0.5))) << name;
        }
    }
    EXPECT_GT(full, 30);  // the 30 digits, the panels, the gauges and the glyphs
}

// The lettering travels cut to its ink, its place kept in the file: drawn over it, every image
// the browser draws is still the desktop's, pixel for pixel.
TEST_F(WebAssets, TheLetteringIsCutToItsInkAndDrawsTheDesktopsImages) {
    ASSERT_EQ(status_, 0) << readAll(out_.string() + ".log");
    double desktopPixels = 0, webPixels = 0;
    for (const auto& entry : fs::directory_iterator(assets() / "textures" / "lettering")) {
        const auto desktop = engine::loadTexture(entry.path(), "desktop");
        desktopPixels += double(desktop->width()) * desktop->height();
        const auto web = engine::loadTexture(out_ / "textures" / "lettering" / entry.path().filename(), "web");
        webPixels += double(web->width()) * web->height();
    }
    EXPECT_LT(webPixels, desktopPixels / 2) << "the lettering is not cut to its ink";
    engine::AssetStore store;
    const std::vector<const engine::Texture*> drawn = app::addDrawnImages(store, out_ / "textures");
    ASSERT_EQ(drawn.size(), art::drawnImages().size());
    for (const engine::Texture* image : drawn) {
        const std::string name = fs::path(image->name()).filename().string();
        SCOPED_TRACE(name);
        const auto desktop = engine::loadTexture(assets() / "textures" / name, name);
        ASSERT_EQ(image->width(), desktop->width());
        ASSERT_EQ(image->height(), desktop->height());
        EXPECT_TRUE(image->rgba() == desktop->rgba()) << "drawn over the browser's lettering, it differs";
    }
}

namespace {
// The synthesised sound against the committed desktop file of its name, to within rounding (a
// different maths library may move a sample by one step, 100 dB down).
void expectTheDesktopsFile(const app::SynthSound& sound) {
    const auto desktop =
        engine::loadAudioClip(fs::path(DARTS_SOURCE_DIR) / "assets" / "sounds" / sound.file, "desktop");
    ASSERT_EQ(desktop->sampleRate(), app::kSoundRate) << sound.file;
    const auto& d = desktop->samples();
    ASSERT_EQ(d.size(), sound.samples.size()) << sound.file;
    double signal = 0, error = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        const double made = sound.samples[i] / 32768.0;
        signal += double(d[i]) * d[i];
        error += (made - d[i]) * (made - d[i]);
    }
    ASSERT_GT(signal, 0) << sound.file;
    EXPECT_LT(error, signal * 1e-6) << sound.file << ": more than 60 dB of difference from the desktop's file";
}
}  // namespace

// The browser's sounds are the desktop's: the synthesis, run here, gives the committed files.
TEST(SoundSynth, MakesTheDesktopsSoundFiles) {
    const auto sounds = app::synthesiseSounds();
    ASSERT_EQ(sounds.size(), 6u);
    for (const app::SynthSound& sound : sounds) expectTheDesktopsFile(sound);
}

// The browser makes each sound a part at a time, one part in a step of its start-up: made so,
// every sound is still the desktop's file, and the two longest come in several parts.
TEST(SoundSynth, MadeInPartsTheSoundsAreTheDesktopsFiles) {
    ASSERT_EQ(app::soundCount(), 6u);
    for (size_t i = 0; i < app::soundCount(); ++i) {
        app::SoundInParts parts(i);
        int steps = 1;
        while (!parts.step()) ++steps;
        const app::SynthSound sound = parts.take();
        expectTheDesktopsFile(sound);
        if (sound.file == "player1_wins.wav" || sound.file == "player2_wins.wav") {
            EXPECT_GE(steps, 3) << sound.file << " in one or two parts";
        }
    }
}

// The WAV file the browser writes for the engine holds exactly the samples it was given.
TEST(SoundSynth, WavFilesReadBackAsTheirSamples) {
    const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768, 1234, -4321};
    const std::vector<uint8_t> bytes = app::wavFile(samples);
    const fs::path file = fs::path(DARTS_BINARY_DIR) / "sound_synth_roundtrip.wav";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto clip = engine::loadAudioClip(file, "roundtrip");
    ASSERT_EQ(clip->sampleRate(), app::kSoundRate);
    ASSERT_EQ(clip->samples().size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_NEAR(clip->samples()[i], samples[i] / 32768.0, 4e-5) << i;  // one step of 16 bits
}

}  // namespace
