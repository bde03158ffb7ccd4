// The browser's copy of the assets (make_web_assets, as the web build makes it) is the same game
// in fewer bytes: every file under its own name, the scene file untouched, every texture at half
// the art's size, and every sound, once the engine decodes its 4-bit IMA ADPCM, close to the
// desktop's at half the sample rate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/io/Assets.h"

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

TEST_F(WebAssets, HoldEveryFileUnderItsOwnNameAndTheSameScene) {
    ASSERT_EQ(status_, 0) << readAll(out_.string() + ".log");
    for (const auto& entry : fs::recursive_directory_iterator(assets())) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), assets());
        EXPECT_TRUE(fs::exists(out_ / relative)) << relative;
    }
    EXPECT_EQ(readAll(out_ / "scene.json"), readAll(assets() / "scene.json"));
}

TEST_F(WebAssets, TexturesAreHalfTheArtsSize) {
    ASSERT_EQ(status_, 0);
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(assets() / "textures")) {
        const auto art = engine::loadTexture(entry.path(), "art");
        const auto web = engine::loadTexture(out_ / "textures" / entry.path().filename(), "web");
        EXPECT_EQ(web->width(), std::max(1L, std::lround(art->width() * 0.5))) << entry.path().filename();
        EXPECT_EQ(web->height(), std::max(1L, std::lround(art->height() * 0.5))) << entry.path().filename();
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// The error of each decoded sound against the desktop's, averaged to the browser's rate, stays
// below half the sound itself. ADPCM follows the tones closely (0.03 to 0.21 here) and the sharp
// edges of the bust buzzer least (0.44); a fault in the coding (a swapped nibble, a lost step
// index, a wrong sign) strays by more than the sound.
TEST_F(WebAssets, SoundsDecodeCloseToTheDesktopsAtHalfTheRate) {
    ASSERT_EQ(status_, 0);
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(assets() / "sounds")) {
        const std::string name = entry.path().filename().string();
        const auto desktop = engine::loadAudioClip(entry.path(), "desktop");
        const auto web = engine::loadAudioClip(out_ / "sounds" / name, "web");
        ASSERT_EQ(desktop->sampleRate(), 2 * web->sampleRate()) << name;
        EXPECT_NEAR(web->length(), desktop->length(), 0.05) << name;
        const auto& d = desktop->samples();
        const auto& w = web->samples();
        double signal = 0, error = 0;
        for (size_t i = 0; i < w.size() && 2 * i + 1 < d.size(); ++i) {
            const double expected = (double(d[2 * i]) + d[2 * i + 1]) / 2;
            signal += expected * expected;
            error += (w[i] - expected) * (w[i] - expected);
        }
        ASSERT_GT(signal, 0) << name;
        const double stray = std::sqrt(error / signal);
        EXPECT_LT(stray, 0.5) << name << ": the decoded sound strays from the desktop's";
        std::printf("%s: decoded error %.3f of the sound\n", name.c_str(), stray);
        ++checked;
    }
    EXPECT_GT(checked, 3);
}

}  // namespace
