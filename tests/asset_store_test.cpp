// The scene's assets in memory: one per file however a scene writes its path, pixels decoded
// only when drawn and freed once uploaded, and games of one process sharing what they load.
#include "app/Game.h"
#include "engine/core/Mesh.h"
#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::MeshRenderer;
using engine::Texture;

// A folder of its own under the system's temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        path_ = fs::temp_directory_path() / ("darts-assets-" + std::to_string(::getpid()) + "-" +
                                             std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The bytes the C heap holds, small blocks and large mapped ones together.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A scene of one quad per path, each drawn with the image at that path.
void writeQuads(const fs::path& file, const std::vector<std::string>& imagePaths) {
    nlohmann::json objects = nlohmann::json::array();
    for (size_t i = 0; i < imagePaths.size(); ++i)
        objects.push_back({{"name", "Quad" + std::to_string(i)},
                           {"mesh", {{"primitive", "quad"}, {"width", 1}, {"height", 1}}},
                           {"material", {{"texture", imagePaths[i]}}}});
    std::ofstream(file) << nlohmann::json{{"objects", objects}}.dump();
}

std::vector<const Texture*> texturesOf(engine::Runtime& runtime) {
    std::vector<const Texture*> textures;
    for (const MeshRenderer* r : runtime.scene().componentsOfType<MeshRenderer>())
        textures.push_back(r->texture().get());
    return textures;
}

// Thirty ways of writing one 2048x2048 image's path (16 MB of pixels): one texture, and
// decoding it for every quad holds one image's pixels, not thirty.
TEST(AssetStore, OneTexturePerFileHoweverItsPathIsWritten) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps the heap figures to itself";
#endif
    TempFolder folder;
    fs::create_directories(folder.path() / "textures");
    const int side = 2048;
    std::vector<uint8_t> pixels(size_t(side) * side * 4);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i / 4) % 251);
    engine::savePng(folder.path() / "textures" / "a.png", side, side, pixels);
    pixels = {};
    fs::create_directory_symlink("textures", folder.path() / "linked");
    fs::create_symlink("textures/a.png", folder.path() / "alias.png");

    std::vector<std::string> paths = {"alias.png", "linked/a.png", "./linked/a.png", "textures//a.png"};
    for (std::string prefix; paths.size() < 30; prefix += "./") {
        paths.push_back(prefix + "textures/a.png");
        paths.push_back(prefix + "textures/./a.png");
    }
    paths.resize(30);
    ASSERT_EQ(std::set<std::string>(paths.begin(), paths.end()).size(), 30u);
    writeQuads(folder.path() / "scene.json", paths);

    const size_t before = heapInUse();
    engine::Runtime runtime;
    engine::loadScene(runtime, engine::ComponentRegistry::withEngineTypes(), folder.path() / "scene.json");
    const std::vector<const Texture*> textures = texturesOf(runtime);
    ASSERT_EQ(textures.size(), 30u);
    for (const Texture* t : textures) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t, textures.front()) << t->name();
    }
    EXPECT_EQ(runtime.assetStore().size(), 1u);
    // Until something draws it, nothing is decoded; drawing every quad decodes it once.
    EXPECT_FALSE(textures.front()->pixelsInMemory());
    for (const Texture* t : textures) ASSERT_EQ(t->rgba().size(), size_t(side) * side * 4);
    EXPECT_EQ(textures.front()->decodes(), 1);
    const size_t held = heapInUse() - before;
    EXPECT_LT(held, size_t{40} << 20) << "the scene holds " << (held >> 20) << " MB";
}

// Loading the game's own scene decodes no image; a renderer's upload (rgba, then
// releasePixels) leaves none in memory, and asking again, as after a lost WebGL context,
// decodes the same pixels once more.
TEST(AssetStore, PixelsAreDecodedWhenAskedForAndComeBackAfterBeingFreed) {
    app::GameOptions options;
    options.printErrors = false;
    app::Game game(options);
    size_t images = 0;
    const Texture* startScreen = game.controller().art().startScreen.get();
    ASSERT_NE(startScreen, nullptr);
    game.runtime().assetStore().forEach([&](const engine::Object& asset) {
        if (const auto* t = dynamic_cast<const Texture*>(&asset)) {
            ++images;
            EXPECT_FALSE(t->pixelsInMemory()) << t->name();
        }
    });
    EXPECT_GT(images, 100u);

    const std::vector<uint8_t> first = startScreen->rgba();
    ASSERT_EQ(first.size(), size_t(startScreen->width()) * startScreen->height() * 4);
    startScreen->releasePixels();
    EXPECT_FALSE(startScreen->pixelsInMemory());
    EXPECT_EQ(startScreen->rgba(), first);
    EXPECT_EQ(startScreen->decodes(), 2);

    // The same image read straight from its file, decoded at once.
    const auto direct = engine::decodeTexture(
        [&] {
            std::ifstream in(app::defaultScenePath().parent_path() / startScreen->name(), std::ios::binary);
            return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
        }(),
        "direct", "direct");
    EXPECT_EQ(direct->rgba(), first);
}

// Games given one store share every texture, sound and skin; a game of its own reads its own.
TEST(AssetStore, GamesGivenOneStoreShareTheScenesAssets) {
    app::GameOptions options;
    options.printErrors = false;
    options.assets = app::sharedAssets();
    const auto first = std::make_unique<app::Game>(options);
    const size_t stored = options.assets->size();
    EXPECT_GT(stored, 100u);
    const Texture* startScreen = first->controller().art().startScreen.get();
    const engine::AudioClip* hit = first->controller().sounds().dartHitSound.get();
    const engine::GUISkin* skin = first->controller().art().scoreboardSkin.get();

    app::Game second(options);
    EXPECT_EQ(options.assets->size(), stored);
    EXPECT_EQ(second.controller().art().startScreen.get(), startScreen);
    EXPECT_EQ(second.controller().sounds().dartHitSound.get(), hit);
    EXPECT_EQ(second.controller().art().scoreboardSkin.get(), skin);

    options.assets = nullptr;
    app::Game own(options);
    EXPECT_NE(own.controller().art().startScreen.get(), startScreen);
    EXPECT_EQ(own.controller().art().startScreen->name(), startScreen->name());
}

// An image whose header is sound but whose pixel data is damaged loads, and says what is
// wrong, naming the file, when it is first decoded.
TEST(AssetStore, DamagePastTheHeaderIsReportedWhenTheImageIsDecoded) {
    TempFolder folder;
    std::vector<uint8_t> pixels(64 * 64 * 4, 200);
    engine::savePng(folder.path() / "good.png", 64, 64, pixels);
    std::ifstream in(folder.path() / "good.png", std::ios::binary);
    std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    // The compressed data begins after the signature (8 bytes) and the header chunk (25).
    ASSERT_GT(bytes.size(), 60u);
    for (size_t i = 8 + 25 + 8; i < bytes.size() - 12; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] ^ 0x5a);
    std::ofstream(folder.path() / "damaged.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const auto texture = engine::loadTexture(folder.path() / "damaged.png", "damaged");
    EXPECT_EQ(texture->width(), 64);
    EXPECT_EQ(texture->height(), 64);
    try {
        texture->rgba();
        FAIL() << "damaged pixel data decoded";
    } catch (const engine::LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("damaged.png"), std::string::npos) << e.what();
    }
}

}  // namespace
