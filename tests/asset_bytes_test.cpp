// The image and sound readers on bytes a file may hold: a chunk that claims more than the file
// has, or a header cut short, is refused with one message, on every word size. (The same inputs
// are in fuzz/corpus/, where scripts/fuzz.sh also runs them built for 32 bits, where a size added
// to an offset wraps.)
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"
#include "tests/support/TestGame.h"

namespace {

std::vector<uint8_t> corpusFile(const std::string& name) {
    std::ifstream in(testing_support::sourceDir() / "fuzz" / "corpus" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string errorOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const engine::LoadError& e) {
        return e.what();
    }
    return "";
}

TEST(AssetBytes, ChunksThatClaimMoreThanTheFileAreRefused) {
    struct Case {
        const char* file;
        const char* said;
    };
    for (const Case& c : {Case{"wav/regression-data-chunk-claims-4-gigabytes.wav", "a chunk runs past the end"},
                          Case{"wav/regression-truncated.wav", "not a WAV sound"},
                          Case{"png/regression-chunk-header-cut-to-six-bytes.png", "a chunk runs past the end"},
                          Case{"png/regression-cut-chunk-header-claims-1-gigabyte.png", "a chunk runs past the end"},
                          Case{"png/regression-chunk-claims-2-gigabytes.png", "a chunk runs past the end"}}) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = corpusFile(c.file);
        ASSERT_FALSE(bytes.empty());
        const bool sound = std::string(c.file).starts_with("wav/");
        const std::string message = errorOf([&] {
            if (sound)
                (void)engine::decodeAudioClip(bytes, "x", "x.bin");
            else
                (void)engine::decodeTexture(bytes, "x", "x.bin");
        });
        EXPECT_NE(message.find(c.said), std::string::npos) << message;
        EXPECT_EQ(message.rfind("x.bin: ", 0), 0u) << message;
    }
    // The same image whole still reads: only what is cut is refused.
    std::vector<uint8_t> whole = corpusFile("png/tiny.png");
    EXPECT_NO_THROW((void)engine::decodeTexture(whole, "tiny", "tiny.png"));
    whole.resize(whole.size() - 6);
    EXPECT_NE(errorOf([&] { (void)engine::decodeTexture(whole, "tiny", "tiny.png"); }).find("past the end"),
              std::string::npos);
}

}  // namespace
