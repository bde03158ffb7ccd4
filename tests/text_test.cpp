// Text from scene files and scripts: the engine's strings are indexed by character and always
// valid UTF-8, error messages quote outside text in a printable, bounded form, and no name in a
// scene can make the driver's JSON output fail.
#include "engine/core/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Handles.h"
#include "tests/support/TestGame.h"

namespace {

struct Indexed {
    const char* label;
    std::string text;
    int length;
    std::vector<char32_t> characters;
};

void PrintTo(const Indexed& c, std::ostream* os) { *os << c.label; }

class StringIndexing : public testing::TestWithParam<Indexed> {};

TEST_P(StringIndexing, CountsAndIndexesCharactersNotBytes) {
    const engine::String s(GetParam().text);
    EXPECT_TRUE(engine::isValidUtf8(s.str()));
    ASSERT_EQ(s.Length(), GetParam().length);
    for (int i = 0; i < s.Length(); ++i) EXPECT_EQ(s[i].code, GetParam().characters[size_t(i)]) << "index " << i;
    EXPECT_THROW((void)s[s.Length()], engine::IndexOutOfRangeException);
}

INSTANTIATE_TEST_SUITE_P(Text, StringIndexing,
                         testing::Values(Indexed{"Ascii", "T20", 3, {'T', '2', '0'}},
                                         Indexed{"TwoByteCharacter", "S1\u00e9", 3, {'S', '1', 0xE9}},
                                         Indexed{
                                             "ThreeAndFourByteCharacters", "\u20ac\U0001F3AF", 2, {0x20AC, 0x1F3AF}},
                                         // Bytes that are no character each become one replacement character.
                                         Indexed{"CutCharacter", "1\xC3", 2, {'1', 0xFFFD}},
                                         Indexed{"StrayContinuationByte",
                                                 "\x80"
                                                 "5",
                                                 2,
                                                 {0xFFFD, '5'}},
                                         Indexed{"OverlongSlash", "\xC0\xAF", 2, {0xFFFD, 0xFFFD}},
                                         Indexed{"SurrogateHalf", "\xED\xA0\x80", 3, {0xFFFD, 0xFFFD, 0xFFFD}}),
                         [](const testing::TestParamInfo<Indexed>& c) { return std::string(c.param.label); });

TEST(Text, PrintableEscapesControlAndBrokenBytesAndCutsLongTextAtACharacter) {
    struct Case {
        std::string text;
        size_t max;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"frames 3", 80, "frames 3"},
        {"a\nb\tc\rd", 80, "a\\nb\\tc\\rd"},
        {std::string("nul\0here", 8), 80, "nul\\x00here"},
        {"bell\x07 esc\x1b del\x7f", 80, "bell\\x07 esc\\x1b del\\x7f"},
        {"cut \xC3", 80, "cut \\xc3"},
        {"S1\u00e9", 80, "S1\u00e9"},
        {"\u00e9\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9... (8 bytes)"},
        {std::string(10 << 20, 'x'), 5, "xxxxx... (10485760 bytes)"},
        // Characters a terminal acts on: the C1 escape U+009B, the direction marks, separators.
        {"csi\u009b2J", 80, "csi\\u009b2J"},
        {"evil\u202etxt.exe", 80, "evil\\u202etxt.exe"},
        {"\u2066a\u2069 \u200f \u061c \u2028", 80, "\\u2066a\\u2069 \\u200f \\u061c \\u2028"},
        {"\u00a0\u00e9 kept", 80, "\u00a0\u00e9 kept"},
    };
    for (const Case& c : cases) {
        const std::string printed = engine::printable(c.text, c.max);
        EXPECT_EQ(printed, c.printed);
        EXPECT_TRUE(engine::isValidUtf8(printed)) << printed;
    }
}

// The decoder at the edges of each sequence length, and on each way a sequence can be broken:
// every byte that is no part of a well-formed character reads as one U+FFFD of its own, so the
// text after it is read again from the next byte.
TEST(Text, DecoderAtTheBoundariesOfEachLengthAndOnBrokenSequences) {
    constexpr char32_t bad = 0xFFFD;
    struct Case {
        const char* label;
        std::string bytes;
        std::vector<char32_t> decoded;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"last one-byte", "\x7F", {0x7F}, true},
        {"first two-byte", "\xC2\x80", {0x80}, true},
        {"last two-byte", "\xDF\xBF", {0x7FF}, true},
        {"first three-byte", "\xE0\xA0\x80", {0x800}, true},
        {"last three-byte", "\xEF\xBF\xBF", {0xFFFF}, true},
        {"a real U+FFFD", "\xEF\xBF\xBD", {0xFFFD}, true},
        {"first four-byte", "\xF0\x90\x80\x80", {0x10000}, true},
        {"last character", "\xF4\x8F\xBF\xBF", {0x10FFFF}, true},
        {"past the last character", "\xF4\x90\x80\x80", {bad, bad, bad, bad}, false},
        {"overlong NUL", "\xC0\x80", {bad, bad}, false},
        {"overlong slash in three", "\xE0\x80\xAF", {bad, bad, bad}, false},
        {"overlong U+FFFF in four", "\xF0\x8F\xBF\xBF", {bad, bad, bad, bad}, false},
        {"surrogate half", "\xED\xA0\x80", {bad, bad, bad}, false},
        {"lone continuation",
         "a\x80"
         "b",
         {'a', bad, 'b'},
         false},
        {"cut at the end", "\xE2\x82", {bad, bad}, false},
        {"cut before a letter",
         "\xE2\x82"
         "A",
         {bad, bad, 'A'},
         false},
        {"cut four-byte before a whole one", "\xF0\x9F\xC3\xA9", {bad, bad, 0xE9}, false},
        {"lead byte never used", "\xFF", {bad}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<char32_t> decoded;
        for (size_t at = 0; at < c.bytes.size();) {
            const size_t before = at;
            decoded.push_back(engine::decodeUtf8(c.bytes, at));
            ASSERT_GT(at, before);
        }
        EXPECT_EQ(decoded, c.decoded);
        EXPECT_EQ(engine::isValidUtf8(c.bytes), c.valid);
        // A valid text comes back byte for byte; a broken one as the characters it decoded to.
        std::string written;
        for (char32_t code : c.decoded) engine::appendUtf8(written, code);
        EXPECT_EQ(engine::validUtf8(c.bytes), c.valid ? c.bytes : written);
    }
}

// The game itself with a board area named "S1" plus an e-acute: its start-up error quotes the
// number text "1" plus the whole e-acute, and the state line is valid JSON. Run through the real
// program, where such a name used to abort it.
TEST(Text, ANonAsciiAreaNameReachesTheStateLineWhole) {
    const std::filesystem::path dir = testing_support::scratchDir("Text.nonAsciiName");
    const std::filesystem::path scene =
        testing_support::sourceDir() / "tests" / "fixtures" / "loader" / "non_ascii_segment.json";
    std::ofstream(dir / "script.txt") << "state\nframes 1\nstate\n";
    const std::string command = "'" + std::string(DARTS_EXECUTABLE) + "' --headless --scene '" + scene.string() +
                                "' '" + (dir / "script.txt").string() + "' > '" + (dir / "out.txt").string() +
                                "' 2> '" + (dir / "err.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream out(dir / "out.txt");
    std::vector<nlohmann::json> states;
    for (std::string line; std::getline(out, line);) states.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(states.size(), 2u);
    ASSERT_FALSE(states[0]["errors"].empty());
    EXPECT_EQ(states[0]["errors"][0]["type"], "FormatException");
    EXPECT_EQ(states[0]["errors"][0]["message"], "Input string '1\u00e9' was not in a correct format");
}

}  // namespace
