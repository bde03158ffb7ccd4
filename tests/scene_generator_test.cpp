// The scene, skin and textures under assets/ are generated: running the generators again must
// give the committed files byte for byte, so the generators and the shipped assets never drift
// apart.
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads in binary so that no line-ending translation can hide a difference. A file that cannot be
// opened records a failure without stopping the test, and comes back as an empty string.
std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << file;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SceneGenerator, RegeneratesTheCommittedSceneAndSkin) {
    const std::filesystem::path out = testing_support::scratchDir("SceneGenerator");
    // The quotes keep paths with spaces whole. Both output streams go to a log in the scratch
    // folder, which is read back only when the generator exits with a status other than 0.
    const std::string command = std::string("\"") + MAKE_SCENE_EXECUTABLE + "\" \"" + out.string() + "\" > \"" +
                                (out / "log.txt").string() + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << bytesOf(out / "log.txt");

    for (const char* file : {"scene.json", "skins/scoreboard.json", "skins/stats.json", "skins/practice.json"}) {
        SCOPED_TRACE(file);
        const std::string generated = bytesOf(out / file);
        const std::string committed = bytesOf(testing_support::assetsDir() / file);
        // Two empty files would compare equal, so an empty committed file has to fail before the
        // comparison.
        ASSERT_FALSE(committed.empty());
        // Compared as a bool: EXPECT_EQ would print both files in full on a mismatch, where the
        // two sizes are enough.
        EXPECT_TRUE(generated == committed)
            << "assets/" << file << " differs from what make_scene writes (" << generated.size() << " bytes generated, "
            << committed.size() << " committed); regenerate it with the 'assets' target";
    }
}

TEST(ArtGenerator, RegeneratesTheCommittedTextures) {
    const std::filesystem::path out = testing_support::scratchDir("ArtGenerator");
    const std::string command = std::string("\"") + MAKE_ART_EXECUTABLE + "\" \"" + (out / "textures").string() +
                                "\" > \"" + (out / "log.txt").string() + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << bytesOf(out / "log.txt");
    int compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out / "textures")) {
        if (!entry.is_regular_file()) continue;
        // The path below the output folder, with forward slashes: a generated textures/a/b.png is
        // looked up as textures/a/b.png under the assets folder.
        const std::string file = "textures/" + entry.path().lexically_relative(out / "textures").generic_string();
        SCOPED_TRACE(file);
        const std::filesystem::path committed = testing_support::assetsDir() / file;
        ASSERT_TRUE(std::filesystem::exists(committed)) << "make_art writes " << file << ", which is not committed";
        EXPECT_TRUE(bytesOf(entry.path()) == bytesOf(committed))
            << "assets/" << file << " differs from what make_art writes; regenerate it with the 'assets' target";
        ++compared;
    }
    // A generator that exits with 0 but writes no file would otherwise pass, as the loop would
    // have nothing to compare.
    EXPECT_GT(compared, 0);
}

}  // namespace
