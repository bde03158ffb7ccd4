// The images the browser draws at start-up in place of downloading them: loaded so into the real
// scene, with their files gone as they are from the browser's copy, every one is the desktop's
// image pixel for pixel, and a lettering that is missing or of the wrong size is named.
#include "app/DrawnArt.h"
#include "app/Game.h"
#include "art/DrawnImages.h"
#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

// A copy of the game's assets without the files of the drawn images, as the browser has them.
fs::path assetsWithoutDrawnImages(const std::string& name) {
    const fs::path copy = testing_support::scratchDir(name) / "assets";
    fs::copy(testing_support::assetsDir(), copy, fs::copy_options::recursive);
    for (const art::DrawnImage& image : art::drawnImages()) EXPECT_TRUE(fs::remove(copy / "textures" / image.name));
    return copy;
}

std::unique_ptr<app::Game> loadInSteps(const fs::path& assets) {
    app::GameOptions options;
    options.printErrors = false;
    options.scene = assets / "scene.json";
    options.parsedScene = engine::parseSceneFile(options.scene);
    auto game = std::make_unique<app::Game>(options, app::Game::InSteps{});
    app::addDrawnImages(game->runtime().assetStore(), assets / "textures");
    while (!game->loadStep(std::chrono::milliseconds(50))) {
    }
    return game;
}

TEST(DrawnArt, TheSceneGetsTheDesktopsImagesDrawnOverTheirLettering) {
    const fs::path assets = assetsWithoutDrawnImages("DrawnArtScene");
    const std::unique_ptr<app::Game> game = loadInSteps(assets);
    ASSERT_GE(art::drawnImages().size(), 60u);
    for (const art::DrawnImage& image : art::drawnImages()) {
        SCOPED_TRACE(image.name);
        const engine::Object* stored =
            game->runtime().assetStore().find((fs::weakly_canonical(assets / "textures") / image.name).string());
        const auto* drawn = dynamic_cast<const engine::Texture*>(stored);
        ASSERT_NE(drawn, nullptr) << "the drawn image is not in the asset store";
        EXPECT_FALSE(drawn->pixelsInMemory()) << "drawn before anything asked for it";
        const auto desktop = engine::loadTexture(testing_support::assetsDir() / "textures" / image.name, image.name);
        ASSERT_EQ(drawn->width(), desktop->width());
        ASSERT_EQ(drawn->height(), desktop->height());
        EXPECT_TRUE(drawn->rgba() == desktop->rgba()) << "the drawn pixels differ from the desktop's file";
    }
    // The scene's own references reach the drawn images: the scoreboard's digits are among them.
    int used = 0;
    game->runtime().assetStore().forEach([&](const engine::Object& asset) {
        if (asset.name().find("textures/digit_p1_") == 0) ++used;
    });
    EXPECT_EQ(used, 10);
}

// Gives a PNG the place of a lettering cut to its ink (an oFFs chunk after the header, in pixels;
// the game does not check chunks' CRCs).
void placeAt(const fs::path& png, int x, int y) {
    std::ifstream in(png, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string chunk = {0, 0, 0, 9, 'o', 'F', 'F', 's'};
    for (const int v : {x, y})
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<char>((v >> shift) & 0xff));
    chunk += std::string(5, '\0');  // the unit (pixels), then the CRC
    bytes.insert(8 + 25, chunk);
    std::ofstream(png, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(DrawnArt, AMissingOrMisfitLetteringIsNamed) {
    const fs::path assets = assetsWithoutDrawnImages("DrawnArtBroken");
    struct Case {
        const char* what;
        void (*spoil)(const fs::path&);
        const char* image;  // whose drawing raises the error; none: adding the images does
        const char* says;
    };
    const Case cases[] = {
        {"missing", [](const fs::path& dir) { fs::remove(dir / "button_301.png"); }, nullptr,
         "button_301.png: the lettering of button_301.png is missing"},
        {"of another image's size",
         [](const fs::path& dir) {
             fs::copy_file(dir / "digit_5.png", dir / "panel_turn.png", fs::copy_options::overwrite_existing);
         },
         "panel_turn.png", "the lettering is 62x106 pixels where panel_turn.png needs 234x140"},
        {"not a picture", [](const fs::path& dir) { std::ofstream(dir / "popup_t20.png", std::ios::trunc) << "T20"; },
         "popup_t20.png", "popup_t20.png: not a PNG image"},
        {"placed outside its image", [](const fs::path& dir) { placeAt(dir / "digit_5.png", 40, 0); }, "digit_p1_5.png",
         "the lettering is 62x106 pixels at 40,0, outside the 62x106 of digit_p1_5.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path spoilt = testing_support::scratchDir(std::string("DrawnArtBroken-") + c.what);
        fs::copy(assets, spoilt, fs::copy_options::recursive);
        c.spoil(spoilt / "textures" / "lettering");
        engine::AssetStore store;
        try {
            const std::vector<const engine::Texture*> added = app::addDrawnImages(store, spoilt / "textures");
            ASSERT_NE(c.image, nullptr) << "no error on adding the images";
            for (const engine::Texture* image : added)
                if (image->name() == std::string("textures/") + c.image) image->rgba();
            ADD_FAILURE() << "no error on drawing " << c.image;
        } catch (const engine::LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

}  // namespace
